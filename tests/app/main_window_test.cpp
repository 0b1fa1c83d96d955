/*
 * Drives the main window through its life inside the Qt event loop. A fixture writes a throwaway
 * skin folder and hands the window fake or real keyboard models, an emulated HID controller, and a
 * recording desktop, launcher and typist. The tests then plug software keyboards and fire skin
 * elements, tray items and instance messages. Start must run before Plug, Element or any hook,
 * because it builds the window and fills the raw pointers the tests reach through. Dialogs run
 * their own loops, so the steps inside them are queued with WhenShown before the element that
 * opens them fires. Plain tests at the end check the free functions that parse messages, names and
 * versions.
 */
#include "fake_models.h"
#include "test_application.h"
#include "tests/support/caught_log.h"
#include "tests/support/poll.h"
#include "tests/support/recording_model_view.h"
#include "tests/support/temp_folder.h"

#include "app/header_texts.h"
#include "app/instance_messages.h"
#include "app/main/program_parts.h"
#include "app/main_window.h"
#include "app/profile_files.h"
#include "app/update_window_link.h"
#include "app/version.h"
#include "core/bytes.h"
#include "core/file_io.h"
#include "core/log.h"
#include "core/text.h"
#include "core/text_rows.h"
#include "device/firmware_image.h"
#include "device/key_assignment.h"
#include "device/model/keyboard_model.h"
#include "device/model/model_factories.h"
#include "device/model_table.h"
#include "device/protocol.h"
#include "dialogs/key_text_dialog.h"
#include "dialogs/light_sync_editor.h"
#include "dialogs/profile_manager.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"
#include "emulator/synthetic_firmware.h"
#include "macro/window/form_setup.h"
#include "platform/qt/qt_event_loop.h"

#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app::TForm1;
using fakes::FakeModel;

// A program start that names one file.
platform::ProgramStart StartOf(const std::string& file)
{
    // Only the path list is set; every other field keeps the value it was default-constructed
    // with.
    platform::ProgramStart start;
    start.paths = {file};
    return start;
}

// Runs steps inside a dialog's own loop once it shows (opening it may first wait for the keyboards).
void WhenShown(QWidget& dialog, std::function<void()> steps, int delayMs = 0)
{
    // The timer is given the dialog as its context object, so Qt drops the call if the dialog is
    // destroyed before the shot fires. The steps are moved into the lambda once and copied again
    // on each retry.
    QTimer::singleShot(delayMs, &dialog, [&dialog, steps = std::move(steps)] {
        // While the dialog is still hidden, the check comes back every 10 ms with no limit. Steps
        // for a dialog that never shows therefore never run.
        if (!dialog.isVisible()) {
            WhenShown(dialog, steps, 10);
            return;
        }
        // Runs inside the dialog's own loop, because the call that opened it is blocked there.
        // This is why every set of steps in this file ends with a closing button or Finish.
        steps();
    });
}

// Names and rectangles of the main skin's elements, written in this order as Button0, Button1 and
// so on into skin_main.ini. Element and FireButton find them by name. All of them lie inside the
// 320×360 background: the lowest, "Update Button", starts at y 340 with height 16 and ends at 356.
const std::vector<std::pair<std::string, QRect>> kElements = {
    {"Page Pos", QRect(10, 80, 300, 150)},
    {"Page1", QRect(10, 50, 70, 24)},
    {"Page2", QRect(85, 50, 70, 24)},
    {"Page3", QRect(160, 50, 70, 24)},
    {"Page4", QRect(235, 50, 70, 24)},
    {"Prev Device Page", QRect(10, 10, 20, 20)},
    {"Next Device Page", QRect(40, 10, 20, 20)},
    {"Device Select Popup", QRect(70, 10, 120, 20)},
    {"Device Caption", QRect(200, 10, 100, 20)},
    {"SW/FW Version", QRect(10, 240, 200, 16)},
    {"HW Version", QRect(220, 240, 90, 16)},
    {"Not Support Caption", QRect(10, 260, 300, 16)},
    {"Ok", QRect(10, 280, 60, 24)},
    {"Apply", QRect(80, 280, 60, 24)},
    {"Cancel", QRect(150, 280, 60, 24)},
    {"RESET DEFAULT", QRect(220, 280, 90, 24)},
    {"Light Sync", QRect(10, 310, 90, 24)},
    {"Update Tool", QRect(110, 310, 40, 24)},
    {"Update Button", QRect(215, 340, 40, 16)},
    {"Profile Select", QRect(160, 310, 90, 24)},
    {"Page Caption", QRect(10, 340, 200, 16)},
    {"Import", QRect(260, 310, 50, 24)},
    {"Language", QRect(200, 40, 60, 16)},
    {"Export", QRect(260, 340, 50, 16)},
    {"Profile Management", QRect(270, 40, 45, 16)},
};

// Each test gets a fresh temporary program folder, a fresh window built by Start, and recorders
// for message boxes, file dialogs, launches and typed text. The flags below change how Start
// builds the window and must be set before calling it.
class MainWindowTest : public ::testing::Test
{
protected:
    // One application object serves the whole suite and is made before the first test.
    static void SetUpTestSuite() { testing_app::EnsureApplication(); }

    void SetUp() override
    {
        fs::create_directories(folder_ / "skins");
        // The background must be at least as large as the farthest element rectangle, which ends
        // at 315 across and 356 down.
        QImage normal(320, 360, QImage::Format_RGB32);
        normal.fill(QColor(50, 50, 50));
        ASSERT_TRUE(normal.save(QString::fromStdString((folder_ / "skins" / "main_normal.bmp").string()), "BMP"));
        // Lines end in CRLF. [SCREEN] names the background bitmap and [BUTTONPOS] holds one line
        // per element, for example "Button0=Page Pos,10,80,300,150".
        std::ofstream ini(folder_ / "skins" / "skin_main.ini");
        ini << "[SCREEN]\r\nNormal=main_normal.bmp\r\n[BUTTONPOS]\r\n";
        for (std::size_t i = 0; i < kElements.size(); ++i) {
            const QRect& r = kElements[i].second;
            ini << "Button" << i << "=" << kElements[i].first << "," << r.x() << "," << r.y() << "," << r.width() << ","
                << r.height() << "\r\n";
        }
        // The keyboard models build their pages from the generated skins.
        for (const char* model : {"Norvaltide Fenwarde", "Q2"}) {
            // A link that cannot be made, such as when the built skins are absent or the link
            // already exists, only sets error, and the setup goes on.
            std::error_code error;
            // The models' skin folders from the build tree are linked into the temporary folder
            // rather than copied.
            fs::create_directory_symlink(fs::path(FW_BINARY_DIR) / "skins" / model, folder_ / "skins" / model, error);
        }
        // So do the edit dialogs.
        std::error_code error;
        // With the error_code form, an unreadable build skins folder gives an empty loop instead
        // of an exception.
        for (const auto& entry : fs::directory_iterator(fs::path(FW_BINARY_DIR) / "skins", error)) {
            const std::string file = entry.path().filename().string();
            // rfind(prefix, 0) == 0 is true only when the file name starts with the prefix. Only
            // the edit dialogs' skins and the shared scroll bar bitmap are linked.
            if (file.rfind("skin_profile_manager", 0) == 0 || file.rfind("skin_synchronize", 0) == 0 ||
                file.rfind("skin_lanuch_program", 0) == 0 || file.rfind("skin_send_string", 0) == 0 ||
                file.rfind("skin_shortcut", 0) == 0 || file == "ScrollBar.bmp") {
                fs::create_symlink(entry.path(), folder_ / "skins" / entry.path().filename(), error);
            }
        }
    }
    // window_ is declared before desktop_ and the recording members, so in the implicit
    // destruction order it would outlive them. Resetting it here ends the window while every
    // member its hooks and recorders were given still exists.
    void TearDown() override { window_.reset(); }

    // realModels_, instanceListens_ and programStarts_ are read during this call, so tests set
    // them first. trayAvailable_ is read through a lambda each time the window asks. The raw
    // pointers filled here (instance_, hid_, launcher_, typist_) point into objects the window
    // owns and are valid only while window_ lives.
    void Start(std::vector<std::string> arguments, bool withSkin = true)
    {
        // Without skin_main.ini the main skin cannot be built.
        // MissingSkinEndsTheStartWithThePlainMessage expects the start to end in that case.
        if (!withSkin) {
            fs::remove(folder_ / "skins" / "skin_main.ini");
        }
        app::StartOptions options;
        options.arguments = std::move(arguments);
        options.programFolder = folder_;
        // Appending an empty path gives both folders a trailing separator.
        options.skinsFolder = folder_ / "skins" / "";
        options.configFolder = folder_ / "config" / "";
        options.eventLoop = std::make_unique<platform::QtEventLoop>();
        auto instance = std::make_unique<fakes::AloneInstance>(instanceListens_);
        instance_ = instance.get();
        options.instance = std::move(instance);
        // The window calls this when it builds its HID layer. The pointer kept in hid_ is what
        // Plug and Unplug go through.
        options.hidController = [this](platform::EventLoop& loop, const std::filesystem::path&) {
            auto controller = std::make_unique<emulator::EmulatedHidController>(loop);
            hid_ = controller.get();
            return controller;
        };
        // VQ31 first, then VQ47, as the program's table; both keyboards.
        if (realModels_) {
            options.modelFactories = {device::FactoryFor(device::ModelKind::Vq31),
                                      device::FactoryFor(device::ModelKind::Vq47)};
        } else {
            options.modelFactories = {
                [](device::DeviceServices& s) {
                    return std::make_unique<FakeModel>(s, 1, true, device::kModelTable[0].productId, "Q2");
                },
                [](device::DeviceServices& s) {
                    return std::make_unique<FakeModel>(s, 1, true, device::kModelTable[1].productId, "Fenwarde");
                }};
        }
        options.systemLanguage = core::LanguageId::English;
        options.keyRepeat = std::make_unique<platform::StoredKeyRepeat>();
        // The handler the window registers is kept in resumed_, so a test can call it as if the
        // system had just come back from sleep.
        options.sleepWatch = [this](platform::ResumeHandler resumed) {
            resumed_ = std::move(resumed);
            return std::make_unique<platform::SystemSleepWatch>();
        };
        options.desktop = std::make_unique<fakes::RecordingDesktop>(desktop_);
        // Whether made-up built-in firmware images are offered follows the "Simulate" word, parsed
        // here from the same arguments the window receives.
        options.builtInFirmware =
            app::MakeBuiltInFirmwareSource(app::ParseCommandLine(options.arguments).simulate, folder_);
        options.programStarts = programStarts_;
        options.systemTrayAvailable = [this] { return trayAvailable_; };
        // launcher_ and typist_ record what launch keys started and what text keys typed.
        auto launcher = std::make_unique<platform::RecordingLauncher>();
        launcher_ = launcher.get();
        options.launcher = std::move(launcher);
        auto typist = std::make_unique<platform::RecordingTypist>();
        typist_ = typist.get();
        options.typist = std::move(typist);
        window_ = std::make_unique<TForm1>(std::move(options));
        // Construction and FinishStartup are separate steps. The start-up tests read Terminating
        // and StartupComplete only after both.
        window_->FinishStartup();
    }

    // Lets the posted device changes and tasks run.
    void Settle()
    {
        // Twenty rounds let posted work that posts more work run through. Anything asynchronous
        // that takes longer is polled with PollUntil instead.
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
        }
    }
    // Shared ownership lets a test keep the keyboard after Unplug and plug the same one back, as
    // the replug cases do.
    std::shared_ptr<emulator::SoftwareKeyboard> Plug(device::ModelKind kind)
    {
        auto keyboard = std::make_shared<emulator::SoftwareKeyboard>(kind);
        hid_->Plug(keyboard);
        Settle();
        return keyboard;
    }
    skin::TSkinButton& Element(const char* name) const
    {
        skin::TSkinButton* element = window_->MainSkin()->FindButton(name);
        // A missing name fails the expectation and prints the name with it.
        EXPECT_NE(element, nullptr) << name;
        return *element;
    }
    // The three device-switch elements are enabled together only while more than one model can be
    // shown, as KeyboardsComingAndGoing and the Demo test expect.
    bool DeviceSwitchEnabled() const
    {
        return Element("Next Device Page").Enabled() && Element("Prev Device Page").Enabled() &&
               Element("Device Select Popup").Enabled();
    }

    // temp_ must stay declared before folder_, which is initialised from its path.
    fwtest::TempFolder temp_{"fw_main"};
    fs::path folder_ = temp_.Path();
    // Stays empty unless a test sets it before Start. AStartingLinkedProgramSwitchesItsModel sets
    // it to get a watch it can drive by hand.
    std::function<std::unique_ptr<platform::ProgramStartWatch>(platform::EventLoop&)> programStarts_;
    // When true, Start builds the program's own VQ31 and VQ47 models instead of FakeModel.
    bool realModels_ = false;
    bool instanceListens_ = true;
    bool trayAvailable_ = true;
    std::unique_ptr<TForm1> window_;
    fakes::AloneInstance* instance_ = nullptr;
    platform::RecordingLauncher* launcher_ = nullptr;
    platform::RecordingTypist* typist_ = nullptr;
    emulator::EmulatedHidController* hid_ = nullptr;
    platform::ResumeHandler resumed_;
    fakes::RecordingDesktop::Answers desktop_;
    // These references into desktop_ must stay declared after it, because members are initialised
    // in declaration order.
    std::vector<std::string>& plainMessages_ = desktop_.plainMessages;
    std::vector<std::string>& messageBoxes_ = desktop_.messageBoxes;
    // The answer the recording desktop gives to the next message box. ResetDefaultAsksFirst uses 2
    // to refuse the reset and 1 to let it through.
    int& messageBoxAnswer_ = desktop_.messageBoxAnswer;
    // The file a file dialog returns. When it is empty, the dialog counts as cancelled.
    std::optional<fs::path>& chosenFile_ = desktop_.chosenFile;
    std::vector<std::string>& chosenFilters_ = desktop_.chosenFilters;
};

TEST_F(MainWindowTest, StartsInTheTrayWithoutKeyboards)
{
    Start({});
    EXPECT_FALSE(window_->Terminating());
    EXPECT_TRUE(window_->StartupComplete());
    EXPECT_TRUE(window_->DeviceEventsEnabled());
    EXPECT_FALSE(window_->isVisible());
    // With no keyboard, the Configuration item is disabled and activating the tray opens nothing.
    EXPECT_FALSE(window_->Tray().ConfigItem().isEnabled());
    EXPECT_TRUE(window_->TimeSyncTimer().isActive());
    EXPECT_EQ(window_->TimeSyncTimer().interval(), TForm1::kTimeSyncMs);
    // Start writes the light-sync file into the config folder before any keyboard is present.
    EXPECT_TRUE(fs::exists(folder_ / "config" / "lightSyncData.bin"));
    EXPECT_TRUE(plainMessages_.empty());
    window_->Tray().Activate();
    Settle();
    EXPECT_FALSE(window_->isVisible()) << "no keyboard: the tray opens nothing";

    // A second start asks this copy to show itself: with nothing to show it says why, and how to try the program.
    window_->MessageHandler(app::kMsgInstanceShow, app::kCloseCode, app::kInstanceTag);
    // The box is posted and shows only once the loop runs, so nothing is recorded while the
    // handler itself runs.
    EXPECT_TRUE(messageBoxes_.empty()) << "not from inside the message";
    Settle();
    EXPECT_FALSE(window_->isVisible());
    // The recording desktop logs each box as skin file, colon and text. The box's second text is
    // kept apart in secondMessages.
    EXPECT_EQ(messageBoxes_, (std::vector<std::string>{"skin_message_hint.ini:No keyboard is connected"}));
    EXPECT_EQ(desktop_.secondMessages.back(),
              "Connect the keyboard, or start \"fenwarde Simulate\" to try the program with software keyboards.");
}

TEST_F(MainWindowTest, MissingSkinEndsTheStartWithThePlainMessage)
{
    // Start deletes skin_main.ini first in this case, and the window is expected to stop its start
    // with the one plain message.
    Start({}, false);
    EXPECT_TRUE(window_->Terminating());
    EXPECT_FALSE(window_->StartupComplete());
    EXPECT_EQ(plainMessages_, std::vector<std::string>{"Application Init Fail!!"});
}

// Without its channel to later copies the program still runs, and says so.
TEST_F(MainWindowTest, AnInstanceSocketThatDoesNotListenIsToldAndTheProgramRuns)
{
    // The log is caught only inside the block, so its lines are copied out before CaughtLog goes
    // out of scope.
    std::vector<std::string> logged;
    {
        const fwtest::CaughtLog log(core::LogCategory::User);
        instanceListens_ = false;
        Start({});
        logged = log.lines;
    }
    EXPECT_FALSE(window_->Terminating());
    EXPECT_TRUE(window_->StartupComplete());
    // Exactly one user-category line is expected, and it names the instance socket.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("instance socket"), std::string::npos) << logged[0];
}

TEST_F(MainWindowTest, FirstKeyboardOpensTheWindowOnItsModel)
{
    Start({});
    // The VQ47 keyboard belongs to the second factory, so plugging it alone selects index 1 and
    // opens the window.
    const auto keyboard = Plug(device::ModelKind::Vq47);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->Models().CurrentIndex(), 1);
    EXPECT_TRUE(window_->Tray().ConfigItem().isEnabled());
    EXPECT_EQ(Element("Device Caption").Caption(), "Fenwarde");
    // With one keyboard there is nothing to switch to, so the three switch elements stay disabled.
    EXPECT_FALSE(DeviceSwitchEnabled());
    // Both version elements show the firmware text derived from the keyboard's version number. The
    // SW element also carries the program's file version.
    const std::string firmware = app::FirmwareText(keyboard->VersionNumber());
    EXPECT_EQ(Element("HW Version").Caption(), "FW: " + firmware);
    EXPECT_EQ(Element("SW/FW Version").Caption(), std::string("SW: ") + app::kFileVersion + ", FW: " + firmware);
    EXPECT_TRUE(Element("Page1").Visible());
    EXPECT_TRUE(Element("Page3").Visible());
    EXPECT_FALSE(Element("Page4").Visible()) << "light sync has no page and gets no tab";
}

TEST_F(MainWindowTest, HideKeepsTheWindowClosedUntilTheTrayOpensIt)
{
    // "Hide" on the command line keeps the first keyboard from opening the window, while the tray
    // item still becomes enabled.
    Start({"Hide"});
    Plug(device::ModelKind::Vq47);
    EXPECT_FALSE(window_->isVisible());
    EXPECT_TRUE(window_->Tray().ConfigItem().isEnabled());
    window_->Tray().Activate();
    Settle();
    EXPECT_TRUE(window_->isVisible());
}

// The tray says why there is nothing to configure: no keyboard, or one whose node may not be opened, which
// the skinned message box also tells with the fix.
TEST_F(MainWindowTest, TheTrayTellsWhyNoKeyboardCanBeConfigured)
{
    const QString title = TForm1::kApplicationTitle;
    Start({});
    app::TrayIcon& tray = window_->Tray();
    EXPECT_EQ(tray.Hint(), title + "\nNo keyboard is connected");
    EXPECT_FALSE(tray.ConfigItem().isEnabled());
    EXPECT_EQ(tray.ConfigItem().text(), "Configuration (No keyboard is connected)");

    // A denied node switches the hint from "No keyboard is connected" to "The keyboard cannot be
    // opened" at once. The skinned box follows on the next loop turn.
    window_->OnAccessDenied("fenwarde: no permission to open /dev/hidraw3 (USB device 062a:8584). Install the rule.");
    EXPECT_EQ(tray.Hint(), title + "\nThe keyboard cannot be opened");
    EXPECT_TRUE(messageBoxes_.empty()) << "the box waits for the event loop";
    Settle();
    EXPECT_EQ(messageBoxes_, (std::vector<std::string>{"skin_message_hint.ini:The keyboard cannot be opened"}));
    EXPECT_EQ(desktop_.secondMessages.back(), "Install the program's udev rule and plug the keyboard in again; "
                                              "fenwarde-tool doctor shows what is missing.");

    const auto vq47 = Plug(device::ModelKind::Vq47);
    EXPECT_EQ(tray.Hint(), title);
    EXPECT_EQ(tray.ConfigItem().text(), "Configuration");
    // After the keyboard goes, the item keeps the denied-node reason rather than falling back to
    // "No keyboard is connected".
    ASSERT_TRUE(hid_->Unplug(*vq47));
    Settle();
    EXPECT_EQ(tray.ConfigItem().text(), "Configuration (The keyboard cannot be opened)");
}

// On a desktop without a tray the window never goes where no one can reach it.
TEST_F(MainWindowTest, WithoutATrayTheWindowStaysWithinReach)
{
    // Read through the lambda given in Start, so setting it before Start is enough.
    trayAvailable_ = false;
    Start({"Hide"});
    EXPECT_FALSE(window_->HasSystemTray());
    const auto vq47 = Plug(device::ModelKind::Vq47);
    EXPECT_TRUE(window_->isVisible()) << "\"Hide\" is ignored";
    // With no tray, closing minimises instead of hiding and leaves the exit mark at 0.
    window_->close();
    Settle();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isMinimized()) << "closing minimises";
    EXPECT_EQ(window_->ExitMark(), 0);

    // Unplugging the last keyboard still hides the window, and the next keyboard shows it again.
    ASSERT_TRUE(hid_->Unplug(*vq47));
    Settle();
    EXPECT_FALSE(window_->isVisible());
    Plug(device::ModelKind::Vq47);
    EXPECT_TRUE(window_->isVisible()) << "the next keyboard brings it back";
}

TEST_F(MainWindowTest, KeyboardsComingAndGoing)
{
    Start({});
    // VQ47 is plugged first and shows index 1. VQ31 arriving second leaves that page shown but
    // enables switching.
    const auto vq47 = Plug(device::ModelKind::Vq47);
    const auto vq31 = Plug(device::ModelKind::Vq31);
    EXPECT_EQ(window_->Models().CurrentIndex(), 1) << "a second model does not switch the page";
    EXPECT_TRUE(DeviceSwitchEnabled());

    // When the shown keyboard leaves, the window moves to the remaining one, and with a single
    // model switching is disabled again.
    ASSERT_TRUE(hid_->Unplug(*vq47));
    Settle();
    EXPECT_EQ(window_->Models().CurrentIndex(), 0) << "the shown keyboard went: the other one is shown";
    EXPECT_EQ(Element("Device Caption").Caption(), "Q2");
    EXPECT_FALSE(DeviceSwitchEnabled());
    EXPECT_TRUE(window_->isVisible());

    // With the last keyboard gone, the window hides and the tray's Configuration item is disabled.
    ASSERT_TRUE(hid_->Unplug(*vq31));
    Settle();
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->Tray().ConfigItem().isEnabled());
}

TEST_F(MainWindowTest, DemoShowsBothModelsAsVirtualDevices)
{
    // "Demo" provides both models as virtual devices with no plugged keyboard, so the window opens
    // on index 0 once the posted work has run.
    Start({"Demo"});
    Settle();
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->Models().CurrentIndex(), 0);
    EXPECT_TRUE(DeviceSwitchEnabled());
    EXPECT_EQ(Element("SW/FW Version").Caption(),
              std::string("DEMO-SW: ") + app::kFileVersion + ", FW: (Virtual Device)");
    // With two models, the next model goes from 0 to 1, then wraps from 1 back to 0.
    window_->SelectNextModel();
    EXPECT_EQ(window_->Models().CurrentIndex(), 1);
    window_->SelectNextModel();
    EXPECT_EQ(window_->Models().CurrentIndex(), 0) << "the next model wraps around";
}

TEST_F(MainWindowTest, ResetDefaultAsksFirst)
{
    Start({"Demo"});
    Settle();
    // realModels_ stays false, so the current model is a FakeModel and the cast can read its reset
    // counter.
    auto& current = static_cast<FakeModel&>(*window_->Models().Current());
    // Answer 2 to the confirmation leaves the profile alone; answer 1 below lets exactly one reset
    // through.
    messageBoxAnswer_ = 2;
    window_->MainSkin()->FireButton("RESET DEFAULT");
    EXPECT_EQ(current.factoryResets, 0);
    ASSERT_EQ(messageBoxes_.size(), 1u);
    EXPECT_EQ(messageBoxes_[0],
              "skin_message.ini:Are you sure you want to reset the current profile to the factory settings?");
    messageBoxAnswer_ = 1;
    window_->MainSkin()->FireButton("RESET DEFAULT");
    EXPECT_EQ(current.factoryResets, 1);
}

TEST_F(MainWindowTest, InstanceMessagesNeedTheirTagAndCode)
{
    // "Hide" keeps the window closed, so each case shows whether its message opened it.
    Start({"Demo", "Hide"});
    Settle();
    ASSERT_FALSE(window_->isVisible());
    struct Case
    {
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        bool shows;
    };
    // The cases are: a wrong tag, the delete code on a show message, an unknown code on a close
    // message, and then the one valid show. None of them touches the exit mark.
    for (const Case c : {Case{app::kMsgInstanceShow, app::kCloseCode, 1234, false},
                         Case{app::kMsgInstanceShow, app::kCloseAndDeleteCode, app::kInstanceTag, false},
                         Case{app::kMsgInstanceClose, 77, app::kInstanceTag, false},
                         Case{app::kMsgInstanceShow, app::kCloseCode, app::kInstanceTag, true}}) {
        window_->MessageHandler(c.message, c.wParam, c.lParam);
        Settle();
        EXPECT_EQ(window_->isVisible(), c.shows) << c.message << "/" << c.wParam;
        EXPECT_EQ(window_->ExitMark(), 0);
    }
    // Close with kCloseAndDeleteCode and the tag sets the exit mark to 1, asks for the settings to
    // be deleted and starts termination, all without settling.
    window_->MessageHandler(app::kMsgInstanceClose, app::kCloseAndDeleteCode, app::kInstanceTag);
    EXPECT_EQ(window_->ExitMark(), 1);
    EXPECT_TRUE(window_->DeleteSettingsOnExit());
    EXPECT_TRUE(window_->Terminating());
}

TEST_F(MainWindowTest, CancelHidesApplyKeepsTheWindow)
{
    Start({"Demo"});
    Settle();
    ASSERT_TRUE(window_->isVisible());
    // Apply keeps the window open. Cancel hides it but leaves the program running in the tray.
    window_->MainSkin()->FireButton("Apply");
    EXPECT_TRUE(window_->isVisible());
    window_->MainSkin()->FireButton("Cancel");
    EXPECT_FALSE(window_->isVisible());
    EXPECT_FALSE(window_->Terminating()) << "closing the window keeps the program in the tray";
}

TEST_F(MainWindowTest, TimeSyncWaitsWhileTheInterfaceIsLocked)
{
    Start({"Demo"});
    Settle();
    // While the interface is locked, a tick moves the timer to the retry interval instead of
    // syncing. The next unlocked tick restores the normal interval.
    window_->DeviceServices().LockUserInterface();
    window_->TimeSyncTick();
    EXPECT_EQ(window_->TimeSyncTimer().interval(), TForm1::kTimeSyncRetryMs);
    EXPECT_TRUE(window_->TimeSyncTimer().isActive());
    window_->DeviceServices().UnlockUserInterface();
    window_->TimeSyncTick();
    EXPECT_EQ(window_->TimeSyncTimer().interval(), TForm1::kTimeSyncMs);
}

// "Exit" or "Config" from the tray during a transfer would re-enter the model: the lock reaches the tray menu.
TEST_F(MainWindowTest, TheTrayMenuFollowsTheInterfaceLock)
{
    Start({"Demo"});
    Settle();
    app::TrayIcon& tray = window_->Tray();
    ASSERT_TRUE(tray.ConfigItem().isEnabled());
    // The lock is counted: after two locks, one unlock still leaves both tray items disabled, and
    // only the second unlock enables them.
    window_->DeviceServices().LockUserInterface();
    window_->DeviceServices().LockUserInterface();
    EXPECT_FALSE(tray.ConfigItem().isEnabled());
    EXPECT_FALSE(tray.ExitItem().isEnabled());
    window_->DeviceServices().UnlockUserInterface();
    EXPECT_FALSE(tray.ExitItem().isEnabled()) << "the lock is counted";
    window_->DeviceServices().UnlockUserInterface();
    EXPECT_TRUE(tray.ConfigItem().isEnabled());
    EXPECT_TRUE(tray.ExitItem().isEnabled());
}

TEST_F(MainWindowTest, OpenDialogsKeepTheRecordModeOn)
{
    Start({"Demo"});
    Settle();
    // Two opens and three closes: the count stops at zero instead of going to -1, and the
    // record-mode timer stops only when it reaches zero.
    window_->Dialogs().ChangeCount(1);
    window_->Dialogs().ChangeCount(1);
    EXPECT_TRUE(window_->RecordModeTimer().isActive());
    window_->Dialogs().ChangeCount(-1);
    EXPECT_TRUE(window_->RecordModeTimer().isActive());
    window_->Dialogs().ChangeCount(-1);
    window_->Dialogs().ChangeCount(-1);
    EXPECT_EQ(window_->Dialogs().Count(), 0);
    EXPECT_FALSE(window_->RecordModeTimer().isActive());
}

TEST_F(MainWindowTest, ChoosingEnglishIsRemembered)
{
    Start({"Demo"});
    Settle();
    ASSERT_FALSE(window_->LanguageMenu().actions().empty());
    EXPECT_EQ(window_->LanguageMenu().actions()[0]->text(), "ENGLISH");
    // A choice made without first firing the "Language" element stores nothing, so the setting
    // still reads -1.
    window_->ChooseMenuItem(window_->LanguageMenu(), 0);
    EXPECT_EQ(core::ReadLanguageSetting(folder_ / "config"), -1) << "the menu is shown only from the element";
    window_->MainSkin()->FireButton("Language");
    window_->ChooseMenuItem(window_->LanguageMenu(), 0);
    // English is the first item and id 0. It is stored once the menu was opened from its element.
    EXPECT_EQ(core::ReadLanguageSetting(folder_ / "config"), 0);
}

// Every carried table is offered under its own name in its own face, and a choice re-captions the window and the
// tray at once.
TEST_F(MainWindowTest, TheLanguageMenuOffersEveryCarriedLanguageAndSwitchesLive)
{
    Start({"Demo"});
    Settle();
    // The expected names are the menu-name rows of each offered language that has a built-in
    // table. Languages without a table are skipped, just as the menu skips them.
    std::vector<std::string> offered;
    for (const core::LanguageId id : core::Languages::OfferedLanguages()) {
        if (const core::LanguageTable* table = core::BuiltInTable(id)) {
            offered.push_back(table->Row(core::kRowMenuName));
        }
    }
    std::vector<std::string> shown;
    for (const QAction* item : window_->LanguageMenu().actions()) {
        shown.push_back(item->text().toStdString());
    }
    EXPECT_EQ(shown, offered);
    int windowsTold = 0;
    // The hook counts how often the window tells the windows beside it about a change. Each choice
    // must tell them exactly once.
    window_->onLanguageChanged = [&] { ++windowsTold; };
    for (const core::LanguageId id : core::Languages::OfferedLanguages()) {
        const core::LanguageTable* table = core::BuiltInTable(id);
        if (table == nullptr) {
            continue;
        }
        window_->MainSkin()->FireButton("Language");
        // The language id is passed as the item to choose. The stored setting, the captions and
        // the tray item must then all come from that language's table.
        window_->ChooseMenuItem(window_->LanguageMenu(), static_cast<int>(id));
        EXPECT_EQ(core::ReadLanguageSetting(folder_ / "config"), static_cast<int>(id));
        EXPECT_EQ(Element("Language").Caption(), table->Row(core::kRowMenuName));
        EXPECT_EQ(Element("Ok").Caption(), table->Row(core::kTextOk));
        EXPECT_EQ(window_->Tray().ConfigItem().text().toStdString(), table->Row(core::kTextConfig));
        EXPECT_EQ(windowsTold, 1) << "the windows open beside it follow";
        windowsTold = 0;
        // Each language's name is written in the face its texts take once it is chosen.
        for (const QAction* item : window_->LanguageMenu().actions()) {
            // Items carry their language id as data, and only the item of the language just chosen
            // is checked against the window's font face.
            if (item->data().toInt() == static_cast<int>(id)) {
                EXPECT_EQ(item->font().family().toStdString(), window_->FontFace()) << table->Row(core::kRowMenuName);
            }
        }
    }
}

TEST_F(MainWindowTest, ProfileMenuChoosesTheProfile)
{
    Start({"Demo"});
    Settle();
    window_->MainSkin()->FireButton("Profile Select");
    EXPECT_TRUE(window_->Profiles().Menu().isVisible());
    // Item 2 is the third profile. CurrentProfile is zero-based and the caption one-based,
    // "PROFILE3", and the chosen item becomes the menu's default action.
    window_->ChooseMenuItem(window_->Profiles().Menu(), 2);
    EXPECT_EQ(window_->Models().Current()->CurrentProfile(), 2);
    EXPECT_EQ(Element("Profile Select").Caption(), "PROFILE3");
    EXPECT_EQ(window_->Profiles().Menu().defaultAction(), window_->Profiles().Menu().actions()[2]);
}

TEST_F(MainWindowTest, ExportRefusesTheProgramsOwnFiles)
{
    Start({"Demo"});
    Settle();
    auto& current = static_cast<FakeModel&>(*window_->Models().Current());
    // A file inside the config folder counts as the program's own and is refused before any
    // transfer.
    chosenFile_ = folder_ / "config" / "own.FAKE";
    window_->MainSkin()->FireButton("Export");
    EXPECT_TRUE(current.transfers.empty());
    // One outside file then serves an export and an import, which reach the model in that order.
    chosenFile_ = folder_ / "elsewhere.FAKE";
    window_->MainSkin()->FireButton("Export");
    window_->MainSkin()->FireButton("Import");
    ASSERT_EQ(current.transfers.size(), 2u);
    EXPECT_FALSE(current.transfers[0].import);
    EXPECT_TRUE(current.transfers[1].import);
    EXPECT_EQ(current.transfers[1].path, *chosenFile_);
    // Filters are recorded as passed to the dialog, starting with the dialog's kind and the
    // extension.
    EXPECT_EQ(chosenFilters_.front(), "save .FAKE Fake profile|*.FAKE");
    // An empty chosenFile_ makes the recording desktop answer as if the dialog were cancelled.
    chosenFile_.reset();
    window_->MainSkin()->FireButton("Import");
    EXPECT_EQ(current.transfers.size(), 2u) << "a cancelled dialog transfers nothing";
}

// Every refused or failed transfer is told, and so is the profile a successful import replaced.
TEST_F(MainWindowTest, ProfileFileOutcomesAreTold)
{
    Start({"Demo"});
    Settle();
    auto& current = static_cast<FakeModel&>(*window_->Models().Current());
    // Profile index 2 is selected so that the successful import names PROFILE3.
    window_->Profiles().SelectOn(2, -1);
    struct Case
    {
        const char* element;
        const char* file;
        bool transferWorks;
        std::vector<std::string> told;
    };
    const std::string own = "skin_message_hint.ini:This is one of the program's own profile files. Please choose "
                            "another file.";
    // Both "own.FAKE" cases are refused before the model sees them, so only four of the six cases
    // transfer. transferWorks sets what the fake model reports for the transfer.
    const Case cases[] = {
        {"Export", "own.FAKE", true, {own}},
        {"Import", "own.FAKE", true, {own}},
        {"Export", "elsewhere.FAKE", false, {"skin_message_hint.ini:The profile could not be written to this file."}},
        {"Import",
         "elsewhere.FAKE",
         false,
         {"skin_message_hint.ini:This file could not be imported: it cannot be read, or it is not a profile of this "
          "keyboard."}},
        {"Import", "elsewhere.FAKE", true, {"skin_message_hint.ini:The imported profile replaced PROFILE3."}},
        {"Export", "elsewhere.FAKE", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.file);
        // Boxes are cleared per case, so each case's told list is compared on its own.
        messageBoxes_.clear();
        chosenFile_ = folder_ / c.file;
        current.transferResult = c.transferWorks;
        window_->MainSkin()->FireButton(c.element);
        EXPECT_EQ(messageBoxes_, c.told);
    }
    EXPECT_EQ(current.transfers.size(), 4u) << "the program's own files are never transferred";
}

// The message box and the file dialogs are dialogs: while one is up the keyboards are in record mode.
TEST_F(MainWindowTest, TheMessageBoxAndFileDialogsCountAsOpenDialogs)
{
    Start({"Demo"});
    Settle();
    std::vector<std::pair<int, bool>> seen;
    // Runs while a box is up and records the dialog count and whether record mode is on at that
    // moment.
    desktop_.whileMessageBoxShows = [&] {
        seen.emplace_back(window_->Dialogs().Count(), window_->RecordModeTimer().isActive());
    };
    // The reset confirmation and then the refusal of "own.FAKE" each show with the count at one,
    // and both counts drop back to zero afterwards.
    window_->MainSkin()->FireButton("RESET DEFAULT");
    chosenFile_ = folder_ / "own.FAKE";
    window_->MainSkin()->FireButton("Export");
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}, {1, true}}));
    EXPECT_EQ(window_->Dialogs().Count(), 0);
    EXPECT_FALSE(window_->RecordModeTimer().isActive());
}

// The windows of the program plug into the dialog host by kind; the main window's elements open them there.
TEST_F(MainWindowTest, ElementsOpenTheirWindowsThroughTheDialogHost)
{
    Start({"Demo"});
    Settle();
    // SelectOn(1, -1) puts profile index 1 into the exchange block checked below.
    window_->Profiles().SelectOn(1, -1);
    std::vector<device::DialogKind> opened;
    int countWhileOpen = 0;
    // opener(result) makes a recording opener that answers result. It captures result by value and
    // the rest by reference, so it must not outlive this test.
    const auto opener = [&](int result) {
        return [&, result](const device::DialogRequest& request) {
            opened.push_back(request.kind);
            countWhileOpen = window_->Dialogs().Count();
            EXPECT_EQ(request.model, window_->Models().CurrentIndex());
            return result;
        };
    };
    // The program's own profile manager steps aside for the recording opener.
    window_->Dialogs().Register(device::DialogKind::ProfileManager, nullptr);
    window_->MainSkin()->FireButton("Profile Management");
    window_->MainSkin()->FireButton("Update Tool");
    EXPECT_TRUE(opened.empty()) << "nothing registered: nothing opens";

    window_->Dialogs().Register(device::DialogKind::ProfileManager, opener(4));
    window_->Dialogs().Register(device::DialogKind::UpdateWindow, opener(1));
    window_->Dialogs().Register(device::DialogKind::LightSyncEditor, opener(0));
    window_->MainSkin()->FireButton("Profile Management");
    EXPECT_EQ(countWhileOpen, 1);
    // The chosen-profile word at kChosenOffset holds 1, the profile selected above, while the
    // manager is open.
    EXPECT_EQ(core::ReadU32(window_->Exchange().bytes, device::ProfileExchange::kChosenOffset), 1u)
        << "the manager opens on the filled exchange block";
    // The update window opens only while a keyboard has an update.
    window_->Header().SetUpdateCount(1);
    window_->MainSkin()->FireButton("Update Tool");
    window_->MainSkin()->FireButton("Light Sync");
    EXPECT_EQ(opened,
              (std::vector<device::DialogKind>{device::DialogKind::ProfileManager, device::DialogKind::UpdateWindow,
                                               device::DialogKind::LightSyncEditor}));
    EXPECT_EQ(window_->Dialogs().Count(), 0);
    // The device layer's OpenDialog reaches the same registered opener and returns its answer, 1.
    EXPECT_EQ(window_->DeviceServices().OpenDialog(device::DialogRequest::For(device::DialogKind::UpdateWindow, 0)), 1)
        << "the device layer opens the same windows";
}

TEST_F(MainWindowTest, UpdateCountShowsOnTheUpdateTool)
{
    Start({"Demo"});
    Settle();
    // The count shows as the element's caption and enables it.
    window_->Header().SetUpdateCount(3);
    EXPECT_EQ(Element("Update Tool").Caption(), "3");
    EXPECT_TRUE(Element("Update Tool").Enabled());
    window_->Header().SetUpdateCount(0);
    // With no update, the caption is empty, and with no keyboard open in the demo the element is
    // disabled.
    EXPECT_EQ(Element("Update Tool").Caption(), "");
    EXPECT_FALSE(Element("Update Tool").Enabled()) << "no update and no keyboard open";
}

} // namespace

// Back from sleep, a keyboard that lost its settings memory over it gets the active profile written again.
TEST_F(MainWindowTest, AfterASleepAKeyboardThatLostItsMemoryGetsItsSettingsBack)
{
    // Real models are needed because the memory checked here is the software keyboard's, written
    // by the real VQ47 model.
    realModels_ = true;
    Start({"Hide"});
    ASSERT_TRUE(resumed_);
    const auto keyboard = Plug(device::ModelKind::Vq47);
    ASSERT_TRUE(window_->DeviceServices().Model(1)->DataLoaded());
    // The state block with its checksum word, at the start of the memory.
    const auto stateBlock = [&] {
        // The first 27 bytes of the keyboard's memory form the block compared before and after.
        const core::Bytes memory = keyboard->Memory();
        return std::vector<std::uint8_t>(memory.begin(), memory.begin() + 27);
    };
    const std::vector<std::uint8_t> kept = stateBlock();
    // LoseMemory changes that block, and the assertion confirms it before the resume.
    keyboard->LoseMemory();
    ASSERT_NE(stateBlock(), kept);

    // Calls the window's resume handler. The rewrite runs asynchronously, so the block is polled
    // every 10 ms for up to five seconds, processing events on each poll.
    resumed_();
    EXPECT_TRUE(fwtest::PollUntil(
        [&] {
            QApplication::processEvents();
            return stateBlock() == kept;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(10)));
}

// The software keyboards are offered made-up images in memory; real keyboards only the checked file beside the
// program, so without one nothing is offered.
TEST_F(MainWindowTest, AKeyboardThatStopsAnsweringNeitherFreezesTheWindowNorStaysStuck)
{
    realModels_ = true;
    Start({"Hide"});
    const auto keyboard = Plug(device::ModelKind::Vq47);
    auto* model = window_->DeviceServices().Model(1);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->IsOpen());
    // The HID identity is kept so the test can later show the interface was opened afresh rather
    // than reused.
    const auto first = model->HidDevice()->Identity();
    const std::uint8_t statusId = device::protocol::Id(device::protocol::Feature::MemoryStatus);
    std::array<std::uint8_t, device::protocol::kMemoryStatusLength> status{};

    // A stalled feature read: the window's timers keep firing while it waits.
    int ticks = 0;
    // A 5 ms timer counts ticks while the read stalls for 300 ms. At least one tick shows the
    // event loop kept running during the read.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    keyboard->SetFeatureStall(std::chrono::milliseconds(300));
    EXPECT_TRUE(model->GetFeatureReport(statusId, status));
    EXPECT_GT(ticks, 0);
    keyboard->SetFeatureStall(std::chrono::milliseconds(0));

    // Feature transfers that fail with the keyboard plugged in: after a run the interface is let go...
    keyboard->SetFeatureTransfersFail(true);
    // kFailedTransferRun failures in a row make the model close the device even though it is still
    // plugged in.
    for (int i = 0; i < device::kFailedTransferRun; ++i) {
        EXPECT_FALSE(model->GetFeatureReport(statusId, status));
    }
    EXPECT_FALSE(model->IsOpen());
    // ...and once the keyboard answers again it is attached afresh and read anew.
    keyboard->SetFeatureTransfersFail(false);
    // The log is cleared so that a non-empty log afterwards shows the keyboard was read again
    // after it was reattached.
    keyboard->ClearLog();
    Settle();
    ASSERT_TRUE(model->IsOpen());
    EXPECT_NE(model->HidDevice()->Identity(), first);
    EXPECT_TRUE(model->DataLoaded());
    EXPECT_FALSE(keyboard->Log().empty());
    EXPECT_TRUE(model->GetFeatureReport(statusId, status));
}

TEST_F(MainWindowTest, OnlySimulatedKeyboardsAreOfferedMadeUpBuiltInImages)
{
    realModels_ = true;
    struct Case
    {
        const char* what;
        std::vector<std::string> words;
        bool fileBeside;
        bool offered;
    };
    // The three cases are the "Simulate" word, real keyboards with no firmware file, and real
    // keyboards with checked files written beside the program.
    const Case cases[] = {
        {"Simulate", {"Simulate"}, false, true},
        {"real keyboards, no file", {}, false, false},
        {"real keyboards, a checked file", {}, true, true},
    };
    // The built-in file name and expected image sum for each model, in model index order: VQ31,
    // then VQ47.
    const std::pair<std::string_view, std::uint16_t> sums[] = {{device::kVq31Firmware.builtInName, 0x68DB},
                                                               {device::kVq47Firmware.builtInName, 0xAD4A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        // Each round starts without a firmware folder, and error absorbs its absence.
        fs::remove_all(folder_ / "firmware", error);
        if (c.fileBeside) {
            fs::create_directories(folder_ / "firmware");
            for (const device::FirmwareModel* model : {&device::kVq31Firmware, &device::kVq47Firmware}) {
                ASSERT_TRUE(core::WriteFileAtomic(device::BuiltInFirmwarePath(folder_ / "firmware", *model),
                                                  emulator::MakeBuiltInFirmware(*model, 7)));
            }
        }
        Start(c.words);
        ASSERT_EQ(window_->DeviceServices().ModelCount(), 2);
        for (int index = 0; index < 2; ++index) {
            const device::FirmwareImageChoice& offered = window_->DeviceServices().Model(index)->FirmwareImage();
            // Without an offer, both the image bytes and the file name are empty.
            if (!c.offered) {
                EXPECT_TRUE(offered.image.empty());
                EXPECT_TRUE(offered.fileName.empty());
                continue;
            }
            EXPECT_EQ(offered.fileName, sums[index].first);
            // The offered bytes must parse as a firmware image whose sum matches that model's
            // expected sum.
            const auto image = device::LoadFirmwareFromMemory(offered.image);
            ASSERT_TRUE(image.has_value());
            EXPECT_EQ(image->sum, sums[index].second);
        }
        // The window is dropped so the next round's Start builds a fresh one over the changed
        // folder.
        window_.reset();
    }
}

// Hidden in the tray, the program sleeps: the keyboard picture's preview timer does not tick until the window
// is shown again.
TEST_F(MainWindowTest, TheKeyboardPicturePreviewSleepsWhileTheWindowIsHidden)
{
    realModels_ = true;
    Start({"Hide"});
    Plug(device::ModelKind::Vq47);
    auto* model = dynamic_cast<device::TKeyboardModel*>(window_->DeviceServices().Model(1));
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->IsOpen());
    fake::RecordingModelView view;
    model->SetView(&view);
    // Selecting page 1 makes the preview active, but it ticks only while the window is visible.
    model->SelectPage(1);
    EXPECT_TRUE(model->Preview().Active());
    EXPECT_FALSE(model->Preview().Ticking()) << "the window is hidden";

    window_->ShowMainWindow(true, false);
    Settle();
    ASSERT_TRUE(window_->isVisible());
    EXPECT_TRUE(model->Preview().Ticking());

    // Hiding stops the ticking but keeps the preview active, so showing the window again resumes
    // it.
    window_->hide();
    Settle();
    EXPECT_FALSE(model->Preview().Ticking());
    EXPECT_TRUE(model->Preview().Active());

    window_->ShowMainWindow(true, false);
    Settle();
    EXPECT_TRUE(model->Preview().Ticking());
    // The view is a local, so it is taken off the model before the test ends.
    model->SetView(nullptr);
}

// A program start that a profile links switches that model's profile through a posted message, which is
// taken only with the window's handle and indices in range.
TEST_F(MainWindowTest, AStartingLinkedProgramSwitchesItsModel)
{
    // A watch the test drives by hand: it keeps the handler the window sets and reports back the
    // watching flag it was given.
    struct ManualWatch final : platform::ProgramStartWatch
    {
        void SetHandler(Handler h) override { handler = std::move(h); }
        void SetWatching(bool on) override { watching = on; }
        bool IsWatching() const override { return watching; }
        const char* Describe() const override { return "manual"; }
        Handler handler;
        bool watching = false;
    };
    ManualWatch* watch = nullptr;
    // Captures watch by reference, so the test gets the watch the window made during Start.
    programStarts_ = [&](platform::EventLoop&) {
        auto made = std::make_unique<ManualWatch>();
        watch = made.get();
        return made;
    };
    Start({"Demo"});
    Settle();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(window_->SelectModel(1, false));
    auto& model = static_cast<FakeModel&>(*window_->Models().At(1));
    // Profile index 2 of the VQ47 model links a program path.
    model.LinkProgram(2, u"/opt/Games/Racer");
    // Turning switching off and then on makes the window start watching program starts.
    window_->DeviceServices().SetProgramSwitching(false, false);
    window_->DeviceServices().SetProgramSwitching(true, false);
    ASSERT_TRUE(watch->IsWatching());
    // The start's path differs from the linked one only in letter case and still matches, going by
    // the expectations that follow.
    watch->handler(StartOf("/opt/games/RACER"));
    EXPECT_EQ(model.CurrentProfile(), 0) << "the switch is posted, not made at once";
    Settle();
    EXPECT_EQ(model.CurrentProfile(), 2);
    EXPECT_EQ(Element("Profile Select").Caption(), "PROFILE3");

    const std::intptr_t handle = window_->DeviceServices().MainWindowHandle();
    // All three are refused: lParam one off the window's handle, profile 0x05 past the last index
    // 4, and model 0x02 with only two models. Going by these cases and the accepted one below, the
    // high byte picks the model and the low byte the zero-based profile.
    for (const auto& [wParam, lParam] :
         {std::pair<std::uintptr_t, std::intptr_t>{0x0100, handle + 1}, {0x0105, handle}, {0x0200, handle}}) {
        window_->MessageHandler(app::kMsgSelectProfile, wParam, lParam);
        EXPECT_EQ(model.CurrentProfile(), 2) << std::hex << wParam;
    }
    // 0x0104 with the window's handle selects model 1, profile index 4.
    window_->MessageHandler(app::kMsgSelectProfile, 0x0104, handle);
    EXPECT_EQ(model.CurrentProfile(), 4);
}

// fenwarde-tool's questions come over the instance channel: the status of the attached keyboards, and a
// profile switch that goes the way of a program switch and is refused, with the reason, when it cannot.
TEST_F(MainWindowTest, TheToolsQuestionsAreAnsweredOverTheInstanceChannel)
{
    Start({"Demo", "Hide"});
    Settle();
    ASSERT_TRUE(window_->SelectModel(0, false));
    // ask sends a message as the tool would, with the tag unless another lParam is given. Deliver
    // returns the answer, or nothing when the message is not taken.
    const auto ask = [&](std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam = app::kInstanceTag) {
        return instance_->Deliver({message, wParam, lParam});
    };
    const std::optional<std::string> status = ask(app::kMsgToolStatus, 0);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->starts_with("ok\n")) << *status;
    EXPECT_NE(status->find("VQ31"), std::string::npos) << *status;
    EXPECT_NE(status->find("VQ47"), std::string::npos) << *status;
    // Demo models are reported as simulated; model 0, the VQ31, is shown and on its first profile.
    EXPECT_NE(status->find("profile 1, simulated, shown"), std::string::npos) << *status;

    auto& vq47 = static_cast<FakeModel&>(*window_->Models().At(1));
    // A keyboard's product string reaches the asking terminal without its control characters.
    vq47.SetProductName("Evil\x1b[2J\x07name\n");
    const std::string named = ask(app::kMsgToolStatus, 0).value_or("");
    EXPECT_NE(named.find("VQ47 \"Evil?[2J?name?\""), std::string::npos) << named;
    vq47.SetProductName({});
    // 0x0102 selects model 1 (VQ47) and profile index 2, and the answer is one-based: "profile 3".
    EXPECT_EQ(ask(app::kMsgSelectProfile, 0x0102), "ok\nVQ47: profile 3\n");
    EXPECT_EQ(vq47.CurrentProfile(), 2);
    // kShownModel in the model byte stands for whichever model is shown, here VQ31, and index 4 is
    // answered as "profile 5".
    EXPECT_EQ(ask(app::kMsgSelectProfile, app::kShownModel << 8 | 4), "ok\nVQ31: profile 5\n");
    EXPECT_EQ(window_->Models().At(0)->CurrentProfile(), 4);

    struct Refusal
    {
        std::uint32_t wParam;
        std::function<void(bool)> hold; // puts the reason in place (true) and takes it away (false)
        const char* says;
    };
    auto& services = window_->DeviceServices();
    // Each refusal answers with "error" and its reason and leaves VQ47 on index 2. The hold
    // callbacks lock the interface or hold program switching around the question and undo it
    // afterwards.
    for (const Refusal& r :
         {Refusal{0x0105, {}, "the profile must be 1 to 5"}, Refusal{0x0700, {}, "no such keyboard model"},
          Refusal{0x10100, {}, "no such keyboard model"},
          Refusal{0x0100, [&](bool on) { on ? services.LockUserInterface() : services.UnlockUserInterface(); },
                  "the program is busy"},
          Refusal{0x0100, [&](bool on) { services.Switching().Hold(on); }, "a window of the program is open"}}) {
        if (r.hold) {
            r.hold(true);
        }
        const std::optional<std::string> answer = ask(app::kMsgSelectProfile, r.wParam);
        if (r.hold) {
            r.hold(false);
        }
        ASSERT_TRUE(answer.has_value()) << std::hex << r.wParam;
        EXPECT_TRUE(answer->starts_with("error\n")) << *answer;
        EXPECT_NE(answer->find(r.says), std::string::npos) << *answer;
        EXPECT_EQ(vq47.CurrentProfile(), 2) << std::hex << r.wParam;
    }

    // Without the tag a message is not the tool's; a select-profile message then still needs the window's handle.
    EXPECT_FALSE(ask(app::kMsgSelectProfile, 0x0100, 1234).has_value());
    Settle();
    EXPECT_EQ(vq47.CurrentProfile(), 2);
    EXPECT_FALSE(ask(app::kMsgToolStatus, 0, 0).has_value());

    // While an operation of the keyboard is under way the switch waits for its end, and the answer says so.
    {
        // While the sequencer scope is open, the switch is accepted but deferred. It takes effect
        // once the scope ends and the posted work runs.
        const device::TransactionSequencer::Scope operation(vq47.Sequencer());
        EXPECT_EQ(ask(app::kMsgSelectProfile, 0x0103),
                  "ok\nVQ47: profile 4 once the keyboard's current operation has ended\n");
        EXPECT_EQ(vq47.CurrentProfile(), 2);
    }
    Settle();
    EXPECT_EQ(vq47.CurrentProfile(), 3);
}

TEST_F(MainWindowTest, TheToolIsToldWhenTheKeyboardIsNotConnected)
{
    // With only VQ31 plugged, a select-profile for model 1 is refused by name and the status
    // leaves VQ47 out.
    Start({});
    Plug(device::ModelKind::Vq31);
    EXPECT_EQ(instance_->Deliver({app::kMsgSelectProfile, 0x0101, app::kInstanceTag}),
              "error\nno VQ47 keyboard is connected\n");
    EXPECT_EQ(instance_->Deliver({app::kMsgToolStatus, 0, app::kInstanceTag}).value_or("").find("VQ47"),
              std::string::npos);
}

// The profile manager opened from its element: what is confirmed reaches the keyboard's profiles and the
// selector; switching rests while it is open; "Cancel" after "Profile Apply" keeps what was applied.
TEST_F(MainWindowTest, TheProfileManagerEditsTheCurrentModelsProfiles)
{
    realModels_ = true;
    Start({});
    Plug(device::ModelKind::Vq47);
    ASSERT_TRUE(window_->SelectModel(1, false));
    device::TClassDevice& model = *window_->Models().At(1);
    // Switching is turned on here so the test can see it rest while the manager is open and resume
    // after it closes.
    window_->DeviceServices().SetProgramSwitching(true, true);
    // The steps run once the dialog shows (opening it switches the keyboards' record mode, which waits).
    const auto run = [&](const std::function<void(dialogs::ProfileManager&)>& steps) {
        dialogs::ProfileManager& manager = window_->Edits()->ProfileManager();
        WhenShown(manager, [&] {
            EXPECT_FALSE(window_->DeviceServices().Switching().IsActive()) << "switching rests while it is open";
            EXPECT_EQ(window_->Dialogs().Count(), 1);
            steps(manager);
        });
        window_->MainSkin()->FireButton("Profile Management");
        EXPECT_FALSE(manager.isVisible());
    };
    run([](dialogs::ProfileManager& manager) {
        // Profile3 is index 2. Return commits each edit field before Ok confirms the whole
        // manager.
        manager.Skin()->FireButton("Profile3");
        manager.NameEdit().setText("Racing");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&manager.NameEdit(), &enter);
        manager.PathEdit().setText("/opt/Racer/run");
        QCoreApplication::sendEvent(&manager.PathEdit(), &enter);
        manager.Skin()->FireButton("Ok");
    });
    EXPECT_TRUE(window_->DeviceServices().Switching().IsActive());
    EXPECT_EQ(model.CurrentProfile(), 2);
    EXPECT_EQ(Element("Profile Select").Caption(), "PROFILE3");
    // ProfileRecord returns the record and fills path with the profile's program field. The name
    // is read with length 20 and the path with 520.
    core::MutableBytes path;
    const std::span<std::uint8_t> record = model.ProfileRecord(2, &path);
    EXPECT_EQ(core::ReadUtf16Field(record, 0, 20), u"Racing");
    EXPECT_EQ(core::ReadUtf16Field(path, 0, 520), u"/opt/Racer/run");
    // The linked program switches at once, before anything was saved.
    EXPECT_EQ(model.ProgramPath(2), u"/opt/Racer/run");
    EXPECT_EQ(model.MatchProgram(2, "/opt/Racer/run"), model.AppliedProfile());

    // Apply writes "Applied" into profile index 0; Cancel then drops only the later "Dropped"
    // edit.
    run([](dialogs::ProfileManager& manager) {
        manager.Skin()->FireButton("Profile1");
        manager.NameEdit().setText("Applied");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&manager.NameEdit(), &enter);
        manager.Skin()->FireButton("Profile Apply");
        manager.NameEdit().setText("Dropped");
        QCoreApplication::sendEvent(&manager.NameEdit(), &enter);
        manager.Skin()->FireButton("Cancel");
    });
    EXPECT_EQ(model.CurrentProfile(), 0);
    EXPECT_EQ(core::ReadUtf16Field(model.ProfileRecord(0, nullptr), 0, 20), u"Applied");

    // The program chooser offers Windows programs, which Wine runs, and the one chosen is linked.
    chosenFile_ = folder_ / "Games" / "Racer.exe";
    chosenFilters_.clear();
    run([](dialogs::ProfileManager& manager) {
        manager.Skin()->FireButton("Profile5");
        manager.Skin()->FireButton("browser");
        manager.Skin()->FireButton("Ok");
    });
    EXPECT_EQ(chosenFilters_, std::vector<std::string>{"open  Programs|*|EXE|*.exe"});
    EXPECT_EQ(model.ProgramPath(4), core::Utf8ToUtf16(chosenFile_->string()));
}

// A launch or text key gets its program or text from its dialog (at most 520 characters; an empty one
// changes nothing); the keyboard's report of the key then starts the program or types the text.
TEST_F(MainWindowTest, LaunchAndTextKeysTakeTheirDialogsTextAndActOnTheKeyboardsReport)
{
    realModels_ = true;
    Start({});
    const auto keyboard = Plug(device::ModelKind::Vq47);
    ASSERT_TRUE(window_->SelectModel(1, false));
    auto& model = dynamic_cast<device::TKeyboardModel&>(*window_->Models().At(1));
    constexpr int kKey = 21;
    // open queues steps for the key-text dialog, opens it for key 21 of model 1 with the dialog
    // kind as the request value, and returns the dialog's result.
    const auto open = [&](device::ItemDialog dialog, const std::function<void(dialogs::KeyTextDialog&)>& steps) {
        dialogs::KeyTextDialog& edit = window_->Edits()->KeyText();
        WhenShown(edit, [&] { steps(edit); });
        device::DialogRequest request = device::DialogRequest::For(device::DialogKind::KeyText, 1);
        request.key = kKey;
        request.value = static_cast<int>(dialog);
        return window_->Dialogs().Open(request);
    };
    const auto areas = [&] { return model.Profiles().AssignmentAreas(model.CurrentProfile()); };
    // 519 'a', then ß as two UTF-8 bytes, then 80 'z'. The first 520 characters are the 'a's and
    // the ß, which is 521 bytes, hence substr(0, 521).
    const std::string longText = std::string(519, 'a') + "\xC3\x9F" + std::string(80, 'z');

    EXPECT_EQ(open(device::ItemDialog::SendString,
                   [&](dialogs::KeyTextDialog& edit) {
                       EXPECT_EQ(edit.windowTitle(), "Assign a string");
                       EXPECT_EQ(edit.Skin()->FindButton("Hint Caption")->Caption(), "Please enter the string");
                       edit.TextEdit().setText(QString::fromStdString(longText));
                       edit.Skin()->FireButton("Ok");
                   }),
              dialogs::kResultOk);
    // Only the first 520 characters are kept. The key's record then holds the action word that is
    // pressed further down.
    EXPECT_EQ(areas().KeyString(kKey), longText.substr(0, 521)) << "the first 520 characters";
    const device::ButtonRecord textKey = *areas().Record(kKey);
    EXPECT_EQ(textKey.Action().Word(0), 0x31C5);

    // An empty text confirmed with Ok and a text dropped with Cancel both leave the string and
    // record unchanged. The dialog reopens on the stored text each time.
    for (const char* confirmed : {"", "dropped"}) {
        open(device::ItemDialog::SendString, [&](dialogs::KeyTextDialog& edit) {
            EXPECT_EQ(edit.TextEdit().text().toStdString(), longText.substr(0, 521));
            edit.TextEdit().setText(confirmed);
            edit.Skin()->FireButton(*confirmed == 0 ? "Ok" : "Cancel");
        });
        EXPECT_EQ(areas().KeyString(kKey), longText.substr(0, 521));
        EXPECT_EQ(*areas().Record(kKey), textKey);
    }

    // Pressing the key's action word types its stored string through the recording typist.
    keyboard->PressLaunchKey(0x31C5);
    Settle();
    EXPECT_EQ(typist_->typed, std::vector<std::string>{longText.substr(0, 521)});

    // A path with a space and an apostrophe must reach the launcher unchanged, as one string.
    const std::string program = folder_.string() + "/my tools/it's here";
    chosenFile_ = program;
    EXPECT_EQ(open(device::ItemDialog::LaunchProgram,
                   [&](dialogs::KeyTextDialog& edit) {
                       EXPECT_EQ(edit.windowTitle(), "Launch Program");
                       edit.Skin()->FireButton("browser");
                       EXPECT_EQ(edit.TextEdit().text().toStdString(), program);
                       edit.Skin()->FireButton("Ok");
                   }),
              dialogs::kResultOk);
    EXPECT_EQ(areas().LaunchPath(kKey), program);
    EXPECT_EQ(areas().Record(kKey)->Action().Word(0), 0x3185);
    keyboard->PressLaunchKey(0x3185);
    // Device functions without a key and words of another key's empty slot do nothing.
    keyboard->PressLaunchKey(0x00F1);
    keyboard->PressLaunchKey(0x3186);
    Settle();
    EXPECT_EQ(launcher_->launched, std::vector<std::string>{program});
    // Only the one launch went through, and the typed list still holds just the earlier text.
    EXPECT_EQ(typist_->typed.size(), 1u);
}

// A key dialog edits a copy of the key while its loop runs; whatever happens to the keyboard meanwhile, "Ok" writes
// the copy into the key of the profile the dialog was opened on, looked up afresh, or drops it with a message
// when the keyboard has gone. Program switching stands still while the dialog is open.
TEST_F(MainWindowTest, AConfirmedKeyDialogLandsInItsProfileOrIsDroppedWhenTheKeyboardWent)
{
    realModels_ = true;
    Start({});
    const auto other = Plug(device::ModelKind::Vq31);
    auto keyboard = Plug(device::ModelKind::Vq47);
    ASSERT_TRUE(window_->SelectModel(1, false));
    auto& model = dynamic_cast<device::TKeyboardModel&>(*window_->Models().At(1));
    constexpr int kKey = 21;
    const auto areas = [&] { return model.Profiles().AssignmentAreas(model.CurrentProfile()); };

    enum class Happening
    {
        Replug,
        SettingsChangedOnTheKeyboard,
        LinkedProgramStarts,
        KeyboardGoes,
        LastKeyboardGoes,
    };
    enum class Outcome
    {
        Lands,
        DroppedWithAMessage,
        ClosedWithTheWindow,
    };
    struct Case
    {
        const char* name;
        Happening happening;
        Outcome outcome;
        bool textDialog; // else the hot-key dialog
    };
    // Each happening is tried with both dialogs. Only losing the last keyboard closes the dialog
    // together with the window.
    const Case cases[] = {
        {"text, replug", Happening::Replug, Outcome::Lands, true},
        {"hot key, replug", Happening::Replug, Outcome::Lands, false},
        {"text, report 114", Happening::SettingsChangedOnTheKeyboard, Outcome::Lands, true},
        {"hot key, report 114", Happening::SettingsChangedOnTheKeyboard, Outcome::Lands, false},
        {"text, program start", Happening::LinkedProgramStarts, Outcome::Lands, true},
        {"hot key, program start", Happening::LinkedProgramStarts, Outcome::Lands, false},
        {"text, keyboard gone", Happening::KeyboardGoes, Outcome::DroppedWithAMessage, true},
        {"hot key, keyboard gone", Happening::KeyboardGoes, Outcome::DroppedWithAMessage, false},
        {"text, last keyboard gone", Happening::LastKeyboardGoes, Outcome::ClosedWithTheWindow, true},
        {"hot key, last keyboard gone", Happening::LastKeyboardGoes, Outcome::ClosedWithTheWindow, false},
    };
    // Profile 4 links a program: a start of it would switch to that profile.
    const std::string program = "/opt/game/run";
    {
        // Profile index 3 links the program and is saved, so in the LinkedProgramStarts case a
        // start of it would switch away from the profile the dialog was opened on.
        core::MutableBytes path;
        model.ProfileRecord(3, &path);
        ASSERT_TRUE(core::WriteUtf16Field(path, 0, 520, u"/opt/game/run"));
        model.Profiles().Save(3);
    }
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier rounds may have unplugged one or both keyboards, so each round plugs back
        // whichever is missing, VQ31 first.
        if (!window_->Models().At(0)->IsOpen()) {
            hid_->Plug(other);
            Settle();
        }
        if (!model.IsOpen()) {
            hid_->Plug(keyboard);
            Settle();
        }
        ASSERT_TRUE(window_->SelectModel(1, false));
        ASSERT_TRUE(model.IsReady(true));
        const int profile = model.CurrentProfile();
        // The key's record before the dialog, compared with the record afterwards when the change
        // must not land.
        const auto before = model.Profiles().AssignmentAreas(profile).Record(kKey);
        ASSERT_TRUE(before);
        // Each round types a distinct text, so a landed text cannot be left over from an earlier
        // round.
        const std::string text = "typed " + std::to_string(++round);
        messageBoxes_.clear();
        bool heldWhileOpen = false;
        // Runs inside the dialog: it records whether switching is held, then makes the case's
        // happening while the dialog is still open.
        const auto happen = [&] {
            heldWhileOpen = window_->DeviceServices().Switching().IsHeld();
            switch (c.happening) {
            case Happening::Replug:
                hid_->Unplug(*keyboard);
                Settle();
                hid_->Plug(keyboard);
                // A replugged keyboard is read again before it becomes ready, so this waits up to
                // ten seconds for that.
                fwtest::PollUntil(
                    [&] {
                        Settle();
                        return model.IsReady(true);
                    },
                    std::chrono::seconds(10));
                break;
            case Happening::SettingsChangedOnTheKeyboard:
                // Flips one bit of memory byte 5 on the keyboard itself, as a settings change made
                // there.
                keyboard->ChangeOnKeyboard([](core::MutableBytes memory) { memory[5] ^= 1; });
                Settle();
                break;
            case Happening::LinkedProgramStarts:
                window_->DeviceServices().Switching().ProgramStarted(StartOf(program));
                Settle();
                break;
            case Happening::KeyboardGoes:
                hid_->Unplug(*keyboard);
                Settle();
                break;
            case Happening::LastKeyboardGoes:
                hid_->Unplug(*keyboard);
                hid_->Unplug(*other);
                Settle();
                break;
            }
        };
        int result = 0;
        int confirmed = 0;
        if (c.textDialog) {
            dialogs::KeyTextDialog& edit = window_->Edits()->KeyText();
            WhenShown(edit, [&] {
                happen();
                // The window closes its dialogs when the last keyboard goes: nothing is left to confirm then.
                if (edit.isVisible()) {
                    edit.TextEdit().setText(QString::fromStdString(text));
                    edit.Skin()->FireButton("Ok");
                }
            });
            device::DialogRequest request = device::DialogRequest::For(device::DialogKind::KeyText, 1);
            request.key = kKey;
            request.value = static_cast<int>(device::ItemDialog::SendString);
            result = window_->Dialogs().Open(request);
            confirmed = dialogs::kResultOk;
        } else {
            macro::TFormSetup& form = window_->KeyDialogWindow().Form();
            WhenShown(form, [&] {
                happen();
                if (form.isVisible()) {
                    // Ctrl checked with a click, as the mouse makes it (a key that has it keeps it).
                    if (!form.Skin()->IsChecked("Ctrl")) {
                        const skin::Rect& box = form.Skin()->FindButton("Ctrl")->Rectangle();
                        // The click goes to the integer midpoint of the Ctrl box's edges, so it
                        // lands inside the box.
                        const int x = (box.left + box.right) / 2;
                        const int y = (box.top + box.bottom) / 2;
                        form.Skin()->MouseEvent(x, y, false, true);
                        form.Skin()->MouseEvent(x, y, true, true);
                        form.Skin()->MouseEvent(x, y, false, true);
                    }
                    form.Finish(macro::TFormSetup::kResultOk);
                }
            });
            device::DialogRequest request = device::DialogRequest::For(device::DialogKind::KeyDialog, 1);
            request.key = kKey;
            request.value = device::DialogModeOf(device::ItemDialog::HotKey);
            result = window_->Dialogs().Open(request);
            confirmed = macro::TFormSetup::kResultOk;
        }
        Settle();
        EXPECT_TRUE(heldWhileOpen) << "program switching stands still while a dialog is open";
        EXPECT_FALSE(window_->DeviceServices().Switching().IsHeld());
        EXPECT_EQ(model.CurrentProfile(), profile) << "no profile switch under the dialog";
        // The areas are looked up afresh after the dialog, and the key must still exist in them.
        const device::KeyAssignmentAreas fresh = model.Profiles().AssignmentAreas(profile);
        ASSERT_TRUE(fresh.HasKey(kKey));
        switch (c.outcome) {
        case Outcome::Lands:
            EXPECT_EQ(result, confirmed);
            EXPECT_TRUE(messageBoxes_.empty());
            if (c.textDialog) {
                EXPECT_EQ(fresh.KeyString(kKey), text);
            } else {
                EXPECT_TRUE(fresh.Record(kKey)->Action().Is(device::ActionKind::HotKey));
                // A modifiers byte of 1 is the Ctrl checked inside the dialog.
                EXPECT_EQ(fresh.Record(kKey)->Bytes()[device::ButtonRecord::kHotKeyModifiersOffset], 1) << "Ctrl";
            }
            break;
        case Outcome::DroppedWithAMessage:
            EXPECT_EQ(result, confirmed);
            EXPECT_EQ(messageBoxes_, std::vector<std::string>{"skin_message_hint.ini:The keyboard was disconnected "
                                                              "while the window was open; the change was not made."});
            EXPECT_EQ(*fresh.Record(kKey), *before);
            break;
        case Outcome::ClosedWithTheWindow:
            EXPECT_NE(result, confirmed);
            EXPECT_TRUE(messageBoxes_.empty());
            EXPECT_EQ(*fresh.Record(kKey), *before);
            break;
        }
        // Whatever the outcome, the current profile's assignment areas must still be valid.
        EXPECT_TRUE(areas().IsValid());
    }
}

// A profile's name may come from an imported file: the export dialog suggests it only as one plain file name.
TEST(ProfileExport, TheSuggestedNameIsOnePlainFileName)
{
    // Separators and control characters become '_', "." and ".." become empty, and other text,
    // including non-ASCII, is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"Racing", "Racing"},
        {"../../.ssh/authorized_keys", ".._.._.ssh_authorized_keys"},
        {"a\\b/c", "a_b_c"},
        {"tab\there\n", "tab_here_"},
        {"..", ""},
        {".", ""},
        {"Grüße 日本", "Grüße 日本"},
        {"", ""},
    };
    for (const auto& [name, suggested] : cases) {
        EXPECT_EQ(app::SuggestedFileName(name), suggested) << name;
    }
}

TEST(KeyActionMessage, OnlyLaunchAndTextWordsOfKnownModelsForThisWindow)
{
    constexpr std::intptr_t kHandle = 77;
    struct Case
    {
        std::uintptr_t wParam;
        std::intptr_t lParam;
        std::optional<app::KeyActionRequest> request;
    };
    // The accepted words give the model, the key index and whether text is typed, and the others
    // are refused. Among the refused, 0x310185 with lParam 78 differs from an accepted case only
    // in its handle.
    const std::vector<Case> cases = {
        {0x310185, kHandle, app::KeyActionRequest{1, 21, false}},
        {0x3100C5, kHandle, app::KeyActionRequest{0, 21, true}},
        {0xFF01CF, kHandle, app::KeyActionRequest{1, 255, true}},
        {0x310285, kHandle, std::nullopt},
        {0x310105, kHandle, std::nullopt},
        {0x310185, 78, std::nullopt},
        {0x0000F0, kHandle, std::nullopt},
        {0x0001F3, kHandle, std::nullopt},
    };
    for (const Case& c : cases) {
        // Two models are known, and kHandle is the handle the message must carry.
        const auto request = app::AcceptKeyAction(c.wParam, c.lParam, kHandle, 2);
        ASSERT_EQ(request.has_value(), c.request.has_value()) << std::hex << c.wParam;
        if (request) {
            EXPECT_EQ(request->model, c.request->model);
            EXPECT_EQ(request->keyIndex, c.request->keyIndex);
            EXPECT_EQ(request->typeText, c.request->typeText);
        }
    }
}

// The light-sync editor opened from its element: its changes reach the keyboards as previews, "Cancel" gives
// them the stored setting back, "Save" stores and sends the new one.
TEST_F(MainWindowTest, TheLightSyncEditorPreviewsThenSavesOrGivesBack)
{
    Start({"Demo"});
    Settle();
    // Model 1 is a FakeModel, which records each light-sync call it receives.
    auto& keyboard = static_cast<FakeModel&>(*window_->Models().At(1));
    const core::LightSyncRecord saved = window_->LightSync().Saved();
    // run queues steps for the editor, clears the recorded calls and fires "Light Sync". The
    // editor's loop returns after the steps press Cancel or Ok.
    const auto run = [&](int effect, const char* button) {
        dialogs::LightSyncEditor& editor = window_->Edits()->LightSyncEditor();
        WhenShown(editor, [&] {
            // The keyboards take part from here on.
            editor.Skin()->FireButton("Device Icon Keyboard");
            editor.ChooseEffect(effect);
            editor.Skin()->FireButton(button);
        });
        keyboard.lightSyncCalls.clear();
        window_->MainSkin()->FireButton("Light Sync");
    };
    // Cancel gives three calls: the second is a preview of effect 2, and the third has no record,
    // which restores the stored setting. The saved record stays unchanged.
    run(2, "Cancel");
    ASSERT_EQ(keyboard.lightSyncCalls.size(), 3u);
    ASSERT_TRUE(keyboard.lightSyncCalls[1].record.has_value());
    EXPECT_TRUE(keyboard.lightSyncCalls[1].preview);
    EXPECT_EQ(keyboard.lightSyncCalls[1].record->at(core::LightSyncRecord::kEffect), 2);
    EXPECT_FALSE(keyboard.lightSyncCalls[2].record.has_value());
    EXPECT_EQ(window_->LightSync().Saved(), saved);

    // Ok stores effect 3 with device mask 1 for the keyboard icon pressed and sends it as the
    // final call.
    run(3, "Ok");
    EXPECT_EQ(window_->LightSync().Saved().Effect(), 3);
    EXPECT_EQ(window_->LightSync().Saved().DeviceMask(), 1u);
    ASSERT_FALSE(keyboard.lightSyncCalls.empty());
    ASSERT_TRUE(keyboard.lightSyncCalls.back().record.has_value());
    EXPECT_TRUE(keyboard.lightSyncCalls.back().final);
    EXPECT_EQ(keyboard.lightSyncCalls.back().record->at(core::LightSyncRecord::kEffect), 3);
}

TEST_F(MainWindowTest, UpdateWindowOpensForKeyboardsWithAnUpdate)
{
    realModels_ = true;
    Start({"Simulate"});
    // The link ties the update elements to the window for the rest of the test.
    app::UpdateWindowLink link(*window_);
    std::vector<device::DialogRequest> requests;
    window_->Dialogs().Register(device::DialogKind::UpdateWindow, [&](const device::DialogRequest& request) {
        requests.push_back(request);
        return 0;
    });
    // The VQ31 keyboard is older than its built-in image (0.03); the VQ47 one runs its built-in 0.05.
    auto older = std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq31);
    older->SetVersionNumber(0x0002);
    auto current = std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
    current->SetVersionNumber(0x0005);
    hid_->Plug(older);
    hid_->Plug(current);
    Settle();

    // Only the older VQ31 keyboard needs an update, so the count is 1 and the hint names it with
    // the image's version.
    EXPECT_EQ(window_->Header().UpdateCount(), 1);
    EXPECT_EQ(Element("Update Tool").Caption(), "1");
    EXPECT_NE(Element("Update Tool").HintText().find("Q2 (Q2 F/W file, V: 0.03)"), std::string::npos);
    ASSERT_TRUE(window_->SelectModel(0, false));
    EXPECT_TRUE(Element("Update Button").Enabled()) << "the current keyboard has an update";
    // There are three ways in: the element (value 0), the update button for the shown keyboard
    // (value 1, automatic) and the tray's check (value 0).
    window_->MainSkin()->FireButton("Update Tool");
    window_->MainSkin()->FireButton("Update Button");
    window_->Tray().onCheckUpdate();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].value, 0);
    EXPECT_EQ(requests[1].value, 1) << "an automatic update of the current keyboard";
    EXPECT_EQ(requests[2].value, 0);

    ASSERT_TRUE(window_->SelectModel(1, false));
    EXPECT_FALSE(Element("Update Button").Enabled()) << "the VQ47 keyboard needs none";

    // Once the VQ31 keyboard is gone nothing needs an update: the elements do nothing.
    ASSERT_TRUE(hid_->Unplug(*older));
    Settle();
    EXPECT_EQ(window_->Header().UpdateCount(), 0);
    window_->MainSkin()->FireButton("Update Tool");
    window_->MainSkin()->FireButton("Update Button");
    EXPECT_EQ(requests.size(), 3u);
}

TEST(BuiltInImageNames, ABadNameIsToldWithTheModelsShortName)
{
    std::vector<std::string> told;
    // source(status) makes a firmware source that returns an image with only that status set.
    const auto source = [](device::BuiltInFirmwareStatus status) {
        return [status](const device::FirmwareModel&, std::uint32_t, std::uint32_t) {
            device::BuiltInFirmware firmware;
            firmware.status = status;
            return firmware;
        };
    };
    const auto tell = [&](const std::string& text) { told.push_back(text); };
    for (const auto status : {device::BuiltInFirmwareStatus::Loaded, device::BuiltInFirmwareStatus::Absent,
                              device::BuiltInFirmwareStatus::BadImage}) {
        // Statuses other than BadName pass through unchanged and tell nothing.
        EXPECT_EQ(app::TellingBadImageNames(source(status), tell)(device::kVq31Firmware, 3, 0x99).status, status);
    }
    EXPECT_TRUE(told.empty());
    // BadName tells once per call, with the model's short name and its built-in file name.
    app::TellingBadImageNames(source(device::BuiltInFirmwareStatus::BadName), tell)(device::kVq31Firmware, 3, 0x99);
    app::TellingBadImageNames(source(device::BuiltInFirmwareStatus::BadName), tell)(device::kVq47Firmware, 1, 0x99);
    EXPECT_EQ(told,
              (std::vector<std::string>{"Q2, \"ZuNo-VQ31-1-PL2290C-210511-1.00-0003-68DB.hex\" define Error!",
                                        "Fenwarde, \"ZuNo-VQ47-1-PL2290D-250304-1.00-0005-AD4A.hex\" define Error!"}));
}

TEST(SimulatedFirmware, VersionsNamedPerModel)
{
    // Values are read as hex, so "12" gives 0x0012. A missing '=', an empty or non-hex value, a
    // value beyond 16 bits, or a name that only starts like the model's all give nothing.
    const struct
    {
        const char* setting;
        const char* model;
        std::optional<std::uint16_t> version;
    } cases[] = {
        {"Q2=0002,Fenwarde=0005", "Q2", 0x0002},
        {"Q2=0002,Fenwarde=0005", "Fenwarde", 0x0005},
        {"Fenwarde=12", "Fenwarde", 0x0012},
        {"", "Q2", std::nullopt},
        {"Q2", "Q2", std::nullopt},
        {"Q2=", "Q2", std::nullopt},
        {"Q2=xyz", "Q2", std::nullopt},
        {"Q2=10000", "Q2", std::nullopt},
        {"Q22=0002", "Q2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::SimulatedFirmwareVersion(c.setting, c.model), c.version) << c.setting << " " << c.model;
    }
}

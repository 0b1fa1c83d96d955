#include "tests/skin/skin_fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "core/language.h"
#include "macro/window/event_list_model.h"
#include "macro/window/form_setup.h"
#include "macro/window/macro_manager_page.h"
#include "macro/window/macro_modes.h"
#include "macro/window/macro_select_page.h"
#include "macro/window/skinned_list.h"
#include "skin/message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <string>
#include <vector>

namespace macro {
namespace {

namespace el = element;
using device::MacroEvent;

std::string English(int row)
{
    return core::BuiltInTable(core::LanguageId::English)->Row(row);
}

ButtonRecord Macro(const std::string& name, std::vector<MacroEvent> events)
{
    ButtonRecord record = NewMacroRecord();
    record.SetName(name);
    device::KeyAction action = record.Action();
    EXPECT_TRUE(action.SetEvents(events));
    record.SetAction(action);
    return record;
}

// The window over the generated skins, a library in a fresh folder and a desktop that answers as told.
class MacroWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { skin_fixtures::App(); }

    MacroWindowTest() : store(folder.Path() / "macro.lum"), form(Services()) { AddMacroModes(form); }

    SetupServices Services()
    {
        SetupServices services;
        services.skinsFolder = std::filesystem::path(FW_BINARY_DIR) / "skins";
        services.texts = English;
        services.store = &store;
        services.messageBox = [this](std::string_view skinFile, const std::string& message) {
            messages.push_back(std::string(skinFile) + ": " + message);
            return answer;
        };
        services.chooseMacroFile = [this](bool, const std::string&) { return chosenFile; };
        services.mainWindowBounds = [] { return QRect(0, 0, 1024, 768); };
        services.popup = [this](const std::vector<std::string>& items, QPoint) {
            popups.push_back(items);
            return popupChoice;
        };
        return services;
    }

    void Library(std::vector<ButtonRecord> macros)
    {
        for (const ButtonRecord& macro : macros) {
            ASSERT_GE(store.Append(macro), 0);
        }
        ASSERT_TRUE(store.SaveMacroStore());
    }

    // Opens the window on the record and runs the steps while it is up; the window is cancelled if the steps
    // leave it open. Whether the steps ran tells whether the window showed.
    int Run(SetupMode mode, ButtonRecord& record, const std::function<void()>& steps)
    {
        stepsRan = false;
        QTimer::singleShot(0, [this, steps] {
            if (!form.isVisible()) {
                return;
            }
            stepsRan = true;
            steps();
            form.Finish(TFormSetup::kResultCancel);
        });
        const int result = form.Open(mode, record);
        if (!stepsRan) {
            // The timer of a window that never showed must not fire into the next test.
            QCoreApplication::processEvents();
        }
        return result;
    }

    void Click(std::string_view name)
    {
        skin::TSkinButton* element = form.Skin()->FindButton(name);
        ASSERT_NE(element, nullptr) << name;
        const skin::Rect& r = element->Rectangle();
        const int x = (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        form.Skin()->MouseEvent(x, y, false, true);
        form.Skin()->MouseEvent(x, y, true, true);
        form.Skin()->MouseEvent(x, y, false, true);
        form.Skin()->MouseEvent(0, 0, false, true);
    }

    // The key filter works only while the program is the active application.
    bool Activate()
    {
        form.activateWindow();
        return fwtest::PollUntil(
            [] {
                QCoreApplication::processEvents();
                return QGuiApplication::applicationState() == Qt::ApplicationActive;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(5));
    }

    bool Enabled(std::string_view name) { return form.Skin()->FindButton(name)->Enabled(); }
    MacroManagerPage& Manager() { return *static_cast<MacroManagerPage*>(form.Page()); }

    void Type(int evdev)
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, static_cast<quint32>(evdev + kX11KeyCodeOffset), 0, 0,
                            "x");
            QCoreApplication::sendEvent(form.windowHandle(), &event);
        }
    }

    std::vector<std::uint8_t> StoreFile()
    {
        return core::ReadWholeFile(store.File()).value_or(std::vector<std::uint8_t>{});
    }

    skin_fixtures::FakeDesktop desktop;
    fwtest::TempFolder folder;
    MacroStore store;
    TFormSetup form;
    std::vector<std::string> messages;
    std::vector<std::vector<std::string>> popups;
    int answer = skin::kModalOk;
    int popupChoice = -1;
    std::optional<std::filesystem::path> chosenFile;
    bool stepsRan = false;
};

TEST_F(MacroWindowTest, SelectionDialogOnAnEmptyLibraryGivesTwoWithoutShowing)
{
    ButtonRecord record;
    EXPECT_EQ(Run(SetupMode::MacroSelect, record, [] {}), TFormSetup::kResultCancel);
    EXPECT_FALSE(stepsRan);
}

TEST_F(MacroWindowTest, SelectionDialogAssignsTheChosenMacroAndPlaybackWithoutSaving)
{
    Library({Macro("First", {0x0004, 0x4004}), Macro("Second", {0x0005, 0xC00A, 0x4005})});
    const std::vector<std::uint8_t> before = StoreFile();
    ButtonRecord record = Macro("First", {0x0004, 0x4004});
    record.SetRepeatTimes(3);
    popupChoice = 1;
    const int result = Run(SetupMode::MacroSelect, record, [this] {
        EXPECT_EQ(form.Skin()->FindButton(el::kSelectDropDown)->Caption(), "First");
        Click(el::kSelectDropDown);
        Click(el::kRepeatBreak);
        form.Finish(TFormSetup::kResultOk);
    });
    EXPECT_EQ(result, TFormSetup::kResultOk);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(record.Name(), "Second");
    EXPECT_EQ(record.Action().Events(), (std::vector<MacroEvent>{0x0005, 0xC00A, 0x4005}));
    EXPECT_EQ(record.RepeatTimes(), 3);
    EXPECT_EQ(record.Byte(ButtonRecord::kRepeatModeUntilReleaseOffset), 1);
    EXPECT_EQ(record.Action().Repeat(), 0);
    EXPECT_EQ(StoreFile(), before);
}

TEST_F(MacroWindowTest, ManagerRecordsIntoANewMacroAndSavesOnOk)
{
    ButtonRecord record;
    record.SetAction(device::DefaultMacroAction());
    const int result = Run(SetupMode::MacroManager, record, [this] {
        Manager().NameEdit().setText("Greeting");
        Click(el::kNew);
        Click(el::kDelayOff);
        Click(el::kStartRecord);
        EXPECT_TRUE(Manager().IsRecording());
        EXPECT_FALSE(Enabled(el::kNew));
        ASSERT_TRUE(Activate());
        Type(KEY_A);
        Type(KEY_B);
        Click(el::kStartRecord);
        EXPECT_FALSE(Manager().IsRecording());
        EXPECT_EQ(Manager().EventList().count(), 4);
        form.Finish(TFormSetup::kResultOk);
    });
    EXPECT_EQ(result, TFormSetup::kResultOk);
    EXPECT_EQ(record.Name(), "Greeting");
    const std::vector<MacroEvent> typed = {0x0004, 0x4004, 0x0005, 0x4005};
    EXPECT_EQ(record.Action().Events(), typed);
    MacroStore saved(store.File());
    ASSERT_TRUE(saved.LoadMacroStore(false));
    ASSERT_EQ(saved.Count(), 1);
    EXPECT_EQ(saved.Macro(0)->Name(), "Greeting");
    EXPECT_EQ(saved.Macro(0)->Action().Events(), typed);
}

TEST_F(MacroWindowTest, RecordingNeedsASelectedMacro)
{
    ButtonRecord record;
    Run(SetupMode::MacroManager, record, [this] {
        Click(el::kStartRecord);
        EXPECT_FALSE(Manager().IsRecording());
    });
    EXPECT_EQ(messages, (std::vector<std::string>{"skin_message_hint.ini: " + English(kRowSelectMacroFirst)}));
}

TEST_F(MacroWindowTest, TypingAnotherMacrosNameTurnsFuchsiaAndEnterSelectsIt)
{
    Library({Macro("Alpha", {0x0004, 0x4004}), Macro("Beta", {0x0005, 0x4005})});
    ButtonRecord record = Macro("Alpha", {});
    Run(SetupMode::MacroManager, record, [this] {
        ASSERT_EQ(Manager().Editor().Selected(), 0);
        Manager().NameEdit().setText("Beta");
        Q_EMIT Manager().NameEdit().textEdited("Beta");
        EXPECT_TRUE(Manager().NameEdit().styleSheet().contains("255,0,255"));
        Manager().ApplyTypedName();
        EXPECT_EQ(Manager().Editor().Selected(), 1);
        EXPECT_EQ(store.Count(), 2);
    });
}

TEST_F(MacroWindowTest, EscapeTakesBackAnUnnamedNewMacro)
{
    Library({Macro("Alpha", {0x0004, 0x4004}), Macro("Beta", {0x0005, 0x4005})});
    ButtonRecord record = Macro("Beta", {});
    Run(SetupMode::MacroManager, record, [this] {
        // A name in use makes the new macro an unnamed one.
        Manager().NameEdit().setText("Alpha");
        Click(el::kNew);
        ASSERT_EQ(store.Count(), 3);
        EXPECT_EQ(Manager().Editor().Selected(), 2);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&Manager().NameEdit(), &escape);
        EXPECT_EQ(store.Count(), 2);
        EXPECT_EQ(Manager().Editor().Selected(), 1);
        EXPECT_EQ(Manager().NameEdit().text(), "Beta");
    });
}

TEST_F(MacroWindowTest, AReloadOfTheLibrarySelectsTheSameMacroAgain)
{
    Library({Macro("Alpha", {0x0004, 0x4004}), Macro("Beta", {0x0005, 0x4005})});
    ButtonRecord record = Macro("Beta", {});
    Run(SetupMode::MacroManager, record, [this] {
        ASSERT_EQ(Manager().Editor().Selected(), 1);
        // A key record from a keyboard brings a macro the library lacks, ahead of Beta in the file.
        MacroStore other(store.File());
        ASSERT_TRUE(other.LoadMacroStore(false));
        ASSERT_TRUE(other.Remove(0));
        ASSERT_TRUE(other.SaveMacroStore());
        ButtonRecord keyRecord = Macro("Gamma", {0x0006, 0x4006});
        store.AdoptNamedMacro(keyRecord);
        EXPECT_EQ(Manager().Editor().Selected(), store.FindMacroByName("Beta"));
        EXPECT_EQ(Manager().MacroList().count(), store.Count());
    });
}

TEST_F(MacroWindowTest, CancelAndARefusedOkLeaveTheKeysRecord)
{
    Library({Macro("Alpha", {0x0004, 0x4004})});
    const std::vector<std::uint8_t> before = StoreFile();
    ButtonRecord record;
    const ButtonRecord original = record;
    // Cancel: the deletion stays in memory only until the window closes.
    EXPECT_EQ(Run(SetupMode::MacroManager, record,
                  [this] {
                      Manager().SelectMacro(0);
                      Click(el::kDelete);
                      EXPECT_EQ(store.Count(), 0);
                  }),
              TFormSetup::kResultCancel);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(StoreFile(), before);
    // Ok with nothing selected saves the library and leaves the key as it was.
    EXPECT_EQ(Run(SetupMode::MacroManager, record, [this] { form.Finish(TFormSetup::kResultOk); }),
              TFormSetup::kResultCancel);
    EXPECT_EQ(record, original);
}

TEST_F(MacroWindowTest, ContextMenuAndButtonsFollowTheSelection)
{
    std::vector<MacroEvent> full(device::KeyAction::kMaxEvents, 0xC005);
    Library({Macro("Full", full), Macro("Short", {0x0004, 0xC014, 0x4004})});
    ButtonRecord record = Macro("Full", {});
    Run(SetupMode::MacroManager, record, [this] {
        EventListModel& events = Manager().Events();
        ASSERT_EQ(events.EventCount(), device::KeyAction::kMaxEvents);
        events.SelectOnly(3);
        // With 125 events neither insertion nor recording is offered.
        EXPECT_EQ(Manager().ContextMenuRows(), (std::vector<int>{146, 147}));

        Manager().SelectMacro(1);
        events.SelectOnly(0);
        EXPECT_EQ(Manager().ContextMenuRows(), (std::vector<int>{142, 143, 196, 197, 147}));
        events.SetSelection({0, 2}, 0);
        EXPECT_EQ(Manager().ContextMenuRows(), (std::vector<int>{147}));

        events.SelectOnly(2);
        Manager().ContextMenuChoice(196);
        EXPECT_EQ(events.Words(), (std::vector<MacroEvent>{0x0004, 0xC014, 0xC014, 0x4004}));
        EXPECT_EQ(events.Selection(), (std::vector<int>{2}));
    });
}

TEST_F(MacroWindowTest, ExportThenImportGivesTheMacroUnderAFreeName)
{
    Library({Macro("Alpha", {0x0004, 0x4004})});
    ButtonRecord record = Macro("Alpha", {});
    chosenFile = folder.Path() / "alpha.macro";
    Run(SetupMode::MacroManager, record, [this] {
        Click(el::kExport);
        Click(el::kImport);
        EXPECT_EQ(store.Count(), 2);
        EXPECT_EQ(store.Macro(1)->Name(), "Alpha#1");
        EXPECT_EQ(store.Macro(1)->Action().Events(), (std::vector<MacroEvent>{0x0004, 0x4004}));
    });
    EXPECT_TRUE(std::filesystem::exists(*chosenFile));
}

TEST(EventListModel, DelayTexts)
{
    const std::pair<const char*, int> cases[] = {
        {"0", 1},    {"20000", 16383}, {" 35 ms", 35},   {"ms", 10},
        {"abc", 10}, {"-5", 1},        {"16383", 16383}, {"99999999999999999999", 16383},
        {"7ms", 7},  {"", 10},
    };
    for (const auto& [text, delay] : cases) {
        EXPECT_EQ(DelayFromText(text), delay) << text;
    }
}

TEST(EventListModel, MovingAndDeletingTheSelectedBlock)
{
    EventListModel model;
    model.Assign({{0xC001, "1 ms"}, {0xC002, "2 ms"}, {0xC003, "3 ms"}, {0xC004, "4 ms"}});
    model.SelectOnly(0);
    EXPECT_FALSE(model.MoveSelected(-1));
    model.SetSelection({1, 2}, 2);
    EXPECT_TRUE(model.MoveSelected(1));
    EXPECT_EQ(model.Words(), (std::vector<MacroEvent>{0xC001, 0xC004, 0xC002, 0xC003}));
    EXPECT_EQ(model.Selection(), (std::vector<int>{2, 3}));
    EXPECT_EQ(model.Current(), 3);
    EXPECT_FALSE(model.MoveSelected(1));
    model.DeleteSelected();
    EXPECT_EQ(model.Words(), (std::vector<MacroEvent>{0xC001, 0xC004}));
    EXPECT_EQ(model.Selection(), (std::vector<int>{1}));
    EXPECT_TRUE(model.SetDelay(1, "0"));
    EXPECT_EQ(model.Lines()[1].word, 0xC001);
    EXPECT_EQ(model.Lines()[1].text, "1 ms");
    model.Assign({{0x0004, "A"}});
    model.SelectOnly(0);
    EXPECT_FALSE(model.MoveSelected(1));
    EXPECT_FALSE(model.SetDelay(0, "5"));
}

TEST(SkinnedList, SelectedLinesAreTintedBlue)
{
    EXPECT_EQ(TintSelected(qRgb(0, 0, 0)), qRgb(84 * 166 / 256, 84 * 202 / 256, 84 * 240 / 256));
    EXPECT_EQ(TintSelected(qRgb(255, 255, 255)),
              qRgb((255 * 172 + 84 * 166) / 256, (255 * 172 + 84 * 202) / 256, (255 * 172 + 84 * 240) / 256));
    EXPECT_EQ(DisplayOf(0x4004), EventDisplay::KeyRelease);
    EXPECT_EQ(DisplayOf(0x2001), EventDisplay::MousePress);
    EXPECT_EQ(DisplayOf(0xC014), EventDisplay::Delay);
    EXPECT_EQ(static_cast<std::uint32_t>(SkinnedList::LineDataOf(0xC014)) >> 16, 0xC014u);
}

} // namespace
} // namespace macro

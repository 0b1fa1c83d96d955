#include "app/main_window.h"

#include "app/instance_messages.h"
#include "app/settings_cleanup.h"
#include "app/single_copy.h"
#include "core/folders.h"
#include "device/model/model_factories.h"
#include "device/model_table.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"
#include "emulator/synthetic_firmware.h"
#include "platform/linux/hidraw_controller.h"
#include "platform/linux/udev_hidraw_system.h"
#include "platform/linux/xkb_key_repeat.h"
#include "platform/qt/local_socket_instance.h"
#include "skin/message_box.h"
#include "skin/skin_desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHideEvent>
#include <QMessageBox>
#include <QShowEvent>

#include <system_error>
#include <utility>

namespace app {

namespace {

// A device timer of the models: a repeating Qt timer on the GUI thread.
class QtDeviceTimer final : public device::DeviceTimer
{
public:
    explicit QtDeviceTimer(std::function<void()> onTimer)
    {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(onTimer));
    }
    void Start(std::uint32_t intervalMs) override { timer_.start(static_cast<int>(intervalMs)); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

std::vector<ModelRegistry::Factory> SupportedModels()
{
    // The table's order fixes the model indices: 0 the VQ31, 1 the VQ47.
    std::vector<ModelRegistry::Factory> factories;
    for (const device::ModelEntry& entry : device::kModelTable) {
        const device::ModelFactory factory = device::FactoryFor(entry.kind);
        factories.emplace_back(
            [factory](device::DeviceServices& services) { return factory != nullptr ? factory(services) : nullptr; });
    }
    return factories;
}

} // namespace

TForm1::TForm1(StartOptions options)
    : options_(std::move(options)),
      programFolder_(options_.programFolder.empty() ? core::ProgramFolder() : options_.programFolder),
      skinsFolder_(options_.skinsFolder.empty() ? core::SkinsFolderFor(programFolder_) : options_.skinsFolder),
      configFolder_(options_.configFolder.empty() ? core::ConfigFolder() : options_.configFolder),
      lightSync_(configFolder_ / core::kLightSyncFileName),
      languages_(configFolder_, options_.systemLanguage.value_or(
                                    core::SystemLanguageFromLocale(core::MessagesLocaleFromEnvironment()))),
      macroStore_(configFolder_ / "macro.lum"), services_(*this)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    tray_.EnableMouse(false);
    tray_.SetCheckUpdateEnabled(false);
    services_.onLockChange = [this](bool locked) {
        if (locked) {
            SetProgramSwitching(false, false);
        }
        tray_.EnableMouse(!locked);
        if (mainSkin_) {
            mainSkin_->ResetMouse();
        }
        models_.ForEach([](int, device::TClassDevice& model) { model.ResetPageMouse(); });
        if (!locked) {
            SetProgramSwitching(true, false);
        }
    };
    image1_ = new skin::ImageControl(this);
    image1_->move(0, 0);

    keyRepeat_ = options_.keyRepeat ? std::move(options_.keyRepeat) : platform::CreateKeyRepeatService();

    deviceMenu_ = new QMenu(this);
    profileMenu_ = new QMenu(this);
    languageMenu_ = new QMenu(this);
    BuildLanguageMenu();
    // The icons lie in the program folder; a build tree or an installation keeps them with the skins.
    tray_.LoadIcons(programFolder_);
    if (!tray_.HasAttachedIcon()) {
        tray_.LoadIcons(skinsFolder_);
    }
    tray_.onConfig = [this] { ConfigClick(); };
    tray_.onExit = [this] { ExitClick(); };

    timeSyncTimer_.setInterval(kTimeSyncMs);
    QObject::connect(&timeSyncTimer_, &QTimer::timeout, this, [this] { TimeSyncTick(); });
    recordModeTimer_.setInterval(kRecordModeMs);
    QObject::connect(&recordModeTimer_, &QTimer::timeout, this, [this] {
        if (recordModeTimer_.isActive()) {
            SetRecordMode(true);
        }
    });
    skin::SetSkinMovedHandler([this](QWidget* owner) {
        if (owner == this) {
            PostToMainWindow(kMsgSkinMoved, kCloseCode, kInstanceTag);
        }
    });

    if (!terminating_ && StartUp()) {
        tray_.SetCheckUpdateVisible(false);
        startupComplete_ = true;
    }
}

TForm1::~TForm1()
{
    ShutDown();
}

// ---- Start-up -------------------------------------------------------------------------------------------

bool TForm1::StartUp()
{
    setWindowTitle(QString());
    words_ = ParseCommandLine(options_.arguments);
    instance_ = options_.instance
                    ? std::move(options_.instance)
                    : std::make_unique<platform::LocalSocketInstance>(platform::InstanceFolder(), kSemaphoreName);
    if (CheckRunningCopy(words_, *instance_) == StartDecision::End) {
        Terminate();
        return false;
    }
    // Passed on or dropped: this copy never deletes its settings because of its own words.
    words_.destroyDelete = false;
    showOnFirstAttach_ = !words_.hide;
    QApplication::setApplicationDisplayName(kApplicationTitle);

    if (InitCore() && !terminating_) {
        // The unplugged icon goes in before the icon shows, so the tray never shows an empty one.
        UpdateTrayState(0);
        tray_.Show(kApplicationTitle);
        tray_.AttachMenu(false);
        if (BuildMainWindow()) {
            setWindowTitle(kApplicationTitle);
            // From now on a later copy finds this one.
            [[maybe_unused]] const bool listening = instance_->Listen([this](const platform::InstanceMessage& message) {
                // Other copies may only ask this one to show itself or to end.
                if (message.message == kMsgInstanceClose || message.message == kMsgInstanceShow) {
                    PostToMainWindow(message.message, message.wParam, message.lParam);
                }
            });
            return true;
        }
        PlainMessage("Application Init Fail!!");
    }
    Terminate();
    return false;
}

bool TForm1::InitCore()
{
    std::error_code error;
    std::filesystem::create_directories(configFolder_, error);
    lightSync_.Read();
    languages_.Start();
    CreateHidController();

    const std::vector<ModelRegistry::Factory> factories =
        options_.modelFactories.empty() ? SupportedModels() : options_.modelFactories;
    const ModelRegistry::CreateResult result = models_.CreateModels(factories, *this, words_.demo);
    if (result != ModelRegistry::CreateResult::Ok) {
        for (const char* text : CreateFailureMessages(result)) {
            PlainMessage(text);
        }
        Terminate();
        return false;
    }
    return true;
}

void TForm1::CreateHidController()
{
    if (options_.hidController) {
        hid_ = options_.hidController(loop_);
    } else if (words_.simulate) {
        auto emulated = std::make_unique<emulator::EmulatedHidController>(loop_);
        emulated->Plug(std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq31));
        emulated->Plug(std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47));
        hid_ = std::move(emulated);
    } else {
        auto real = std::make_unique<platform::HidrawController>(std::make_unique<platform::UdevHidrawSystem>(), loop_);
        real->StartMonitoring();
        hid_ = std::move(real);
    }
    hid_->SetEvents(this);
}

void TForm1::Terminate()
{
    terminating_ = true;
    loop_.SetTerminating(true);
}

void TForm1::PlainMessage(const std::string& text) const
{
    if (options_.plainMessage) {
        options_.plainMessage(text);
        return;
    }
    // Plain on purpose: the skin may be what failed.
    QMessageBox::critical(nullptr, kApplicationTitle, QString::fromStdString(text));
}

void TForm1::FinishStartup()
{
    if (terminating_ || !startupComplete_) {
        return;
    }
    ApplyFonts();
    ApplyTexts();
    tray_.AttachMenu(true);
    deviceEventsEnabled_ = true;
    hid_->Enumerate();
    HidCtrlDeviceChange();
    tray_.SetCheckUpdateEnabled(true);
    tray_.EnableMouse(true);
    timeSyncTimer_.start(kTimeSyncMs);
}

// ---- Shut-down ------------------------------------------------------------------------------------------

void TForm1::CloseOtherWindows()
{
    // The skinned message box is the one other window that exists in every build of the program.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && dynamic_cast<skin::TFormHint*>(window) != nullptr && window->isVisible()) {
            window->close();
        }
    }
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    RestartModelTimers();
}

void TForm1::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    RestartModelTimers();
}

void TForm1::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        RestartModelTimers();
    }
}

void TForm1::RestartModelTimers()
{
    models_.ForEach([](int, device::TClassDevice& model) { model.RestartTimers(); });
}

void TForm1::closeEvent(QCloseEvent* event)
{
    CloseOtherWindows();
    if (exitMark_ == 0) {
        hide();
        event->ignore();
    } else {
        event->accept();
    }
    models_.ForEach([this](int, device::TClassDevice& model) { model.Restore(exitMark_ != 0); });
    if (exitMark_ != 0) {
        Terminate();
        QApplication::quit();
    }
}

void TForm1::ShutDown()
{
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    Terminate();
    timeSyncTimer_.stop();
    recordModeTimer_.stop();
    skin::SetSkinMovedHandler(nullptr);
    SetProgramSwitching(false, true);
    mainSkin_.reset();
    models_.ForEach([](int, device::TClassDevice& model) { model.FreePageSkins(); });
    if (deleteSettingsOnExit_) {
        DeleteAllSettings(configFolder_, models_);
    }
    models_.DestroyModels();
    if (hid_) {
        hid_->SetEvents(nullptr);
    }
    if (instance_) {
        instance_->Release();
    }
    if (keyRepeat_) {
        keyRepeat_->Restore();
    }
}

// ---- Device services ------------------------------------------------------------------------------------

void TForm1::PumpEvents(std::chrono::microseconds maxWait)
{
    loop_.ProcessEvents(maxWait);
}

bool TForm1::IsTerminating() const
{
    return terminating_ || loop_.IsTerminating();
}

device::MainWindowState TForm1::MainWindow() const
{
    return {isVisible(), isMinimized(), isMaximized(), isActiveWindow()};
}

device::BuiltInFirmware TForm1::BuiltInFirmwareFor(const device::FirmwareModel& model, std::uint32_t minVersion,
                                                   std::uint32_t maxVersion) const
{
    // The software keyboards take made-up images, made here in memory, so that no such image ever lies where
    // a real keyboard's program would look for one.
    if (words_.simulate) {
        return device::CheckBuiltInFirmware(emulator::MakeBuiltInFirmware(model), model, minVersion, maxVersion);
    }
    return device::LoadBuiltInFirmware(device::FindFirmwareFolder(programFolder_), model, minVersion, maxVersion);
}

std::intptr_t TForm1::MainWindowHandle() const
{
    return static_cast<std::intptr_t>(winId());
}

void TForm1::PostToMainWindow(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { MessageHandler(message, wParam, lParam); }, Qt::QueuedConnection);
}

bool TForm1::IsSkinHandlerRunning() const
{
    return skin::RunningHandlers() > 0;
}

std::unique_ptr<device::DeviceTimer> TForm1::CreateTimer(std::function<void()> onTimer)
{
    return std::make_unique<QtDeviceTimer>(std::move(onTimer));
}

device::MessageResult TForm1::ShowMessageBox(const std::string& skinFile, const std::string& message,
                                             const std::string& title, const std::string& secondMessage)
{
    const int result = options_.messageBox ? options_.messageBox(skinFile, message, title, secondMessage)
                                           : skin::ShowMessageBox(skinFile, message, title, secondMessage);
    return result == skin::kModalOk ? device::MessageResult::Ok : device::MessageResult::Cancel;
}

void TForm1::AdoptReadBackMacro(device::ButtonRecord& record)
{
    macroStore_.AdoptUnnamedMacro(record);
}

void TForm1::SetProgramSwitching(bool active, bool remember)
{
    // The switching itself comes with the profile manager; its remembered state is kept here.
    if (remember) {
        programSwitching_ = active;
    }
}

void TForm1::SetFirmwareUpdate(bool running, const device::TClassDevice* target, bool ownsInterface)
{
    updateRunning_ = running;
    updateTarget_ = running ? target : nullptr;
    updateOwnsInterface_ = running && ownsInterface;
}

} // namespace app

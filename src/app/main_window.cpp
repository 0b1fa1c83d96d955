#include "app/main_window.h"

#include "app/desktop_texts.h"
#include "app/instance_messages.h"
#include "app/settings_cleanup.h"
#include "app/single_copy.h"
#include "core/file_io.h"
#include "core/folders.h"
#include "core/log.h"
#include "core/text.h"
#include "skin/skin_desktop.h"
#include "skin/skinned_menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QHideEvent>
#include <QMetaObject>
#include <QSettings>
#include <QShowEvent>
#include <QSystemTrayIcon>

#include <system_error>
#include <utility>

namespace app {

TForm1::TForm1(StartOptions options)
    : options_(std::move(options)),
      programFolder_(options_.programFolder.empty() ? core::ProgramFolder() : options_.programFolder),
      skinsFolder_(options_.skinsFolder.empty() ? core::SkinsFolderFor(programFolder_) : options_.skinsFolder),
      configFolder_(options_.configFolder.empty() ? core::ConfigFolder() : options_.configFolder),
      loop_(std::move(options_.eventLoop)), desktop_(std::move(options_.desktop)),
      keyRepeat_(std::move(options_.keyRepeat)), instance_(std::move(options_.instance)),
      lightSync_(configFolder_ / core::kLightSyncFileName),
      languages_(configFolder_, options_.systemLanguage.value_or(
                                    core::SystemLanguageFromLocale(core::MessagesLocaleFromEnvironment()))),
      macroStore_(configFolder_ / "macro.lum"), services_(*this), dialogs_(desktop_.get()),
      header_({models_, [this](int row) { return GetText(row); }, skinsFolder_, [this] { return words_.demo; },
               [this] { return deviceServices_->IsFirmwareUpdateRunning(); }}),
      profiles_(*this, models_, [this](int row) { return GetText(row); }),
      profileFiles_(
          {models_, dialogs_, macroStore_, profiles_, [this](int row) { return GetText(row); }, configFolder_}),
      tabs_(*this, models_, [this](int row) { return GetText(row); })
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_QuitOnClose, false);
    if (!HasEveryPart()) {
        core::Log(core::LogCategory::User, "the main window was started without all of its parts");
        Terminate();
        return;
    }
    // A damaged settings file moved aside is told once, when the message box can show (files are read at start
    // and inside keyboard operations, where no message box may run).
    core::SetDamagedFileNotice([this](const std::filesystem::path&, const std::filesystem::path& kept) {
        keptDamagedFiles_.push_back(kept);
        QMetaObject::invokeMethod(
            this, [this] { TellKeptDamagedFiles(); }, Qt::QueuedConnection);
    });
    deviceServices_ = std::make_unique<WindowDeviceServices>(WindowDeviceServices::Parts{
        *this, *loop_, languages_, skinsFolder_, configFolder_, models_, services_, dialogs_, macroStore_, *keyRepeat_,
        TellingBadImageNames(options_.builtInFirmware, [this](const std::string& text) { PlainMessage(text); })});
    edits_ = std::make_unique<EditDialogs>(*this);
    if (options_.programStarts) {
        deviceServices_->Switching().SetWatch(options_.programStarts(*loop_));
    }
    dialogs_.onCountChange = [this](int count) {
        // Program-based switching and the tool's profile requests wait while any dialog is open: what it edits
        // belongs to the profile it was opened on.
        if (count > 0 && !dialogsHoldSwitching_) {
            deviceServices_->Switching().Hold(true);
            dialogsHoldSwitching_ = true;
        } else if (count == 0 && dialogsHoldSwitching_) {
            deviceServices_->Switching().Hold(false);
            dialogsHoldSwitching_ = false;
        }
        SetRecordMode(count > 0);
    };
    deviceServices_->onProfileSelected = [this](const device::TClassDevice& model) {
        if (&model == models_.Current()) {
            profiles_.Refresh();
        }
    };
    dialogs_.SetFileFolders(QDir::homePath().toStdString(), configFolder_);
    // The toolkit's own settings (its file dialogs' history) go into the program's settings folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(configFolder_.string()));
    keyDialogs_ = std::make_unique<KeyDialogs>(*this);
    tray_.EnableMouse(false);
    tray_.SetCheckUpdateEnabled(false);
    services_.onLockChange = [this](bool locked) {
        // The lock holds program switching for its whole span, whatever resumes it meanwhile.
        if (locked) {
            deviceServices_->Switching().Hold(true);
        }
        tray_.EnableMouse(!locked);
        tray_.SetLocked(locked);
        if (mainSkin_) {
            mainSkin_->ResetMouse();
        }
        models_.ForEach([](int, device::TClassDevice& model) { model.ResetPageMouse(); });
        if (!locked) {
            deviceServices_->Switching().Hold(false);
        }
    };
    image1_ = new skin::ImageControl(this);
    image1_->move(0, 0);

    skin::SetupSkinnedMenus(skin::MenuLook());
    skin::SetMenuTrackingCallback([this](bool open) { popupShowing_ = open; });
    deviceMenu_ = new skin::TSkinMenu(this);
    languageMenu_ = new skin::TSkinMenu(this);
    BuildLanguageMenu();
    AddElementHandlers();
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
    // Each tick tells the keyboards again what the open dialogs ask for: on while any is open, else off.
    QObject::connect(&recordModeTimer_, &QTimer::timeout, this, [this] { SetRecordMode(dialogs_.Count() > 0); });
    skin::SetSkinMovedHandler([this](QWidget* owner) {
        if (owner == this) {
            Post(kMsgSkinMoved, kCloseCode, kInstanceTag);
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
    // The menus are children, deleted after this object is gone; the one that hides then must not reach it.
    skin::SetMenuTrackingCallback(nullptr);
}

// ---- Start-up -------------------------------------------------------------------------------------------

bool TForm1::HasEveryPart() const
{
    return loop_ && desktop_ && keyRepeat_ && instance_ && options_.hidController && !options_.modelFactories.empty();
}

bool TForm1::StartUp()
{
    setWindowTitle(QString());
    words_ = ParseCommandLine(options_.arguments);
    if (CheckRunningCopy(words_, *instance_) == StartDecision::End) {
        Terminate();
        return false;
    }
    // Passed on or dropped: this copy never deletes its settings because of its own words.
    words_.destroyDelete = false;
    hasTray_ = options_.systemTrayAvailable ? options_.systemTrayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    if (!hasTray_ && words_.hide) {
        core::Log(core::LogCategory::User,
                  "this desktop has no system tray: \"Hide\" is ignored, so that the window stays within reach");
    }
    showOnFirstAttach_ = !words_.hide || !hasTray_;
    QApplication::setApplicationDisplayName(kApplicationTitle);

    if (InitCore() && !terminating_) {
        // The unplugged icon goes in before the icon shows, so the tray never shows an empty one.
        UpdateTrayState(0);
        tray_.Show(kApplicationTitle);
        RefreshTrayHint();
        tray_.AttachMenu(false);
        if (BuildMainWindow()) {
            setWindowTitle(kApplicationTitle);
            // From now on a later copy finds this one. Without the channel this copy still runs; a later one
            // then cannot reach it.
            instance_->AnswerWith([this](const platform::InstanceMessage& message) { return AnswerTool(message); });
            const bool listening = instance_->Listen([this](const platform::InstanceMessage& message) {
                // Other copies may only ask this one to show itself or to end.
                if (message.message == kMsgInstanceClose || message.message == kMsgInstanceShow) {
                    Post(message.message, message.wParam, message.lParam);
                }
            });
            if (!listening) {
                core::Log(core::LogCategory::User,
                          "other copies of the program cannot reach this one: its instance socket does not listen");
            }
            return true;
        }
        PlainMessage("Application Init Fail!!");
    }
    Terminate();
    return false;
}

bool TForm1::InitCore()
{
    core::CreatePrivateFolders(configFolder_);
    lightSync_.Read();
    languages_.Start();
    hid_ = options_.hidController(*loop_, configFolder_);
    if (!hid_) {
        return false;
    }
    hid_->SetEvents(this);
    deviceServices_->SetHidController(hid_.get());

    const ModelRegistry::CreateResult result =
        models_.CreateModels(options_.modelFactories, *deviceServices_, words_.demo);
    if (result != ModelRegistry::CreateResult::Ok) {
        for (const char* text : CreateFailureMessages(result)) {
            PlainMessage(text);
        }
        Terminate();
        return false;
    }
    models_.ForEach([this](int, device::TClassDevice& model) {
        if (auto* keyboard = dynamic_cast<device::TKeyboardModel*>(&model)) {
            modelPages_.push_back(std::make_unique<pages::TModelPages>(*keyboard, pageHost_));
        }
    });
    return true;
}

void TForm1::Terminate()
{
    terminating_ = true;
    if (loop_) {
        loop_->SetTerminating(true);
    }
}

void TForm1::PlainMessage(const std::string& text) const
{
    // Plain on purpose: the skin may be what failed.
    desktop_->PlainMessage(kApplicationTitle, text);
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
    if (options_.sleepWatch) {
        sleepWatch_ = options_.sleepWatch([this] { CheckKeyboardsAfterSleep(); });
    }
    if (checkFirmwareUpdates) {
        checkFirmwareUpdates();
    }
    QMetaObject::invokeMethod(
        this, [this] { TellKeptDamagedFiles(); }, Qt::QueuedConnection);
}

void TForm1::TellKeptDamagedFiles()
{
    if (IsTerminating() || !deviceEventsEnabled_ || keptDamagedFiles_.empty()) {
        return;
    }
    // Not inside a keyboard operation: a modal box there would hold the operation's waits.
    device::WhenNoKeyboardBusy(*deviceServices_, [this] {
        const std::vector<std::filesystem::path> kept = std::exchange(keptDamagedFiles_, {});
        const core::LanguageId language = languages_.CurrentLanguage().value_or(core::LanguageId::English);
        for (const std::filesystem::path& file : kept) {
            dialogs_.MessageBox("skin_message_hint.ini", DesktopTextIn(DesktopText::DamagedFileKept, language),
                                std::string(), core::PrintableText(file.string()));
        }
    });
}

// ---- Shut-down ------------------------------------------------------------------------------------------

void TForm1::CloseOtherWindows()
{
    // Every dialog and window of the program: message boxes, key and text dialogs, the macro manager, the profile
    // manager, the light-sync editor, file dialogs and the update window (which refuses while an update runs).
    // A closed dialog ends as cancelled, so nothing it edited is written into profiles about to be reloaded.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && dynamic_cast<QDialog*>(window) != nullptr && window->isVisible()) {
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
        // Without a tray a hidden window could not be reached again while a keyboard is attached; without one
        // the next keyboard brings it back.
        if (hasTray_ || !tray_.IsAttached()) {
            hide();
        } else {
            showMinimized();
        }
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
    core::SetDamagedFileNotice(nullptr);
    dialogs_.onCountChange = nullptr;
    if (deviceServices_) {
        deviceServices_->SetProgramSwitching(false, true);
    }
    keyDialogs_.reset();
    header_.Bind(nullptr);
    profiles_.Bind(nullptr);
    tabs_.Bind(nullptr);
    mainSkin_.reset();
    models_.ForEach([](int, device::TClassDevice& model) { model.FreePageSkins(); });
    modelPages_.clear();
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

// ---- What the device services take from the window ------------------------------------------------------

device::MainWindowState TForm1::State() const
{
    return {isVisible(), isMinimized(), isMaximized(), isActiveWindow()};
}

std::intptr_t TForm1::Handle() const
{
    return static_cast<std::intptr_t>(winId());
}

void TForm1::Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { MessageHandler(message, wParam, lParam); }, Qt::QueuedConnection);
}

bool TForm1::IsTerminating() const
{
    return terminating_ || (loop_ && loop_->IsTerminating());
}

} // namespace app

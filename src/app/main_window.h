#pragma once

#include "app/command_line.h"
#include "app/desktop.h"
#include "app/dialog_host.h"
#include "app/edit_dialogs.h"
#include "app/element_table.h"
#include "app/header_controller.h"
#include "app/key_action_message.h"
#include "app/key_dialogs.h"
#include "app/light_sync_control.h"
#include "app/model_registry.h"
#include "app/page_tabs.h"
#include "app/profile_files.h"
#include "app/profile_selector.h"
#include "app/progress_target.h"
#include "app/qt_translations.h"
#include "app/tray_icon.h"
#include "app/window_device_services.h"
#include "app/window_page_host.h"
#include "app/window_services.h"
#include "core/language.h"
#include "core/light_sync.h"
#include "device/pages/model_pages.h"
#include "device/profile_exchange.h"
#include "macro/macro_store.h"
#include "platform/event_loop.h"
#include "platform/hid.h"
#include "platform/key_actions.h"
#include "platform/key_repeat.h"
#include "platform/program_starts.h"
#include "platform/single_instance.h"
#include "platform/system_sleep.h"
#include "skin/image_control.h"
#include "skin/skin.h"
#include "skin/skinned_menu.h"

#include <QMenu>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

using HidBackend = std::function<std::unique_ptr<platform::HidController>(platform::EventLoop&,
                                                                          const std::filesystem::path& configFolder)>;

// Everything the main window takes from outside, as interfaces. The program builds them beside main()
// (src/app/main/program_parts.*); tests hand in fakes and software keyboards. Every part must be given.
struct StartOptions
{
    std::vector<std::string> arguments;
    // Empty: the program's own folders.
    std::filesystem::path programFolder;
    std::filesystem::path skinsFolder;
    std::filesystem::path configFolder;
    // None: the language of the locale.
    std::optional<core::LanguageId> systemLanguage;

    std::unique_ptr<platform::EventLoop> eventLoop;
    // The running-copy mark and the channel to other copies.
    std::unique_ptr<platform::SingleInstance> instance;
    // Made once the running-copy check has passed.
    // The HID controller, given the settings folder (empty: none) where software keyboards keep their memory.
    HidBackend hidController;
    // One per model, in the model table's order.
    std::vector<ModelRegistry::Factory> modelFactories;
    std::unique_ptr<platform::KeyRepeatService> keyRepeat;
    // Tells when the system is back from sleep; none: keyboards are checked again only when plugged in again.
    platform::SystemSleepWatchFactory sleepWatch;
    std::unique_ptr<Desktop> desktop;
    BuiltInFirmwareSource builtInFirmware;
    // Optional: what tells the program-based profile switching of program starts; without it nothing switches.
    std::function<std::unique_ptr<platform::ProgramStartWatch>(platform::EventLoop&)> programStarts;
    // Whether the desktop shows tray icons; none: Qt's answer.
    std::function<bool()> systemTrayAvailable;
    // Optional: what launch and type-text keys do on the desktop; without them such keys do nothing.
    std::unique_ptr<platform::ProgramLauncher> launcher;
    std::unique_ptr<platform::TextTypist> typist;
};

// The main window: it owns the model table for the program's life, follows the keyboards, shows the
// current model's header, pages and commands from the skin "skin_main.ini", lives in the tray and answers
// the messages of other copies. Its parts: the device services (DeviceServices()), the element table, the
// header, profile selector and page tabs, and the dialog host through which every dialog opens.
class TForm1 final : public QWidget, public platform::HidEvents, private WindowDeviceServices::Window
{
public:
    static constexpr int kTimeSyncMs = 10000;
    static constexpr int kTimeSyncRetryMs = 1000;
    static constexpr int kRecordModeMs = 1000;
    static constexpr const char* kApplicationTitle = "Norvaltide Fenwarde gaming keyboard";
    static constexpr const char* kWebAddress = "https://www.norvaltide.example/";

    // Runs the construction and start-up of the main window; ask Terminating() whether the program goes on.
    explicit TForm1(StartOptions options);
    ~TForm1() override;

    // ---- Start-up and shut-down ----
    // After every window exists: texts, the tray menu, HID events and the first device scan, the timers.
    void FinishStartup();
    // The program asked to end (start-up failed, another copy runs, or the exit was chosen).
    bool Terminating() const { return terminating_; }
    bool StartupComplete() const { return startupComplete_; }
    bool DeviceEventsEnabled() const { return deviceEventsEnabled_; }
    const CommandLine& Words() const { return words_; }
    bool DeleteSettingsOnExit() const { return deleteSettingsOnExit_; }
    // Without a tray the window never hides: "Hide" is ignored and closing minimises it.
    bool HasSystemTray() const { return hasTray_; }
    int ExitMark() const { return exitMark_; }
    std::filesystem::path SkinsFolder() const { return skinsFolder_; }

    // ---- Parts ----
    WindowDeviceServices& DeviceServices() { return *deviceServices_; }
    DialogHost& Dialogs() { return dialogs_; }
    ElementTable& Elements() { return elements_; }
    HeaderController& Header() { return header_; }
    ProfileSelector& Profiles() { return profiles_; }
    PageTabs& Tabs() { return tabs_; }
    ProgressTarget& Progress() { return progress_; }
    ProfileFiles& Files() { return profileFiles_; }
    // Null when the start failed before they were made.
    EditDialogs* Edits() { return edits_.get(); }
    WindowServices& Services() { return services_; }
    LightSyncControl& LightSync() { return lightSync_; }
    macro::MacroStore& Macros() { return macroStore_; }
    KeyDialogs& KeyDialogWindow() { return *keyDialogs_; }
    TrayIcon& Tray() { return tray_; }
    const ModelRegistry& Models() const { return models_; }

    // ---- Models and devices ----
    void HidCtrlDeviceChange();
    void HidCtrlDeviceData(platform::HidDevice& device, std::uint8_t reportId, core::Bytes data);
    // Back from sleep: every attached keyboard is read again, and one that lost its settings gets them back.
    void CheckKeyboardsAfterSleep();
    bool SelectModel(int index, bool force);
    bool SelectNextModel();
    bool SelectPreviousModel();
    void ShowMainWindow(bool show, bool refresh);
    void UpdateTrayState(int mode);
    // The tray's hint and "Config" item: the title, and while no keyboard is attached, why.
    void RefreshTrayHint();
    // Tells each damaged settings file kept aside since the last time, once no keyboard operation is under way.
    void TellKeptDamagedFiles();
    // A confirmed dialog's edit was dropped because its keyboard had gone: the skinned message says so.
    void TellEditDropped();
    // The skinned message of why there is no keyboard to configure: none attached (and how to try "Simulate"), or
    // one whose node may not be opened (and the fix).
    void TellWhyNoKeyboard();

    // ---- The window ----
    skin::TSkin* MainSkin() const { return mainSkin_.get(); }
    skin::ImageControl* Image1() const { return image1_; }
    // The profile manager on the exchange block: mode 0 fills it and opens the manager beside the area, a
    // positive mode takes the block back; the chosen profile, -1 when none.
    int ManageProfiles(int mode, const QRect& area);
    device::ProfileExchange& Exchange() { return exchange_; }
    skin::TSkinMenu& DeviceMenu() { return *deviceMenu_; }
    skin::TSkinMenu& LanguageMenu() { return *languageMenu_; }
    // The chosen item of an element's popup menu, as a click on that item gives it.
    void ChooseMenuItem(QMenu& menu, int value);
    using ChoiceHandler = std::function<void(QAction& item, int value)>;
    void ShowElementPopup(skin::TSkinMenu& menu, skin::TSkin& skin, std::string_view element, bool beside,
                          const ChoiceHandler& choice);
    bool PlaceOverElement(skin::TSkin* skin, std::string_view name, QWidget& control, bool focus,
                          std::optional<core::Colour> textColour, std::optional<core::Colour> backColour);
    bool PlaceOverElementWithSkinBackground(skin::TSkin* skin, std::string_view name, QWidget& control, int x, int y,
                                            bool focus);

    // ---- Languages ----
    std::string GetText(int id) const { return languages_.GetText(id); }
    void ChooseLanguage(int setting);
    std::uint8_t MainCharset() const { return charset_; }
    const std::string& FontFace() const { return fontFace_; }

    // ---- Tray, timers, messages ----
    void ConfigClick();
    void ExitClick();
    void SendTimeSyncTo(int index);
    void SetRecordMode(bool on);
    void MessageHandler(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    // A model switched to a profile as a program start switches it: selected, applied, time sent.
    void SwitchProfile(int model, int profile);
    // The command-line tool's questions (status, profile switch), answered for the instance channel.
    std::optional<std::string> AnswerTool(const platform::InstanceMessage& message);
    QTimer& TimeSyncTimer() { return timeSyncTimer_; }
    QTimer& RecordModeTimer() { return recordModeTimer_; }
    void TimeSyncTick();

    // ---- Light sync ----
    void EditLightSync();
    void BroadcastLightSync(const core::LightSyncRecord* record, bool final, bool preview, int kind);
    // Told the present-device mask after every device change that attached or removed a keyboard.
    std::function<void(std::uint32_t mask)> onPresentDeviceMask;
    // The update window's availability check: run at the end of start-up and after every device change.
    std::function<void()> checkFirmwareUpdates;
    // After keyboards appeared or went.
    std::function<void()> onDeviceListChanged;
    // The tool's "rgb-server on|off": whether it worked and what to tell.
    std::function<std::pair<bool, std::string>(bool on)> onRgbServerSwitch;
    // Told after a language change re-captioned the window: the windows open beside it follow.
    std::function<void()> onLanguageChanged;

    // ---- platform::HidEvents ----
    void OnDeviceChange() override { HidCtrlDeviceChange(); }
    void OnDeviceData(platform::HidDevice& device, std::uint8_t reportId, core::Bytes report) override
    {
        HidCtrlDeviceData(device, reportId, report);
    }
    // Shown in the skinned message box (from the event loop), and the tray's hint says so while no
    // keyboard is attached.
    void OnAccessDenied(const std::string& reasonAndFix) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The models' timers that only matter while the window can be seen follow its showing, hiding and
    // minimising.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // ---- WindowDeviceServices::Window ----
    device::MainWindowState State() const override;
    std::intptr_t Handle() const override;
    void Post(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    bool IsTerminating() const override;
    bool IsPopupMenuShowing() const override { return popupShowing_; }

    // A launch or type-text key the keyboard reported: the key's program or text of the model's active profile.
    void RunKeyAction(const KeyActionRequest& request);

    // Start-up steps.
    bool HasEveryPart() const;
    bool StartUp();
    bool InitCore();
    void Terminate();
    void PlainMessage(const std::string& text) const;
    bool BuildMainWindow();
    // The caption styles of the main skin's elements.
    void StyleElements();
    void AddElementHandlers();
    void CloseOtherWindows();
    void ShutDown();
    void RestartModelTimers();
    void BringToFront();
    void BuildLanguageMenu();
    // The face a language's texts are written in: its table's font or second font when installed, else the
    // fallback face.
    std::string LanguageFace(core::LanguageId id, const core::LanguageTable& table) const;
    void ApplyFonts();
    void ApplyTexts();

    StartOptions options_;
    CommandLine words_;
    std::filesystem::path programFolder_;
    std::filesystem::path skinsFolder_;
    std::filesystem::path configFolder_;

    std::unique_ptr<platform::EventLoop> loop_;
    std::unique_ptr<Desktop> desktop_;
    std::unique_ptr<platform::KeyRepeatService> keyRepeat_;
    std::unique_ptr<platform::SingleInstance> instance_;
    ModelRegistry models_;
    LightSyncControl lightSync_;
    core::Languages languages_;
    QtTranslations qtTranslations_;
    macro::MacroStore macroStore_;
    TrayIcon tray_;
    WindowServices services_;
    DialogHost dialogs_;
    std::unique_ptr<WindowDeviceServices> deviceServices_;
    std::unique_ptr<KeyDialogs> keyDialogs_;
    std::unique_ptr<platform::HidController> hid_;
    std::unique_ptr<platform::SystemSleepWatch> sleepWatch_;

    ElementTable elements_;
    HeaderController header_;
    ProfileSelector profiles_;
    ProfileFiles profileFiles_;
    PageTabs tabs_;
    ProgressTarget progress_;
    std::unique_ptr<EditDialogs> edits_;

    skin::ImageControl* image1_ = nullptr;
    std::unique_ptr<skin::TSkin> mainSkin_;
    skin::TSkinMenu* deviceMenu_ = nullptr;
    skin::TSkinMenu* languageMenu_ = nullptr;
    device::ProfileExchange exchange_;
    std::string webAddress_;
    std::string fontFace_ = "Arial Unicode MS";
    std::uint8_t charset_ = 1;
    // Per language id: the font row (3 or 4 when that face is installed, else -1) and character set.
    std::array<int, core::kLanguageCount> fontRows_{-1, -1, -1, -1};
    std::array<std::uint8_t, core::kLanguageCount> charsets_{1, 1, 1, 1};

    QTimer timeSyncTimer_;
    QTimer recordModeTimer_;

    bool terminating_ = false;
    bool showOnFirstAttach_ = true;
    bool hasTray_ = true;
    // A keyboard's node could not be opened in this run.
    bool accessDenied_ = false;
    bool deleteSettingsOnExit_ = false;
    bool startupComplete_ = false;
    bool deviceEventsEnabled_ = false;
    bool showGuard_ = false;
    // The open dialogs hold program switching (once, however many are open).
    bool dialogsHoldSwitching_ = false;
    // Damaged settings files moved aside that the user has not been told of yet.
    std::vector<std::filesystem::path> keptDamagedFiles_;
    bool popupShowing_ = false;
    bool shutDown_ = false;
    int exitMark_ = 0;

    std::map<QMenu*, ChoiceHandler> menuChoices_;

    WindowPageHost pageHost_{*this};
    // The pages of the keyboard models; they go before the models they show.
    std::vector<std::unique_ptr<pages::TModelPages>> modelPages_;
};

} // namespace app

#pragma once

#include "app/command_line.h"
#include "app/light_sync_control.h"
#include "app/model_registry.h"
#include "app/tray_icon.h"
#include "app/window_services.h"
#include "core/language.h"
#include "core/light_sync.h"
#include "device/device_clock.h"
#include "device/device_services.h"
#include "macro/macro_store.h"
#include "platform/event_loop.h"
#include "platform/hid.h"
#include "platform/key_repeat.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/single_instance.h"
#include "skin/image_control.h"
#include "skin/skin.h"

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

// The profile-manager exchange block: the chosen profile, the first 42 bytes of each profile record (its
// name) and each profile's program path.
struct ProfileExchange
{
    static constexpr std::size_t kChosenOffset = 0;
    static constexpr std::size_t kNamesOffset = 4;
    static constexpr std::size_t kNameBytes = 42;
    static constexpr std::size_t kPathsOffset = kNamesOffset + 5 * kNameBytes;
    static constexpr std::size_t kPathBytes = 1042;
    static constexpr std::size_t kSize = kPathsOffset + 5 * kPathBytes;
    static_assert(kPathsOffset == 214 && kSize == 5424);

    std::array<std::uint8_t, kSize> bytes{};
};

// The colours the main window writes its captions in (0x00BBGGRR).
namespace caption_colour {
inline constexpr core::Colour kGrey = 0x808080;
inline constexpr core::Colour kSilver = 0xC0C0C0;
inline constexpr core::Colour kWhite = 0xFFFFFF;
inline constexpr core::Colour kDarkGrey = 0x4B4B4B;
inline constexpr core::Colour kBlue = 0xE27203;
inline constexpr core::Colour kYellow = 0x00FFFF;
inline constexpr core::Colour kRed = 0x0000FF;
} // namespace caption_colour

// Where an element's popup menu opens: under its hit area at (left + 1, bottom), or beside it at
// (right + 1, top), in the coordinates of the skin's image control.
QPoint PopupAnchor(const skin::Rect& hitArea, bool beside);

// Everything the main window takes from outside; a test replaces what it must watch or avoid.
struct StartOptions
{
    std::vector<std::string> arguments;
    // Empty: the program's own folders.
    std::filesystem::path programFolder;
    std::filesystem::path skinsFolder;
    std::filesystem::path configFolder;
    // Null: the per-user local socket.
    std::unique_ptr<platform::SingleInstance> instance;
    // Null: real keyboards, or software keyboards with "Simulate".
    std::function<std::unique_ptr<platform::HidController>(platform::EventLoop&)> hidController;
    // Empty: the supported models, VQ31 first.
    std::vector<ModelRegistry::Factory> modelFactories;
    std::optional<core::LanguageId> systemLanguage;
    // Null: the desktop's key repeat.
    std::unique_ptr<platform::KeyRepeatService> keyRepeat;
    // The plain start-up failure messages; null: a plain message box.
    std::function<void(const std::string& text)> plainMessage;
    // The file dialogs of import and export: the chosen path, none when cancelled. Null: the Qt dialogs.
    std::function<std::optional<std::filesystem::path>(bool save, const std::string& defaultExtension,
                                                       const std::string& filter, const std::string& fileName,
                                                       const std::filesystem::path& folder)>
        chooseFile;
    // Opens a web address; null: the desktop's handler.
    std::function<void(const std::string& address)> openAddress;
    // The skinned message box; null: the program's one.
    std::function<int(const std::string& skinFile, const std::string& message, const std::string& title,
                      const std::string& message2)>
        messageBox;
};

// The main window: it owns the model table for the program's life, follows the keyboards, shows the
// current model's header, pages and commands from the skin "skin_main.ini", lives in the tray, answers
// the messages of other copies and gives the device layer its services.
class TForm1 final : public QWidget, public device::DeviceServices, public platform::HidEvents
{
public:
    static constexpr int kTimeSyncMs = 10000;
    static constexpr int kTimeSyncRetryMs = 1000;
    static constexpr int kRecordModeMs = 1000;
    static constexpr const char* kApplicationTitle = "Norvaltide Fenwarde gaming keyboard";
    static constexpr const char* kWebAddress = "https://www.norvaltide.example/";

    // Runs the construction and start-up of the main window; ask IsTerminating() whether the program goes on.
    explicit TForm1(StartOptions options);
    ~TForm1() override;

    // ---- Start-up and shut-down ----
    // After every window exists: texts, the tray menu, HID events and the first device scan, the timers.
    void FinishStartup();
    // The program asked to end (start-up failed, another copy runs, or the exit was chosen).
    bool Terminating() const { return terminating_; }
    bool StartupComplete() const { return startupComplete_; }
    bool DeviceEventsEnabled() const { return deviceEventsEnabled_; }
    bool DemoMode() const { return words_.demo; }
    const CommandLine& Words() const { return words_; }
    bool DeleteSettingsOnExit() const { return deleteSettingsOnExit_; }
    int ExitMark() const { return exitMark_; }

    // ---- Models and devices ----
    const ModelRegistry& Models() const { return models_; }
    void HidCtrlDeviceChange();
    void HidCtrlDeviceData(platform::HidDevice& device, std::uint8_t reportId, core::Bytes data);
    bool SelectModel(int index, bool force);
    bool SelectNextModel();
    bool SelectPreviousModel();
    void RefreshHeader();
    void ShowMainWindow(bool show, bool refresh);
    void UpdateTrayState(int mode);
    bool ShowGuard() const { return showGuard_; }

    // ---- The window ----
    bool BuildMainWindow();
    skin::TSkin* MainSkin() const { return mainSkin_.get(); }
    skin::ImageControl* Image1() const { return image1_; }
    void ElementHandler(skin::TSkin& skin, skin::TSkinButton* element);
    void ShowPage(int index);
    void RebuildPageTabs();
    void RefreshProfileSelector();
    void SelectProfileOn(int profile, int model);
    int ManageProfiles(int mode, const QRect& area);
    ProfileExchange& Exchange() { return exchange_; }
    void ExportProfile(int profile);
    void ImportProfile(int profile);
    void SetUpdateCount(int count);
    int UpdateCount() const { return updateCount_; }
    void RefreshUpdateElements();
    QMenu& ProfileMenu() { return *profileMenu_; }
    QMenu& DeviceMenu() { return *deviceMenu_; }
    QMenu& LanguageMenu() { return *languageMenu_; }
    // The chosen item of an element's popup menu, as a click on that item gives it.
    void ChooseMenuItem(QMenu& menu, int value);

    // ---- Languages ----
    std::string GetText(int id) const { return languages_.GetText(id); }
    core::Languages& Languages() { return languages_; }
    void ChooseLanguage(int setting);
    void ApplyFonts();
    void ApplyTexts();
    std::uint8_t MainCharset() const { return charset_; }
    const std::string& FontFace() const { return fontFace_; }

    // ---- Tray, timers, messages ----
    TrayIcon& Tray() { return tray_; }
    void ConfigClick();
    void ExitClick();
    void SendTimeSyncTo(int index);
    void SetRecordMode(bool on);
    // The count of the program's open dialogs; the keyboards are in record mode while one is open.
    void ChangeDialogCount(int delta);
    int DialogCount() const { return dialogCount_; }
    void MessageHandler(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    QTimer& TimeSyncTimer() { return timeSyncTimer_; }
    QTimer& RecordModeTimer() { return recordModeTimer_; }
    void TimeSyncTick();

    // ---- Light sync ----
    LightSyncControl& LightSync() { return lightSync_; }
    // The light-sync dialog; null until it exists, and then the element opens nothing.
    void SetLightSyncDialog(LightSyncControl::Dialog dialog) { lightSyncDialog_ = std::move(dialog); }
    void EditLightSync();
    void BroadcastLightSync(const core::LightSyncRecord* record, bool final, bool preview, int kind);
    std::uint32_t PresentDeviceMask() const { return models_.PresentDeviceMask(); }
    // Told the present-device mask after every device change that attached or removed a keyboard.
    std::function<void(std::uint32_t mask)> onPresentDeviceMask;

    // ---- Window services ----
    WindowServices& Services() { return services_; }
    bool PlaceOverElement(skin::TSkin* skin, std::string_view name, QWidget& control, bool focus,
                          std::optional<core::Colour> textColour, std::optional<core::Colour> backColour);
    bool PlaceOverElementWithSkinBackground(skin::TSkin* skin, std::string_view name, QWidget& control, int x, int y,
                                            bool focus);
    using ChoiceHandler = std::function<void(QAction& item, int value)>;
    void ShowElementPopup(QMenu& menu, skin::TSkin& skin, std::string_view element, bool beside,
                          const ChoiceHandler& choice);
    // The progress target of a firmware update.
    void BindProgress(skin::TSkin* skin, const std::string& captionElement, const std::string& progressElement);
    void UnbindProgress() { BindProgress(nullptr, {}, {}); }
    void SetProgressRange(int minimum, int maximum, int value);
    void SetProgressValue(int value);
    void CompleteProgress();
    void SetProgressCaption(const std::string& text);
    void SetProgressCaption(int row) { SetProgressCaption(GetText(row)); }
    // The firmware update marks.
    void SetFirmwareUpdate(bool running, const device::TClassDevice* target, bool ownsInterface);
    macro::MacroStore& Macros() { return macroStore_; }

    // ---- device::DeviceServices ----
    void PumpEvents(std::chrono::microseconds maxWait) override;
    bool IsTerminating() const override;
    const device::DeviceClock& Clock() const override { return clock_; }
    platform::HidController& HidController() override { return *hid_; }
    std::string Text(int row) const override { return GetText(row); }
    std::filesystem::path SkinsFolder() const override { return skinsFolder_; }
    std::filesystem::path ConfigFolder() const override { return configFolder_; }
    device::MainWindowState MainWindow() const override;
    std::intptr_t MainWindowHandle() const override;
    int ModelCount() const override { return models_.Count(); }
    device::TClassDevice* Model(int index) const override { return models_.At(index); }
    int ModelIndexOf(const device::TClassDevice* model) const override { return models_.IndexOf(model); }
    device::TClassDevice* CurrentModel() const override { return models_.Current(); }
    void PostToMainWindow(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void LockUserInterface() override { services_.LockUserInterface(true); }
    void UnlockUserInterface() override { services_.LockUserInterface(false); }
    bool IsUserInterfaceLocked() const override { return services_.IsLocked(); }
    bool IsPopupMenuShowing() const override { return popupShowing_; }
    bool IsSkinHandlerRunning() const override;
    std::unique_ptr<device::DeviceTimer> CreateTimer(std::function<void()> onTimer) override;
    device::MessageResult ShowMessageBox(const std::string& skinFile, const std::string& message,
                                         const std::string& title, const std::string& secondMessage) override;
    bool IsFirmwareUpdateRunning() const override { return updateRunning_; }
    const device::TClassDevice* FirmwareUpdateTarget() const override { return updateTarget_; }
    bool FirmwareUpdateOwnsInterface() const override { return updateOwnsInterface_; }
    void AdoptReadBackMacro(device::ButtonRecord& record) override;
    void SetProgramSwitching(bool active, bool remember) override;
    bool ProgramSwitchingActive() const { return programSwitching_; }
    platform::KeyRepeatService& KeyRepeat() override { return *keyRepeat_; }
    device::BuiltInFirmware BuiltInFirmwareFor(const device::FirmwareModel& model, std::uint32_t minVersion,
                                               std::uint32_t maxVersion) const override;

    // ---- platform::HidEvents ----
    void OnDeviceChange() override { HidCtrlDeviceChange(); }
    void OnDeviceData(platform::HidDevice& device, std::uint8_t reportId, core::Bytes data) override
    {
        HidCtrlDeviceData(device, reportId, data);
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The models' timers that only matter while the window can be seen follow its showing, hiding and
    // minimising.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void RestartModelTimers();

private:
    // Start-up steps.
    bool StartUp();
    bool InitCore();
    void Terminate();
    void PlainMessage(const std::string& text) const;
    void CreateHidController();
    // The caption styles of the main skin's elements.
    void StyleElements();
    void CloseOtherWindows();
    void ShutDown();
    void FillProfileMenu();
    void BuildLanguageMenu();
    std::string ProfileCaption(int profile) const;
    std::optional<std::filesystem::path> ChooseFile(bool save, const std::string& defaultExtension,
                                                    const std::string& filter, const std::string& fileName);
    void WaitForButtonRelease();
    void BringToFront();

    StartOptions options_;
    CommandLine words_;
    std::filesystem::path programFolder_;
    std::filesystem::path skinsFolder_;
    std::filesystem::path configFolder_;
    std::unique_ptr<platform::SingleInstance> instance_;

    platform::QtEventLoop loop_;
    device::SteadyDeviceClock clock_;
    std::unique_ptr<platform::HidController> hid_;
    std::unique_ptr<platform::KeyRepeatService> keyRepeat_;
    ModelRegistry models_;
    LightSyncControl lightSync_;
    LightSyncControl::Dialog lightSyncDialog_;
    core::Languages languages_;
    macro::MacroStore macroStore_;

    TrayIcon tray_;
    WindowServices services_;
    skin::ImageControl* image1_ = nullptr;
    std::unique_ptr<skin::TSkin> mainSkin_;
    QMenu* deviceMenu_ = nullptr;
    QMenu* profileMenu_ = nullptr;
    QMenu* languageMenu_ = nullptr;
    std::array<skin::TSkinButton*, 4> pageTabs_{};
    int pageLeft_ = 0;
    int pageTop_ = 0;
    ProfileExchange exchange_;
    int updateCount_ = 0;
    std::string webAddress_;
    std::string fontFace_ = "Arial Unicode MS";
    std::uint8_t charset_ = 1;
    // Per language id: the font row (3 or 4 when that face is installed, else -1) and character set.
    std::array<int, core::kLanguageCount> fontRows_{-1, -1, -1, -1};
    std::array<std::uint8_t, core::kLanguageCount> charsets_{1, 1, 1, 1};

    QTimer timeSyncTimer_;
    QTimer recordModeTimer_;
    int dialogCount_ = 0;

    bool terminating_ = false;
    bool showOnFirstAttach_ = true;
    bool deleteSettingsOnExit_ = false;
    bool startupComplete_ = false;
    bool deviceEventsEnabled_ = false;
    bool showGuard_ = false;
    bool popupShowing_ = false;
    bool programSwitching_ = false;
    bool shutDown_ = false;
    int exitMark_ = 0;

    bool updateRunning_ = false;
    bool updateOwnsInterface_ = false;
    const device::TClassDevice* updateTarget_ = nullptr;

    skin::TSkin* progressSkin_ = nullptr;
    std::string progressCaption_;
    std::string progressElement_;
    std::map<QMenu*, ChoiceHandler> menuChoices_;
};

} // namespace app

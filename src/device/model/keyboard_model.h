#pragma once

#include "core/bitmap24.h"
#include "core/bytes.h"
#include "device/class_device.h"
#include "device/firmware_image.h"
#include "device/key_assignment.h"
#include "device/key_tables.h"
#include "device/model/led_picture.h"
#include "device/model/model_description.h"
#include "device/model/model_profile.h"
#include "device/model/model_view.h"
#include "device/model/performance.h"
#include "device/model/profile_store.h"
#include "device/protocol.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace device {

// The parts of a live update (bits of livePending).
enum class LivePart
{
    State = 0,
    ColourMap = 1,
    Palettes = 2,
};

// Message to the main window: a key of the keyboard wants its program launched or its text typed.
inline constexpr std::uint32_t kMsgKeyAction = 1138;

// A keyboard model of the line: its profiles and their files, the keyboard's settings memory, live
// editing, lighting and performance settings. Written once; each model class gives it its description.
// Everything runs on the GUI thread; transfers pump the event loop, so input reports and timers run while
// one waits.
class TKeyboardModel : public TClassDevice
{
public:
    static constexpr int kLiveRetryMs = 100;
    static constexpr int kResyncMs = 200;
    static constexpr int kPreviewMs = 50;
    // Status reads after a request or live report, and after a memory chunk.
    static constexpr int kRequestStatusTries = 100;
    static constexpr int kChunkStatusTries = 500;

    TKeyboardModel(DeviceServices& services, const ModelDescription& model);
    ~TKeyboardModel() override;

    const ModelDescription& Description() const { return model_; }

    // ---- The pages and the keyboard picture ----
    // A new view may show the picture: the preview timer wakes again if it is on.
    void SetView(ModelView* view);
    ModelView* View() const { return view_; }
    const LedPicture& CurrentLedPicture() const { return ledPicture_; }
    // Selected keys of the picture, by key id.
    const std::bitset<kKeyIdCount>& KeySelection() const { return keySelection_; }
    void SetKeySelected(int keyId, bool selected);
    void ClearKeySelection();

    // ---- Profiles and their files ----
    ModelProfile* Profile(int n) { return store_.Profile(n); }
    const ModelProfile* Profile(int n) const { return store_.Profile(n); }
    ModelProfile& Current() { return *store_.Profile(currentProfile); }
    const ModelProfile& Current() const { return *store_.Profile(currentProfile); }
    // What the key assignments of a profile are kept in (invalid outside 0..4).
    KeyAssignmentAreas AssignmentAreas(int profile);
    void LoadProfiles(int n);
    void SaveProfiles(int n);
    void MakeFactoryProfile(int n);
    void SaveSettings();
    // n = -1: the current profile.
    void SetActiveProfile(int n);
    std::filesystem::path ProfileFileName(int n) const { return store_.ProfileFileName(n); }
    const ProfileStore& Store() const { return store_; }

    // ---- The keyboard ----
    bool Greet();
    [[nodiscard]] bool ReadMemory(std::uint16_t address, std::size_t length, core::MutableBytes data);
    [[nodiscard]] bool WriteMemory(std::uint16_t address, std::size_t length, core::Bytes data);
    bool ReadDescription();
    bool ReadSettingsMemory();
    bool ValidateAndAdopt();
    void FullWrite(bool setActive);
    void SendLive(LivePart part);
    void DiscardLive(bool noLock);
    void ResetKeyboard();
    void Resync();
    void RefreshLedSnapshot(bool readFromKeyboard);
    // The preview timer's conditions for reading the LED snapshot.
    bool PreviewMayRun() const;
    // Refreshes the pages from the current profile and gives the desktop its repeat settings (not permanent).
    void RefreshPages(int which);

    bool DescriptionValid() const { return descriptionValid_; }
    core::Bytes DescriptionBytes() const { return description_; }
    core::Bytes KeyMap() const { return keyMap_; }
    core::Bytes SecondMap() const { return secondMap_; }
    core::Bytes LedSnapshot() const { return snapshot_; }
    KeyboardMatrix Matrix() const;
    // The last known settings memory, laid out as a profile's blocks.
    core::Bytes KeyboardImage() const { return keyboardImage_; }
    std::uint8_t LiveFlags() const { return liveFlags_; }
    std::uint8_t LivePending() const { return livePending_; }
    bool LiveActive() const { return liveActive_; }
    int WriteDepth() const { return writeDepth_; }
    // Whether the preview is on, and whether its timer actually ticks: it sleeps while nothing could show the
    // picture (no view, main window hidden or minimised) and wakes when RestartTimers is called.
    bool PreviewTimerActive() const;
    bool PreviewTimerTicking() const;

    // ---- Lighting (the backlight page's handlers) ----
    void ChooseKeyEffect(int code);
    void ChooseUserMap(int map);
    void ChooseSideEffect(int code);
    void SetUserMode(bool on);
    void SetBrightness(int position);
    void SetEffectSpeed(int position);
    void SetSideBrightness(int position);
    void SetSideSpeed(int position);
    // A basic colour button; ctrlHeld paints black in user mode.
    void ChooseBasicColour(int index, bool ctrlHeld);
    void ChooseSideColour(int index);
    // The key colour panel (and the red, green, blue fields), and the side colour panel.
    void SetPanelColour(core::Colour colour);
    void SetSidePanelColour(core::Colour colour);
    // A key clicked on the picture in user mode.
    void ClickKey(int keyId, bool ctrlHeld);
    // Colour of a key in a colour map of the current profile; none for keys without a cell.
    std::optional<core::Colour> KeyColour(int map, int keyId) const;
    bool SetKeyColour(int map, int keyId, core::Colour colour);
    // Paints every selected key in the shown map; whether any key was selected.
    bool PaintSelectedKeys(core::Colour colour);

    // ---- Performance and game mode ----
    void SetRollover(Rollover rollover);
    void SetGameMode(bool on);
    // A game-mode option box; the Windows-key box (bit 0) changes nothing.
    void SetGameOption(std::uint8_t bit, bool checked);
    void SetRepeatDelay(int position);
    void SetRepeatRate(int position);
    // Gives the desktop a profile's repeat values while the keyboard is open and supported.
    void ApplyRepeatToWindows(int delay, int rate, bool permanent);
    struct RepeatValues
    {
        int delay = 0;
        int rate = 0;
        bool operator==(const RepeatValues&) const = default;
    };
    std::optional<RepeatValues> SavedRepeat() const { return savedRepeat_; }

    // ---- Slots of the device base class ----
    void OnDetached() override;
    std::uint8_t OnAttached() override;
    bool HandleInputReport(std::uint8_t reportId, core::Bytes data) override;
    void SelectFirmwareImage() override;
    std::uint8_t BootEntryReportId() const override;
    std::uint8_t FirmwareReportId() const override;
    std::uint8_t CommandReportId() const override;
    bool MatchHidDevice(platform::HidDevice& device) override;
    void OnProfileSelected(int index) override;
    int OnPageSelected(int index) override;
    void OnPageShown(int index) override;
    void Resume() override;
    void Restore(bool exiting) override;
    void Apply(bool fromUser) override;
    void ResetProfileToFactory() override;
    bool IsForeignFile(const std::filesystem::path& path) override;
    bool TransferProfileFile(bool import, int profile, const std::filesystem::path& path) override;
    std::span<std::uint8_t> KeyRecord(int key, int profile) override;
    core::MutableBytes LaunchPath(int key, int& keyOut, int profile) override;
    core::MutableBytes KeyString(int key, int& keyOut, int profile) override;
    std::span<std::uint8_t> ProfileRecord(int profile, core::MutableBytes* programPath) override;
    // The pages come from the view: without one the model has none.
    bool BuildPages(const std::filesystem::path& skinsFolder, int left, int top) override;
    void ApplyLanguage() override;
    void RestartTimers() override;
    bool OffersMouseButtons() const override;
    bool OffersUserKeyUsage() const override;
    std::string FirmwareFileTitle() const override;
    void DeleteSettingsFiles() override;
    std::string DeviceImagePath() const override;
    std::string DisplayName() const override;
    std::uint32_t DeviceCategory() const override;
    std::uint16_t MinFirmwareVersion() const override;
    std::uint16_t MaxFirmwareVersion() const override;
    std::string ProfileFileExtension() const override;
    std::string ProfileFileTitle() const override;
    bool SupportsFirmwareUpdate() const override;
    int FirmwareProtocol() const override;
    std::string FirmwareFilePattern() const override;
    std::string FirmwareFilePrefix() const override;
    bool ParseFirmwareFileName(const std::string& name, std::uint16_t& version, std::uint16_t& checksum) const override;
    void SetMacroRecording(std::uint8_t on) override;

private:
    // Commands 7, 35 and 113 end live editing on the keyboard: the live flags go with them.
    bool Command(protocol::Command command, core::Bytes data = {});
    bool StatusWait(int tries);
    void ClearDescription();
    void CopyProgramPaths();
    // Writes every block that differs from the keyboard image, in order, stopping at the first failure.
    void WriteChangedBlocks();
    bool ImageDiffers(std::size_t offset, std::size_t size) const;
    bool WriteImagePart(std::uint16_t address, std::size_t offset, std::size_t size);
    // Waits for a command outstanding further down the stack, at most as long as a command may take.
    void WaitWhileBusy();
    void RepeatSliderMoved();
    void OnLiveRetryTimer();
    void OnPreviewTimer();
    void StartPreview();
    void StopPreview();
    bool PreviewCanWake() const;
    void RefreshBacklight();
    bool HasSideLights() const;
    void PaintKey(int keyId, int map, core::Colour colour);
    int ProfileOrCurrent(int profile) const;

    const ModelDescription& model_;
    const ProfileLayout layout_;
    const MemoryMap memory_;
    ProfileStore store_;
    ModelView* view_ = nullptr;
    BuiltInFirmware builtInFirmware_;

    std::vector<std::uint8_t> keyboardImage_;
    std::array<std::uint8_t, protocol::kDescriptionLength> description_{};
    std::array<std::uint8_t, protocol::kKeyMapLength> keyMap_{};
    std::vector<std::uint8_t> secondMap_;
    std::vector<std::uint8_t> snapshot_;
    bool descriptionValid_ = false;
    LedPicture ledPicture_;

    std::uint8_t liveFlags_ = 0;
    std::uint8_t livePending_ = 0;
    bool liveActive_ = false;
    int writeDepth_ = 0;
    bool resendState_ = false;
    bool suppressLiveApply_ = false;
    std::optional<RepeatValues> savedRepeat_;
    std::bitset<kKeyIdCount> keySelection_;

    std::unique_ptr<DeviceTimer> liveRetryTimer_;
    std::unique_ptr<DeviceTimer> resyncTimer_;
    std::unique_ptr<DeviceTimer> previewTimer_;
    bool previewOn_ = false;
};

} // namespace device

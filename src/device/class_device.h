#pragma once

#include "core/bytes.h"
#include "device/device_services.h"
#include "device/transaction_sequencer.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {
class HidDevice;
}

namespace device {

inline constexpr int kProfileCount = 5;
// Failed transfers in a row after which a keyboard that is still plugged in counts as stuck: its interface
// is let go and attached afresh, as after a replug.
inline constexpr int kFailedTransferRun = 3;
inline constexpr int kPageCount = 4;
// A program path: 520 characters and a terminating zero.
inline constexpr std::size_t kPathUnits = 521;
using PathField = std::array<char16_t, kPathUnits>;

// One page of a model's page table: the text rows of its tab button and of its caption.
struct PageEntry
{
    int buttonRow;
    int captionRow;
};

// The firmware image a model object would write; empty when it has none.
struct FirmwareImageChoice
{
    std::string fileName;
    std::int32_t version = -1;
    core::Bytes image;
    std::vector<std::string> messages;
};

// One supported keyboard model. The object exists whether or not such a keyboard is plugged in, follows
// it through plug and unplug, and is the only path by which the program talks to it. Everything runs on
// the GUI thread; the waits of the transfers pump the event loop, so a transfer may see the keyboard
// leave or come back while it waits (the generation counter attachCount tells).
class TClassDevice
{
public:
    // Ids are unsigned 16-bit values; a negative one makes the object demo-only for good.
    TClassDevice(DeviceServices& services, std::int32_t vendorId, std::int32_t productId);
    TClassDevice(const TClassDevice&) = delete;
    TClassDevice& operator=(const TClassDevice&) = delete;

    // ---- Transfers. None shows a message; each says whether it worked. ----
    // Output report with acknowledgement: true when the keyboard answered with this command's number
    // within 5000 ms. At most kMaxCommandData data bytes, and no more than the output report holds.
    [[nodiscard]] bool SendCommand(std::uint8_t command, std::uint16_t parameter, core::Bytes data);
    // Reads feature report reportId into data (data.size() bytes after the id).
    [[nodiscard]] bool GetFeatureReport(std::uint8_t reportId, core::MutableBytes data);
    [[nodiscard]] bool SetFeatureReport(std::uint8_t reportId, core::Bytes data);
    // Waits until 2 ms have passed since the last transfer; false when the keyboard went meanwhile.
    [[nodiscard]] bool WaitTransferGap();
    void StampTransfer();
    [[nodiscard]] bool SendTimeSync();

    // ---- Attach, detach, input. ----
    // 1: a keyboard was attached (and in demo mode on every poll), -1: the attached one went, 0: no change.
    int PollAttach();
    bool DispatchInputReport(const platform::HidDevice* device, std::uint8_t reportId, core::Bytes data);

    bool IsDemo() const;
    void SetDemo(bool on);
    bool IsOpen() const;
    bool IsReady(bool requireLoaded) const;
    // Shows profile index on the keyboard (a live send of its state): a profile switch, queued behind an
    // operation under way.
    void SelectProfile(int index);
    void SelectPage(int index);
    void FreePageSkins();
    void ResetPageMouse();

    // ---- Virtual operations, in slot order. ----
    virtual void OnDetached();
    virtual std::uint8_t OnAttached();
    virtual bool HandleInputReport(std::uint8_t reportId, core::Bytes data);
    virtual void SelectFirmwareImage();
    virtual std::uint8_t BootEntryReportId() const;
    virtual std::uint8_t FirmwareReportId() const;
    virtual std::uint8_t TimeSyncReportId() const;
    virtual std::uint8_t CommandReportId() const = 0;
    virtual ~TClassDevice();
    virtual bool MatchHidDevice(platform::HidDevice& device);
    virtual int ValidateProfileIndex(int index);
    virtual void OnProfileSelected(int index);
    virtual int OnPageSelected(int index);
    virtual void OnPageShown(int index);
    virtual void Resume();
    // The system is back from sleep: an attached keyboard is checked as on attach.
    virtual void CheckAfterSleep();
    virtual void Restore(bool exiting);
    virtual void Apply(bool fromUser);
    virtual void ResetProfileToFactory();
    virtual bool IsForeignFile(const std::filesystem::path& path);
    [[nodiscard]] virtual bool TransferProfileFile(bool import, int profile, const std::filesystem::path& path);
    // The 300-byte key record of a key index in a profile; empty when there is none.
    virtual std::span<std::uint8_t> KeyRecord(int key, int profile);
    // Per-key program path and text to type: kPathUnits UTF-16LE units of the profile record, as bytes;
    // keyOut tells the key index they belong to.
    virtual core::MutableBytes LaunchPath(int key, int& keyOut, int profile);
    virtual core::MutableBytes KeyString(int key, int& keyOut, int profile);
    // The profile record and, when programPath is given, its program path field (UTF-16LE bytes).
    virtual std::span<std::uint8_t> ProfileRecord(int profile, core::MutableBytes* programPath);
    virtual std::span<const PageEntry> PageTable() const;
    // appliedProfile when the file the profile's program path names (ProgramFile) equals path, the path of a
    // started program's file, ignoring case; else -1.
    virtual int MatchProgram(int profile, const std::string& path);
    // The main window is the services object; pages are placed with their top left corner at (left, top).
    virtual bool BuildPages(const std::filesystem::path& skinsFolder, int left, int top);
    virtual void SetPagesFont(const std::string& fontName, int charset);
    virtual void ApplyLanguage();
    virtual void RestartTimers();
    // record: the 48-byte light-sync record, empty for none.
    virtual void ReceiveLightSync(core::Bytes record, bool final, bool preview);
    virtual bool SupportsLightSync() const;
    virtual bool OffersMouseButtons() const;
    virtual bool OffersDpi() const;
    virtual bool OffersReportRate() const;
    virtual bool OffersShift() const;
    virtual bool OffersUserKeyUsage() const;
    virtual bool KeyOffIsPreset() const;
    virtual std::string FirmwareFileTitle() const;
    virtual void DeleteSettingsFiles() = 0;
    virtual std::string DeviceImagePath() const = 0;
    virtual std::string DisplayName() const = 0;
    // Bit mask: 1 keyboard, 2 mouse.
    virtual std::uint32_t DeviceCategory() const = 0;
    virtual std::uint16_t MinFirmwareVersion() const = 0;
    virtual std::uint16_t MaxFirmwareVersion() const = 0;
    virtual std::string ProfileFileExtension() const = 0;
    virtual std::string ProfileFileTitle() const = 0;
    virtual bool SupportsFirmwareUpdate() const = 0;
    virtual int FirmwareProtocol() const = 0;
    virtual std::string FirmwareFilePattern() const = 0;
    virtual std::string FirmwareFilePrefix() const = 0;
    virtual bool ParseFirmwareFileName(const std::string& name, std::uint16_t& version,
                                       std::uint16_t& checksum) const = 0;
    virtual void SetMacroRecording(std::uint8_t on);

    // ---- State for the rest of the program. ----
    DeviceServices& Services() const { return services; }
    // Every operation that talks to the keyboard runs through it, one at a time.
    TransactionSequencer& Sequencer() { return sequencer_; }
    const TransactionSequencer& Sequencer() const { return sequencer_; }
    bool IsBusy() const { return busy; }
    bool FirmwareSupported() const { return firmwareSupported; }
    std::int32_t LastAck() const { return lastAck; }
    // The attached keyboard's version number (16-bit), -1 when none is attached.
    std::int32_t FirmwareVersion() const { return firmwareVersion; }
    const std::string& ProductName() const { return productName; }
    std::uint32_t LastTransferTick() const { return lastTransferTick; }
    std::int32_t AttachCount() const { return attachCount; }
    std::int32_t VendorId() const { return vendorId; }
    std::int32_t ProductId() const { return productId; }
    platform::HidDevice* HidDevice() const { return hidDevice; }
    bool EverAttached() const { return everAttached; }
    bool DataLoaded() const { return dataLoaded; }
    // The attached keyboard's application answered its greeting and description read at attach; a keyboard
    // left in its boot loader answers neither.
    bool Described() const { return described; }
    bool HardwareFault() const { return hardwareFault; }
    int ActiveProfile() const { return activeProfile; }
    int AppliedProfile() const { return appliedProfile; }
    int CurrentProfile() const { return currentProfile; }
    // The program path of a profile (0..4) for program-based switching, up to its zero.
    std::u16string ProgramPath(int profile) const;
    // The file that path names, as the services resolve it; empty when the profile links no program.
    std::string ProgramFile(int profile) const;
    // Takes the program paths switching compares from the profile records (after they were loaded or edited), so a
    // program linked in them switches at once; the switching looks again whether any is linked.
    void TakeProgramPaths();
    int CurrentPage() const { return currentPage; }
    int RequestedPage() const { return requestedPage; }
    PageSkin* PageSkinAt(int page) const;
    const FirmwareImageChoice& FirmwareImage() const { return firmware; }
    // The update window's marks: the attached keyboard has an update available, and the user unchecked its row.
    bool UpdateAvailable() const { return updateAvailable; }
    void SetUpdateAvailable(bool on) { updateAvailable = on; }
    bool UpdateDeselected() const { return updateDeselected; }
    void SetUpdateDeselected(bool on) { updateDeselected = on; }

protected:
    // The identity test the keyboards share: plugged in, this object's ids, the vendor collection (usage page
    // and usage 0xFF19) with 64-byte input and output reports, and CommandReportId() carrying values in both.
    bool MatchesCommandInterface(platform::HidDevice& device) const;
    // True when a running firmware update holds this object's interface: its own transfers stay away.
    bool UpdateOwnsInterface() const;
    // The preconditions every feature transfer shares.
    bool CanTransferFeature(std::size_t length) const;
    // Makes one call on the interface (it may pump the event loop while the device's I/O thread works). A
    // call on the interface another call of this object still waits for is refused; the failures of the
    // interface itself are counted, and a run of them lets the interface go (see kFailedTransferRun).
    bool CallInterface(const std::function<bool(platform::HidDevice&)>& call);
    void SetPageSkin(int page, std::unique_ptr<PageSkin> skin);
    // The profile switch itself, for operations already under way (restore, resume).
    void SelectProfileNow(int index);
    void ClearProgramPaths();
    // Resets the firmware-update state to what a new object has.
    void ResetFirmwareState();

    DeviceServices& services;
    TransactionSequencer sequencer_;

    bool busy = false;
    bool firmwareSupported = true;
    std::int32_t lastAck = -1;
    std::int32_t firmwareVersion = -1;
    std::string productName;
    std::uint32_t lastTransferTick = 0;
    bool demo = false;
    std::int32_t attachCount = 0;
    std::int32_t attachSnapshot = 0;
    std::int32_t vendorId;
    std::int32_t productId;
    platform::HidDevice* hidDevice = nullptr;
    bool everAttached = false;
    bool dataLoaded = false;
    bool described = false;
    bool hardwareFault = false;
    int activeProfile = 0;
    int appliedProfile = 0;
    int currentProfile = 0;
    std::array<PathField, kProfileCount> programPaths{};
    std::array<std::unique_ptr<PageSkin>, kPageCount> pageSkins;
    int currentPage = 0;
    int requestedPage = -1;
    FirmwareImageChoice firmware;
    bool updateAvailable = false;
    bool updateDeselected = false;

private:
    void CountTransfer(bool succeeded, std::uint64_t identity);

    // The microsecond stamp that keeps transfers 2 ms apart (lastTransferTick keeps the tick).
    std::uint64_t lastTransferMicros = 0;
    // The interface a call is under way on (0: none), and the failed calls in a row on the attached one.
    std::uint64_t callingInterface_ = 0;
    int failedTransfers_ = 0;
};

} // namespace device

/*
 * Base behaviour of a HID device model. It checks a matching interface out of the HID controller,
 * sends commands and feature reports over it, tracks attaching and detaching, and keeps program
 * paths per profile and page skins. SendCommand, GetFeatureReport and SetFeatureReport each wait
 * for a 2 ms gap after the previous transfer, call the device through CallInterface, which refuses
 * nested use of the same interface and counts failures, and then stamp the time. attachCount and
 * attachSnapshot let a transfer that pumps events notice a detach or re-attach and report failure.
 * Most virtual operations here are neutral defaults that models override.
 */
#include "device/class_device.h"

#include "core/bytes.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/text.h"
#include "device/protocol.h"
#include "platform/hid.h"

#include <algorithm>
#include <new>
#include <utility>

namespace device {

namespace {

// How long SendCommand waits for an input report that echoes the command byte before it gives up.
constexpr std::uint32_t kAcknowledgeTimeoutMs = 5000;
// Minimum spacing between two transfers, measured from lastTransferMicros.
constexpr std::uint64_t kTransferGapMicros = 2000;
// Feature buffers up to this size need no allocation.
constexpr std::size_t kStackFeatureBuffer = 1024;

constexpr std::array<PageEntry, 3> kBasePageTable = {{{87, 87}, {88, 88}, {89, 89}}};

// A feature report buffer: on the stack up to kStackFeatureBuffer data bytes, allocated beyond; empty
// when the allocation fails.
class FeatureBuffer
{
public:
    // stack_ is one byte larger than kStackFeatureBuffer, so kStackFeatureBuffer data bytes plus
    // the report-ID byte still fit; callers pass the data size plus 1. On bad_alloc bytes_ stays
    // empty, and both callers then return false.
    explicit FeatureBuffer(std::size_t size)
    {
        if (size <= stack_.size()) {
            bytes_ = core::MutableBytes(stack_.data(), size);
            return;
        }
        try {
            heap_.resize(size);
            bytes_ = heap_;
        } catch (const std::bad_alloc&) {
            bytes_ = {};
        }
    }
    core::MutableBytes Bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, kStackFeatureBuffer + 1> stack_;
    std::vector<std::uint8_t> heap_;
    core::MutableBytes bytes_;
};

// Stops at the first NUL, or takes the whole field when it has none.
std::u16string_view UpToZero(const PathField& field)
{
    const auto end = std::find(field.begin(), field.end(), u'\0');
    return {field.data(), static_cast<std::size_t>(end - field.begin())};
}

} // namespace

// Stamps the transfer time at construction, so lastTransferMicros and lastTransferTick start from
// the current clock.
TClassDevice::TClassDevice(DeviceServices& deviceServices, std::int32_t vendor, std::int32_t product)
    : services(deviceServices), sequencer_(deviceServices), vendorId(vendor), productId(product)
{
    StampTransfer();
}

// Releases the page skins explicitly, before any member is destroyed.
TClassDevice::~TClassDevice()
{
    FreePageSkins();
}

// ---- Transfers ----------------------------------------------------------------------------------------

bool TClassDevice::SendCommand(std::uint8_t command, std::uint16_t parameter, core::Bytes data)
{
    // busy marks a command in flight for the whole call and is cleared on every path once the
    // lambda returns. The attachSnapshot taken here is what WaitTransferGap and the
    // acknowledgement loop compare attachCount against.
    busy = true;
    attachSnapshot = attachCount;
    const auto send = [&]() -> bool {
        // Refuses before touching the device when there is no interface, the data exceeds
        // protocol::kMaxCommandData, the firmware is outside the supported range, a firmware
        // update owns the interface or the device is no longer open.
        if (hidDevice == nullptr || data.size() > protocol::kMaxCommandData || !firmwareSupported ||
            UpdateOwnsInterface() || !IsOpen()) {
            return false;
        }
        // The report carries as much of the buffer as the interface's output report holds; data that would
        // not fit is refused here instead of being cut off on the way.
        const std::size_t reportLength = hidDevice->GetCaps().outputReportByteLength;
        if (reportLength == 0 || reportLength > protocol::kCommandBufferSize ||
            protocol::kCommandDataOffset + data.size() > reportLength) {
            return false;
        }
        // Zero-filled, so the bytes after the data go out as 0. Only the first reportLength bytes
        // are written, which is why reportLength must fit in the buffer.
        std::array<std::uint8_t, protocol::kCommandBufferSize> buffer{};
        buffer[protocol::kCommandIdOffset] = CommandReportId();
        buffer[protocol::kCommandOffset] = command;
        core::WriteU16(buffer, protocol::kCommandParameterOffset, parameter);
        buffer[protocol::kCommandLengthOffset] = static_cast<std::uint8_t>(data.size());
        std::copy(data.begin(), data.end(), buffer.begin() + protocol::kCommandDataOffset);

        // Cleared before the write so that an acknowledgement of an earlier command cannot end the
        // wait below. DispatchInputReport sets lastAck from the first byte of each handled input
        // report.
        lastAck = -1;
        // The time is stamped even when the wait aborts, so the next transfer still keeps its gap.
        if (!WaitTransferGap()) {
            StampTransfer();
            return false;
        }
        const bool written = CallInterface([&](platform::HidDevice& device) {
            // A short write counts as a failure.
            return device.WriteFile(core::Bytes(buffer.data(), reportLength)) == static_cast<int>(reportLength);
        });
        StampTransfer();
        if (!written) {
            return false;
        }
        const core::Clock& clock = services.Clock();
        const std::uint32_t start = clock.Ticks();
        // Pumps events until lastAck equals this command, the program terminates, the device
        // closes or is re-attached, or 5 s pass. Each pump waits at most the time that remains.
        while (!services.IsTerminating() && attachCount == attachSnapshot && IsOpen() && lastAck != command) {
            const std::uint32_t elapsed = core::TicksSince(start, clock.Ticks());
            if (elapsed >= kAcknowledgeTimeoutMs) {
                break;
            }
            services.PumpEvents(std::chrono::milliseconds(kAcknowledgeTimeoutMs - elapsed));
        }
        // Success needs the same attachment and a matching acknowledgement, so a timeout,
        // termination or re-attach returns false.
        return attachCount == attachSnapshot && lastAck == command;
    };
    const bool result = send();
    busy = false;
    // Takes a fresh snapshot so that later checks compare against the current attachment.
    attachSnapshot = attachCount;
    return result;
}

// The buffer holds the report ID in byte 0 and data.size() data bytes after it. The caller's data
// is overwritten only when the device answers with the same report ID, so after a failure it is
// unchanged.
bool TClassDevice::GetFeatureReport(std::uint8_t reportId, core::MutableBytes data)
{
    attachSnapshot = attachCount;
    const auto read = [&]() -> bool {
        if (!CanTransferFeature(data.size())) {
            return false;
        }
        FeatureBuffer storage(data.size() + 1);
        const core::MutableBytes buffer = storage.Bytes();
        if (buffer.empty()) {
            return false;
        }
        // Zeroed because FeatureBuffer leaves its stack storage uninitialised.
        std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
        buffer[0] = reportId;
        if (!WaitTransferGap()) {
            StampTransfer();
            return false;
        }
        const bool answered = CallInterface([&](platform::HidDevice& device) { return device.GetFeature(buffer); }) &&
                              buffer[0] == reportId;
        StampTransfer();
        if (answered) {
            std::copy(buffer.begin() + 1, buffer.end(), data.begin());
        }
        return answered;
    };
    const bool result = read();
    attachSnapshot = attachCount;
    return result;
}

// Uses the same framing as GetFeatureReport: report ID in byte 0 and data after it, so the buffer
// sent is one byte longer than data. The result is whatever SetFeature reports; nothing waits for
// an acknowledgement.
bool TClassDevice::SetFeatureReport(std::uint8_t reportId, core::Bytes data)
{
    attachSnapshot = attachCount;
    const auto write = [&]() -> bool {
        if (!CanTransferFeature(data.size())) {
            return false;
        }
        FeatureBuffer storage(data.size() + 1);
        const core::MutableBytes buffer = storage.Bytes();
        if (buffer.empty()) {
            return false;
        }
        buffer[0] = reportId;
        std::copy(data.begin(), data.end(), buffer.begin() + 1);
        if (!WaitTransferGap()) {
            StampTransfer();
            return false;
        }
        const bool written = CallInterface([&](platform::HidDevice& device) { return device.SetFeature(buffer); });
        StampTransfer();
        return written;
    };
    const bool result = write();
    attachSnapshot = attachCount;
    return result;
}

// Keeps an interface from being used while a call on it is still running, as can happen when
// events pumped inside one transfer start another. callingInterface_ holds the identity in use, a
// nested call on that identity returns false uncounted, and the outer value is restored
// afterwards. hidDevice must be non-null; callers first pass checks that require IsOpen.
bool TClassDevice::CallInterface(const std::function<bool(platform::HidDevice&)>& call)
{
    platform::HidDevice* device = hidDevice;
    const platform::HidIdentity identity = device->Identity();
    if (callingInterface_ == identity) {
        return false;
    }
    const platform::HidIdentity outer = std::exchange(callingInterface_, identity);
    const bool succeeded = call(*device);
    callingInterface_ = outer;
    CountTransfer(succeeded, identity);
    return succeeded;
}

// After kFailedTransferRun failures in a row on the attached interface, with no success between
// them, the device releases the interface through the HID controller and the count restarts at 0.
// A success resets the count.
void TClassDevice::CountTransfer(bool succeeded, std::uint64_t identity)
{
    // Only what the attached interface itself did counts; a keyboard that left meanwhile is no failure.
    if (!IsOpen() || hidDevice->Identity() != identity) {
        return;
    }
    if (succeeded) {
        failedTransfers_ = 0;
        return;
    }
    if (++failedTransfers_ < kFailedTransferRun) {
        return;
    }
    failedTransfers_ = 0;
    core::Log(core::LogCategory::User,
              core::FormatText("fenwarde: the %s keyboard stopped answering; it is let go and attached again",
                               DisplayName().c_str()));
    services.HidController().Release(*hidDevice);
}

// Allows lengths from 1 to 0xFFFF, and only in the same states in which commands may be sent.
bool TClassDevice::CanTransferFeature(std::size_t length) const
{
    return length > 0 && length <= 0xFFFF && firmwareSupported && !UpdateOwnsInterface() && IsOpen();
}

// Pumps events until 2 ms have passed since the last stamp. Termination also ends the wait, but
// the result is false only when the device has closed or been re-attached.
bool TClassDevice::WaitTransferGap()
{
    const DeviceClock& clock = services.Clock();
    while (!services.IsTerminating() && IsOpen() && attachCount == attachSnapshot) {
        const std::uint64_t elapsed = clock.Microseconds() - lastTransferMicros;
        if (elapsed >= kTransferGapMicros) {
            break;
        }
        services.PumpEvents(std::chrono::microseconds(kTransferGapMicros - elapsed));
    }
    return attachCount == attachSnapshot && IsOpen();
}

// lastTransferTick is the same moment in milliseconds, cut to 32 bits.
void TClassDevice::StampTransfer()
{
    lastTransferMicros = services.Clock().Microseconds();
    lastTransferTick = static_cast<std::uint32_t>(lastTransferMicros / 1000);
}

// A report ID of 0 means the model has no time-sync report, and nothing is sent. Otherwise the
// clock's current tick count goes out as four bytes written by WriteU32.
bool TClassDevice::SendTimeSync()
{
    const std::uint8_t reportId = TimeSyncReportId();
    if (reportId == 0) {
        return false;
    }
    std::array<std::uint8_t, 4> ticks{};
    core::WriteU32(ticks, 0, services.Clock().Ticks());
    return SetFeatureReport(reportId, ticks);
}

// ---- Attach, detach, input ------------------------------------------------------------------------------

int TClassDevice::PollAttach()
{
    // Returns 1 after a new attachment, and also on every call in demo mode, which re-runs
    // OnAttached even without an interface. Returns -1 when this call only detached a device, and
    // 0 otherwise.
    if (services.IsTerminating()) {
        return 0;
    }
    bool detached = false;
    // An interface that is checked out but unplugged is checked back in, and all state that
    // belongs to one attachment is reset before a new search, so nothing from the old keyboard
    // carries over.
    if (hidDevice != nullptr && hidDevice->IsCheckedOut() && !hidDevice->IsPluggedIn()) {
        services.HidController().CheckIn(hidDevice);
        hidDevice = nullptr;
        firmwareVersion = -1;
        productName.clear();
        dataLoaded = false;
        described = false;
        busy = false;
        ResetFirmwareState();
        SelectFirmwareImage();
        ClearProgramPaths();
        OnDetached();
        StampTransfer();
        detached = true;
    }
    if (hidDevice != nullptr) {
        return 0;
    }
    // MatchHidDevice decides which interface belongs to this model; the base version accepts none.
    hidDevice = services.HidController().CheckOutByCallback(
        [this](platform::HidDevice& candidate) { return MatchHidDevice(candidate); });

    const int result = detached ? -1 : 0;
    if (!IsDemo() && !IsOpen()) {
        return result;
    }
    if (IsOpen()) {
        // attachCount changes only here, which is how a transfer still in progress sees the new
        // attachment and fails.
        ++attachCount;
        failedTransfers_ = 0;
        StampTransfer();
        busy = false;
        firmwareVersion = hidDevice->VersionNumber();
        productName = hidDevice->GetProductName();
        // Firmware outside MinFirmwareVersion to MaxFirmwareVersion still attaches, but every
        // transfer and input report is then refused.
        firmwareSupported = firmwareVersion >= MinFirmwareVersion() && firmwareVersion <= MaxFirmwareVersion();
        SelectFirmwareImage();
    } else {
        // Demo mode without an interface counts as supported firmware.
        firmwareSupported = true;
    }
    ClearProgramPaths();
    OnAttached();
    if (IsOpen()) {
        // No model defines a time-sync report; the call only matters for one that does.
        static_cast<void>(SendTimeSync());
    }
    everAttached = true;
    return 1;
}

// Only reports from the attached interface reach the model. When the model handles one, its first
// byte becomes lastAck, which ends SendCommand's wait if it equals the command sent.
bool TClassDevice::DispatchInputReport(const platform::HidDevice* device, std::uint8_t reportId, core::Bytes data)
{
    if (services.IsTerminating() || !firmwareSupported || device == nullptr || device != hidDevice || !IsOpen()) {
        return false;
    }
    if (!HandleInputReport(reportId, data)) {
        return false;
    }
    if (!data.empty()) {
        lastAck = data[0];
    }
    return true;
}

// A negative vendor or product ID makes the model demo-only, whatever the flag says.
bool TClassDevice::IsDemo() const
{
    return demo || vendorId < 0 || productId < 0;
}

void TClassDevice::SetDemo(bool on)
{
    demo = on;
    SelectFirmwareImage();
}

bool TClassDevice::IsOpen() const
{
    return hidDevice != nullptr && hidDevice->IsPluggedIn() && hidDevice->IsCheckedOut();
}

// Ready when this device is the firmware update's target, is in demo mode or is open. With
// requireLoaded the data must also be loaded, except while any firmware update runs.
bool TClassDevice::IsReady(bool requireLoaded) const
{
    const bool updating = services.IsFirmwareUpdateRunning();
    if ((updating && services.FirmwareUpdateTarget() == this) || IsDemo() || IsOpen()) {
        return requireLoaded && !updating ? dataLoaded : true;
    }
    return false;
}

void TClassDevice::SelectProfile(int index)
{
    sequencer_.Run(SequenceKind::ProfileSwitch, [this, index] { SelectProfileNow(index); });
}

// An index that ValidateProfileIndex turns negative, or one at or past kProfileCount, leaves the
// current profile unchanged and notifies nobody.
void TClassDevice::SelectProfileNow(int index)
{
    const int profile = ValidateProfileIndex(index);
    if (profile >= 0 && profile < kProfileCount) {
        currentProfile = profile;
        OnProfileSelected(profile);
        services.ProfileSelected(*this);
    }
}

// A negative answer from OnPageSelected cancels the request. Otherwise requestedPage records the
// page even when it has no skin, and currentPage moves only when a skin exists and is shown.
void TClassDevice::SelectPage(int index)
{
    const int page = OnPageSelected(index);
    if (page < 0) {
        return;
    }
    requestedPage = page;
    if (page < kPageCount && pageSkins[static_cast<std::size_t>(page)]) {
        pageSkins[static_cast<std::size_t>(page)]->Show();
        currentPage = page;
        OnPageShown(page);
    }
}

void TClassDevice::FreePageSkins()
{
    for (auto& skin : pageSkins) {
        skin.reset();
    }
}

void TClassDevice::ResetPageMouse()
{
    for (auto& skin : pageSkins) {
        if (skin) {
            skin->ResetMouse();
        }
    }
}

// ---- Base behaviour of the virtual operations ----------------------------------------------------------

void TClassDevice::OnDetached() {}

std::uint8_t TClassDevice::OnAttached()
{
    return 0;
}

bool TClassDevice::HandleInputReport(std::uint8_t, core::Bytes)
{
    return false;
}

// The base model has no firmware images, so choosing one only resets the choice.
void TClassDevice::SelectFirmwareImage()
{
    ResetFirmwareState();
}

std::uint8_t TClassDevice::BootEntryReportId() const
{
    return 0;
}

std::uint8_t TClassDevice::FirmwareReportId() const
{
    return 0;
}

std::uint8_t TClassDevice::TimeSyncReportId() const
{
    return 0;
}

bool TClassDevice::MatchHidDevice(platform::HidDevice&)
{
    return false;
}

int TClassDevice::ValidateProfileIndex(int index)
{
    return index;
}

void TClassDevice::OnProfileSelected(int) {}

int TClassDevice::OnPageSelected(int index)
{
    return index;
}

void TClassDevice::OnPageShown(int) {}

// Re-selects activeProfile, not currentProfile.
void TClassDevice::Resume()
{
    if (IsDemo() || IsOpen()) {
        SelectProfile(activeProfile);
    }
}

void TClassDevice::CheckAfterSleep() {}

void TClassDevice::Restore(bool) {}

// Only an apply made by the user records the current profile as applied; MatchProgram returns
// appliedProfile when a program matches.
void TClassDevice::Apply(bool fromUser)
{
    if (fromUser) {
        appliedProfile = currentProfile;
    }
}

void TClassDevice::ResetProfileToFactory() {}

// The base model treats every file as foreign.
bool TClassDevice::IsForeignFile(const std::filesystem::path&)
{
    return true;
}

bool TClassDevice::TransferProfileFile(bool, int, const std::filesystem::path&)
{
    return false;
}

std::span<std::uint8_t> TClassDevice::KeyRecord(int, int)
{
    return {};
}

// keyOut echoes key, so callers get a defined value even from models without launch paths.
core::MutableBytes TClassDevice::LaunchPath(int key, int& keyOut, int)
{
    keyOut = key;
    return {};
}

// Like LaunchPath: it echoes the key and returns no area.
core::MutableBytes TClassDevice::KeyString(int key, int& keyOut, int)
{
    keyOut = key;
    return {};
}

// Also clears the caller's path area, so TakeProgramPaths reads an empty path for models without
// profile records.
std::span<std::uint8_t> TClassDevice::ProfileRecord(int, core::MutableBytes* programPath)
{
    if (programPath != nullptr) {
        *programPath = {};
    }
    return {};
}

std::span<const PageEntry> TClassDevice::PageTable() const
{
    return kBasePageTable;
}

int TClassDevice::MatchProgram(int profile, const std::string& path)
{
    // Compares the profile's linked program file with path, ignoring case. On a match it returns
    // appliedProfile, not the profile argument. An empty path, a profile without a program or a
    // mismatch gives -1.
    if (path.empty()) {
        return -1;
    }
    const std::string own = ProgramFile(profile);
    // A profile without a program is linked to none.
    if (own.empty()) {
        return -1;
    }
    return core::EqualsNoCase(own, path) ? appliedProfile : -1;
}

// The base model has no pages, so building them only frees any existing skins.
bool TClassDevice::BuildPages(const std::filesystem::path&, int, int)
{
    FreePageSkins();
    return true;
}

void TClassDevice::SetPagesFont(const std::string& fontName, int charset)
{
    for (auto& skin : pageSkins) {
        if (skin) {
            skin->SetFont(fontName, charset);
        }
    }
}

void TClassDevice::ApplyLanguage() {}

void TClassDevice::RestartTimers() {}

void TClassDevice::ReceiveLightSync(core::Bytes, bool, bool) {}

bool TClassDevice::SupportsLightSync() const
{
    return true;
}

// These defaults equal MenuModelTraits' own, so a model that overrides none of them gets the
// default menu, apart from its category.
bool TClassDevice::OffersMouseButtons() const
{
    return true;
}

bool TClassDevice::OffersDpi() const
{
    return true;
}

bool TClassDevice::OffersReportRate() const
{
    return true;
}

bool TClassDevice::OffersShift() const
{
    return false;
}

bool TClassDevice::OffersUserKeyUsage() const
{
    return false;
}

bool TClassDevice::KeyOffIsPreset() const
{
    return false;
}

std::string TClassDevice::FirmwareFileTitle() const
{
    return "Hex file";
}

void TClassDevice::SetMacroRecording(std::uint8_t) {}

// ---- State -------------------------------------------------------------------------------------------

std::u16string TClassDevice::ProgramPath(int profile) const
{
    // Out-of-range profiles give an empty path. The text ends at the first NUL in the field.
    if (profile < 0 || profile >= kProfileCount) {
        return {};
    }
    return std::u16string(UpToZero(programPaths[static_cast<std::size_t>(profile)]));
}

std::string TClassDevice::ProgramFile(int profile) const
{
    const std::u16string path = ProgramPath(profile);
    // An empty path skips the services lookup and gives an empty name.
    return path.empty() ? std::string() : services.LinkedProgramFile(core::Utf16ToUtf8(path));
}

// Reads each profile's path area as UTF-16, at most kPathUnits - 1 units, and copies at most the
// field size minus 1 units over a zero-filled field, so every field keeps a closing NUL. Services
// are notified once, after all profiles.
void TClassDevice::TakeProgramPaths()
{
    for (int p = 0; p < kProfileCount; ++p) {
        core::MutableBytes area;
        (void)ProfileRecord(p, &area);
        const std::u16string path = core::ReadUtf16Field(area, 0, kPathUnits - 1);
        PathField& field = programPaths[static_cast<std::size_t>(p)];
        field.fill(u'\0');
        std::copy_n(path.begin(), std::min(path.size(), field.size() - 1), field.begin());
    }
    services.ProgramPathsChanged();
}

PageSkin* TClassDevice::PageSkinAt(int page) const
{
    if (page < 0 || page >= kPageCount) {
        return nullptr;
    }
    return pageSkins[static_cast<std::size_t>(page)].get();
}

// An interface qualifies only if it is plugged in, has this model's vendor and product IDs and the
// protocol's usage page and usage, has input and output reports both kReportLength long, and lists
// the command report ID in both its input and its output value caps. A missing value-caps list
// counts as no match.
bool TClassDevice::MatchesCommandInterface(platform::HidDevice& device) const
{
    if (!device.IsPluggedIn() || device.VendorId() != vendorId || device.ProductId() != productId) {
        return false;
    }
    const platform::HidCaps caps = device.GetCaps();
    if (caps.usagePage != protocol::kUsagePage || caps.usage != protocol::kUsage ||
        caps.inputReportByteLength != protocol::kReportLength ||
        caps.outputReportByteLength != protocol::kReportLength) {
        return false;
    }
    const std::uint8_t id = CommandReportId();
    const auto carries = [&](platform::HidReportType type) {
        const auto values = device.GetValueCaps(type);
        return values && std::any_of(values->begin(), values->end(),
                                     [id](const platform::HidValueCaps& value) { return value.reportId == id; });
    };
    return carries(platform::HidReportType::Input) && carries(platform::HidReportType::Output);
}

// True only while a firmware update runs, targets this device and holds the interface itself.
// While it is true, every transfer here is refused.
bool TClassDevice::UpdateOwnsInterface() const
{
    return services.IsFirmwareUpdateRunning() && services.FirmwareUpdateTarget() == this &&
           services.FirmwareUpdateOwnsInterface();
}

// Pages out of range are ignored, and the skin passed in is destroyed when the argument goes out
// of scope.
void TClassDevice::SetPageSkin(int page, std::unique_ptr<PageSkin> skin)
{
    if (page >= 0 && page < kPageCount) {
        pageSkins[static_cast<std::size_t>(page)] = std::move(skin);
    }
}

void TClassDevice::ClearProgramPaths()
{
    // Zero-fills every profile's field, so each ProgramPath comes back empty until paths are taken
    // again.
    for (auto& path : programPaths) {
        path.fill(u'\0');
    }
}

void TClassDevice::ResetFirmwareState()
{
    firmware = FirmwareImageChoice{};
}

} // namespace device

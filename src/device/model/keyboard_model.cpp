/*
 * Builds one keyboard device from parts that all share a single context, and routes the device
 * base class's slots into them. Construction takes the active profile and page from the saved
 * settings, picks the built-in firmware image and loads every profile. Work that talks to the
 * keyboard (attach, resume, discard, apply, factory reset, macro recording) is handed to the
 * sequencer by kind, so it runs after any operation already waiting. Detaching drops pending
 * attach and read-back jobs. Command input reports are dispatched by their first byte to state
 * updates, launch requests and settings-change notices.
 */
#include "device/model/keyboard_model.h"

#include "platform/hid.h"

#include <algorithm>
#include <utility>

namespace device {

// Members initialise in declaration order, and each part receives only parts declared before it;
// reordering the members would hand a part an unconstructed neighbour.
TKeyboardModel::TKeyboardModel(DeviceServices& deviceServices, const ModelDescription& model)
    : TClassDevice(deviceServices, model.entry->vendorId, model.entry->productId),
      context_(*this, deviceServices, model, *this), profiles_(context_), link_(context_, profiles_),
      preview_(context_, link_, profiles_), lighting_(context_, profiles_, link_),
      performance_(context_, profiles_, link_)
{
    const ModelSettings settings = profiles_.ReadSettings(static_cast<int>(PageTable().size()));
    // The saved active profile also starts as the current and the applied one, so the model begins
    // with no pending switch.
    activeProfile = settings.activeProfile;
    currentProfile = activeProfile;
    appliedProfile = activeProfile;
    currentPage = settings.activePage;

    // The image is chosen within the model's firmware version range; SelectFirmwareImage copies it
    // into the firmware fields only if it loaded.
    builtInFirmware_ = services.BuiltInFirmwareFor(*model.firmware, model.minFirmwareVersion, model.maxFirmwareVersion);
    SelectFirmwareImage();
    // Loaded at once, so that nothing can save records that were never read.
    link_.LoadProfiles(-1);
}

TKeyboardModel::~TKeyboardModel() = default;

void TKeyboardModel::SetView(ModelView* view)
{
    context_.view = view;
    RestartTimers();
}

void TKeyboardModel::RefreshPages(int which)
{
    preview_.Refresh(true);
    if (context_.view != nullptr) {
        context_.view->RefreshPages(which);
    }
    const ModelProfile& current = profiles_.Current();
    // The current profile's repeat settings go to the desktop as not permanent, so each refresh
    // keeps the desktop in step with the profile shown.
    performance_.ApplyRepeatToWindows(current.RepeatDelay(), current.RepeatRate(), false);
}

// ---- What the parts ask of the model object ---------------------------------------------------------------------

void TKeyboardModel::SetActiveProfileIndex(int n)
{
    activeProfile = n;
}

void TKeyboardModel::ClearKeySelection()
{
    lighting_.ClearKeySelection();
}

void TKeyboardModel::ApplyRepeatToWindows(int delay, int rate, bool permanent)
{
    performance_.ApplyRepeatToWindows(delay, rate, permanent);
}

void TKeyboardModel::RefreshLedSnapshot(bool readFromKeyboard)
{
    preview_.Refresh(readFromKeyboard);
}

// ---- Attach, detach and input reports ----------------------------------------------------------------------------

std::uint8_t TKeyboardModel::OnAttached()
{
    // The attach count is captured now and compared when the queued job runs; if it has changed
    // meanwhile, AttachNow does nothing.
    const std::int32_t generation = attachCount;
    Sequencer().Run(SequenceKind::Attach, [this, generation] { AttachNow(generation); });
    return 1;
}

void TKeyboardModel::AttachNow(std::int32_t generation)
{
    // An attach that waited for another operation is for a keyboard that may have gone or come again since; the
    // newer attach has taken its place in the queue.
    if (generation != attachCount || (!IsOpen() && !IsDemo())) {
        return;
    }
    // The fault flag is cleared before the link's attach and then set from its result, so a fault
    // from an earlier attach does not linger.
    hardwareFault = false;
    link_.Attach();
    hardwareFault = link_.DescribesHardwareFault();
    described = link_.DescriptionValid();
    // Set even when the description is invalid or a fault was found; CheckAfterSleep tests
    // hardwareFault separately.
    dataLoaded = true;
}

void TKeyboardModel::OnDetached()
{
    // Whether detaching stops the preview is a per-model choice in the description.
    if (context_.model.detachStopsPreview) {
        preview_.Stop();
    }
    // Pending attach and read-back jobs are dropped so none of them runs for a keyboard that has
    // gone.
    Sequencer().Drop(SequenceKind::Attach);
    Sequencer().Drop(SequenceKind::ReadBack);
    link_.Detach();
}

bool TKeyboardModel::HandleInputReport(std::uint8_t reportId, core::Bytes data)
{
    // Only command reports of exactly the input length are taken; any other report returns false.
    if (reportId != protocol::kCommandReportId || data.size() != protocol::kInputDataLength) {
        return false;
    }
    switch (data[0]) {
    case protocol::kStateReport:
        // The state payload is the kStateDataSize bytes that follow the type byte.
        link_.TakeStateReport(data.subspan(1, protocol::kStateDataSize));
        break;
    case protocol::kLaunchRequest: {
        const int index = services.ModelIndexOf(this);
        if (index >= 0) {
            // Packs data[1] into the low byte, the model index into the second byte and data[2]
            // from the third: data[1]=5, index 2, data[2]=1 gives 5 + 512 + 65536 = 66053.
            const std::uintptr_t wParam = static_cast<std::uintptr_t>(data[1]) +
                                          static_cast<std::uintptr_t>(index) * 256 +
                                          static_cast<std::uintptr_t>(data[2]) * 65536;
            services.PostToMainWindow(kMsgKeyAction, wParam, services.MainWindowHandle());
        }
        break;
    }
    case protocol::kSettingsChanged:
        // A notice that the keyboard's settings changed asks for a read-back soon, not at once.
        link_.ReadBackSoon();
        break;
    default:
        break;
    }
    // Every command report of the right length counts as handled, including an unknown type.
    return true;
}

// ---- Slots ----------------------------------------------------------------------------------------------------

void TKeyboardModel::SelectFirmwareImage()
{
    // The firmware state is reset first, so when the built-in image did not load the model offers
    // none.
    ResetFirmwareState();
    if (builtInFirmware_.status == BuiltInFirmwareStatus::Loaded) {
        firmware.fileName = builtInFirmware_.name;
        firmware.version = static_cast<std::int32_t>(builtInFirmware_.version);
        firmware.image = builtInFirmware_.data;
    }
}

std::uint8_t TKeyboardModel::BootEntryReportId() const
{
    return context_.model.firmware->bootEntryReportId;
}

std::uint8_t TKeyboardModel::FirmwareReportId() const
{
    return context_.model.firmware->firmwareReportId;
}

std::uint8_t TKeyboardModel::CommandReportId() const
{
    return protocol::kCommandReportId;
}

bool TKeyboardModel::MatchHidDevice(platform::HidDevice& device)
{
    return MatchesCommandInterface(device);
}

void TKeyboardModel::OnProfileSelected(int)
{
    link_.ClearLiveFlags();
    RefreshPages(-1);
    // Part of the switch under way: the keyboard shows the profile before anything queued behind it runs.
    if (!suppressLiveApply_) {
        link_.SendLiveNow(LivePart::State);
    }
}

int TKeyboardModel::OnPageSelected(int index)
{
    // The selection goes without a word to the view: the captions are refreshed when the page shows.
    lighting_.ForgetKeySelection();
    link_.ClearLiveFlags();
    if (context_.view != nullptr) {
        context_.view->PageSelected(index);
    }
    // The preview is started on every page selection.
    preview_.Start();
    return index;
}

void TKeyboardModel::OnPageShown(int index)
{
    if (context_.view != nullptr) {
        context_.view->PageShown(index);
    }
}

bool TKeyboardModel::BuildPages(const std::filesystem::path& skinsFolder, int left, int top)
{
    FreePageSkins();
    if (context_.view == nullptr) {
        return true;
    }
    // Profiles are reloaded before the view builds pages, so the pages read fresh records.
    link_.LoadProfiles(-1);
    std::vector<std::unique_ptr<PageSkin>> skins = context_.view->BuildPages(skinsFolder, left, top);
    // The old skins are already freed, so a failed build leaves the model with no pages.
    if (skins.empty()) {
        return false;
    }
    for (std::size_t page = 0; page < skins.size(); ++page) {
        // Skin k becomes page k.
        SetPageSkin(static_cast<int>(page), std::move(skins[page]));
    }
    return true;
}

void TKeyboardModel::ApplyLanguage()
{
    if (context_.view != nullptr) {
        context_.view->ApplyLanguage();
    }
}

void TKeyboardModel::CheckAfterSleep()
{
    // Only a keyboard that was read at attach has settings to lose; the others are read when they come.
    if (IsOpen() && dataLoaded && !hardwareFault) {
        link_.ReadBackSoon();
    }
}

void TKeyboardModel::Resume()
{
    Sequencer().Run(SequenceKind::Resume, [this] {
        // The keyboard's presence is checked inside the job, since it may have gone by the time
        // the job runs; then only the preview is stopped.
        if (IsDemo() || IsOpen()) {
            SelectProfileNow(activeProfile);
            link_.Greet();
            preview_.Start();
        } else {
            preview_.Stop();
        }
    });
}

void TKeyboardModel::Restore(bool exiting)
{
    // Restoring reloads every profile: asked for while an operation waits (a click handled during a live send),
    // it runs once that has ended. At exit nothing runs after it.
    if (exiting) {
        RestoreNow(true);
        return;
    }
    Sequencer().Run(SequenceKind::Discard, [this] { RestoreNow(false); });
}

void TKeyboardModel::RestoreNow(bool exiting)
{
    preview_.Stop();
    // The desktop gets back the saved repeat settings, when there are any.
    if (const auto saved = profiles_.SavedRepeat()) {
        performance_.ApplyRepeatToWindows(saved->delay, saved->rate, false);
    }
    if (!exiting) {
        link_.LoadProfiles(-1);
        // While this flag is set, OnProfileSelected skips its live state send; it is cleared right
        // after so later selections send again.
        suppressLiveApply_ = true;
        SelectProfileNow(activeProfile);
        suppressLiveApply_ = false;
        lighting_.ClearKeySelection();
    }
    // Runs on both paths, told whether the program is exiting.
    link_.DiscardLive(exiting);
}

void TKeyboardModel::Apply(bool fromUser)
{
    // Requests accumulate: Apply(true) then Apply(false) before the job runs still passes true,
    // and std::exchange clears the flag for the next batch.
    applyFromUser_ = applyFromUser_ || fromUser;
    Sequencer().Run(SequenceKind::Apply, [this] {
        TClassDevice::Apply(std::exchange(applyFromUser_, false));
        // The current profile becomes the active one before the full write sends it.
        profiles_.SetActive(currentProfile);
        link_.FullWrite();
    });
}

void TKeyboardModel::ResetProfileToFactory()
{
    Sequencer().Run(SequenceKind::FactoryReset, [this] {
        // The order is fixed: the selection is cleared, the record rebuilt and saved, then the
        // keyboard reset and the pages refreshed from the new record.
        lighting_.ClearKeySelection();
        profiles_.MakeFactory(currentProfile);
        profiles_.Save(currentProfile);
        link_.ResetKeyboard();
        RefreshPages(-1);
    });
}

bool TKeyboardModel::IsForeignFile(const std::filesystem::path& path)
{
    return profiles_.IsForeignFile(path);
}

bool TKeyboardModel::TransferProfileFile(bool import, int profile, const std::filesystem::path& path)
{
    // An export leaves the pages as they are; only a successful import refreshes them.
    if (!import) {
        return profiles_.Export(profile, path);
    }
    if (!profiles_.Import(profile, path)) {
        return false;
    }
    RefreshPages(-1);
    return true;
}

std::span<std::uint8_t> TKeyboardModel::KeyRecord(int key, int profile)
{
    return profiles_.KeyRecord(key, profile);
}

core::MutableBytes TKeyboardModel::LaunchPath(int key, int& keyOut, int profile)
{
    // The key is passed back unchanged.
    keyOut = key;
    return profiles_.LaunchPath(key, profile);
}

core::MutableBytes TKeyboardModel::KeyString(int key, int& keyOut, int profile)
{
    keyOut = key;
    return profiles_.KeyString(key, profile);
}

std::span<std::uint8_t> TKeyboardModel::ProfileRecord(int profile, core::MutableBytes* programPath)
{
    return profiles_.ProfileRecord(profile, programPath);
}

void TKeyboardModel::RestartTimers()
{
    preview_.Restart();
}

bool TKeyboardModel::OffersMouseButtons() const
{
    return false;
}

bool TKeyboardModel::OffersUserKeyUsage() const
{
    return true;
}

std::string TKeyboardModel::FirmwareFileTitle() const
{
    return std::string(context_.model.firmware->fileTitle);
}

void TKeyboardModel::DeleteSettingsFiles()
{
    profiles_.DeleteFiles();
}

std::string TKeyboardModel::DeviceImagePath() const
{
    return std::string(context_.model.deviceImagePath);
}

std::string TKeyboardModel::DisplayName() const
{
    return std::string(context_.model.entry->name);
}

std::uint32_t TKeyboardModel::DeviceCategory() const
{
    return 1;
}

std::uint16_t TKeyboardModel::MinFirmwareVersion() const
{
    return context_.model.minFirmwareVersion;
}

std::uint16_t TKeyboardModel::MaxFirmwareVersion() const
{
    return context_.model.maxFirmwareVersion;
}

std::string TKeyboardModel::ProfileFileExtension() const
{
    return std::string(context_.model.profileExtension);
}

std::string TKeyboardModel::ProfileFileTitle() const
{
    return std::string(context_.model.profileFileTitle);
}

bool TKeyboardModel::SupportsFirmwareUpdate() const
{
    return true;
}

int TKeyboardModel::FirmwareProtocol() const
{
    return context_.model.firmware->protocol;
}

std::string TKeyboardModel::FirmwareFilePattern() const
{
    return std::string(context_.model.firmware->filePattern);
}

std::string TKeyboardModel::FirmwareFilePrefix() const
{
    return std::string(context_.model.firmware->projectName);
}

bool TKeyboardModel::ParseFirmwareFileName(const std::string& name, std::uint16_t& version,
                                           std::uint16_t& checksum) const
{
    // A version or sum above 0xFFFF rejects the name instead of being cut to 16 bits.
    const auto parsed = device::ParseFirmwareFileName(name, context_.model.firmware->nameFormat);
    if (!parsed || parsed->version > 0xFFFF || parsed->sum > 0xFFFF) {
        return false;
    }
    version = static_cast<std::uint16_t>(parsed->version);
    checksum = static_cast<std::uint16_t>(parsed->sum);
    return true;
}

void TKeyboardModel::SetMacroRecording(std::uint8_t on)
{
    // Switched as dialogs open and close, which may be inside another operation's waits: it follows that one, and
    // the last switch asked for is the one sent.
    Sequencer().Run(SequenceKind::MacroRecording, [this, on] { link_.SetMacroRecording(on); });
}

} // namespace device

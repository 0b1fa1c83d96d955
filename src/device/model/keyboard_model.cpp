#include "device/model/keyboard_model.h"

#include "core/text.h"
#include "platform/hid.h"

#include <algorithm>

namespace device {

TKeyboardModel::TKeyboardModel(DeviceServices& deviceServices, const ModelDescription& model)
    : TClassDevice(deviceServices, model.entry->vendorId, model.entry->productId), model_(model),
      layout_(MakeProfileLayout(model)), memory_(MakeMemoryMap(model.Protocol())),
      store_(model, deviceServices.ConfigFolder()), keyboardImage_(layout_.ImageSize(), 0),
      secondMap_(static_cast<std::size_t>(kMaxMatrixRows * kMaxMatrixColumns), 0xFF),
      snapshot_(model.Protocol().SnapshotLength(kMaxMatrixRows, kMaxMatrixColumns), 0)
{
    liveRetryTimer_ = services.CreateTimer([this] { OnLiveRetryTimer(); });
    resyncTimer_ = services.CreateTimer([this] { Resync(); });
    previewTimer_ = services.CreateTimer([this] { OnPreviewTimer(); });

    const ModelSettings settings = store_.ReadSettings(static_cast<int>(PageTable().size()));
    activeProfile = settings.activeProfile;
    currentProfile = activeProfile;
    appliedProfile = activeProfile;
    currentPage = settings.activePage;

    builtInFirmware_ =
        services.BuiltInFirmwareFor(*model_.firmware, model_.minFirmwareVersion, model_.maxFirmwareVersion);
    SelectFirmwareImage();
    // Loaded at once, so that nothing can save records that were never read.
    LoadProfiles(-1);
}

TKeyboardModel::~TKeyboardModel() = default;

// ---- Pages and picture ------------------------------------------------------------------------------------

void TKeyboardModel::SetView(ModelView* view)
{
    view_ = view;
    RestartTimers();
}

void TKeyboardModel::SetKeySelected(int keyId, bool selected)
{
    if (keyId >= 0 && keyId < kKeyIdCount) {
        keySelection_.set(static_cast<std::size_t>(keyId), selected);
        if (view_ != nullptr) {
            view_->KeySelectionChanged();
        }
    }
}

void TKeyboardModel::ClearKeySelection()
{
    keySelection_.reset();
    if (view_ != nullptr) {
        view_->KeySelectionChanged();
    }
}

// ---- Profiles -------------------------------------------------------------------------------------------------

KeyAssignmentAreas TKeyboardModel::AssignmentAreas(int profile)
{
    ModelProfile* record = store_.Profile(profile);
    if (record == nullptr) {
        return {};
    }
    core::MutableBytes bytes = record->MutableBytes();
    return {bytes.subspan(layout_.buttonRecords, layout_.keyCount * ButtonRecord::kSize),
            bytes.subspan(layout_.launchPaths, layout_.keyCount * kKeyTextAreaSize),
            bytes.subspan(layout_.keyTexts, layout_.keyCount * kKeyTextAreaSize),
            bytes.subspan(layout_.customKeys, layout_.customKeyDataSize)};
}

void TKeyboardModel::CopyProgramPaths()
{
    // Program-based switching reads these paths; it waits while they change.
    services.SetProgramSwitching(false, false);
    for (int p = 0; p < kProfileCount; ++p) {
        PathField& field = programPaths[static_cast<std::size_t>(p)];
        field.fill(u'\0');
        const std::u16string path = core::ReadUtf16Field(store_.Profile(p)->ProgramPathArea(), 0, kPathUnits - 1);
        std::copy(path.begin(), path.end(), field.begin());
    }
    services.SetProgramSwitching(true, false);
}

void TKeyboardModel::LoadProfiles(int n)
{
    store_.Load(n);
    CopyProgramPaths();
    const ModelProfile& active = *store_.Profile(activeProfile);
    std::copy(active.Image().begin(), active.Image().end(), keyboardImage_.begin());
    savedRepeat_ = RepeatValues{active.RepeatDelay(), active.RepeatRate()};
}

void TKeyboardModel::SaveProfiles(int n)
{
    // An unwritable file is not reported; the profiles stay in memory.
    (void)store_.Save(n);
    CopyProgramPaths();
}

void TKeyboardModel::MakeFactoryProfile(int n)
{
    store_.MakeFactory(n);
}

void TKeyboardModel::SaveSettings()
{
    (void)store_.WriteSettings({activeProfile, currentPage});
}

void TKeyboardModel::SetActiveProfile(int n)
{
    if (n == -1) {
        n = currentProfile;
    }
    if (n >= 0 && n < kProfileCount) {
        activeProfile = n;
        SaveSettings();
    }
}

int TKeyboardModel::ProfileOrCurrent(int profile) const
{
    return profile == -1 ? currentProfile : profile;
}

// ---- Slots ----------------------------------------------------------------------------------------------------

void TKeyboardModel::SelectFirmwareImage()
{
    ResetFirmwareState();
    if (builtInFirmware_.status == BuiltInFirmwareStatus::Loaded) {
        firmware.fileName = builtInFirmware_.name;
        firmware.version = static_cast<std::int32_t>(builtInFirmware_.version);
        firmware.image = builtInFirmware_.data;
    }
}

std::uint8_t TKeyboardModel::BootEntryReportId() const
{
    return model_.firmware->bootEntryReportId;
}

std::uint8_t TKeyboardModel::FirmwareReportId() const
{
    return model_.firmware->firmwareReportId;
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
    liveFlags_ = 0;
    RefreshPages(-1);
    if (!suppressLiveApply_) {
        SendLive(LivePart::State);
    }
}

int TKeyboardModel::OnPageSelected(int index)
{
    // The selection goes without a word to the view: the captions are refreshed when the page shows.
    keySelection_.reset();
    liveFlags_ = 0;
    if (view_ != nullptr) {
        view_->PageSelected(index);
    }
    StartPreview();
    return index;
}

void TKeyboardModel::OnPageShown(int index)
{
    if (view_ != nullptr) {
        view_->PageShown(index);
    }
}

bool TKeyboardModel::BuildPages(const std::filesystem::path& skinsFolder, int left, int top)
{
    FreePageSkins();
    if (view_ == nullptr) {
        return true;
    }
    LoadProfiles(-1);
    std::vector<std::unique_ptr<PageSkin>> skins = view_->BuildPages(skinsFolder, left, top);
    if (skins.empty()) {
        return false;
    }
    for (std::size_t page = 0; page < skins.size(); ++page) {
        SetPageSkin(static_cast<int>(page), std::move(skins[page]));
    }
    return true;
}

void TKeyboardModel::ApplyLanguage()
{
    if (view_ != nullptr) {
        view_->ApplyLanguage();
    }
}

void TKeyboardModel::Resume()
{
    if (IsDemo() || IsOpen()) {
        SelectProfile(activeProfile);
        Greet();
        StartPreview();
    } else {
        StopPreview();
    }
}

void TKeyboardModel::Restore(bool exiting)
{
    StopPreview();
    if (savedRepeat_) {
        ApplyRepeatToWindows(savedRepeat_->delay, savedRepeat_->rate, false);
    }
    if (!exiting) {
        LoadProfiles(-1);
        suppressLiveApply_ = true;
        SelectProfile(activeProfile);
        suppressLiveApply_ = false;
        ClearKeySelection();
    }
    DiscardLive(exiting);
}

void TKeyboardModel::Apply(bool fromUser)
{
    TClassDevice::Apply(fromUser);
    FullWrite(true);
}

void TKeyboardModel::ResetProfileToFactory()
{
    ClearKeySelection();
    MakeFactoryProfile(currentProfile);
    SaveProfiles(currentProfile);
    ResetKeyboard();
    RefreshPages(-1);
}

bool TKeyboardModel::IsForeignFile(const std::filesystem::path& path)
{
    return store_.IsForeignFile(path);
}

bool TKeyboardModel::TransferProfileFile(bool import, int profile, const std::filesystem::path& path)
{
    profile = ProfileOrCurrent(profile);
    if (!import) {
        return store_.Export(profile, path);
    }
    // The keyboard keeps what it has until the user applies.
    if (!store_.Import(profile, path)) {
        return false;
    }
    CopyProgramPaths();
    RefreshPages(-1);
    return true;
}

std::span<std::uint8_t> TKeyboardModel::KeyRecord(int key, int profile)
{
    ModelProfile* record = store_.Profile(profile);
    return record != nullptr ? record->KeyRecordBytes(key) : std::span<std::uint8_t>{};
}

core::MutableBytes TKeyboardModel::LaunchPath(int key, int& keyOut, int profile)
{
    keyOut = key;
    ModelProfile* record = store_.Profile(profile);
    return record != nullptr ? record->LaunchPathArea(key) : core::MutableBytes{};
}

core::MutableBytes TKeyboardModel::KeyString(int key, int& keyOut, int profile)
{
    keyOut = key;
    ModelProfile* record = store_.Profile(profile);
    return record != nullptr ? record->KeyTextArea(key) : core::MutableBytes{};
}

std::span<std::uint8_t> TKeyboardModel::ProfileRecord(int profile, core::MutableBytes* programPath)
{
    ModelProfile* record = store_.Profile(profile);
    if (programPath != nullptr) {
        *programPath = record != nullptr ? record->ProgramPathArea() : core::MutableBytes{};
    }
    return record != nullptr ? record->MutableBytes() : std::span<std::uint8_t>{};
}

void TKeyboardModel::RestartTimers()
{
    if (previewOn_) {
        StartPreview();
    }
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
    return std::string(model_.firmware->fileTitle);
}

void TKeyboardModel::DeleteSettingsFiles()
{
    store_.DeleteSettingsFiles();
}

std::string TKeyboardModel::DeviceImagePath() const
{
    return std::string(model_.deviceImagePath);
}

std::string TKeyboardModel::DisplayName() const
{
    return std::string(model_.entry->name);
}

std::uint32_t TKeyboardModel::DeviceCategory() const
{
    return 1;
}

std::uint16_t TKeyboardModel::MinFirmwareVersion() const
{
    return model_.minFirmwareVersion;
}

std::uint16_t TKeyboardModel::MaxFirmwareVersion() const
{
    return model_.maxFirmwareVersion;
}

std::string TKeyboardModel::ProfileFileExtension() const
{
    return std::string(model_.profileExtension);
}

std::string TKeyboardModel::ProfileFileTitle() const
{
    return std::string(model_.profileFileTitle);
}

bool TKeyboardModel::SupportsFirmwareUpdate() const
{
    return true;
}

int TKeyboardModel::FirmwareProtocol() const
{
    return model_.firmware->protocol;
}

std::string TKeyboardModel::FirmwareFilePattern() const
{
    return std::string(model_.firmware->filePattern);
}

std::string TKeyboardModel::FirmwareFilePrefix() const
{
    return std::string(model_.firmware->projectName);
}

bool TKeyboardModel::ParseFirmwareFileName(const std::string& name, std::uint16_t& version,
                                           std::uint16_t& checksum) const
{
    const auto parsed = device::ParseFirmwareFileName(name, model_.firmware->nameFormat);
    if (!parsed || parsed->version > 0xFFFF || parsed->sum > 0xFFFF) {
        return false;
    }
    version = static_cast<std::uint16_t>(parsed->version);
    checksum = static_cast<std::uint16_t>(parsed->sum);
    return true;
}

void TKeyboardModel::SetMacroRecording(std::uint8_t on)
{
    const std::array<std::uint8_t, protocol::kMacroRecordingLength> report{on};
    (void)SetFeatureReport(protocol::Id(protocol::Feature::MacroRecording), report);
}

} // namespace device

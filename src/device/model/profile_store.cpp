/*
 * Keeps five ModelProfile records in memory, each tied to a numbered file in the configuration
 * folder, plus a settings INI file that holds the active profile and page. Load reads each file
 * through ReadProfileFile, which accepts only a file of exactly the layout's record size. When a
 * read fails, the profile becomes the factory profile in memory, and it is written to disk only
 * when core::MayReplaceWithDefaults allows it for the reported status. Save and Export recompute
 * the checksum before an atomic write. ForProfiles gives Load, Save and MakeFactory their "-1
 * means all five" rule.
 */
#include "device/model/profile_store.h"

#include "core/file_io.h"
#include "core/ini_file.h"

#include <string>
#include <system_error>

namespace device {

namespace {

// Section and key names of the settings INI file; ReadSettings and WriteSettings must use the same
// ones.
constexpr std::string_view kSettingsSection = "Setting";
constexpr std::string_view kActiveProfileKey = "ActiveProfile";
constexpr std::string_view kActivePageKey = "ActivePage";

// The one bounds check for profile indices in this file; -1 fails it, so the "all profiles"
// meaning exists only through ForProfiles.
bool ValidProfile(int n)
{
    return n >= 0 && n < kProfileCount;
}

// The same file, whether or not the two paths are spelt alike.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // The error_code overloads keep a missing file from throwing; when equivalent cannot compare
    // (for instance a profile file not yet written) it gives false and the spelling comparison
    // below decides.
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) {
        return true;
    }
    // Both paths are made absolute and weakly canonical so that differently spelt routes to one
    // file compare equal even when the file does not exist; the empty check stops two failed
    // conversions from counting as a match.
    const std::filesystem::path left = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    const std::filesystem::path right = std::filesystem::weakly_canonical(std::filesystem::absolute(b, error), error);
    return !left.empty() && left == right;
}

} // namespace

// Every record is built with the model's layout at construction, before Load, so each Profile()
// pointer refers to a record of the right size.
ProfileStore::ProfileStore(const ModelDescription& model, std::filesystem::path configFolder)
    : model_(&model),
      folder_(std::move(configFolder)), profiles_{ModelProfile(model), ModelProfile(model), ModelProfile(model),
                                                  ModelProfile(model), ModelProfile(model)}
{}

ModelProfile* ProfileStore::Profile(int n)
{
    return ValidProfile(n) ? &profiles_[static_cast<std::size_t>(n)] : nullptr;
}

const ModelProfile* ProfileStore::Profile(int n) const
{
    return ValidProfile(n) ? &profiles_[static_cast<std::size_t>(n)] : nullptr;
}

std::filesystem::path ProfileStore::ProfileFileName(int n) const
{
    // An index outside 0..4 gives the folder itself rather than an error; profile 0 maps to the
    // stem followed by "1", so file numbers run one above the index.
    if (!ValidProfile(n)) {
        return folder_;
    }
    return folder_ /
           (std::string(model_->profileFileStem) + std::to_string(n + 1) + std::string(model_->profileExtension));
}

std::filesystem::path ProfileStore::SettingsFileName() const
{
    return folder_ / std::string(model_->settingsFileName);
}

// n = -1 runs the action on profiles 0 to 4 in order; any other invalid n does nothing and reports
// nothing.
template <typename Action> void ProfileStore::ForProfiles(int n, Action&& action)
{
    if (n == -1) {
        for (int i = 0; i < kProfileCount; ++i) {
            action(i);
        }
    } else if (ValidProfile(n)) {
        action(n);
    }
}

std::optional<ModelProfile> ProfileStore::ReadProfileFile(const ModelDescription& model,
                                                          const std::filesystem::path& path, core::FileStatus* status)
{
    // The length is checked before anything is read, so a huge file is never loaded.
    const std::size_t size = MakeProfileLayout(model).size;
    const core::FileRead file = core::ReadFile(path, size);
    if (status != nullptr) {
        *status = file.status;
    }
    // A failed read and a wrong byte count both give none, but the status is still passed out so
    // Load can tell a missing file from one that exists but cannot be read.
    if (file.status != core::FileStatus::Read || file.bytes.size() != size) {
        return std::nullopt;
    }
    return ModelProfile::FromFileBytes(model, file.bytes);
}

void ProfileStore::Load(int n)
{
    ForProfiles(n, [this](int i) {
        core::FileStatus status = core::FileStatus::Missing;
        if (auto record = ReadProfileFile(*model_, ProfileFileName(i), &status)) {
            // A good file replaces the record whole; the return skips the factory path for this
            // profile only.
            profiles_[static_cast<std::size_t>(i)] = std::move(*record);
            return;
        }
        MakeFactory(i);
        // A profile file that is there but cannot be read, or is damaged and cannot be moved aside, keeps what
        // it holds; the factory profile lives in memory only.
        if (core::MayReplaceWithDefaults(ProfileFileName(i), status)) {
            (void)Save(i);
        }
    });
}

bool ProfileStore::Save(int n)
{
    // The folder is created first so the first save on a fresh system has somewhere to write.
    core::CreatePrivateFolders(folder_);
    bool written = true;
    ForProfiles(n, [this, &written](int i) {
        ModelProfile& record = profiles_[static_cast<std::size_t>(i)];
        record.UpdateChecksum();
        // The write comes before "&& written" so that every profile is still written after one
        // fails; a single failure makes the whole result false.
        written = core::WriteFileAtomic(ProfileFileName(i), record.Bytes()) && written;
    });
    return written;
}

void ProfileStore::MakeFactory(int n)
{
    // The factory profile is built per index, so the five factory profiles need not be alike.
    ForProfiles(n, [this](int i) { profiles_[static_cast<std::size_t>(i)] = ModelProfile::Factory(*model_, i); });
}

bool ProfileStore::Import(int n, const std::filesystem::path& path)
{
    if (!ValidProfile(n)) {
        return false;
    }
    auto record = ReadProfileFile(*model_, path);
    if (!record) {
        return false;
    }
    // The record is replaced only after a successful read, so a failed import leaves profile n
    // unchanged.
    profiles_[static_cast<std::size_t>(n)] = std::move(*record);
    return true;
}

bool ProfileStore::Export(int n, const std::filesystem::path& path)
{
    if (!ValidProfile(n)) {
        return false;
    }
    ModelProfile& record = profiles_[static_cast<std::size_t>(n)];
    // The checksum is recomputed in the stored record itself, not in a copy, so an export also
    // updates the in-memory profile.
    record.UpdateChecksum();
    return core::WriteFileAtomic(path, record.Bytes());
}

bool ProfileStore::IsForeignFile(const std::filesystem::path& path) const
{
    for (int i = 0; i < kProfileCount; ++i) {
        if (SamePath(path, ProfileFileName(i))) {
            return false;
        }
    }
    return true;
}

void ProfileStore::DeleteSettingsFiles() const
{
    // The folder and the bare file name are passed separately to the removal call.
    core::RemoveFileInFolder(folder_, SettingsFileName().filename());
    for (int i = 0; i < kProfileCount; ++i) {
        core::RemoveFileInFolder(folder_, ProfileFileName(i).filename());
    }
}

ModelSettings ProfileStore::ReadSettings(int pageCount) const
{
    const std::filesystem::path file = SettingsFileName();
    ModelSettings settings;
    // A missing or out-of-range value becomes profile 0; for example, a stored 7 is read as 0.
    settings.activeProfile = core::ReadIniInt(file, kSettingsSection, kActiveProfileKey, 0, false);
    if (!ValidProfile(settings.activeProfile)) {
        settings.activeProfile = 0;
    }
    settings.activePage = core::ReadIniInt(file, kSettingsSection, kActivePageKey, kDefaultPage, false);
    // The page is checked against the caller's page count; with pageCount 3, a stored 3 becomes
    // kDefaultPage.
    if (settings.activePage < 0 || settings.activePage >= pageCount) {
        settings.activePage = kDefaultPage;
    }
    return settings;
}

bool ProfileStore::WriteSettings(const ModelSettings& settings) const
{
    core::CreatePrivateFolders(folder_);
    const std::filesystem::path file = SettingsFileName();
    const bool profileWritten =
        core::WriteIniInt(file, kSettingsSection, kActiveProfileKey, settings.activeProfile, false);
    // Both keys are written even if the first write fails; the result is false if either one
    // failed.
    const bool pageWritten = core::WriteIniInt(file, kSettingsSection, kActivePageKey, settings.activePage, false);
    return profileWritten && pageWritten;
}

} // namespace device

#pragma once

#include "core/bytes.h"
#include "device/key_assignment.h"
#include "device/model/model_context.h"
#include "device/model/model_profile.h"
#include "device/model/profile_store.h"

#include <filesystem>
#include <optional>
#include <span>

namespace device {

// The desktop's key repeat values of a profile.
struct RepeatValues
{
    int delay = 0;
    int rate = 0;
    bool operator==(const RepeatValues&) const = default;
};

// The model's five profiles as the rest of the program sees them: the records and their files, which one is
// active, the records' key areas, import and export, and the repeat values the desktop was last given for good.
class ProfileFront
{
public:
    explicit ProfileFront(ModelContext& context);

    ModelProfile* Profile(int n) { return store_.Profile(n); }
    const ModelProfile* Profile(int n) const { return store_.Profile(n); }
    ModelProfile& Current() { return *store_.Profile(context_.device.CurrentProfile()); }
    const ModelProfile& Current() const { return *store_.Profile(context_.device.CurrentProfile()); }
    ModelProfile& Active() { return *store_.Profile(context_.device.ActiveProfile()); }
    const ProfileStore& Store() const { return store_; }
    std::filesystem::path ProfileFileName(int n) const { return store_.ProfileFileName(n); }

    // n = -1 for all. Loading replaces the records: nothing may hold a span into them across the call.
    void Load(int n);
    // An unwritable file is not reported; the profiles stay in memory.
    void Save(int n);
    void MakeFactory(int n);
    ModelSettings ReadSettings(int pageCount) const { return store_.ReadSettings(pageCount); }
    void SaveSettings();
    // n = -1: the current profile.
    void SetActive(int n);

    // What the key assignments of a profile are kept in (invalid outside 0..4).
    KeyAssignmentAreas AssignmentAreas(int profile);
    std::span<std::uint8_t> KeyRecord(int key, int profile);
    core::MutableBytes LaunchPath(int key, int profile);
    core::MutableBytes KeyString(int key, int profile);
    std::span<std::uint8_t> ProfileRecord(int profile, core::MutableBytes* programPath);

    bool IsForeignFile(const std::filesystem::path& path) const { return store_.IsForeignFile(path); }
    // Profile -1: the current one. An import leaves the keyboard as it is until the user applies.
    [[nodiscard]] bool Import(int profile, const std::filesystem::path& path);
    [[nodiscard]] bool Export(int profile, const std::filesystem::path& path);
    void DeleteFiles() const { store_.DeleteSettingsFiles(); }

    std::optional<RepeatValues> SavedRepeat() const { return savedRepeat_; }
    void RememberRepeat(const ModelProfile& profile);

private:
    int ProfileOrCurrent(int profile) const;
    void CopyProgramPaths();

    ModelContext& context_;
    ProfileStore store_;
    std::optional<RepeatValues> savedRepeat_;
};

} // namespace device

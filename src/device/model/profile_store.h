#pragma once

#include "core/file_io.h"
#include "device/class_device.h"
#include "device/model/model_description.h"
#include "device/model/model_profile.h"

#include <array>
#include <filesystem>
#include <optional>

namespace device {

// What the model's settings file remembers: the active profile and the page shown at the last Apply.
struct ModelSettings
{
    int activeProfile = 0;
    int activePage = 2;
};

// The five profiles of a model and their files in the configuration folder: "Default1.NFW" .. "Default5.NFW"
// (each exactly one record) and the settings file. Files that are missing, of the wrong length or with a
// bad checksum are replaced by factory profiles without a message; every file is written atomically.
class ProfileStore
{
public:
    static constexpr int kDefaultPage = 2;

    ProfileStore(const ModelDescription& model, std::filesystem::path configFolder);

    const ModelDescription& Model() const { return *model_; }
    const std::filesystem::path& ConfigFolder() const { return folder_; }

    // Profile 0..4; null outside.
    ModelProfile* Profile(int n);
    const ModelProfile* Profile(int n) const;

    // The file of profile n; the folder alone for n outside 0..4.
    std::filesystem::path ProfileFileName(int n) const;
    std::filesystem::path SettingsFileName() const;

    // n = -1 for all. A profile whose file cannot be read becomes the factory profile and is saved.
    void Load(int n);
    // n = -1 for all: recomputes each record's checksum and writes its file. False when a file could not be
    // written (the program goes on without a message).
    [[nodiscard]] bool Save(int n);
    void MakeFactory(int n);

    // Import reads a whole profile file into profile n (false and no change for a file of the wrong size
    // or checksum); export writes profile n with its checksum recomputed.
    [[nodiscard]] bool Import(int n, const std::filesystem::path& path);
    [[nodiscard]] bool Export(int n, const std::filesystem::path& path);

    // False when the path names one of the five profile files.
    bool IsForeignFile(const std::filesystem::path& path) const;
    // Deletes the settings file and the five profile files.
    void DeleteSettingsFiles() const;

    // ActiveProfile outside 0..4 is taken as 0, ActivePage outside 0..pageCount-1 as kDefaultPage.
    ModelSettings ReadSettings(int pageCount) const;
    bool WriteSettings(const ModelSettings& settings) const;

    // The record of a profile file; none when it is missing, damaged or unreadable (status, when given,
    // tells which: a file that is there but cannot be read must not be replaced).
    static std::optional<ModelProfile> ReadProfileFile(const ModelDescription& model, const std::filesystem::path& path,
                                                       core::FileStatus* status = nullptr);

private:
    template <typename Action> void ForProfiles(int n, Action&& action);

    const ModelDescription* model_;
    std::filesystem::path folder_;
    std::array<ModelProfile, kProfileCount> profiles_;
};

} // namespace device

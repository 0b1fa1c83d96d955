/*
 * Wraps a per-model profile store and works on profiles by number: load, save, factory reset,
 * import and export. After each load, save or successful import, it asks the device to take the
 * program paths again. It also hands out mutable views into a chosen profile's record for the
 * assignment page. After a load it remembers the repeat values of the profile Active() returns.
 * Where ProfileOrCurrent is applied (SetActive, Import, Export), -1 means the current profile.
 */
#include "device/model/profile_front.h"

#include "core/text.h"

namespace device {

ProfileFront::ProfileFront(ModelContext& context)
    : context_(context), store_(context.model, context.services.ConfigFolder())
{}

void ProfileFront::CopyProgramPaths()
{
    // Program-based switching reads these paths on the GUI thread, so none is read half copied; it only looks
    // again whether any profile links a program (and leaves a hold of the interface lock or a dialog alone).
    context_.device.TakeProgramPaths();
}

void ProfileFront::Load(int n)
{
    store_.Load(n);
    CopyProgramPaths();
    // Taken after the load, so savedRepeat_ reflects the loaded bytes rather than those from
    // before.
    RememberRepeat(Active());
}

void ProfileFront::Save(int n)
{
    (void)store_.Save(n);
    // Paths are retaken even when the save fails, because the save's result is ignored.
    CopyProgramPaths();
}

void ProfileFront::MakeFactory(int n)
{
    // Unlike Load and Save, this does not retake the program paths.
    store_.MakeFactory(n);
}

void ProfileFront::SaveSettings()
{
    (void)store_.WriteSettings({context_.device.ActiveProfile(), context_.device.CurrentPage()});
}

void ProfileFront::SetActive(int n)
{
    n = ProfileOrCurrent(n);
    // Anything outside 0..kProfileCount-1 is ignored, and no settings are written.
    if (n >= 0 && n < kProfileCount) {
        context_.host.SetActiveProfileIndex(n);
        // SaveSettings reads the active profile and page back from the device, not from n.
        SaveSettings();
    }
}

void ProfileFront::RememberRepeat(const ModelProfile& profile)
{
    savedRepeat_ = RepeatValues{profile.RepeatDelay(), profile.RepeatRate()};
}

int ProfileFront::ProfileOrCurrent(int profile) const
{
    return profile == -1 ? context_.device.CurrentProfile() : profile;
}

KeyAssignmentAreas ProfileFront::AssignmentAreas(int profile)
{
    ModelProfile* record = store_.Profile(profile);
    if (record == nullptr) {
        return {};
    }
    const ProfileLayout& layout = context_.layout;
    core::MutableBytes bytes = record->MutableBytes();
    // Four views into one record, each covering all keys. Records span keyCount *
    // ButtonRecord::kSize; launch paths and texts each span keyCount * kKeyTextAreaSize. The
    // custom-key view covers only its data part.
    return {bytes.subspan(layout.buttonRecords, layout.keyCount * ButtonRecord::kSize),
            bytes.subspan(layout.launchPaths, layout.keyCount * kKeyTextAreaSize),
            bytes.subspan(layout.keyTexts, layout.keyCount * kKeyTextAreaSize),
            bytes.subspan(layout.customKeys, layout.customKeyDataSize)};
}

std::span<std::uint8_t> ProfileFront::KeyRecord(int key, int profile)
{
    ModelProfile* record = store_.Profile(profile);
    // Where store_.Profile gives null, the result is an empty span.
    return record != nullptr ? record->KeyRecordBytes(key) : std::span<std::uint8_t>{};
}

core::MutableBytes ProfileFront::LaunchPath(int key, int profile)
{
    ModelProfile* record = store_.Profile(profile);
    return record != nullptr ? record->LaunchPathArea(key) : core::MutableBytes{};
}

core::MutableBytes ProfileFront::KeyString(int key, int profile)
{
    ModelProfile* record = store_.Profile(profile);
    return record != nullptr ? record->KeyTextArea(key) : core::MutableBytes{};
}

std::span<std::uint8_t> ProfileFront::ProfileRecord(int profile, core::MutableBytes* programPath)
{
    ModelProfile* record = store_.Profile(profile);
    // When programPath is given it is always assigned, and an empty span is written for a missing
    // profile.
    if (programPath != nullptr) {
        *programPath = record != nullptr ? record->ProgramPathArea() : core::MutableBytes{};
    }
    return record != nullptr ? record->MutableBytes() : std::span<std::uint8_t>{};
}

bool ProfileFront::Import(int profile, const std::filesystem::path& path)
{
    // Program paths are retaken only after a successful import.
    if (!store_.Import(ProfileOrCurrent(profile), path)) {
        return false;
    }
    CopyProgramPaths();
    return true;
}

bool ProfileFront::Export(int profile, const std::filesystem::path& path)
{
    return store_.Export(ProfileOrCurrent(profile), path);
}

} // namespace device

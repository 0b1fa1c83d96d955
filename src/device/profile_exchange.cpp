/*
 * Moves profile names and program paths between a device model and the fixed layout of the
 * profile-manager exchange block, plus a 32-bit chosen-profile index at its start. Fill rebuilds
 * the block from the model's current profile and records. Commit writes the names and paths back
 * into the model's records and returns the chosen index, so the caller decides what to do with it.
 */
#include "device/profile_exchange.h"

#include "core/bytes.h"
#include "core/text.h"

#include <algorithm>

namespace device {

namespace {

std::size_t NameOffset(int profile)
{
    // Profile 2's name starts at 4 + 2 * 42 = 88; its path, likewise, at 214 + 2 * 1042 = 2298.
    return ProfileExchange::kNamesOffset + static_cast<std::size_t>(profile) * ProfileExchange::kNameBytes;
}

std::size_t PathOffset(int profile)
{
    return ProfileExchange::kPathsOffset + static_cast<std::size_t>(profile) * ProfileExchange::kPathBytes;
}

bool InRange(int profile)
{
    return profile >= 0 && profile < kProfileCount;
}

void WriteField(std::span<std::uint8_t> field, std::size_t maxChars, std::u16string_view text)
{
    // Clearing the whole field first leaves no bytes of a longer earlier text behind the new one.
    // maxChars is one less than half the field, so a zero terminator always fits.
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    [[maybe_unused]] const bool written = core::WriteUtf16Field(field, 0, maxChars, text);
}

} // namespace

int ProfileExchange::Chosen() const
{
    return static_cast<int>(core::ReadU32(bytes, kChosenOffset));
}

void ProfileExchange::SetChosen(int profile)
{
    core::WriteU32(bytes, kChosenOffset, static_cast<std::uint32_t>(profile));
}

std::u16string ProfileExchange::Name(int profile) const
{
    // An out-of-range profile gives an empty string instead of reading past the fields.
    return InRange(profile) ? core::ReadUtf16Field(bytes, NameOffset(profile), kNameChars) : std::u16string();
}

std::u16string ProfileExchange::Path(int profile) const
{
    return InRange(profile) ? core::ReadUtf16Field(bytes, PathOffset(profile), kPathChars) : std::u16string();
}

void ProfileExchange::SetName(int profile, std::u16string_view name)
{
    if (InRange(profile)) {
        WriteField(std::span(bytes).subspan(NameOffset(profile), kNameBytes), kNameChars, name);
    }
}

void ProfileExchange::SetPath(int profile, std::u16string_view path)
{
    if (InRange(profile)) {
        WriteField(std::span(bytes).subspan(PathOffset(profile), kPathBytes), kPathChars, path);
    }
}

void ProfileExchange::Fill(TClassDevice& model)
{
    bytes.fill(0);
    core::WriteU32(bytes, kChosenOffset, static_cast<std::uint32_t>(model.CurrentProfile()));
    for (int p = 0; p < kProfileCount; ++p) {
        core::MutableBytes path;
        const std::span<std::uint8_t> record = model.ProfileRecord(p, &path);
        // Copies at most one field's width, so a longer record cannot spill into the next field. A
        // shorter record or path leaves the zeros from the fill above.
        std::copy_n(record.begin(), std::min(record.size(), kNameBytes), bytes.begin() + NameOffset(p));
        std::copy_n(path.begin(), std::min(path.size(), kPathBytes), bytes.begin() + PathOffset(p));
    }
}

int ProfileExchange::Commit(TClassDevice& model) const
{
    for (int p = 0; p < kProfileCount; ++p) {
        core::MutableBytes path;
        const std::span<std::uint8_t> record = model.ProfileRecord(p, &path);
        // Only the first bytes of each record, up to one field's width, are overwritten. The rest
        // of the record keeps its contents.
        std::copy_n(bytes.begin() + NameOffset(p), std::min(record.size(), kNameBytes), record.begin());
        std::copy_n(bytes.begin() + PathOffset(p), std::min(path.size(), kPathBytes), path.begin());
    }
    return static_cast<int>(core::ReadU32(bytes, kChosenOffset));
}

} // namespace device

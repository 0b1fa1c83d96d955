/*
 * Copies profile data between a model and the flat exchange block. Fill zeroes the block, writes
 * the current profile number, then copies the start of each profile's record and its path into
 * fixed slots. Commit copies the same slots back into the model and returns the stored profile
 * number. Each copy uses the smaller of the source size and the slot size.
 */
#include "app/profile_exchange.h"

#include "core/bytes.h"

#include <algorithm>

namespace app {

namespace {

std::size_t NameOffset(int profile)
{
    // For example, profile 2 starts at 4 + 2 * 42 = 88.
    return ProfileExchange::kNamesOffset + static_cast<std::size_t>(profile) * ProfileExchange::kNameBytes;
}

std::size_t PathOffset(int profile)
{
    // For example, profile 2's path starts at 214 + 2 * 1042 = 2298.
    return ProfileExchange::kPathsOffset + static_cast<std::size_t>(profile) * ProfileExchange::kPathBytes;
}

} // namespace

void ProfileExchange::Fill(device::TClassDevice& model)
{
    // Zeroing first means a record or path shorter than its slot leaves zeros after it.
    bytes.fill(0);
    core::WriteU32(bytes, kChosenOffset, static_cast<std::uint32_t>(model.CurrentProfile()));
    for (int p = 0; p < device::kProfileCount; ++p) {
        core::MutableBytes path;
        const std::span<std::uint8_t> record = model.ProfileRecord(p, &path);
        std::copy_n(record.begin(), std::min(record.size(), kNameBytes), bytes.begin() + NameOffset(p));
        std::copy_n(path.begin(), std::min(path.size(), kPathBytes), bytes.begin() + PathOffset(p));
    }
}

int ProfileExchange::Commit(device::TClassDevice& model) const
{
    for (int p = 0; p < device::kProfileCount; ++p) {
        core::MutableBytes path;
        const std::span<std::uint8_t> record = model.ProfileRecord(p, &path);
        // A record shorter than 42 bytes takes only its own length; the rest of the slot is not
        // used.
        std::copy_n(bytes.begin() + NameOffset(p), std::min(record.size(), kNameBytes), record.begin());
        std::copy_n(bytes.begin() + PathOffset(p), std::min(path.size(), kPathBytes), path.begin());
    }
    // The number is returned as stored; Commit selects nothing with it.
    return static_cast<int>(core::ReadU32(bytes, kChosenOffset));
}

} // namespace app

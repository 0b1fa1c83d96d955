#pragma once

#include "device/class_device.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace app {

// The profile-manager exchange block: the chosen profile, the first 42 bytes of each profile record (its
// name) and each profile's program path.
struct ProfileExchange
{
    static constexpr std::size_t kChosenOffset = 0;
    static constexpr std::size_t kNamesOffset = 4;
    static constexpr std::size_t kNameBytes = 42;
    static constexpr std::size_t kPathsOffset = kNamesOffset + 5 * kNameBytes;
    static constexpr std::size_t kPathBytes = 1042;
    static constexpr std::size_t kSize = kPathsOffset + 5 * kPathBytes;
    static_assert(kPathsOffset == 214 && kSize == 5424);

    std::array<std::uint8_t, kSize> bytes{};

    // Cleared, then the model's current profile, names and paths.
    void Fill(device::TClassDevice& model);
    // The names and paths back into the model's profiles; the chosen profile.
    int Commit(device::TClassDevice& model) const;
};

} // namespace app

#pragma once

#include "device/class_device.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace device {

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

    static constexpr std::size_t kNameChars = kNameBytes / 2 - 1;
    static constexpr std::size_t kPathChars = kPathBytes / 2 - 1;

    std::array<std::uint8_t, kSize> bytes{};

    int Chosen() const;
    void SetChosen(int profile);
    // A profile's name and program path, up to their zero; none outside 0..4.
    std::u16string Name(int profile) const;
    std::u16string Path(int profile) const;
    // Longer text is cut to 20 and 520 characters; the rest of the field is cleared.
    void SetName(int profile, std::u16string_view name);
    void SetPath(int profile, std::u16string_view path);

    // Cleared, then the model's current profile, names and paths.
    void Fill(TClassDevice& model);
    // The names and paths back into the model's profiles; the chosen profile.
    int Commit(TClassDevice& model) const;
};

} // namespace device

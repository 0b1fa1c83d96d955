#pragma once

#include "device/model/model_profile.h"
#include "device/model/profile_layout.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fwtest {

// The keyboard settings memory that holds a profile's blocks (checksums as the profile has them).
inline std::vector<std::uint8_t> MemoryOf(const device::ModelProfile& profile)
{
    const device::ModelDescription& model = profile.Model();
    const device::MemoryMap memory = device::MakeMemoryMap(model.Protocol());
    std::vector<std::uint8_t> bytes(model.Protocol().MemorySize(), 0);
    for (const device::MemoryBlock& block :
         {memory.state, memory.palettes, memory.customKeys, memory.colourMaps, memory.keyActions}) {
        std::copy_n(profile.Bytes().begin() + static_cast<std::ptrdiff_t>(block.profileOffset), block.size,
                    bytes.begin() + block.address);
    }
    return bytes;
}

} // namespace fwtest

// Profile files: the five profiles of each model read at start, and a profile the user imports.
//
// A profile file is a record of a quarter of a megabyte, far more than a fuzzer mutates well, so the input
// is a list of patches to a factory profile: a region byte, a 16-bit offset into that region, a length
// byte and that many bytes. The record's sum is then made to hold, as a user's edited file would have it.
#include "tests/support/temp_folder.h"

#include "device/key_action.h"
#include "device/model/model_profile.h"
#include "device/model/profile_layout.h"
#include "device/model/profile_store.h"
#include "device/vq31/vq31_description.h"
#include "device/vq47/vq47_description.h"
#include "macro/macro_events.h"
#include "macro/macro_store.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Where patches land: the parts of the record that the program interprets, then the whole record.
std::array<std::pair<std::size_t, std::size_t>, 6> Regions(const device::ProfileLayout& l)
{
    return {{
        {l.name, l.buttonRecords - l.name},
        {l.buttonRecords, l.launchPaths - l.buttonRecords},
        {l.state, l.keyActions - l.state},
        {l.keyActions, l.colourMaps - l.keyActions},
        {l.colourMaps, l.checksum - l.colourMaps},
        {0, l.checksum},
    }};
}

void Patch(FuzzedDataProvider& input, device::ModelProfile& profile)
{
    const auto regions = Regions(profile.Layout());
    core::MutableBytes bytes = profile.MutableBytes();
    while (input.remaining_bytes() > 0) {
        const auto& [start, length] = regions[input.ConsumeIntegralInRange<std::size_t>(0, regions.size() - 1)];
        const std::size_t at = start + input.ConsumeIntegral<std::uint16_t>() % length;
        const std::vector<std::uint8_t> patch = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegral<std::uint8_t>());
        std::copy_n(patch.begin(), std::min(patch.size(), start + length - at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    profile.UpdateChecksum();
}

std::string Text(int row)
{
    return "row " + std::to_string(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fwtest::TempFolder folder("fenwarde-fuzz-profile");
    FuzzedDataProvider input(data, size);
    const device::ModelDescription& model = input.ConsumeBool() ? device::kVq47Description : device::kVq31Description;
    device::ModelProfile edited = device::ModelProfile::Factory(model, input.ConsumeIntegralInRange(0, 4));
    Patch(input, edited);
    const std::filesystem::path file = folder / "imported.NFW";
    if (!core::WriteFileAtomic(file, edited.Bytes())) {
        std::abort();
    }

    device::ProfileStore store(model, folder.Path());
    if (!store.Import(0, file)) {
        std::abort();
    }
    // Key records from outside are cleaned as they are read, so the profile may differ from the file; what was
    // kept is clean already and reads back unchanged.
    const device::ModelProfile& profile = *store.Profile(0);
    const std::optional<device::ModelProfile> again = device::ModelProfile::FromFileBytes(model, profile.Bytes());
    if (!again || *again != profile) {
        std::abort();
    }
    (void)profile.Name();
    (void)profile.ProgramPath();
    (void)device::ImageChecksumsValid(model, profile.Image());
    macro::MacroStore macros(folder / "macro.lum");
    const int keys = static_cast<int>(profile.Layout().keyCount);
    for (int key = -1; key <= keys; ++key) {
        std::optional<device::ButtonRecord> record = profile.KeyRecord(key);
        if (!record) {
            continue;
        }
        const device::KeyAction action = record->Action();
        if (action.EventCount() > device::KeyAction::kMaxEvents) {
            std::abort();
        }
        (void)macro::BuildEventList(action, Text);
        (void)profile.LaunchPathArea(key);
        (void)profile.KeyTextArea(key);
        if (action.Is(device::ActionKind::Macro)) {
            macros.AdoptNamedMacro(*record);
        }
    }
    for (int map = 0; map < static_cast<int>(profile.Layout().colourMapCount); ++map) {
        (void)profile.MapColour(map, profile.Layout().colourMapCells - 1);
    }
    return 0;
}

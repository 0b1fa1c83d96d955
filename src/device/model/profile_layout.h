#pragma once

#include "device/key_action.h"
#include "device/model/model_description.h"
#include "device/protocol.h"

#include <cstddef>

namespace device {

// Three palettes of eight colours, each colour red, green, blue.
constexpr std::size_t kPaletteCount = 3;
constexpr std::size_t kPaletteColours = 8;
constexpr int kEffectPalette = 0; // the basic colours of the key effects
constexpr int kSidePalette = 1;   // the side-light colours
constexpr int kPaintPalette = 2;  // the paint colours of user mode
static_assert(kPaletteCount * kPaletteColours * 3 == protocol::kPaletteDataSize);
static_assert(KeyAction::kSize == protocol::kKeyActionDataSize);

// The data bytes of the state block: modes and lighting settings.
namespace state_byte {
constexpr std::size_t kGameMode = 0;
constexpr std::size_t kGameOptions = 1; // kGameOption* bits
constexpr std::size_t kBrightness = protocol::kStateBrightness;
constexpr std::size_t kLightingChanged = 4; // set to 1 whenever brightness or speed changes
constexpr std::size_t kEffectColour = protocol::kStateColourIndex;
constexpr std::size_t kEffectSpeed = 6;
constexpr std::size_t kEffect = protocol::kStateEffect;
constexpr std::size_t kUserMode = protocol::kStateUserMode;
constexpr std::size_t kUserMap = protocol::kStateUserMap;
constexpr std::size_t kPaintColour = 15;
constexpr std::size_t kSideEffect = protocol::kStateSideEffect;
constexpr std::size_t kSideColour = protocol::kStateSideColourIndex;
constexpr std::size_t kSideSpeed = 18;
constexpr std::size_t kSideBrightness = protocol::kStateSideBrightness;
constexpr std::size_t kRollover = 24;
static_assert(kRollover < protocol::kStateDataSize);
} // namespace state_byte

// Text fields of a profile: the name (20 characters and a zero) and paths (520 characters and a zero).
constexpr std::size_t kProfileNameChars = 20;
constexpr std::size_t kProfileNameSize = 2 * (kProfileNameChars + 1);
constexpr std::size_t kProgramPathChars = kKeyTextChars;
constexpr std::size_t kProgramPathSize = kKeyTextAreaSize;

// Where everything lies in a model's profile record and in its settings memory. The profile record is
// also the profile file; its blocks from `state` to `repeatDelay` are the profile's image of the keyboard's
// settings memory, kept in the order the record has them (not the order of their memory addresses).
struct ProfileLayout
{
    std::size_t keyCount = 0;
    std::size_t colourMapCount = 0;
    std::size_t colourMapCells = 0;     // cells per colour plane
    std::size_t colourMapDataSize = 0;  // three planes
    std::size_t colourMapBlockSize = 0; // planes and checksum
    std::size_t customKeyDataSize = 0;
    std::size_t customKeyBlockSize = 0;

    std::size_t name = 0;
    std::size_t programPath = 0;
    std::size_t buttonRecords = 0;
    std::size_t launchPaths = 0;
    std::size_t keyTexts = 0;
    std::size_t state = 0;
    std::size_t keyActions = 0;
    std::size_t colourMaps = 0;
    std::size_t palettes = 0;
    std::size_t customKeys = 0;
    std::size_t repeatDelay = 0;
    std::size_t repeatRate = 0;
    std::size_t checksum = 0;
    std::size_t size = 0;

    // The settings-memory image: bytes [state, repeatDelay) of the record.
    constexpr std::size_t ImageSize() const { return repeatDelay - state; }
    constexpr std::size_t ButtonRecordAt(std::size_t key) const { return buttonRecords + key * ButtonRecord::kSize; }
    constexpr std::size_t LaunchPathAt(std::size_t key) const { return launchPaths + key * kKeyTextAreaSize; }
    constexpr std::size_t KeyTextAt(std::size_t key) const { return keyTexts + key * kKeyTextAreaSize; }
    constexpr std::size_t KeyActionAt(std::size_t key) const { return keyActions + key * protocol::kKeyActionStride; }
    constexpr std::size_t ColourMapAt(std::size_t map) const { return colourMaps + map * colourMapBlockSize; }
};

constexpr ProfileLayout MakeProfileLayout(const protocol::ModelProtocol& model)
{
    const std::size_t keyCount = model.keyCount;
    ProfileLayout l;
    l.keyCount = keyCount;
    l.colourMapCount = model.colourMapCount;
    l.colourMapCells = protocol::kMatrixRows * model.colourMapColumns;
    l.colourMapDataSize = model.ColourMapDataSize();
    l.colourMapBlockSize = model.ColourMapSize();
    l.customKeyDataSize = model.CustomKeyDataSize();
    l.customKeyBlockSize = model.CustomKeySize();

    l.name = 0;
    l.programPath = l.name + kProfileNameSize;
    l.buttonRecords = l.programPath + kProgramPathSize;
    l.launchPaths = l.buttonRecords + keyCount * ButtonRecord::kSize;
    l.keyTexts = l.launchPaths + keyCount * kKeyTextAreaSize;
    l.state = l.keyTexts + keyCount * kKeyTextAreaSize;
    l.keyActions = l.state + protocol::kStateSize;
    l.colourMaps = l.keyActions + keyCount * protocol::kKeyActionStride;
    l.palettes = l.colourMaps + l.colourMapCount * l.colourMapBlockSize;
    l.customKeys = l.palettes + protocol::kPaletteSize;
    l.repeatDelay = l.customKeys + l.customKeyBlockSize;
    l.repeatRate = l.repeatDelay + 4;
    l.checksum = l.repeatRate + 4;
    l.size = l.checksum + 2;
    return l;
}

constexpr ProfileLayout MakeProfileLayout(const ModelDescription& model)
{
    return MakeProfileLayout(model.Protocol());
}

// One block of the settings memory: its address, its size with checksum(s), and where the profile record
// holds it.
struct MemoryBlock
{
    std::uint16_t address = 0;
    std::size_t size = 0;
    std::size_t profileOffset = 0;
};

// The five blocks in the order they are read and written.
struct MemoryMap
{
    MemoryBlock state;
    MemoryBlock palettes;
    MemoryBlock customKeys;
    MemoryBlock colourMaps;
    MemoryBlock keyActions;
};

constexpr MemoryMap MakeMemoryMap(const protocol::ModelProtocol& model)
{
    const ProfileLayout layout = MakeProfileLayout(model);
    return MemoryMap{
        {protocol::kStateAddress, protocol::kStateSize, layout.state},
        {protocol::kPaletteAddress, protocol::kPaletteSize, layout.palettes},
        {protocol::kCustomKeyAddress, layout.customKeyBlockSize, layout.customKeys},
        {protocol::kColourMapAddress, layout.colourMapCount * layout.colourMapBlockSize, layout.colourMaps},
        {model.keyActionAddress, layout.keyCount * protocol::kKeyActionStride, layout.keyActions},
    };
}

static_assert(MakeProfileLayout(protocol::kVq47Protocol).buttonRecords == 1084);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).launchPaths == 32284);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).keyTexts == 140652);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).state == 249020);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).keyActions == 249047);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).colourMaps == 275671);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).palettes == 277241);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).customKeys == 277315);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).repeatDelay == 277525);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).size == 277535);
static_assert(MakeProfileLayout(protocol::kVq47Protocol).ImageSize() == 28505);
static_assert(MakeProfileLayout(protocol::kVq31Protocol).launchPaths == 27484);
static_assert(MakeProfileLayout(protocol::kVq31Protocol).state == 210876);
static_assert(MakeProfileLayout(protocol::kVq31Protocol).colourMaps == 233431);
static_assert(MakeProfileLayout(protocol::kVq31Protocol).customKeys == 234303);
static_assert(MakeProfileLayout(protocol::kVq31Protocol).size == 234491);

} // namespace device

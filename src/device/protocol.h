#pragma once

#include "device/key_tables.h"

#include <array>
#include <cstddef>
#include <cstdint>

// What the keyboards and the program say to each other over their vendor-defined HID interface: report
// ids and sizes, command numbers, the settings memory and the boot loader. Both the model objects and the
// software keyboards take these numbers from here. Sizes of reports count the report id byte; "data"
// sizes do not.
namespace device::protocol {

// ---- The interface ----------------------------------------------------------------------------------
inline constexpr std::uint16_t kUsagePage = 0xFF19;
inline constexpr std::uint16_t kUsage = 0xFF19;
// Input and output reports: id 8 and 63 bytes.
inline constexpr std::uint8_t kCommandReportId = 8;
inline constexpr std::size_t kReportLength = 64;
inline constexpr std::size_t kInputDataLength = kReportLength - 1;

// ---- Commands (output report 8) ---------------------------------------------------------------------
// The host builds them in a 256-byte buffer and writes the first 64 bytes.
inline constexpr std::size_t kCommandBufferSize = 256;
inline constexpr std::size_t kCommandIdOffset = 0;
inline constexpr std::size_t kCommandOffset = 1;
inline constexpr std::size_t kCommandParameterOffset = 2; // 16-bit LE
inline constexpr std::size_t kCommandLengthOffset = 4;
inline constexpr std::size_t kCommandDataOffset = 5;
inline constexpr std::size_t kMaxCommandData = kCommandBufferSize - kCommandDataOffset;
static_assert(kMaxCommandData == 251);

enum class Command : std::uint8_t
{
    Greet = 1,
    BeginWrite = 2,
    EndWrite = 7,
    BeginLive = 33,
    EndLive = 34, // data: live flags, then 1 when the shown profile is not the active one
    DiscardLive = 35,
    FactoryReset = 113,
};

// ---- Input report 8: first data byte ----------------------------------------------------------------
// Any other value acknowledges the command of that number.
inline constexpr std::uint8_t kStateReport = 1;       // bytes 1..25: the state block data
inline constexpr std::uint8_t kLaunchRequest = 17;    // bytes 1..2: the key's first event word, LE
inline constexpr std::uint8_t kSettingsChanged = 114; // changed on the keyboard itself

// ---- Feature reports ----------------------------------------------------------------------------------
enum class Feature : std::uint8_t
{
    Firmware = 5,
    BootEntry = 6,
    Description = 16,
    KeyMap = 17,
    SecondMap = 18,
    LedSnapshot = 19,
    MemoryStatus = 22,
    MacroRecording = 25,
    LiveColourMap = 32,
    LiveState = 33,
    LivePalette = 34,
    MemoryReadRequest = 64,
    Memory = 65, // set: a write chunk; get: the answer to a read request
};

constexpr std::uint8_t Id(Feature feature)
{
    return static_cast<std::uint8_t>(feature);
}

// Description (feature 16), 7 data bytes.
inline constexpr std::size_t kDescriptionLength = 7;
inline constexpr std::size_t kDescRowsOffset = 2;
inline constexpr std::size_t kDescColumnsOffset = 3;
inline constexpr std::size_t kDescSecondRowsOffset = 4;
inline constexpr std::size_t kDescSecondColumnsOffset = 5;
inline constexpr std::size_t kDescFlagsOffset = 6;
// The keyboard reports at most kMaxMatrixRows rows and kMaxMatrixColumns columns (key_tables.h).

// Bit 7 set with bit 0 clear: the keyboard found a fault in its hardware.
constexpr bool IsHardwareFault(std::uint8_t flags)
{
    return (flags & 0x80) != 0 && (flags & 0x01) == 0;
}

// Key map (feature 17): byte k is key id k's matrix code plus one, 0 when the keyboard has no such key.
// Matrix codes run down the rows first: code = column * kMatrixRows + row; the Fn key has code
// kUnassignableMatrixCode.
inline constexpr std::size_t kKeyMapLength = kKeyMapSize;
inline constexpr int kMatrixRows = kMaxMatrixRows;

// LED snapshot (feature 19): red, green and blue planes of rows x columns, then the model's trailer
// (indicator bytes and, on the VQ47, the side lights).
inline constexpr std::size_t kIndicatorCount = 5;

inline constexpr std::size_t kMemoryStatusLength = 1; // feature 22: non-zero when the last request is done
inline constexpr std::size_t kMacroRecordingLength = 1;

// Memory read request (feature 64) and memory chunk (feature 65).
inline constexpr std::size_t kMemoryRequestLength = 4;
inline constexpr std::size_t kMemoryAddressOffset = 0; // 16-bit LE
inline constexpr std::size_t kMemoryLengthOffset = 2;  // 16-bit LE
inline constexpr std::size_t kMemoryDataOffset = 4;
inline constexpr std::size_t kMemoryChunk = 256;
inline constexpr std::size_t kMemoryTransferLength = kMemoryDataOffset + kMemoryChunk;
static_assert(kMemoryTransferLength == 260);

// ---- Settings memory ----------------------------------------------------------------------------------
// Every block ends with a 16-bit LE checksum: the model's start value plus the sum of the data bytes.
inline constexpr std::size_t kChecksumSize = 2;
inline constexpr std::uint16_t kStateAddress = 0x0000;
inline constexpr std::size_t kStateDataSize = 25;
inline constexpr std::size_t kStateSize = kStateDataSize + kChecksumSize;
inline constexpr std::uint16_t kPaletteAddress = 0x0100;
inline constexpr std::size_t kPaletteDataSize = 72; // three palettes of 8 colours, red, green, blue
inline constexpr std::size_t kPaletteSize = kPaletteDataSize + kChecksumSize;
inline constexpr std::uint16_t kCustomKeyAddress = 0x0200;
inline constexpr std::uint16_t kColourMapAddress = 0x0300;
inline constexpr std::size_t kKeyActionStride = 256;
inline constexpr std::size_t kKeyActionDataSize = 254;

// State block data bytes the keyboard itself reads.
inline constexpr std::size_t kStateBrightness = 2;
inline constexpr std::size_t kStateColourIndex = 5;
inline constexpr std::size_t kStateEffect = 8;
inline constexpr std::size_t kStateUserMode = 13;
inline constexpr std::size_t kStateUserMap = 14;
inline constexpr std::size_t kStateSideEffect = 16;
inline constexpr std::size_t kStateSideColourIndex = 17;
inline constexpr std::size_t kStateSideBrightness = 19;

// One checksummed block of the settings memory: where it starts and how many data bytes its checksum covers.
struct MemoryBlockRef
{
    std::uint16_t address;
    std::size_t dataSize;
};

// What differs between the two models' protocols.
struct ModelProtocol
{
    std::uint16_t checksumStart;
    std::size_t keyCount; // key indices, custom keys and key actions
    std::size_t colourMapCount;
    std::size_t colourMapColumns; // the maps are kMatrixRows x this, cell = row * columns + column
    std::uint16_t keyActionAddress;
    std::size_t snapshotTrailerSize;
    std::size_t sideLightCount;

    constexpr std::size_t CustomKeyDataSize() const { return keyCount * 2; }
    constexpr std::size_t CustomKeySize() const { return CustomKeyDataSize() + kChecksumSize; }
    constexpr std::size_t ColourMapDataSize() const { return kMatrixRows * colourMapColumns * 3; }
    constexpr std::size_t ColourMapSize() const { return ColourMapDataSize() + kChecksumSize; }
    constexpr std::uint16_t ColourMapAddress(std::size_t map) const
    {
        return static_cast<std::uint16_t>(kColourMapAddress + ColourMapSize() * map);
    }
    constexpr std::uint16_t KeyActionAddress(std::size_t keyIndex) const
    {
        return static_cast<std::uint16_t>(keyActionAddress + kKeyActionStride * keyIndex);
    }
    // The whole settings memory, up to the end of the last key action.
    constexpr std::size_t MemorySize() const { return keyActionAddress + kKeyActionStride * keyCount; }
    constexpr std::size_t LiveColourMapLength() const { return ColourMapSize(); }
    // The checksummed blocks in memory order: state, palettes, custom keys, each colour map, each key action.
    constexpr std::size_t BlockCount() const { return 3 + colourMapCount + keyCount; }
    constexpr MemoryBlockRef Block(std::size_t index) const
    {
        if (index == 0) {
            return {kStateAddress, kStateDataSize};
        }
        if (index == 1) {
            return {kPaletteAddress, kPaletteDataSize};
        }
        if (index == 2) {
            return {kCustomKeyAddress, CustomKeyDataSize()};
        }
        if (index < 3 + colourMapCount) {
            return {ColourMapAddress(index - 3), ColourMapDataSize()};
        }
        return {KeyActionAddress(index - 3 - colourMapCount), kKeyActionDataSize};
    }
    constexpr std::size_t SnapshotLength(std::size_t rows, std::size_t columns) const
    {
        return rows * columns * 3 + snapshotTrailerSize;
    }
};

inline constexpr ModelProtocol kVq47Protocol{0x8BAE, 104, 5, 13, 0x0A00, kIndicatorCount + 16 * 3, 16};
inline constexpr ModelProtocol kVq31Protocol{0x8BB3, 88, 3, 11, 0x0700, 8, 0};

static_assert(kVq47Protocol.ColourMapSize() == 314 && kVq47Protocol.CustomKeySize() == 210);
static_assert(kVq47Protocol.ColourMapAddress(5) <= kVq47Protocol.keyActionAddress);
static_assert(kVq47Protocol.MemorySize() == 0x7200);
static_assert(kVq31Protocol.ColourMapSize() == 266 && kVq31Protocol.CustomKeySize() == 178);
static_assert(kVq31Protocol.ColourMapAddress(3) <= kVq31Protocol.keyActionAddress);
static_assert(kVq31Protocol.MemorySize() == 0x5F00);

// ---- Boot loader ----------------------------------------------------------------------------------------
// Boot entry: one report of the first payload, then eight of the following ones, each 8 bytes with id 6.
inline constexpr std::size_t kBootEntryLength = 8;
inline constexpr std::size_t kBootEntryPayload = kBootEntryLength - 1;
inline constexpr std::array<std::uint8_t, kBootEntryPayload> kBootEntryFirst = {0x46, 0x57, 0x42, 0x4F,
                                                                                0x4F, 0x54, 0x01};
inline constexpr std::array<std::array<std::uint8_t, kBootEntryPayload>, 8> kBootEntryFollowing = {{
    {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC},
    {0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED},
    {0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE},
    {0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F},
    {0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x10},
    {0x65, 0x87, 0xA9, 0xCB, 0xED, 0x0F, 0x21},
    {0x76, 0x98, 0xBA, 0xDC, 0xFE, 0x10, 0x32},
    {0x87, 0xA9, 0xCB, 0xED, 0x0F, 0x21, 0x43},
}};

// Firmware command report (feature 5), in both directions.
inline constexpr std::size_t kFirmwareReportLength = 135;
inline constexpr std::size_t kFwCommandOffset = 1;
inline constexpr std::size_t kFwStatusOffset = 2;
inline constexpr std::size_t kFwAddressOffset = 3; // 16-bit LE
inline constexpr std::size_t kFwLengthOffset = 5;
inline constexpr std::size_t kFwDataOffset = 6;
inline constexpr std::size_t kFwMaxData = 128;
inline constexpr std::size_t kFwChecksumOffset = 134; // sum of bytes 0..133 modulo 256
static_assert(kFwDataOffset + kFwMaxData == kFwChecksumOffset && kFwChecksumOffset + 1 == kFirmwareReportLength);

enum class FirmwareCommand : std::uint8_t
{
    Enter = 0x80,
    Erase = 0x81,
    Write = 0x82,
    Verify = 0x83,
    Finish = 0x84,
};
inline constexpr std::uint8_t kFinishStatus = 0x32;
inline constexpr std::uint8_t kFirmwareStatusOk = 0;

// The program memory: 64 KB, the boot loader below the application area, which starts with its header.
inline constexpr std::size_t kImageSize = 0x10000;
inline constexpr std::uint16_t kApplicationStart = 0x8000;
inline constexpr std::uint16_t kApplicationEndLimit = 0xF400; // the end address must lie below it
inline constexpr std::size_t kFlashBlock = 128;               // erase unit
inline constexpr std::size_t kHeaderSumOffset = 0x8000;       // u32: sum of 0x8004..end address
inline constexpr std::size_t kHeaderEndOffset = 0x8004;       // u16: last address of the application
inline constexpr std::size_t kHeaderTagOffset = 0x8026;
inline constexpr std::array<std::uint8_t, 5> kHeaderTag = {0x80, 0x08, 0x08, 0x80, 0x01};
inline constexpr std::size_t kHeaderNameOffset = 0x802B; // project name, zero-terminated
inline constexpr std::uint8_t kHeaderVersionMark = 0x02; // after the name's zero, then "DD.DD" and 0
inline constexpr std::size_t kHeaderVersionTextLength = 6;

} // namespace device::protocol

#pragma once

#include "core/bitmap24.h"
#include "core/bytes.h"
#include "device/key_action.h"
#include "device/model/model_description.h"
#include "device/model/profile_layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {

// One profile of a model: a fixed-size record, byte for byte the profile file. Accessors taking a key index,
// map or palette number outside the model's range give empty spans and change nothing.
class ModelProfile
{
public:
    explicit ModelProfile(const ModelDescription& model);

    // The record in a file's bytes; none unless the size is the model's record size and the checksum holds.
    static std::optional<ModelProfile> FromFileBytes(const ModelDescription& model, core::Bytes bytes);
    // The factory profile n (0..4).
    static ModelProfile Factory(const ModelDescription& model, int n);

    const ModelDescription& Model() const { return *model_; }
    const ProfileLayout& Layout() const { return layout_; }
    core::Bytes Bytes() const { return bytes_; }
    core::MutableBytes MutableBytes() { return bytes_; }

    std::string Name() const;
    // Keeps the first 20 characters.
    void SetName(std::string_view name);
    std::string ProgramPath() const;
    core::MutableBytes ProgramPathArea();
    core::Bytes ProgramPathArea() const;
    void SetProgramPath(std::string_view path);

    // Per key index.
    core::MutableBytes KeyRecordBytes(int keyIndex);
    core::Bytes KeyRecordBytes(int keyIndex) const;
    std::optional<ButtonRecord> KeyRecord(int keyIndex) const;
    void SetKeyRecord(int keyIndex, const ButtonRecord& record);
    core::MutableBytes LaunchPathArea(int keyIndex);
    core::MutableBytes KeyTextArea(int keyIndex);
    core::Bytes LaunchPathArea(int keyIndex) const;
    core::Bytes KeyTextArea(int keyIndex) const;
    // The key's entry of the key-action block: the action and its checksum.
    core::MutableBytes KeyActionEntry(int keyIndex);
    core::Bytes KeyActionEntry(int keyIndex) const;

    // The blocks of the settings memory, each with its checksum(s).
    core::MutableBytes StateBlock();
    core::Bytes StateBlock() const;
    std::uint8_t State(std::size_t byte) const;
    void SetState(std::size_t byte, std::uint8_t value);
    core::MutableBytes PaletteBlock();
    core::Bytes PaletteBlock() const;
    core::MutableBytes CustomKeyBlock();
    core::Bytes CustomKeyBlock() const;
    core::MutableBytes ColourMap(int map);
    core::Bytes ColourMap(int map) const;
    // The memory image: every block, in record order.
    core::MutableBytes Image();
    core::Bytes Image() const;

    core::Colour PaletteColour(int palette, int index) const;
    void SetPaletteColour(int palette, int index, core::Colour colour);
    // Colour of a cell of a colour map; black outside the map.
    core::Colour MapColour(int map, std::size_t cell) const;
    void SetMapColour(int map, std::size_t cell, core::Colour colour);

    // Repeat delay 0..3 and rate 0..31 of the desktop's key repeat, stored as they were set.
    std::int32_t RepeatDelay() const;
    std::int32_t RepeatRate() const;
    void SetRepeatDelay(std::int32_t delay);
    void SetRepeatRate(std::int32_t rate);

    // Copies every key's action into the key-action block, so that what is sent is what the keys show.
    void CopyActionsToBlock();
    // Cleans every key's action, in its record and in the key-action block (KeyAction::Clean); whether any
    // changed. Checksums are left as they were.
    bool CleanKeyActions();
    // Recomputes the checksum of every block (state, palettes, custom keys, each map, each key action).
    void UpdateBlockChecksums();
    // The checksum over the whole record.
    void UpdateChecksum();
    bool HasValidChecksum() const;

    bool operator==(const ModelProfile& other) const { return bytes_ == other.bytes_; }

private:
    bool ValidKey(int keyIndex) const;
    std::optional<std::size_t> PaletteOffset(int palette, int index) const;
    // The piece of a per-key area of the record; empty for a key index outside the model.
    core::MutableBytes KeySpan(int keyIndex, std::size_t base, std::size_t stride, std::size_t size);
    core::Bytes KeySpan(int keyIndex, std::size_t base, std::size_t stride, std::size_t size) const;
    core::MutableBytes Span(std::size_t offset, std::size_t size);
    core::Bytes Span(std::size_t offset, std::size_t size) const;

    const ModelDescription* model_;
    ProfileLayout layout_;
    std::vector<std::uint8_t> bytes_;
};

// The checksums of a memory image laid out as a profile's blocks: true when every block's checksum holds.
bool ImageChecksumsValid(const ModelDescription& model, core::Bytes image);

} // namespace device

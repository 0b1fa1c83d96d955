/*
 * Holds one model profile as a flat byte vector laid out by ProfileLayout, and gives range-checked
 * views onto its fields, per-key areas and settings-memory blocks. A record comes from
 * FromFileBytes, which checks the size and the whole-record checksum and then cleans the key
 * actions, or from Factory, which builds the defaults. Setters change only bytes. After editing, a
 * caller runs UpdateBlockChecksums, which walks every image block through ForEachImageBlock, and
 * then UpdateChecksum. Both finishing paths here keep that order, so the block bytes are final
 * when the record sum is taken. ImageChecksumsValid walks the same blocks over an image on its
 * own.
 */
#include "device/model/model_profile.h"

#include "core/checksum.h"
#include "core/text.h"
#include "device/action_catalogue.h"

#include <algorithm>

namespace device {

namespace {

// Calls visit(offset, length) for every checksummed piece of the memory image, offsets counted from the
// start of the image (the state block); the checksum follows the length bytes.
template <typename Visit> void ForEachImageBlock(const ProfileLayout& layout, Visit&& visit)
{
    // Offsets are made relative to the state block because Image() starts there, and the callers
    // pass the image span, not the whole record.
    const std::size_t base = layout.state;
    visit(layout.state - base, protocol::kStateDataSize);
    visit(layout.palettes - base, protocol::kPaletteDataSize);
    visit(layout.customKeys - base, layout.customKeyDataSize);
    // The order of visits is state, palettes, custom keys, each colour map, then each key action.
    // Storing and checking use the same walk.
    for (std::size_t map = 0; map < layout.colourMapCount; ++map) {
        visit(layout.ColourMapAt(map) - base, layout.colourMapDataSize);
    }
    for (std::size_t key = 0; key < layout.keyCount; ++key) {
        visit(layout.KeyActionAt(key) - base, KeyAction::kSize);
    }
}

// Default state bytes, copied to the front of the state block by Factory. The brightness byte is
// overwritten afterwards with the model's own value.
constexpr std::array<std::uint8_t, protocol::kStateDataSize> kFactoryState = {
    0, 0, 5, 0, 1, 8, 2, 0, 5, 0, 0, 0, 0, 0, 0, 7, 1, 8, 2, 4, 1, 0, 0, 0, 1,
};

// Factory writes this set into every palette, with colour i at index i.
constexpr std::array<core::Colour, kPaletteColours> kFactoryPalette = {
    core::MakeColour(0xFF, 0x00, 0x00), core::MakeColour(0xFF, 0x55, 0x00), core::MakeColour(0xFF, 0xFF, 0x00),
    core::MakeColour(0x00, 0xFF, 0x00), core::MakeColour(0x00, 0xFF, 0xFF), core::MakeColour(0x00, 0x00, 0xFF),
    core::MakeColour(0xFF, 0x00, 0xFF), core::MakeColour(0xFF, 0xFF, 0xFF),
};

// These are slider positions, not times. Delay 1 gives 0.5 s and rate 31 gives 30 characters per
// second by the formulas in performance.cpp.
constexpr std::int32_t kFactoryRepeatDelay = 1;
constexpr std::int32_t kFactoryRepeatRate = 31;

} // namespace

// Starts all zero at the layout's full size. Every accessor indexes this vector through layout
// offsets, and nothing here resizes it.
ModelProfile::ModelProfile(const ModelDescription& model)
    : model_(&model), layout_(MakeProfileLayout(model)), bytes_(layout_.size, 0)
{}

std::optional<ModelProfile> ModelProfile::FromFileBytes(const ModelDescription& model, core::Bytes bytes)
{
    ModelProfile record(model);
    // A file of any other size is rejected before anything is copied.
    if (bytes.size() != record.bytes_.size()) {
        return std::nullopt;
    }
    std::copy(bytes.begin(), bytes.end(), record.bytes_.begin());
    // The record checksum is checked on the bytes as read, before cleaning can change them.
    if (!record.HasValidChecksum()) {
        return std::nullopt;
    }
    // Sums are recomputed only when cleaning changed something, block sums first. An unchanged
    // file keeps its bytes exactly.
    if (record.CleanKeyActions()) {
        record.UpdateBlockChecksums();
        record.UpdateChecksum();
    }
    return record;
}

ModelProfile ModelProfile::Factory(const ModelDescription& model, int n)
{
    ModelProfile record(model);
    // n is zero-based, so profile 0 is named PROFILE1.
    record.SetName("PROFILE" + std::to_string(n + 1));

    // If the catalogue has no KeyDisabled action, the key records stay all zero.
    const KeyAction* disabled = BuiltInAction("KeyDisabled");
    for (std::size_t key = 0; key < record.layout_.keyCount; ++key) {
        const int index = static_cast<int>(key);
        if (disabled != nullptr) {
            ButtonRecord button;
            button.SetAction(*disabled);
            record.SetKeyRecord(index, button);
        }
    }
    // The key-action block is filled from the records just written, so the two agree.
    record.CopyActionsToBlock();

    core::MutableBytes state = record.StateBlock();
    std::copy(kFactoryState.begin(), kFactoryState.end(), state.begin());
    // kFactoryState fills only the data part. The model then supplies its own brightness.
    state[state_byte::kBrightness] = model.factoryBrightness;

    for (int palette = 0; palette < static_cast<int>(kPaletteCount); ++palette) {
        for (int colour = 0; colour < static_cast<int>(kPaletteColours); ++colour) {
            record.SetPaletteColour(palette, colour, kFactoryPalette[static_cast<std::size_t>(colour)]);
        }
    }
    const std::size_t columns = model.Protocol().colourMapColumns;
    // A matrix code packs column * kMatrixRows + row. For example, code kMatrixRows + 1 is row 1,
    // column 1, which is cell columns + 1. Codes whose column lies past this model's map width are
    // skipped.
    for (std::uint8_t code : model.factoryMap0MatrixCodes) {
        const std::size_t row = code % protocol::kMatrixRows;
        const std::size_t column = code / protocol::kMatrixRows;
        if (column < columns) {
            // Those cells take colour 0 of the paint palette, which is read back after the
            // palettes were written above.
            record.SetMapColour(0, row * columns + column, record.PaletteColour(kPaintPalette, 0));
        }
    }
    record.SetRepeatDelay(kFactoryRepeatDelay);
    record.SetRepeatRate(kFactoryRepeatRate);
    // Block sums first, then the record sum.
    record.UpdateBlockChecksums();
    record.UpdateChecksum();
    return record;
}

// Views point into bytes_, so writing through them changes the record directly.
core::MutableBytes ModelProfile::Span(std::size_t offset, std::size_t size)
{
    return core::MutableBytes(bytes_).subspan(offset, size);
}

core::Bytes ModelProfile::Span(std::size_t offset, std::size_t size) const
{
    return core::Bytes(bytes_).subspan(offset, size);
}

// A negative index fails before the cast, so -1 never becomes a huge size_t.
bool ModelProfile::ValidKey(int keyIndex) const
{
    return keyIndex >= 0 && static_cast<std::size_t>(keyIndex) < layout_.keyCount;
}

core::MutableBytes ModelProfile::KeySpan(int keyIndex, std::size_t base, std::size_t stride, std::size_t size)
{
    // Entry k starts at base + k * stride. Every caller passes stride equal to size, so the
    // entries are packed.
    return ValidKey(keyIndex) ? Span(base + static_cast<std::size_t>(keyIndex) * stride, size) : core::MutableBytes{};
}

core::Bytes ModelProfile::KeySpan(int keyIndex, std::size_t base, std::size_t stride, std::size_t size) const
{
    return ValidKey(keyIndex) ? Span(base + static_cast<std::size_t>(keyIndex) * stride, size) : core::Bytes{};
}

std::string ModelProfile::Name() const
{
    return core::Utf16ToUtf8(core::ReadUtf16Field(bytes_, layout_.name, kProfileNameChars));
}

void ModelProfile::SetName(std::string_view name)
{
    // The write capacity is one unit more than the kept length, which leaves room for a
    // terminator. The write's result is ignored.
    const std::u16string wide = core::Utf8ToUtf16(name);
    (void)core::WriteUtf16Field(bytes_, layout_.name, kProfileNameChars + 1, CutUtf16(wide, kProfileNameChars));
}

std::string ModelProfile::ProgramPath() const
{
    // The program path uses the same text format as the per-key text areas.
    return ReadKeyText(ProgramPathArea());
}

core::MutableBytes ModelProfile::ProgramPathArea()
{
    return Span(layout_.programPath, kProgramPathSize);
}

core::Bytes ModelProfile::ProgramPathArea() const
{
    return Span(layout_.programPath, kProgramPathSize);
}

void ModelProfile::SetProgramPath(std::string_view path)
{
    (void)WriteKeyText(ProgramPathArea(), path);
}

core::MutableBytes ModelProfile::KeyRecordBytes(int keyIndex)
{
    return KeySpan(keyIndex, layout_.buttonRecords, ButtonRecord::kSize, ButtonRecord::kSize);
}

core::Bytes ModelProfile::KeyRecordBytes(int keyIndex) const
{
    return KeySpan(keyIndex, layout_.buttonRecords, ButtonRecord::kSize, ButtonRecord::kSize);
}

std::optional<ButtonRecord> ModelProfile::KeyRecord(int keyIndex) const
{
    return ButtonRecord::FromBytes(KeyRecordBytes(keyIndex));
}

// A key outside the model gives an empty span, and the write is skipped.
void ModelProfile::SetKeyRecord(int keyIndex, const ButtonRecord& record)
{
    core::MutableBytes target = KeyRecordBytes(keyIndex);
    if (!target.empty()) {
        std::copy(record.Bytes().begin(), record.Bytes().end(), target.begin());
    }
}

core::MutableBytes ModelProfile::LaunchPathArea(int keyIndex)
{
    return KeySpan(keyIndex, layout_.launchPaths, kKeyTextAreaSize, kKeyTextAreaSize);
}

core::Bytes ModelProfile::LaunchPathArea(int keyIndex) const
{
    return KeySpan(keyIndex, layout_.launchPaths, kKeyTextAreaSize, kKeyTextAreaSize);
}

core::MutableBytes ModelProfile::KeyTextArea(int keyIndex)
{
    return KeySpan(keyIndex, layout_.keyTexts, kKeyTextAreaSize, kKeyTextAreaSize);
}

core::Bytes ModelProfile::KeyTextArea(int keyIndex) const
{
    return KeySpan(keyIndex, layout_.keyTexts, kKeyTextAreaSize, kKeyTextAreaSize);
}

core::MutableBytes ModelProfile::KeyActionEntry(int keyIndex)
{
    // Because stride and size are both kKeyActionStride, the entry includes the action's checksum
    // bytes.
    return KeySpan(keyIndex, layout_.keyActions, protocol::kKeyActionStride, protocol::kKeyActionStride);
}

core::Bytes ModelProfile::KeyActionEntry(int keyIndex) const
{
    return KeySpan(keyIndex, layout_.keyActions, protocol::kKeyActionStride, protocol::kKeyActionStride);
}

core::MutableBytes ModelProfile::StateBlock()
{
    return Span(layout_.state, protocol::kStateSize);
}

core::Bytes ModelProfile::StateBlock() const
{
    return Span(layout_.state, protocol::kStateSize);
}

std::uint8_t ModelProfile::State(std::size_t byte) const
{
    // Only data bytes are reachable here. An index at or past kStateDataSize reads 0.
    return byte < protocol::kStateDataSize ? bytes_[layout_.state + byte] : 0;
}

void ModelProfile::SetState(std::size_t byte, std::uint8_t value)
{
    // The same bound means a state setter can never overwrite the block's checksum.
    if (byte < protocol::kStateDataSize) {
        bytes_[layout_.state + byte] = value;
    }
}

core::MutableBytes ModelProfile::PaletteBlock()
{
    return Span(layout_.palettes, protocol::kPaletteSize);
}

core::Bytes ModelProfile::PaletteBlock() const
{
    return Span(layout_.palettes, protocol::kPaletteSize);
}

core::MutableBytes ModelProfile::CustomKeyBlock()
{
    return Span(layout_.customKeys, layout_.customKeyBlockSize);
}

core::Bytes ModelProfile::CustomKeyBlock() const
{
    return Span(layout_.customKeys, layout_.customKeyBlockSize);
}

core::MutableBytes ModelProfile::ColourMap(int map)
{
    // A map number outside 0..colourMapCount-1 gives an empty span.
    if (map < 0 || static_cast<std::size_t>(map) >= layout_.colourMapCount) {
        return {};
    }
    return Span(layout_.ColourMapAt(static_cast<std::size_t>(map)), layout_.colourMapBlockSize);
}

core::Bytes ModelProfile::ColourMap(int map) const
{
    if (map < 0 || static_cast<std::size_t>(map) >= layout_.colourMapCount) {
        return {};
    }
    return Span(layout_.ColourMapAt(static_cast<std::size_t>(map)), layout_.colourMapBlockSize);
}

core::MutableBytes ModelProfile::Image()
{
    // Spans ImageSize bytes from the state block. ForEachImageBlock's offsets are counted from
    // here.
    return Span(layout_.state, layout_.ImageSize());
}

core::Bytes ModelProfile::Image() const
{
    return Span(layout_.state, layout_.ImageSize());
}

std::optional<std::size_t> ModelProfile::PaletteOffset(int palette, int index) const
{
    if (palette < 0 || palette >= static_cast<int>(kPaletteCount) || index < 0 ||
        index >= static_cast<int>(kPaletteColours)) {
        return std::nullopt;
    }
    // Three bytes per colour, with the palettes packed back to back. For example, palette 0,
    // colour 2 is at palettes + 6.
    return layout_.palettes +
           3 * (static_cast<std::size_t>(palette) * kPaletteColours + static_cast<std::size_t>(index));
}

core::Colour ModelProfile::PaletteColour(int palette, int index) const
{
    const auto at = PaletteOffset(palette, index);
    // A palette or index out of range reads as 0.
    return at ? core::MakeColour(bytes_[*at], bytes_[*at + 1], bytes_[*at + 2]) : 0;
}

void ModelProfile::SetPaletteColour(int palette, int index, core::Colour colour)
{
    if (const auto at = PaletteOffset(palette, index)) {
        bytes_[*at] = core::RedOf(colour);
        bytes_[*at + 1] = core::GreenOf(colour);
        bytes_[*at + 2] = core::BlueOf(colour);
    }
}

core::Colour ModelProfile::MapColour(int map, std::size_t cell) const
{
    const core::Bytes planes = ColourMap(map);
    const std::size_t cells = layout_.colourMapCells;
    if (planes.empty() || cell >= cells) {
        return 0;
    }
    // A map is stored as three planes, each colourMapCells long: all reds, then all greens, then
    // all blues. Cell c's green is at cells + c.
    return core::MakeColour(planes[cell], planes[cells + cell], planes[2 * cells + cell]);
}

void ModelProfile::SetMapColour(int map, std::size_t cell, core::Colour colour)
{
    const core::MutableBytes planes = ColourMap(map);
    const std::size_t cells = layout_.colourMapCells;
    if (planes.empty() || cell >= cells) {
        return;
    }
    planes[cell] = core::RedOf(colour);
    planes[cells + cell] = core::GreenOf(colour);
    planes[2 * cells + cell] = core::BlueOf(colour);
}

std::int32_t ModelProfile::RepeatDelay() const
{
    // Four bytes read unsigned and reinterpreted as signed, without clamping.
    return static_cast<std::int32_t>(core::ReadU32(bytes_, layout_.repeatDelay));
}

std::int32_t ModelProfile::RepeatRate() const
{
    return static_cast<std::int32_t>(core::ReadU32(bytes_, layout_.repeatRate));
}

void ModelProfile::SetRepeatDelay(std::int32_t delay)
{
    // There is no range check here. PerformanceSettings clamps before calling.
    core::WriteU32(bytes_, layout_.repeatDelay, static_cast<std::uint32_t>(delay));
}

void ModelProfile::SetRepeatRate(std::int32_t rate)
{
    core::WriteU32(bytes_, layout_.repeatRate, static_cast<std::uint32_t>(rate));
}

// Copies only the KeyAction::kSize action bytes at kActionOffset inside each button record. Each
// entry's checksum bytes are left for UpdateBlockChecksums.
void ModelProfile::CopyActionsToBlock()
{
    for (std::size_t key = 0; key < layout_.keyCount; ++key) {
        const auto from =
            bytes_.begin() + static_cast<std::ptrdiff_t>(layout_.ButtonRecordAt(key) + ButtonRecord::kActionOffset);
        std::copy(from, from + KeyAction::kSize,
                  bytes_.begin() + static_cast<std::ptrdiff_t>(layout_.KeyActionAt(key)));
    }
}

bool ModelProfile::CleanKeyActions()
{
    bool changed = false;
    for (int key = 0; key < static_cast<int>(layout_.keyCount); ++key) {
        // Every key is visited, with no early stop. A record or entry that does not parse is left
        // alone.
        if (std::optional<ButtonRecord> record = KeyRecord(key); record && record->CleanAction()) {
            SetKeyRecord(key, *record);
            changed = true;
        }
        const core::MutableBytes entry = KeyActionEntry(key);
        if (std::optional<KeyAction> action = KeyAction::FromBytes(entry); action && action->Clean()) {
            // Only the action bytes are written back, and the entry's checksum stays stale until
            // the caller recomputes it.
            std::copy(action->Bytes().begin(), action->Bytes().end(), entry.begin());
            changed = true;
        }
    }
    return changed;
}

void ModelProfile::UpdateBlockChecksums()
{
    // Each sum starts from the model protocol's checksumStart, so the same bytes can sum
    // differently on different models.
    const std::uint16_t start = model_->Protocol().checksumStart;
    const core::MutableBytes image = Image();
    ForEachImageBlock(layout_, [&](std::size_t offset, std::size_t length) {
        (void)core::StoreChecksum16(start, image.subspan(offset), length);
    });
}

void ModelProfile::UpdateChecksum()
{
    (void)core::StoreChecksum16(model_->Protocol().checksumStart, bytes_, layout_.checksum);
}

bool ModelProfile::HasValidChecksum() const
{
    return core::HasValidChecksum16(model_->Protocol().checksumStart, bytes_, layout_.checksum);
}

bool ImageChecksumsValid(const ModelDescription& model, core::Bytes image)
{
    // The layout is built from the model alone, so an image can be checked without a ModelProfile.
    const ProfileLayout layout = MakeProfileLayout(model);
    // An image of the wrong size is rejected before any block is read.
    if (image.size() != layout.ImageSize()) {
        return false;
    }
    const std::uint16_t start = model.Protocol().checksumStart;
    bool valid = true;
    ForEachImageBlock(layout, [&](std::size_t offset, std::size_t length) {
        // Once one block fails, the && skips computing the later blocks.
        valid = valid && core::HasValidChecksum16(start, image.subspan(offset), length);
    });
    return valid;
}

} // namespace device

/*
 * Turns a software keyboard's kept state into one file image and back, and ties a keyboard to such
 * a file. EncodeKeptState writes a header, then the settings memory, then the boot loader's flash,
 * then a 16-bit sum. DecodeKeptState checks each of these before it hands memory, flash, version
 * and boot-loader flag to PowerUp. KeptKeyboard reads the file once when it is built and installs
 * itself as the keyboard's kept-state handler, so each change is written out. Its destructor
 * removes the handler and then writes a last time.
 */
#include "emulator/kept_keyboard.h"

#include "core/bytes.h"
#include "core/checksum.h"
#include "core/log.h"

#include <algorithm>

namespace emulator {

namespace {

// The largest file of any model: the header, a settings memory of at most 64 KB, the program memory, the sum.
constexpr std::uint64_t kMostFileSize = kept::kHeaderSize + 0x10000 + device::protocol::kImageSize + 2;

} // namespace

std::vector<std::uint8_t> EncodeKeptState(const SoftwareKeyboard& keyboard)
{
    const core::Bytes memory = keyboard.Memory();
    const core::Bytes flash = keyboard.Boot().Flash();
    // The buffer is sized from the current memory and flash, so the two 32-bit size fields always
    // match the file's length. Zero filling covers the header bytes that are not written below,
    // such as byte 11 between the flags and the memory size.
    std::vector<std::uint8_t> bytes(kept::kHeaderSize + memory.size() + flash.size() + 2, 0);
    std::copy(std::begin(kept::kMagic), std::end(kept::kMagic), bytes.begin() + kept::kMagicOffset);
    core::WriteU16(bytes, kept::kFormatOffset, kept::kFormat);
    core::WriteU16(bytes, kept::kModelOffset, keyboard.ProductId());
    core::WriteU16(bytes, kept::kVersionOffset, keyboard.VersionNumber());
    bytes[kept::kFlagsOffset] = keyboard.Boot().Running() ? kept::kInBootLoader : 0;
    core::WriteU32(bytes, kept::kMemorySizeOffset, static_cast<std::uint32_t>(memory.size()));
    core::WriteU32(bytes, kept::kFlashSizeOffset, static_cast<std::uint32_t>(flash.size()));
    auto at = std::copy(memory.begin(), memory.end(), bytes.begin() + kept::kHeaderSize);
    std::copy(flash.begin(), flash.end(), at);
    // The sum covers every byte from the magic up to the last two, which receive it.
    static_cast<void>(core::StoreChecksum16(kept::kSumStart, bytes, bytes.size() - 2));
    return bytes;
}

bool DecodeKeptState(core::Bytes bytes, SoftwareKeyboard& keyboard)
{
    // Requiring at least the header plus the two sum bytes keeps every fixed header offset read
    // here inside the buffer.
    if (bytes.size() < kept::kHeaderSize + 2 ||
        !std::equal(std::begin(kept::kMagic), std::end(kept::kMagic), bytes.begin() + kept::kMagicOffset) ||
        core::ReadU16(bytes, kept::kFormatOffset) != kept::kFormat ||
        core::ReadU16(bytes, kept::kModelOffset) != keyboard.ProductId()) {
        return false;
    }
    // The sizes are widened to 64 bits so their sum cannot wrap in the comparison below. In 32
    // bits, a memory size of 0xFFFFFFFF plus a flash size of 0x23 would wrap to 0x22.
    const std::uint64_t memorySize = core::ReadU32(bytes, kept::kMemorySizeOffset);
    const std::uint64_t flashSize = core::ReadU32(bytes, kept::kFlashSizeOffset);
    if (bytes.size() != kept::kHeaderSize + memorySize + flashSize + 2 ||
        !core::HasValidChecksum16(kept::kSumStart, bytes, bytes.size() - 2)) {
        return false;
    }
    const core::Bytes memory = bytes.subspan(kept::kHeaderSize, memorySize);
    const core::Bytes flash = bytes.subspan(kept::kHeaderSize + memorySize, flashSize);
    // The keyboard is untouched up to this call. PowerUp itself refuses a memory of the wrong size
    // or a flash its boot loader rejects.
    return keyboard.PowerUp(memory, flash, core::ReadU16(bytes, kept::kVersionOffset),
                            (bytes[kept::kFlagsOffset] & kept::kInBootLoader) != 0);
}

std::filesystem::path KeptStatePath(const std::filesystem::path& settingsFolder, const SoftwareKeyboard& keyboard)
{
    return settingsFolder / ("simulated-" + std::string(keyboard.Model().code) + ".bin");
}

KeptKeyboard::KeptKeyboard(std::shared_ptr<SoftwareKeyboard> keyboard, std::filesystem::path file)
    : keyboard_(std::move(keyboard)), file_(std::move(file))
{
    // kMostFileSize is passed as the bound, since no valid kept file of any model is larger.
    const core::FileRead read = core::ReadFile(file_, kMostFileSize);
    found_ = read.status;
    loaded_ = read.status == core::FileStatus::Read && DecodeKeptState(read.bytes, *keyboard_);
    // A relative path is never written. A loaded file stays writable. A file that was missing or
    // would not decode is written only if MayReplaceWithDefaults allows it for the status it was
    // found in.
    if (!file_.is_absolute()) {
        writable_ = false;
    } else if (!loaded_) {
        writable_ = core::MayReplaceWithDefaults(file_, read.status);
    }
    // The handler captures this, so the destructor must clear it before the object goes.
    keyboard_->SetKeptStateHandler([this] { Save(); });
}

KeptKeyboard::~KeptKeyboard()
{
    keyboard_->SetKeptStateHandler(nullptr);
    // The handler is cleared first, so the keyboard, which other owners may keep alive, never
    // calls back into a destroyed object.
    Save();
}

void KeptKeyboard::Save() const
{
    // A failed write is only logged; the keyboard's state in memory is not affected.
    if (writable_ && !core::WriteFileAtomic(file_, EncodeKeptState(*keyboard_))) {
        core::Log(core::LogCategory::Hid, "the state of the " + std::string(keyboard_->Model().name) +
                                              " software keyboard could not be saved to " + file_.string());
    }
}

} // namespace emulator

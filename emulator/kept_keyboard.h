#pragma once

// What a software keyboard keeps without power (its settings memory, its program memory, the version it
// reports and whether it sits in its boot loader), kept in a file of its own in the settings folder, so that
// "Simulate" meets the same keyboards on its next run as a user meets a real one.

#include "core/file_io.h"
#include "emulator/software_keyboard.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace emulator {

// The file's layout, little-endian: a header, the settings memory, the program memory, a 16-bit sum of
// everything before it.
namespace kept {
inline constexpr std::uint8_t kMagic[4] = {'F', 'W', 'S', 'K'};
inline constexpr std::uint16_t kFormat = 1;
inline constexpr std::size_t kMagicOffset = 0;
inline constexpr std::size_t kFormatOffset = 4;
inline constexpr std::size_t kModelOffset = 6;   // the product id
inline constexpr std::size_t kVersionOffset = 8; // the version the keyboard reports
inline constexpr std::size_t kFlagsOffset = 10;
inline constexpr std::size_t kMemorySizeOffset = 12; // 32 bits
inline constexpr std::size_t kFlashSizeOffset = 16;  // 32 bits
inline constexpr std::size_t kHeaderSize = 20;
inline constexpr std::uint8_t kInBootLoader = 0x01;
inline constexpr std::uint16_t kSumStart = 0x4B53;
} // namespace kept

// The file's bytes for a keyboard as it is now.
std::vector<std::uint8_t> EncodeKeptState(const SoftwareKeyboard& keyboard);
// Powers the keyboard up with the state of a file's bytes; false, changing nothing, when they are not a whole
// file of this keyboard's model (magic, format, model, sizes and sum).
[[nodiscard]] bool DecodeKeptState(core::Bytes bytes, SoftwareKeyboard& keyboard);

// "simulated-VQ47.bin" (the model code) in the settings folder.
std::filesystem::path KeptStatePath(const std::filesystem::path& settingsFolder, const SoftwareKeyboard& keyboard);

// Ties a keyboard to its file: reads it at the start (a damaged file is kept aside and the keyboard starts as
// it left the factory), writes it whenever what the keyboard keeps changed, and once more when it ends.
class KeptKeyboard
{
public:
    KeptKeyboard(std::shared_ptr<SoftwareKeyboard> keyboard, std::filesystem::path file);
    ~KeptKeyboard();
    KeptKeyboard(const KeptKeyboard&) = delete;
    KeptKeyboard& operator=(const KeptKeyboard&) = delete;

    // How the file was found at the start.
    core::FileStatus FoundAs() const { return found_; }
    bool Loaded() const { return loaded_; }

private:
    void Save() const;

    std::shared_ptr<SoftwareKeyboard> keyboard_;
    std::filesystem::path file_;
    core::FileStatus found_ = core::FileStatus::Missing;
    bool loaded_ = false;
    // A file that is there but could not be taken and could not be kept aside is never written over.
    bool writable_ = true;
};

} // namespace emulator

#pragma once

#include "core/bytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace core {

// Reads a whole file; empty optional when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);

// Every file the program writes goes to a temporary file in the same folder first and is renamed over
// the old one, so a crash or a full disk never leaves a half-written file behind.
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, Bytes data);

// Size in bytes of a file, -1 when it does not exist or is not a regular file.
std::int64_t FileSize(const std::filesystem::path& path);

} // namespace core

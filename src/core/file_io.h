#pragma once

#include "core/bytes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace core {

// What reading a file found. Only a missing file may be replaced by a new one: a file that is there but
// cannot be read (no permission, an I/O error, a folder in its place) may hold what the user wants back, so
// the program says so once, works from memory and never writes over it in this run.
enum class FileStatus
{
    Read,
    Missing,
    Unreadable,
    TooLarge, // there, but longer than the reader takes; not read at all
};

struct FileRead
{
    FileStatus status = FileStatus::Missing;
    std::vector<std::uint8_t> bytes;
};

// Reads a whole file of at most maxSize bytes. The program keeps its files at absolute paths only: a
// relative path counts as missing.
FileRead ReadFile(const std::filesystem::path& path, std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max());

// The bytes of a file ReadFile reads; empty optional for any other status.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);

// Every file the program writes goes to a temporary file in the same folder, which is flushed to disk
// (each write and the close checked), then renamed over the old one, and the folder is flushed, so a crash
// or a full disk never leaves a half-written file behind. False, writing nothing, for a relative path and
// for a file that was found unreadable in this run. The files hold typed texts and program paths: a new one
// is the user's alone (0600), and a rewrite keeps the mode of the file it replaces where that is stricter.
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, Bytes data);

// Makes an absolute folder with the folders above it that are missing, each the user's alone (0700); folders
// that exist are left as they are. Whether the folder is there afterwards.
bool CreatePrivateFolders(const std::filesystem::path& folder);

// A file that was read but is damaged (a wrong size, a sum that does not hold) is moved aside beside itself
// before defaults are written under its name: "<name>.damaged", or "<name>.damaged2" and on when that exists, never
// over an earlier copy (at most kMostDamagedCopies of them). Where it went, or empty when it could not be moved:
// then nothing may be written over it. The move is told in the log and to the damaged-file notice.
inline constexpr int kMostDamagedCopies = 100;
std::optional<std::filesystem::path> KeepDamagedFile(const std::filesystem::path& path);
// Whether defaults may be written where a file could not be taken as it was, read with this status: a missing file
// yes, an unreadable one never, one that was read (or was too long to read) but is damaged once it has been moved
// aside.
bool MayReplaceWithDefaults(const std::filesystem::path& path, FileStatus status);
// The program's notice of a damaged file kept aside (the window shows it once the event loop runs); none: the log
// alone tells it.
using DamagedFileNotice = std::function<void(const std::filesystem::path& file, const std::filesystem::path& kept)>;
void SetDamagedFileNotice(DamagedFileNotice notice);

// Removes the file (or link) called name directly inside folder. Nothing is removed when the folder is
// empty or relative, when name is more than one plain file name, or when the entry is a folder.
bool RemoveFileInFolder(const std::filesystem::path& folder, const std::filesystem::path& name);

// Size in bytes of a file, -1 when it does not exist or is not a regular file.
std::int64_t FileSize(const std::filesystem::path& path);

} // namespace core

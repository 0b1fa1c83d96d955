/*
 * Reads, writes and moves aside the program's files while keeping any file that could not be read
 * untouched. ReadFile checks a file's type and size, then reads it with a cap one byte above the
 * limit. Any failure other than absence is recorded once in a process-wide, mutex-guarded set of
 * unreadable paths. WriteFileAtomic and KeepDamagedFile consult that set and refuse those paths
 * for the rest of the run. Writes go through a randomly named temporary file in the same folder,
 * which is flushed and renamed, and then the folder is flushed. Damaged files are hard-linked to
 * numbered names, and the registered notice is called outside its lock.
 */
#include "core/file_io.h"

#include "core/log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

namespace fs = std::filesystem;

// Files found unreadable in this run: each is reported once and never written over.
struct UnreadableFiles
{
    std::mutex mutex;
    // Paths are stored lexically normalized, so "/a/./b" and "/a/b" count as the same file.
    std::set<fs::path> paths;
};

UnreadableFiles& Unreadable()
{
    static UnreadableFiles files;
    return files;
}

FileRead MarkUnreadable(const fs::path& path, const std::string& reason)
{
    UnreadableFiles& files = Unreadable();
    bool first = false;
    {
        std::lock_guard lock(files.mutex);
        // The second member of insert's result is true only for the first insertion, so the
        // message is logged once per path, even when several threads fail on it.
        first = files.paths.insert(path.lexically_normal()).second;
    }
    if (first) {
        Log(LogCategory::User,
            "cannot read " + path.string() + " (" + reason + "); it is left as it is and nothing is written over it");
    }
    return {FileStatus::Unreadable, {}};
}

bool IsMarkedUnreadable(const fs::path& path)
{
    UnreadableFiles& files = Unreadable();
    std::lock_guard lock(files.mutex);
    // This uses the same normalization as MarkUnreadable, so the lookup matches however the path
    // was spelled.
    return files.paths.count(path.lexically_normal()) != 0;
}

// write may take fewer bytes than asked, so the loop continues from where it stopped. EINTR is
// retried, and a return of zero counts as failure so the loop cannot spin.
bool WriteAll(int fd, Bytes data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// A rename is on disk only once the folder holding it is; a file system that cannot flush a folder says so
// with EINVAL and has nothing to flush.
bool SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // errno is read right after fsync, before close can change it.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    return ::close(fd) == 0 && synced;
}

} // namespace

FileRead ReadFile(const fs::path& path, std::uint64_t maxSize)
{
    // A relative path returns the default FileRead, whose status is Missing.
    if (!path.is_absolute()) {
        return {};
    }
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // The type is tested before the error, so a missing file is reported as Missing whatever error
    // status set.
    if (status.type() == fs::file_type::not_found) {
        return {};
    }
    if (error) {
        return MarkUnreadable(path, error.message());
    }
    // status follows symbolic links, so a link to a regular file is read like the file itself.
    if (status.type() != fs::file_type::regular) {
        return MarkUnreadable(path, status.type() == fs::file_type::directory ? "a folder is in its place"
                                                                              : "not a regular file");
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        return MarkUnreadable(path, error.message());
    }
    if (size > maxSize) {
        // TooLarge is not recorded as unreadable, so MayReplaceWithDefaults may still move the
        // file aside.
        return {FileStatus::TooLarge, {}};
    }
    // Non-blocking, so that a pipe put in the file's place since the check cannot hold the program.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return MarkUnreadable(path, std::strerror(errno));
    }
    // One more byte than allowed tells a file that grew past the limit since it was measured.
    const std::uint64_t cap = maxSize < std::numeric_limits<std::uint64_t>::max() ? maxSize + 1 : maxSize;
    FileRead result{FileStatus::Read, {}};
    // Read straight into place when the size is known: chunk by chunk took twice as long for a large picture.
    result.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size + 1, cap)));
    std::size_t done = 0;
    int readError = 0;
    for (;;) {
        if (done == result.bytes.size()) {
            if (done >= cap) {
                break;
            }
            // If the file has grown since it was measured, the buffer doubles up to the cap. Once
            // it is full at the cap, the loop stops at 199 without reading further.
            result.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(done * 2, cap)));
        }
        const ssize_t got = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Because the descriptor is non-blocking, a read that would block fails with EAGAIN and
        // makes the file Unreadable.
        if (got < 0) {
            readError = errno;
            break;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (readError != 0) {
        return MarkUnreadable(path, std::strerror(readError));
    }
    if (done > maxSize) {
        return {FileStatus::TooLarge, {}};
    }
    // The buffer is trimmed to the bytes actually read, which drops the spare byte.
    result.bytes.resize(done);
    return result;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path)
{
    // No size limit is passed here, so any regular file is read whole.
    FileRead file = ReadFile(path);
    if (file.status != FileStatus::Read) {
        return std::nullopt;
    }
    return std::move(file.bytes);
}

namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateFolder = 0700;

// The mode of a file written over path: private, or stricter still where the file it replaces was.
mode_t PrivateModeFor(const fs::path& path)
{
    struct stat existing
    {
    };
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        // Only the owner's read and write bits of the old mode survive. For example, 0400 stays
        // 0400 and 0644 becomes 0600. A missing or non-regular file gives 0600.
        return existing.st_mode & kPrivateFile;
    }
    return kPrivateFile;
}

} // namespace

bool CreatePrivateFolders(const fs::path& folder)
{
    if (!folder.is_absolute()) {
        return false;
    }
    std::error_code error;
    fs::path built;
    // Iterating an absolute path yields the root first and then each name, so built grows one
    // folder at a time.
    for (const fs::path& part : folder) {
        built /= part;
        // Existing folders, including links to folders, are passed by without their modes being
        // touched.
        if (fs::is_directory(built, error)) {
            continue;
        }
        // EEXIST is accepted when another process creates the folder first. A non-folder in the
        // way is caught by the final check or by the next mkdir.
        if (::mkdir(built.c_str(), kPrivateFolder) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return fs::is_directory(folder, error);
}

bool WriteFileAtomic(const fs::path& path, Bytes data)
{
    if (!path.is_absolute() || !path.has_filename() || IsMarkedUnreadable(path)) {
        return false;
    }
    const fs::path folder = path.parent_path();
    std::random_device random;
    // The temporary file sits in the target's own folder, so the rename stays on one file system
    // and replaces the target atomically.
    const fs::path temp = folder / (path.filename().string() + ".tmp" + std::to_string(random() & 0xFFFFFF));
    // O_EXCL makes the open fail if the name already exists, rather than reusing that file.
    // Nothing is retried, and the write reports false.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFile);
    if (fd < 0) {
        return false;
    }
    // The mode is set whatever the process's umask.
    bool written = ::fchmod(fd, PrivateModeFor(path)) == 0 && WriteAll(fd, data) && ::fsync(fd) == 0;
    // close runs even after a failure, and a failing close also fails the write.
    written = ::close(fd) == 0 && written;
    // On any failure the temporary file is removed and the target keeps its old contents.
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        std::error_code error;
        fs::remove(temp, error);
        return false;
    }
    // The new file is already in place here, even if flushing the folder reports false.
    return SyncFolder(folder);
}

namespace {

struct DamagedNotice
{
    std::mutex mutex;
    DamagedFileNotice notice;
};

DamagedNotice& Damaged()
{
    static DamagedNotice damaged;
    return damaged;
}

} // namespace

void SetDamagedFileNotice(DamagedFileNotice notice)
{
    DamagedNotice& damaged = Damaged();
    std::lock_guard lock(damaged.mutex);
    damaged.notice = std::move(notice);
}

std::optional<fs::path> KeepDamagedFile(const fs::path& path)
{
    if (!path.is_absolute() || !path.has_filename() || IsMarkedUnreadable(path)) {
        return std::nullopt;
    }
    // The names tried are "<name>.damaged", then "<name>.damaged2" up to "<name>.damaged100".
    for (int copy = 1; copy <= kMostDamagedCopies; ++copy) {
        const fs::path kept =
            path.parent_path() / (path.filename().string() + ".damaged" + (copy > 1 ? std::to_string(copy) : ""));
        // A hard link is made only where no file is: an earlier copy is never written over.
        if (::link(path.c_str(), kept.c_str()) != 0) {
            // Each existing name is skipped and the next number is tried.
            if (errno == EEXIST) {
                continue;
            }
            return std::nullopt;
        }
        // Linking and then unlinking moves the file without overwriting anything. If the unlink
        // fails, the new link is removed so the file stays under its own name only.
        if (::unlink(path.c_str()) != 0) {
            std::error_code error;
            fs::remove(kept, error);
            return std::nullopt;
        }
        (void)SyncFolder(path.parent_path());
        Log(LogCategory::User,
            path.string() + " was damaged; it is kept as " + kept.string() + " and replaced by defaults");
        DamagedFileNotice notice;
        {
            DamagedNotice& damaged = Damaged();
            std::lock_guard lock(damaged.mutex);
            // The notice is copied under the lock and called after the lock is released. A notice
            // that calls SetDamagedFileNotice therefore does not block on the same mutex.
            notice = damaged.notice;
        }
        if (notice) {
            notice(path, kept);
        }
        return kept;
    }
    // When all 100 names are taken, the file stays where it is and MayReplaceWithDefaults answers
    // no.
    return std::nullopt;
}

bool MayReplaceWithDefaults(const fs::path& path, FileStatus status)
{
    switch (status) {
    case FileStatus::Missing:
        return true;
    case FileStatus::Unreadable:
        return false;
    case FileStatus::Read:
    case FileStatus::TooLarge:
        break;
    }
    // A file that was read, or was too large, may be replaced only after it has been moved aside.
    return KeepDamagedFile(path).has_value();
}

bool RemoveFileInFolder(const fs::path& folder, const fs::path& name)
{
    // A name such as "a/b" differs from its filename "b" and is refused, so only a direct child of
    // the folder can be removed.
    if (folder.empty() || !folder.is_absolute() || name.empty() || name != name.filename() || name == "." ||
        name == "..") {
        return false;
    }
    const fs::path path = folder / name;
    std::error_code error;
    // symlink_status looks at the link itself, so a link, even one to a folder, is removed rather
    // than its target.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || status.type() == fs::file_type::directory) {
        return false;
    }
    return fs::remove(path, error);
}

std::int64_t FileSize(const fs::path& path)
{
    std::error_code error;
    // is_regular_file follows links, so a link to a regular file reports that file's size.
    if (!fs::is_regular_file(path, error)) {
        return -1;
    }
    const auto size = fs::file_size(path, error);
    return error ? -1 : static_cast<std::int64_t>(size);
}

} // namespace core

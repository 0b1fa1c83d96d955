/*
 * Picks a folder, open only to this user, for the running copy's socket, and turns instance
 * messages to and from their fixed 12-byte wire form, three 32-bit values at offsets 0, 4 and 8.
 */
#include "platform/instance_channel.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// lstat does not follow links, so a symbolic link to a folder is refused; the folder must also
// belong to the effective user and grant no group or other permission bits.
bool IsPrivateFolder(const std::filesystem::path& folder)
{
    struct stat info
    {
    };
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

} // namespace

std::filesystem::path InstanceFolderFrom(const char* runtimeDir, const std::filesystem::path& tmpRoot)
{
    // Only an absolute path is considered; an unset or relative XDG_RUNTIME_DIR falls through to
    // the folder under tmpRoot.
    if (runtimeDir != nullptr && runtimeDir[0] == '/' && IsPrivateFolder(runtimeDir)) {
        return runtimeDir;
    }
    // For effective uid 1000 the folder name ends in -1000, directly under tmpRoot.
    const std::filesystem::path fallback = tmpRoot / ("fenwarde-" + std::to_string(::geteuid()));
    // An existing folder of that name is used only when it is ours and closed to others.
    ::mkdir(fallback.c_str(), 0700);
    return IsPrivateFolder(fallback) ? fallback : std::filesystem::path();
}

std::filesystem::path InstanceFolder()
{
    return InstanceFolderFrom(std::getenv("XDG_RUNTIME_DIR"), "/tmp");
}

std::array<std::uint8_t, kInstanceMessageSize> EncodeInstanceMessage(const InstanceMessage& message)
{
    std::array<std::uint8_t, kInstanceMessageSize> bytes{};
    core::WriteU32(bytes, 0, message.message);
    core::WriteU32(bytes, 4, message.wParam);
    core::WriteU32(bytes, 8, message.lParam);
    return bytes;
}

std::optional<InstanceMessage> DecodeInstanceMessage(core::Bytes bytes)
{
    if (bytes.size() != kInstanceMessageSize) {
        return std::nullopt;
    }
    return InstanceMessage{core::ReadU32(bytes, 0), core::ReadU32(bytes, 4), core::ReadU32(bytes, 8)};
}

} // namespace platform

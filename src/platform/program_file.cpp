#include "platform/program_file.h"

#include "core/text.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace platform {

namespace {

namespace fs = std::filesystem;

// The one entry of folder whose name equals name without regard to case; none when there is none or more
// than one.
std::optional<fs::path> EntryNoCase(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    std::optional<fs::path> found;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        if (core::EqualsNoCase(entries->path().filename().string(), name)) {
            if (found) {
                return std::nullopt;
            }
            found = entries->path();
        }
    }
    return found;
}

} // namespace

std::string ProgramFile(std::string_view spelled)
{
    const fs::path path = fs::path(spelled).lexically_normal();
    if (!path.is_absolute()) {
        return path.string();
    }
    std::error_code error;
    if (fs::path canonical = fs::canonical(path, error); !error) {
        return canonical.string();
    }
    // Part by part: each part found as spelled or in other letter case; the first one not found ends the look.
    fs::path found = path.root_path();
    auto part = path.begin();
    for (++part; part != path.end(); ++part) {
        const fs::path next = found / *part;
        if (fs::exists(fs::symlink_status(next, error))) {
            found = next;
        } else if (std::optional<fs::path> other = EntryNoCase(found, part->string())) {
            found = *other;
        } else {
            break;
        }
    }
    fs::path resolved = fs::weakly_canonical(found, error);
    if (error) {
        resolved = found;
    }
    for (; part != path.end(); ++part) {
        resolved /= *part;
    }
    return resolved.lexically_normal().string();
}

} // namespace platform

#pragma once

#include "core/bytes.h"
#include "core/file_io.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fwtest {

// A fresh folder under the system's temporary folder, removed with everything in it at the end (folders a
// test made read-only included).
class TempFolder
{
public:
    explicit TempFolder(std::string_view purpose = "fenwarde-test")
    {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                (std::string(purpose) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        const auto open = [](const std::filesystem::path& folder) {
            std::error_code ignored;
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                         ignored);
        };
        open(path_);
        std::error_code error;
        for (auto entry = std::filesystem::recursive_directory_iterator(path_, error);
             !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
            std::error_code ignored;
            if (entry->is_directory(ignored)) {
                open(entry->path());
            }
        }
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes text to a file of the folder; an empty path when it could not be written.
    std::filesystem::path WriteText(const std::string& name, std::string_view text) const
    {
        const std::filesystem::path path = path_ / name;
        const core::Bytes bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return core::WriteFileAtomic(path, bytes) ? path : std::filesystem::path();
    }

private:
    std::filesystem::path path_;
};

} // namespace fwtest

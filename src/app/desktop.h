#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace app {

// What a file dialog asks for: a profile file to write (save) or to read.
struct FileRequest
{
    bool save = false;
    // With its dot: ".NFW".
    std::string defaultExtension;
    // "Title|*.ext", optionally with more "|Title|pattern" choices (FileDialogFilters).
    std::string filter;
    std::string fileName;
    std::filesystem::path folder;
};

// The desktop as the main window uses it: plain and skinned messages, file dialogs and web addresses.
// The program's own one is built beside main(); tests hand in one that records.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // A plain message for start-up failures, when the skin itself may be what failed.
    virtual void PlainMessage(const std::string& title, const std::string& text) = 0;
    // The skinned message box; skin::kModalOk or skin::kModalCancel.
    virtual int MessageBox(const std::string& skinFile, const std::string& message, const std::string& title,
                           const std::string& secondMessage) = 0;
    // The chosen path; none when cancelled.
    virtual std::optional<std::filesystem::path> ChooseFile(const FileRequest& request) = 0;
    virtual void OpenAddress(const std::string& address) = 0;
};

} // namespace app

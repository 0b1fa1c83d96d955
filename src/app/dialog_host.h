#pragma once

#include "app/desktop.h"
#include "device/dialog_request.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace app {

// The one place through which the program opens its dialogs and windows, and the count of those that are
// open: the keyboards stay in record mode while any is (onCountChange tells every change).
//
// A window plugs in by registering an opener for its kind; Open runs it, counted as open while it runs
// (a modal dialog returns its result when it closes). A modeless window calls Opened when it shows and
// Closed when it goes, or holds an OpenMark for as long as it is up. The skinned message box and the file
// dialogs are dialogs too and go through here.
class DialogHost
{
public:
    using Opener = std::function<int(const device::DialogRequest& request)>;

    // Without a desktop no message box or file dialog shows: they answer cancel.
    explicit DialogHost(Desktop* desktop);

    // Replaces an earlier opener of the kind; a null opener removes it.
    void Register(device::DialogKind kind, Opener opener);
    bool IsRegistered(device::DialogKind kind) const;
    // The opener's result, or device::kDialogNotOpened when no window of the kind is registered.
    int Open(const device::DialogRequest& request);

    // skin::kModalOk or skin::kModalCancel.
    int MessageBox(const std::string& skinFile, const std::string& message, const std::string& title,
                   const std::string& secondMessage);
    // A file dialog opens where the user's own files are: the folder the request names, unless it is empty or
    // lies in the program's settings folder; else the folder last used for the same kind of file in this run;
    // else the home folder.
    std::optional<std::filesystem::path> ChooseFile(const FileRequest& request);
    void SetFileFolders(std::filesystem::path home, std::filesystem::path settings);

    // Counts a modeless window open from construction to destruction.
    class OpenMark
    {
    public:
        explicit OpenMark(DialogHost& host);
        ~OpenMark();
        OpenMark(const OpenMark&) = delete;
        OpenMark& operator=(const OpenMark&) = delete;

    private:
        DialogHost& host_;
    };
    void Opened() { ChangeCount(1); }
    void Closed() { ChangeCount(-1); }
    // Never below zero.
    void ChangeCount(int delta);
    int Count() const { return count_; }
    std::function<void(int count)> onCountChange;

private:
    Desktop* desktop_;
    std::map<device::DialogKind, Opener> openers_;
    std::filesystem::path home_;
    std::filesystem::path settings_;
    // By the kind of file (extension and filter).
    std::map<std::string, std::filesystem::path> lastFolders_;
    int count_ = 0;
};

} // namespace app

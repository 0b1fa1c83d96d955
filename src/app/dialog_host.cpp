/*
 * Sends every dialog through one object: openers registered by DialogKind, plus the desktop's
 * message box and file dialog. Each call is bracketed by an OpenMark, so the open count rises
 * before the call and falls after it, also when the call exits by an exception. ChooseFile picks
 * the starting folder from the request, the last folder used for that kind of file, or the home
 * folder given by SetFileFolders.
 */
#include "app/dialog_host.h"

#include "skin/message_box.h"

#include <algorithm>
#include <utility>

namespace app {

DialogHost::DialogHost(Desktop* desktop) : desktop_(desktop) {}

void DialogHost::Register(device::DialogKind kind, Opener opener)
{
    if (opener) {
        openers_[kind] = std::move(opener);
    } else {
        openers_.erase(kind);
    }
}

bool DialogHost::IsRegistered(device::DialogKind kind) const
{
    return openers_.contains(kind);
}

int DialogHost::Open(const device::DialogRequest& request)
{
    const auto found = openers_.find(request.kind);
    if (found == openers_.end()) {
        return device::kDialogNotOpened;
    }
    // A copy: the opener may register another one of its kind while it runs.
    const Opener opener = found->second;
    // The mark lives until the return, so the count covers the whole time the opener runs,
    // including a modal dialog's loop.
    const OpenMark open(*this);
    return opener(request);
}

int DialogHost::MessageBox(const std::string& skinFile, const std::string& message, const std::string& title,
                           const std::string& secondMessage)
{
    // Without a desktop, nothing is counted as open and the caller gets cancel.
    if (desktop_ == nullptr) {
        return skin::kModalCancel;
    }
    const OpenMark open(*this);
    return desktop_->MessageBox(skinFile, message, title, secondMessage);
}

std::optional<std::filesystem::path> DialogHost::ChooseFile(const FileRequest& request)
{
    if (desktop_ == nullptr) {
        return std::nullopt;
    }
    // The key joins the extension and the filter, so two requests with the same filter but
    // different default extensions remember separate folders.
    const std::string kind = request.defaultExtension + "|" + request.filter;
    FileRequest where = request;
    const auto inSettings = [this](const std::filesystem::path& folder) {
        const auto plain = [](const std::filesystem::path& path) {
            // A trailing separator leaves an empty filename after normalising, so "/a/b/" becomes
            // "/a/b" through parent_path before the comparison.
            const std::filesystem::path normal = path.lexically_normal();
            return normal.has_filename() ? normal : normal.parent_path();
        };
        if (settings_.empty()) {
            return false;
        }
        // Example: with settings "/h/cfg", the folder "/h/cfg/skins" gives "skins" (inside) and
        // "/h/docs" gives "../docs" (outside). The settings folder itself gives ".", which also
        // counts as inside. Paths on different roots give an empty result, which counts as
        // outside.
        const std::filesystem::path inside = plain(folder).lexically_relative(plain(settings_));
        return !inside.empty() && *inside.begin() != "..";
    };
    if (where.folder.empty() || inSettings(where.folder)) {
        const auto last = lastFolders_.find(kind);
        where.folder = last != lastFolders_.end() ? last->second : home_;
    }
    const OpenMark open(*this);
    std::optional<std::filesystem::path> chosen = desktop_->ChooseFile(where);
    // Only a chosen path with a parent updates the memory. A cancelled dialog or a bare file name
    // keeps the last folder.
    if (chosen && chosen->has_parent_path()) {
        lastFolders_[kind] = chosen->parent_path();
    }
    return chosen;
}

void DialogHost::SetFileFolders(std::filesystem::path home, std::filesystem::path settings)
{
    home_ = std::move(home);
    settings_ = std::move(settings);
}

DialogHost::OpenMark::OpenMark(DialogHost& host) : host_(host)
{
    host_.Opened();
}

DialogHost::OpenMark::~OpenMark()
{
    host_.Closed();
}

void DialogHost::ChangeCount(int delta)
{
    // The clamp keeps an extra Closed from making the count negative. onCountChange is still
    // called when the value stays the same, for example Closed at zero reports 0 again.
    count_ = std::max(0, count_ + delta);
    if (onCountChange) {
        onCountChange(count_);
    }
}

} // namespace app

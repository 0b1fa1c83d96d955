#include "platform/qt/desktop_launcher.h"

#include "core/log.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace platform {

namespace {

// An address such as "https://…" or "mailto:…"; a one-letter scheme would be a drive, not an address.
bool IsAddress(const QString& path)
{
    const QUrl url(path, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(path);
}

} // namespace

bool DesktopLauncher::Launch(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable()) {
        // The stored path is the program: no shell, no arguments.
        if (QProcess::startDetached(file, {})) {
            return true;
        }
        if (!toldStartFailure_) {
            toldStartFailure_ = true;
            core::Log(core::LogCategory::User, "The program of a launch key could not be started: " + path);
        }
        return false;
    }
    const QUrl target = IsAddress(file) ? QUrl(file) : QUrl::fromLocalFile(info.absoluteFilePath());
    if (QDesktopServices::openUrl(target)) {
        return true;
    }
    if (!toldOpenFailure_) {
        toldOpenFailure_ = true;
        core::Log(core::LogCategory::User,
                  "A launch key's file or address could not be opened: the desktop has no handler for " + path);
    }
    return false;
}

} // namespace platform

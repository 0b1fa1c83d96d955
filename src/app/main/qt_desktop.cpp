#include "app/main/qt_desktop.h"

#include "app/file_filters.h"
#include "skin/message_box.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include <chrono>

namespace app {

namespace {

// Longest wait for the button that closed a file dialog to come up.
constexpr auto kReleaseWaitLimit = std::chrono::seconds(5);

} // namespace

void QtDesktop::PlainMessage(const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(text));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int QtDesktop::MessageBox(const std::string& skinFile, const std::string& message, const std::string& title,
                          const std::string& secondMessage)
{
    return skin::ShowMessageBox(skinFile, message, title, secondMessage);
}

std::optional<std::filesystem::path> QtDesktop::ChooseFile(const FileRequest& request)
{
    const QString extension = QString::fromStdString(request.defaultExtension);
    QStringList filters;
    for (const std::string& filter : FileDialogFilters(request)) {
        filters.push_back(QString::fromStdString(filter));
    }
    const QString start = QString::fromStdString((request.folder / request.fileName).string());
    QFileDialog dialog(QApplication::activeWindow(), QString(), start);
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString(extension).remove(0, 1));
    // The desktop's own dialogs keep a list of recent files outside the program's settings folder.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    std::optional<std::filesystem::path> chosen;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        chosen = std::filesystem::path(dialog.selectedFiles().front().toStdString());
    }
    WaitForButtonRelease();
    return chosen;
}

void QtDesktop::WaitForButtonRelease()
{
    // The release of the double click that closed the dialog must not reach the skin below.
    const auto start = std::chrono::steady_clock::now();
    while ((QGuiApplication::mouseButtons() & Qt::LeftButton) != 0 &&
           std::chrono::steady_clock::now() - start < kReleaseWaitLimit && !loop_.IsTerminating()) {
        loop_.ProcessEvents(std::chrono::milliseconds(10));
    }
}

void QtDesktop::OpenAddress(const std::string& address)
{
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

} // namespace app

/*
 * Puts Qt's plain message box, its own file dialog in the skins' dark palette, the skinned message
 * box and the desktop's address handler behind the Desktop interface. After a file dialog closes,
 * ChooseFile waits, through the shared event loop, until the left button is released.
 */
#include "app/main/qt_desktop.h"

#include "app/file_filters.h"
#include "skin/message_box.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPalette>
#include <QUrl>

#include <chrono>

namespace app {

namespace {

// Longest wait for the button that closed a file dialog to come up.
constexpr auto kReleaseWaitLimit = std::chrono::seconds(5);

// The file dialogs in the dark of the skins: light text on near-black, the skins' yellow for the selection.
QPalette DarkPalette()
{
    QPalette palette;
    const QColor window(0x20, 0x20, 0x20);
    const QColor base(0x14, 0x14, 0x14);
    const QColor text(0xE8, 0xE8, 0xE8);
    const QColor dimmed(0x80, 0x80, 0x80);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimmed);
    palette.setColor(QPalette::Highlight, QColor(0xF0, 0xC0, 0x00));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    // Disabled text in all three text roles takes the dimmed grey, so inactive entries stand out
    // from active ones.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dimmed);
    }
    return palette;
}

} // namespace

void QtDesktop::PlainMessage(const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(text));
    // Plain text keeps markup-like characters in the message from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int QtDesktop::MessageBox(const std::string& skinFile, const std::string& message, const std::string& title,
                          const std::string& secondMessage)
{
    // Hands on to the skinned message box and returns its result unchanged.
    return skin::ShowMessageBox(skinFile, message, title, secondMessage);
}

std::optional<std::filesystem::path> QtDesktop::ChooseFile(const FileRequest& request)
{
    const QString extension = QString::fromStdString(request.defaultExtension);
    QStringList filters;
    for (const std::string& filter : FileDialogFilters(request)) {
        filters.push_back(QString::fromStdString(filter));
    }
    // The dialog opens on the file name inside the requested folder.
    const QString start = QString::fromStdString((request.folder / request.fileName).string());
    QFileDialog dialog(QApplication::activeWindow(), QString(), start);
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only files that exist; saving accepts any name.
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Drops the extension's first character, its leading dot: ".macro" becomes "macro". An empty
    // extension stays empty.
    dialog.setDefaultSuffix(QString(extension).remove(0, 1));
    // The desktop's own dialogs keep a list of recent files outside the program's settings folder.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setPalette(DarkPalette());
    std::optional<std::filesystem::path> chosen;
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        // Only the first selected file is returned.
        chosen = std::filesystem::path(dialog.selectedFiles().front().toStdString());
    }
    // The wait runs whether the dialog was accepted or cancelled.
    WaitForButtonRelease();
    return chosen;
}

void QtDesktop::WaitForButtonRelease()
{
    // The release of the double click that closed the dialog must not reach the skin below.
    const auto start = std::chrono::steady_clock::now();
    // Stops once the left button is up, after the time limit, or when the loop is shutting down.
    while ((QGuiApplication::mouseButtons() & Qt::LeftButton) != 0 &&
           std::chrono::steady_clock::now() - start < kReleaseWaitLimit && !loop_.IsTerminating()) {
        // Events are processed in 10 ms slices so that the button state Qt reports gets updated.
        loop_.ProcessEvents(std::chrono::milliseconds(10));
    }
}

void QtDesktop::OpenAddress(const std::string& address)
{
    // Whether the handler opened the address is not checked.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

} // namespace app

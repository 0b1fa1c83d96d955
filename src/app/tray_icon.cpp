/*
 * Builds the tray menu once in the constructor and ties each item's triggered signal to an
 * optional callback. Item enabling and the "Config" text come from four stored states (attached,
 * locked, check-update enabled and the state text), and RefreshItems derives them all. Each setter
 * that changes one of these states calls RefreshItems, so the items never lag behind. Icons from
 * files replace the current ones only when they load.
 */
#include "app/tray_icon.h"

#include <QApplication>
#include <QFont>

namespace app {

namespace {

QIcon LoadIcon(const std::filesystem::path& file)
{
    std::error_code error;
    // A missing or non-regular file gives a null icon; the error_code overload keeps the check
    // from throwing.
    if (!std::filesystem::is_regular_file(file, error)) {
        return {};
    }
    QIcon icon(QString::fromStdString(file.string()));
    // A file that yields no sizes counts as no icon, so the caller keeps what it had.
    return icon.availableSizes().isEmpty() ? QIcon() : icon;
}

} // namespace

TrayIcon::TrayIcon()
{
    config_ = menu_.addAction(QString());
    QFont bold = config_->font();
    bold.setBold(true);
    config_->setFont(bold);
    menu_.setDefaultAction(config_);
    checkUpdateSeparator_ = menu_.addSeparator();
    checkUpdate_ = menu_.addAction(QString());
    menu_.addSeparator();
    rgbServer_ = menu_.addAction(QString());
    rgbServer_->setCheckable(true);
    menu_.addSeparator();
    exit_ = menu_.addAction(QString());
    // The menu is the context of every connection, and an unset callback makes its item do
    // nothing.
    QObject::connect(config_, &QAction::triggered, &menu_, [this] {
        if (onConfig) {
            onConfig();
        }
    });
    QObject::connect(checkUpdate_, &QAction::triggered, &menu_, [this] {
        if (onCheckUpdate) {
            onCheckUpdate();
        }
    });
    // Only the user's click switches the server; the program sets the mark with setChecked, which does not trigger.
    QObject::connect(rgbServer_, &QAction::triggered, &menu_, [this](bool on) {
        if (onRgbServer) {
            onRgbServer(on);
        }
    });
    QObject::connect(exit_, &QAction::triggered, &menu_, [this] {
        if (onExit) {
            onExit();
        }
    });
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &menu_, [this](QSystemTrayIcon::ActivationReason reason) {
        if (OpensWindow(reason)) {
            Activate();
        }
    });
}

TrayIcon::~TrayIcon()
{
    // The menu is detached first because menu_ is destroyed before tray_, which is declared
    // earlier.
    tray_.setContextMenu(nullptr);
    tray_.hide();
}

void TrayIcon::LoadIcons(const std::filesystem::path& folder)
{
    // A failed load keeps the icon loaded earlier.
    if (QIcon icon = LoadIcon(folder / "IconUnplug.ico"); !icon.isNull()) {
        unplugged_ = icon;
    }
    if (QIcon icon = LoadIcon(folder / "Icon.ico"); !icon.isNull()) {
        attached_ = icon;
        QApplication::setWindowIcon(attached_);
    }
}

void TrayIcon::Show(const QString& hint)
{
    tray_.setToolTip(hint);
    tray_.show();
}

void TrayIcon::SetAttached(bool isAttached)
{
    attachedState_ = isAttached;
    // Attaching makes the icon visible, but detaching does not hide it.
    if (isAttached) {
        tray_.setVisible(true);
    }
    RefreshItems();
    // Without the attached icon the displayed icon is left alone, even when the unplugged icon
    // loaded.
    if (attached_.isNull()) {
        return;
    }
    tray_.setIcon(isAttached || unplugged_.isNull() ? attached_ : unplugged_);
}

bool TrayIcon::ShowsAttachedIcon() const
{
    // Equal cache keys mean the tray shows this very icon data, not merely a similar picture.
    return !attached_.isNull() && tray_.icon().cacheKey() == attached_.cacheKey();
}

bool TrayIcon::ShowsUnpluggedIcon() const
{
    return !unplugged_.isNull() && tray_.icon().cacheKey() == unplugged_.cacheKey();
}

void TrayIcon::AttachMenu(bool attach)
{
    tray_.setContextMenu(attach ? &menu_ : nullptr);
}

void TrayIcon::SetTexts(const QString& config, const QString& checkUpdate, const QString& exit)
{
    configText_ = config;
    checkUpdate_->setText(checkUpdate);
    exit_->setText(exit);
    RefreshItems();
}

void TrayIcon::SetState(const QString& title, const QString& state)
{
    state_ = state;
    // With title "T" and state "S" the hint is "T\nS"; an empty state leaves only "T".
    tray_.setToolTip(state.isEmpty() ? title : title + "\n" + state);
    RefreshItems();
}

void TrayIcon::SetCheckUpdateVisible(bool visible)
{
    checkUpdate_->setVisible(visible);
    checkUpdateSeparator_->setVisible(visible);
}

void TrayIcon::SetCheckUpdateEnabled(bool enabled)
{
    checkUpdateEnabled_ = enabled;
    RefreshItems();
}

void TrayIcon::SetLocked(bool locked)
{
    locked_ = locked;
    RefreshItems();
}

void TrayIcon::RefreshItems()
{
    config_->setEnabled(attachedState_ && !locked_);
    // The state is appended only while unattached: "Config" with state "S" becomes "Config (S)".
    config_->setText(attachedState_ || state_.isEmpty() ? configText_ : configText_ + " (" + state_ + ")");
    checkUpdate_->setEnabled(checkUpdateEnabled_ && !locked_);
    rgbServer_->setEnabled(!locked_);
    exit_->setEnabled(!locked_);
}

bool TrayIcon::OpensWindow(QSystemTrayIcon::ActivationReason reason)
{
    // A single click and a double click open the window; the context menu and a middle click do
    // not.
    return reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick;
}

void TrayIcon::Activate()
{
    // Both the mouse handling and the "Config" item must be enabled, so a lock or an unattached
    // keyboard blocks the click.
    if (mouseEnabled_ && config_->isEnabled() && onConfig) {
        onConfig();
    }
}

} // namespace app

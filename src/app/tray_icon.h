#pragma once

#include "skin/skinned_menu.h"

#include <QAction>
#include <QIcon>
#include <QSystemTrayIcon>

#include <filesystem>
#include <functional>
#include <memory>

namespace app {

// The program's place in the notification area: its icon shows whether a keyboard is attached, its menu
// offers "Config" (the default item), "Check Update" (hidden) and "Exit", and a double click opens the main
// window while "Config" is enabled.
class TrayIcon
{
public:
    TrayIcon();
    ~TrayIcon();

    std::function<void()> onConfig;
    std::function<void()> onCheckUpdate;
    std::function<void()> onExit;
    // The lighting server's check item was switched.
    std::function<void(bool on)> onRgbServer;

    // Loads "Icon.ico" and "IconUnplug.ico" from the folder, each only when it exists. The attached icon,
    // when it loaded and is not empty, also becomes the application's icon.
    void LoadIcons(const std::filesystem::path& folder);
    bool HasAttachedIcon() const { return !attached_.isNull(); }

    void Show(const QString& hint);
    bool IsVisible() const { return tray_.isVisible(); }
    // The tray state: attached shows the attached icon and enables "Config"; otherwise the unplugged icon
    // (the attached one when there is none) and "Config" disabled. Without the attached icon the icon stays.
    void SetAttached(bool attached);
    bool IsAttached() const { return attachedState_; }

    // The menu is taken away during start-up and given back at its end.
    void AttachMenu(bool attach);
    // While the mouse handling is off, clicks on the icon do nothing.
    void EnableMouse(bool enable) { mouseEnabled_ = enable; }
    bool IsMouseEnabled() const { return mouseEnabled_; }

    void SetTexts(const QString& config, const QString& checkUpdate, const QString& exit);
    // The hint is the title, with the state on a line of its own when there is one; while no keyboard is
    // attached the disabled "Config" item names the state too.
    void SetState(const QString& title, const QString& state);
    QString Hint() const { return tray_.toolTip(); }
    // "Check Update" and the separator above it.
    void SetCheckUpdateVisible(bool visible);
    void SetCheckUpdateEnabled(bool enabled);
    // The check item of the lighting server for other programs.
    void SetRgbServerText(const QString& text) { rgbServer_->setText(text); }
    void SetRgbServerChecked(bool on) { rgbServer_->setChecked(on); }
    QAction& RgbServerItem() { return *rgbServer_; }
    // While the program is busy (a transfer, an update) every item is disabled; unlocked, each item takes its
    // own state again.
    void SetLocked(bool locked);
    bool IsLocked() const { return locked_; }

    QSystemTrayIcon& Icon() { return tray_; }
    QMenu& Menu() { return menu_; }
    QAction& ConfigItem() { return *config_; }
    QAction& CheckUpdateItem() { return *checkUpdate_; }
    QAction& ExitItem() { return *exit_; }
    bool ShowsAttachedIcon() const;
    bool ShowsUnpluggedIcon() const;

    // What a click or a double click on the icon does: opens the main window while "Config" is enabled. Linux
    // desktops open an application's window on a single click (the status-notifier way); a double click opens it
    // as well. The context menu and a middle click open nothing.
    static bool OpensWindow(QSystemTrayIcon::ActivationReason reason);
    void Activate();

private:
    QSystemTrayIcon tray_;
    skin::TSkinMenu menu_;
    QAction* config_ = nullptr;
    QAction* checkUpdateSeparator_ = nullptr; // the one above "Check Update"
    QAction* checkUpdate_ = nullptr;
    QAction* rgbServer_ = nullptr;
    QAction* exit_ = nullptr;
    QIcon attached_;
    QIcon unplugged_;
    QString configText_;
    QString state_;
    void RefreshItems();

    bool mouseEnabled_ = false;
    bool attachedState_ = false;
    bool checkUpdateEnabled_ = true;
    bool locked_ = false;
};

} // namespace app

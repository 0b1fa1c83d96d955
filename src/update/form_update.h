#pragma once

#include "device/device_services.h"
#include "skin/image_control.h"
#include "skin/skin.h"
#include "update/update_controller.h"

#include <QDialog>
#include <QLineEdit>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace update {

// The firmware update window: a borderless skinned window with two pages. The list page
// ("skin_update_hint.ini") offers the keyboards that have an update, one check box row each; the update page
// ("skin_update_exe.ini") updates the current keyboard from its built-in image or a HEX file and shows the
// progress and state of every run. The logic is UpdateController's; this window shows it.
class TFormUpdate final : public QDialog, private UpdateView
{
public:
    static constexpr int kStartMs = 100;
    static constexpr int kHighlightMs = 500;

    enum class Page
    {
        None,
        List,
        Update,
    };

    // mainWindowBounds: the window is centred over them.
    TFormUpdate(device::DeviceServices& services, UpdateController& controller, std::function<QRect()> mainWindowBounds,
                QWidget* parent = nullptr);
    ~TFormUpdate() override;

    // Opens the window modally, for an automatic update of the current keyboard or not, and returns when it
    // closes: QDialog::Rejected, or device::kDialogNotOpened when a skin cannot be loaded.
    int Execute(bool automatic);

    // The steps of Execute, for tests that drive the window without a modal loop.
    bool Open(bool automatic);
    void Finish();
    // Re-captions the open window in the language and face chosen now; the state shown stays, in the new language.
    void ApplyLanguage();

    Page CurrentPage() const { return page_; }
    bool LocalFileMode() const { return localFileMode_; }
    skin::TSkin* ListSkin() const { return listSkin_.get(); }
    skin::TSkin* UpdateSkin() const { return updateSkin_.get(); }
    QLineEdit& FirmwareNameEdit() { return *edit_; }
    QTimer& StartTimer() { return startTimer_; }
    QTimer& HighlightTimer() { return highlightTimer_; }
    // The element a click on it would reach: what the mouse does on the window.
    void Click(std::string_view element);
    // The face of the main window's font, which the window takes when it opens.
    std::function<std::string()> fontFace;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // ---- UpdateView ----
    void SetProgressRange(int maximum) override;
    void SetProgressPosition(int position) override;
    void SetProgressToMaximum() override;
    void ShowState(int textRow) override;
    void ShowFirmwareName(const std::string& text) override;
    void SetFirmwareNameEnabled(bool enabled) override;

    std::string Text(int row) const { return services_.Text(row); }
    void ApplyFont(bool redraw);
    void StyleListPage();
    void StyleUpdatePage();
    void FillList();
    void ShowPage(Page page);
    void SetButtonsEnabled(bool enabled);
    void OnListElement(std::string_view name);
    void OnUpdateElement(std::string_view name);
    void UpdateAll();
    void Browse();
    void AutomaticUpdate();
    void Highlight();

    device::DeviceServices& services_;
    UpdateController& controller_;
    std::function<QRect()> mainWindowBounds_;
    skin::ImageControl* image1_;
    skin::ImageControl* image2_;
    QLineEdit* edit_;
    std::unique_ptr<skin::TSkin> listSkin_;
    std::unique_ptr<skin::TSkin> updateSkin_;
    QTimer startTimer_;
    QTimer highlightTimer_;
    Page page_ = Page::None;
    bool localFileMode_ = false;
    bool automatic_ = false;
    bool open_ = false;
    bool highlighted_ = false;
    // The text row of the update page's state, 0 while it shows none.
    int stateRow_ = 0;
};

} // namespace update

#pragma once

#include "device/pages/page_elements.h"
#include "skin/image_control.h"
#include "skin/skin.h"

#include <QDialog>
#include <QRect>

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class QLineEdit;

namespace dialogs {

// Modal results of the edit dialogs.
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;

// What the edit dialogs take from the main window.
struct EditServices
{
    std::filesystem::path skinsFolder;
    std::function<std::string(int row)> text;
    // Lays a control over an element's text area in the main window's font; false (and the control hidden)
    // when the skin lacks the element.
    std::function<bool(skin::TSkin& skin, std::string_view element, QWidget& control, bool focus)> placeOverElement;
};

// The skinned modal window of the edit dialogs: borderless, its skin loaded for each opening and placed over
// the middle of an area, each element click handed to the dialog.
class TFormEdit : public QDialog
{
public:
    explicit TFormEdit(EditServices services, QWidget* parent = nullptr);
    ~TFormEdit() override;

    skin::TSkin* Skin() const { return skin_.get(); }

protected:
    // Enter presses "Ok", Escape "Cancel", as clicks do.
    void keyPressEvent(QKeyEvent* event) override;
    // False when the skin cannot be loaded.
    bool LoadSkin(std::string_view file, const QRect& area, std::function<void(skin::TSkinButton&)> onElement);
    void FreeSkin();
    // Each caption's look and its text in the current language.
    void SetCaptions(std::span<const pages::CaptionElement> captions);
    std::string Text(int row) const;
    const EditServices& Services() const { return services_; }
    // A borderless edit without context menu, as the dialogs lay them over their elements.
    QLineEdit* MakeEdit(int maxLength);

private:
    EditServices services_;
    skin::ImageControl* image1_;
    std::unique_ptr<skin::TSkin> skin_;
};

} // namespace dialogs

/*
 * Runs the one skinned message box. Each ShowMessage builds a new TSkin on the dialog's
 * ImageControl and wires its button handler to end exec() with kModalOk or kModalCancel. It then
 * places the window over the main window's bounds, fills in the captions and waits in exec(). The
 * skin is destroyed after exec returns, and the open count goes up before and down after so the
 * program is told whether a message is open. A process-wide pointer set by SetMessageBoxForm lets
 * ShowMessageBox reach the form; the destructor clears it while it still points here.
 */
#include "skin/message_box.h"

#include "core/text_rows.h"
#include "skin/dialog_keys.h"

#include <QKeyEvent>

namespace skin {
namespace {

// A function-local static returned by reference, so the setter can assign it and readers see null
// until a form registers.
TFormHint*& MessageBoxForm()
{
    static TFormHint* form = nullptr;
    return form;
}

// The window shape's transparent colour of the message skins.
constexpr core::Colour kWhite = 0xFFFFFF;

} // namespace

TFormHint::TFormHint(MessageBoxServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), services_(std::move(services)),
      image1_(new ImageControl(this))
{
    setModal(true);
}

TFormHint::~TFormHint()
{
    // The skin goes first, while image1_ still exists, because its destructor hands that control a
    // copy of the surface.
    skin_.reset();
    if (MessageBoxForm() == this) {
        MessageBoxForm() = nullptr;
    }
}

std::string TFormHint::Text(int row) const
{
    return services_.text ? services_.text(row) : std::string();
}

void TFormHint::ChangeOpenCount(int delta)
{
    openCount_ += delta;
    if (services_.openCountChanged) {
        services_.openCountChanged(openCount_);
    }
}

void TFormHint::SetUpCaptions(const std::string& message, const std::string& title, const std::string& message2)
{
    // Title 16-point bold, message 12 bold, second message 8 plain, all in white; the buttons use
    // 10 bold with the four state colours normal, over, down and disabled.
    const FontRecord titleFont{16, font_style::kBold, kWhite};
    const FontRecord messageFont{12, font_style::kBold, kWhite};
    const FontRecord secondFont{8, 0, kWhite};
    const LookColours buttonColours{0x808080, 0xC0C0C0, 0xFFFFFF, 0x4B4B4B};
    // The caption elements are passed disabled = true, so they are not live buttons; an empty
    // title falls back to the warning text row.
    skin_->SetCaptionStyle("Caption Title", title.empty() ? Text(core::kTextWarning) : title, 0, titleFont, true, false,
                           true);
    skin_->SetCaptionStyle("Caption Message", message, -1, messageFont, true, true, true);
    skin_->SetCaptionStyle("Caption Message1", message2, 0, secondFont, true, true, true);
    skin_->SetCaptionStyle("Ok", Text(core::kTextOk), 0, 10, font_style::kBold, buttonColours, false, false, false);
    skin_->SetCaptionStyle("Cancel", Text(core::kTextCancel), 0, 10, font_style::kBold, buttonColours, false, false,
                           false);
    // An empty name draws every element once after all styles are set, then forces a full repaint.
    skin_->RedrawButtons({}, false);
}

int TFormHint::ShowMessage(std::string_view skinFile, const std::string& message, const std::string& title,
                           const std::string& message2)
{
    // A second request while a message shows gets Cancel at once; the open count is not touched.
    if (isVisible()) {
        return kModalCancel;
    }
    ChangeOpenCount(1);
    skin_.reset();
    // The handler ignores a null element and any name but "Ok", "Cancel" and "Exit"; done() ends
    // exec() with the mapped result.
    skin_ = TSkin::CreateSkin(
        services_.skinsFolder, skinFile, this, image1_,
        [this](TSkin&, TSkinButton* element) {
            if (element == nullptr) {
                return;
            }
            if (element->Name() == "Ok") {
                done(kModalOk);
            } else if (element->Name() == "Cancel" || element->Name() == "Exit") {
                done(kModalCancel);
            }
        },
        0, 0);
    // When the skin files cannot be loaded, the result stays Cancel and the dialog is never shown.
    int result = kModalCancel;
    if (skin_) {
        const QRect bounds = services_.mainWindowBounds ? services_.mainWindowBounds() : QRect();
        // The QRect is turned into left, top, right and bottom edges; without a bounds service a
        // null QRect is passed.
        skin_->PlaceWindow(
            {bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()}, true,
            kWhite);
        SetUpCaptions(message, title, message2);
        // Any end of exec() other than Ok, such as a close by other means, maps to Cancel.
        result = exec() == kModalOk ? kModalOk : kModalCancel;
    }
    skin_.reset();
    ChangeOpenCount(-1);
    return result;
}

void SetMessageBoxForm(TFormHint* form)
{
    MessageBoxForm() = form;
}

int ShowMessageBox(std::string_view skinFile, const std::string& message, const std::string& title,
                   const std::string& message2)
{
    TFormHint* form = MessageBoxForm();
    return form != nullptr ? form->ShowMessage(skinFile, message, title, message2) : kModalCancel;
}

void TFormHint::keyPressEvent(QKeyEvent* event)
{
    if (!skin::TakeDialogKey(skin_.get(), *event)) {
        QDialog::keyPressEvent(event);
    }
}

} // namespace skin

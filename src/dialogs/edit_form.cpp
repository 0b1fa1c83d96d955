/*
 * Builds the borderless modal window that the edit dialogs share. Each opening loads a skin into
 * the image control, places it over the given area and passes element clicks to the dialog's
 * handler, until FreeSkin drops the skin again. Captions are styled from a table, with their text
 * taken from the host's text service. Edits are made hidden, so a dialog can lay them over skin
 * elements once the skin is loaded.
 */
#include "dialogs/edit_form.h"

#include "skin/dialog_keys.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace dialogs {

namespace {

// The window shape's transparent colour of the dialog skins.
constexpr core::Colour kShapeColour = 0xFFFFFF;

} // namespace

TFormEdit::TFormEdit(EditServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), services_(std::move(services)),
      image1_(new skin::ImageControl(this))
{
    setModal(true);
}

TFormEdit::~TFormEdit() = default;

bool TFormEdit::LoadSkin(std::string_view file, const QRect& area, std::function<void(skin::TSkinButton&)> onElement)
{
    // The previous skin is released first, so a reopening never starts from an earlier skin.
    skin_.reset();
    skin_ = skin::TSkin::CreateSkin(
        services_.skinsFolder, file, this, image1_,
        [onElement = std::move(onElement)](skin::TSkin&, skin::TSkinButton* element) {
            // Clicks that carry no element, and every click when no handler was given, are
            // dropped.
            if (element != nullptr && onElement) {
                onElement(*element);
            }
        },
        0, 0);
    if (!skin_) {
        return false;
    }
    // PlaceWindow takes left, top, right and bottom, so width and height are added back: an area
    // at (10, 20) sized 300 by 200 becomes (10, 20, 310, 220).
    skin_->PlaceWindow({area.left(), area.top(), area.left() + area.width(), area.top() + area.height()}, true,
                       kShapeColour);
    return true;
}

void TFormEdit::FreeSkin()
{
    skin_.reset();
}

void TFormEdit::SetCaptions(std::span<const pages::CaptionElement> captions)
{
    for (const pages::CaptionElement& caption : captions) {
        // Grey captions take light grey and white as their second and third looks; any other
        // colour repeats itself there, and all use the disabled grey last.
        const bool lit = caption.colour == pages::kGrey;
        const skin::LookColours colours(caption.colour, lit ? pages::kLightGrey : caption.colour,
                                        lit ? pages::kWhite : caption.colour, pages::kDisabledGrey);
        // A negative row means the table's fixed text is shown instead of a text row.
        const std::string text = caption.row >= 0 ? Text(caption.row) : std::string(caption.fixedText);
        skin_->SetCaptionStyle(caption.name, text, caption.alignment, caption.size, skin::font_style::kBold, colours,
                               false, caption.multiLine, false);
    }
}

std::string TFormEdit::Text(int row) const
{
    // Gives empty text when the host supplied no text service.
    return services_.text ? services_.text(row) : std::string();
}

QLineEdit* TFormEdit::MakeEdit(int maxLength)
{
    auto* edit = new QLineEdit(this);
    edit->setFrame(false);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setMaxLength(maxLength);
    edit->hide();
    return edit;
}

void TFormEdit::keyPressEvent(QKeyEvent* event)
{
    // The dialog's default key handling runs only for keys that TakeDialogKey did not take.
    if (!skin::TakeDialogKey(skin_.get(), *event)) {
        QDialog::keyPressEvent(event);
    }
}

} // namespace dialogs

/*
 * Hosts one key dialog at a time: each mode has a page factory, and Open builds the mode's skin,
 * captions it, creates the page and runs the dialog modally until Finish closes it. The page edits
 * editRecord_, a copy of the caller's record, which is copied back only when the result is
 * kResultOk. Skin clicks arrive in Clicked: "Ok", "Cancel" and "Exit" go to Finish, and every
 * other element goes to the page. Finish runs the page's Confirm for "Ok" and turns a refused
 * confirmation into kResultCancel.
 */
#include "macro/window/form_setup.h"

#include "skin/dialog_keys.h"

#include <QKeyEvent>

namespace macro {

namespace {

// The window shape's transparent colour of the generated skins.
constexpr core::Colour kWhite = 0xFFFFFF;
// A title caption always gets this size and bold, whatever size its CaptionElement carries.
constexpr int kTitleSize = 16;

} // namespace

TFormSetup::TFormSetup(SetupServices services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), services_(std::move(services)),
      image_(new skin::ImageControl(this))
{
    setModal(true);
}

TFormSetup::~TFormSetup()
{
    // The page is released before the skin, the reverse of the order in which Open creates them.
    page_.reset();
    skin_.reset();
}

void TFormSetup::SetPageFactory(SetupMode mode, PageFactory factory)
{
    // The mode's value indexes a five-slot array, so it must lie in 0..4; setting a mode again
    // replaces its factory.
    factories_[static_cast<std::size_t>(mode)] = std::move(factory);
}

std::string TFormSetup::Text(int row) const
{
    // Without a text lookup every row reads as an empty string.
    return services_.texts ? services_.texts(row) : std::string();
}

QRect TFormSetup::ElementRect(std::string_view name) const
{
    // Without a skin, or with no element of that name, the result is an empty QRect.
    const skin::TSkinButton* element = skin_ ? skin_->FindButton(name) : nullptr;
    if (element == nullptr) {
        return {};
    }
    const skin::Rect& r = element->Rectangle();
    // Converts the skin's rectangle into Qt's x, y, width and height.
    return {r.left, r.top, r.Width(), r.Height()};
}

void TFormSetup::PlaceControl(QWidget& control, std::string_view element) const
{
    const QRect rect = ElementRect(element);
    control.setGeometry(rect);
    control.setVisible(!rect.isEmpty());
}

QImage TFormSetup::Background(const QRect& rect) const
{
    return image_->Picture().copy(rect);
}

void TFormSetup::Caption(skin::TSkin& skin, std::span<const CaptionElement> captions) const
{
    for (const CaptionElement& caption : captions) {
        // Only grey captions get light grey and white as their second and third look colours;
        // every other colour fills the first three slots itself.
        const bool lit = caption.colour == pages::kGrey;
        const skin::LookColours colours(caption.colour, lit ? pages::kLightGrey : caption.colour,
                                        lit ? pages::kWhite : caption.colour, pages::kDisabledGrey);
        // A non-negative row is looked up in the texts; a negative row uses the caption's fixed
        // text.
        std::string text = caption.row >= 0 ? Text(caption.row) : std::string(caption.fixedText);
        const int size = caption.name == element::kTitle ? kTitleSize : caption.size;
        skin.SetCaptionStyle(caption.name, text, caption.alignment, size,
                             caption.name == element::kTitle ? skin::font_style::kBold : 0, colours, false,
                             caption.multiLine, false);
    }
}

int TFormSetup::Open(SetupMode mode, ButtonRecord& record)
{
    const PageFactory& factory = factories_[static_cast<std::size_t>(mode)];
    // A mode without a factory, or a window that is already showing, cancels at once and leaves
    // the caller's record untouched.
    if (!factory || isVisible()) {
        return kResultCancel;
    }
    mode_ = mode;
    // The page edits this copy; the caller's record changes only at the copy back below, after
    // kResultOk.
    editRecord_ = record;
    finishing_ = false;
    page_.reset();
    skin_.reset();
    // Clicks on any element of the new skin are routed to Clicked.
    skin_ = skin::TSkin::CreateSkin(
        services_.skinsFolder, device::DialogSkinOf(ItemDialogOf(mode)), this, image_,
        [this](skin::TSkin&, skin::TSkinButton* element) { Clicked(element); }, 0, 0);
    int result = kResultCancel;
    if (skin_) {
        const QRect bounds = services_.mainWindowBounds ? services_.mainWindowBounds() : QRect();
        // The main window's bounds go over as left, top, right and bottom.
        skin_->PlaceWindow(
            {bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height()}, true,
            kWhite);
        Caption(*skin_, CaptionsOf(mode));
        // The title caption also becomes the window title.
        for (const CaptionElement& caption : CaptionsOf(mode)) {
            if (caption.name == element::kTitle) {
                setWindowTitle(QString::fromStdString(Text(caption.row)));
            }
        }
        page_ = factory(*this);
        // A page whose Open returns false skips exec, so the result stays kResultCancel.
        if (page_ && page_->Open()) {
            result = exec() == kResultOk ? kResultOk : kResultCancel;
        }
        // Close runs whether or not the dialog was shown.
        if (page_) {
            page_->Close();
        }
    }
    if (result == kResultOk) {
        record = editRecord_;
    }
    page_.reset();
    skin_.reset();
    return result;
}

void TFormSetup::Finish(int result)
{
    // finishing_ lets only the first of two closing requests through, for example an "Ok" click
    // and Enter arriving before the dialog has closed.
    if (finishing_ || !isVisible()) {
        return;
    }
    // If the page refuses to confirm "Ok", the window still closes, but as Cancel, so the edited
    // copy is thrown away.
    if (result == kResultOk && !(page_ && page_->Confirm())) {
        result = kResultCancel;
    }
    finishing_ = true;
    done(result);
}

void TFormSetup::Clicked(skin::TSkinButton* element)
{
    if (element == nullptr) {
        return;
    }
    if (element->Name() == element::kOk) {
        Finish(kResultOk);
    } else if (element->Name() == element::kCancel || element->Name() == element::kExit) {
        Finish(kResultCancel);
    } else if (page_) {
        page_->Click(*element);
    }
}

void TFormSetup::keyPressEvent(QKeyEvent* event)
{
    if (!skin::TakeDialogKey(skin_.get(), *event)) {
        QDialog::keyPressEvent(event);
    }
}

} // namespace macro

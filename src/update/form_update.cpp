/*
 * Runs the modal firmware update window on two skins loaded from the skins folder, one per page,
 * whose clicks reach OnListElement or OnUpdateElement through one shared handler. Open loads and
 * styles both skins and picks the first page. Finish frees them again and returns at once unless
 * open_ is set, so Execute, reject and the destructor may all call it. Update runs go to
 * UpdateController, which reports back through the UpdateView methods at the end. While a run goes
 * on, the buttons are disabled, the hint blinks on highlightTimer_ and closing is refused. Program
 * switching is off from Open until Finish.
 */
#include "update/form_update.h"

#include "update/update_elements.h"

#include <QCloseEvent>

namespace update {
namespace {

// The window shape's transparent colour of the generated skins.
constexpr core::Colour kWhite = 0xFFFFFF;
constexpr core::Colour kGrey = 0xC0C0C0;
// Colours are 0xBBGGRR.
constexpr core::Colour kRed = 0x0000FF;
constexpr core::Colour kDarkRed = 0x000080;
const skin::LookColours kButtonColours{0xC0C0C0, 0xFFFFFF, 0xFFFFFF, 0x4B4B4B};

// Right and bottom are one past the last pixel: a QRect at (10, 20) sized 100×50 gives {10, 20,
// 110, 70}. QRect::right() would give 109, so the width is added instead.
skin::Rect Bounds(const QRect& area)
{
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

} // namespace

TFormUpdate::TFormUpdate(device::DeviceServices& services, UpdateController& controller,
                         std::function<QRect()> mainWindowBounds, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), services_(services), controller_(controller),
      mainWindowBounds_(std::move(mainWindowBounds)), image1_(new skin::ImageControl(this)),
      image2_(new skin::ImageControl(this)), edit_(new QLineEdit(this))
{
    // The image controls and the edit stay hidden until ShowPage shows the one that belongs to the
    // page.
    setModal(true);
    image1_->hide();
    image2_->hide();
    edit_->setReadOnly(true);
    edit_->setContextMenuPolicy(Qt::NoContextMenu);
    edit_->hide();
    startTimer_.setInterval(kStartMs);
    // The timer repeats, but AutomaticUpdate stops it on its first tick, so an automatic opening
    // starts one run about kStartMs after the event loop runs.
    startTimer_.setSingleShot(false);
    QObject::connect(&startTimer_, &QTimer::timeout, this, [this] { AutomaticUpdate(); });
    highlightTimer_.setInterval(kHighlightMs);
    QObject::connect(&highlightTimer_, &QTimer::timeout, this, [this] { Highlight(); });
}

TFormUpdate::~TFormUpdate()
{
    // When reject or Execute has already finished the window, this call does nothing.
    Finish();
}

int TFormUpdate::Execute(bool automatic)
{
    // Open returns false when the window is already open or a skin cannot be loaded; exec is then
    // never entered.
    if (!Open(automatic)) {
        return device::kDialogNotOpened;
    }
    // reject has usually finished the window by the time exec returns, and Finish then returns at
    // once.
    const int result = exec();
    Finish();
    return result;
}

bool TFormUpdate::Open(bool automatic)
{
    if (open_) {
        return false;
    }
    startTimer_.stop();
    // Switching stays off while the window is open; the failed load below and Finish both turn it
    // back on.
    services_.SetProgramSwitching(false, false);
    // The handler tells the skins apart by comparing the calling skin's address with listSkin_. It
    // ignores calls that carry no element.
    const auto handler = [this](skin::TSkin& skin, skin::TSkinButton* element) {
        if (element == nullptr) {
            return;
        }
        if (&skin == listSkin_.get()) {
            OnListElement(element->Name());
        } else {
            OnUpdateElement(element->Name());
        }
    };
    // listSkin_ is set before the update skin is created, and the handler compares against it.
    listSkin_ = skin::TSkin::CreateSkin(services_.SkinsFolder(), kListSkin, this, image1_, handler, 0, 0);
    updateSkin_ = skin::TSkin::CreateSkin(services_.SkinsFolder(), kUpdateSkin, this, image2_, handler, 0, 0);
    // If either skin is missing, both are dropped and open_ stays false, so no half-opened window
    // remains.
    if (!listSkin_ || !updateSkin_) {
        listSkin_.reset();
        updateSkin_.reset();
        services_.SetProgramSwitching(true, false);
        return false;
    }
    open_ = true;
    // Reset so that ApplyLanguage does not bring back a state left from an earlier opening.
    stateRow_ = 0;
    setWindowTitle(QString::fromStdString(Text(core::kTextUpdate)));
    automatic_ = automatic;
    // An automatic run, or no keyboard with an update, goes straight to the update page. Otherwise
    // the list page comes first.
    localFileMode_ = automatic || controller_.Rows().empty();
    // No redraw is needed yet, since nothing has been drawn.
    ApplyFont(false);
    StyleListPage();
    StyleUpdatePage();
    FillList();
    ShowPage(localFileMode_ ? Page::Update : Page::List);
    if (automatic) {
        startTimer_.start();
    }
    return true;
}

void TFormUpdate::Finish()
{
    // Finish is idempotent: a second call returns here.
    if (!open_) {
        return;
    }
    startTimer_.stop();
    highlightTimer_.stop();
    hide();
    edit_->hide();
    // With both skins gone and page_ set to None, Click finds no skin and does nothing.
    listSkin_.reset();
    updateSkin_.reset();
    page_ = Page::None;
    open_ = false;
    services_.SetProgramSwitching(true, false);
}

void TFormUpdate::ApplyLanguage()
{
    // Every step below dereferences both skins, so nothing is done while the window is closed.
    if (!open_) {
        return;
    }
    setWindowTitle(QString::fromStdString(Text(core::kTextUpdate)));
    ApplyFont(true);
    for (const UpdateCaption& caption : kUpdateCaptions) {
        skin::TSkin& skin = caption.skin == kListSkin ? *listSkin_ : *updateSkin_;
        // The state is left out of the loop because it shows stateRow_, which the next line
        // re-translates; row 0 clears it.
        if (caption.name != kState) {
            skin.SetCaption(caption.name, Text(caption.row));
        }
    }
    updateSkin_->SetCaption(kState, stateRow_ != 0 ? Text(stateRow_) : std::string());
    // The list page's state names a keyboard left in its boot loader in the new language.
    FillList();
}

void TFormUpdate::ApplyFont(bool redraw)
{
    // Without a fontFace provider, the skins keep their own fonts.
    if (fontFace) {
        const std::string face = fontFace();
        listSkin_->SetSkinFont(face, 1, redraw);
        updateSkin_->SetSkinFont(face, 1, redraw);
    }
}

void TFormUpdate::StyleListPage()
{
    skin::TSkin& skin = *listSkin_;
    skin.SetCaptionStyle(kTitle, Text(core::kTextUpdate), 0, skin::FontRecord{16, skin::font_style::kBold, kWhite},
                         true, false, false);
    for (const UpdateCaption& caption : kUpdateCaptions) {
        // The title is skipped here because it was styled just above with its own font.
        if (caption.skin == kListSkin && caption.name != kTitle) {
            skin.SetCaptionStyle(caption.name, Text(caption.row), 0, caption.size,
                                 caption.bold ? skin::font_style::kBold : 0, kButtonColours, false, false, false);
        }
    }
    // Each row element starts empty and hidden from content; FillList gives it a keyboard's text
    // and check state.
    for (std::string_view row : kRowElements) {
        skin.MakeGroupMember(row, -1, false);
        skin.SetCaptionStyle(row, "", -1, kRowSize, 0, skin::LookColours(kGrey, kWhite, kWhite), false, false, false);
    }
    // The state starts empty; FillList writes the first keyboard left in its boot loader.
    skin.SetCaptionStyle(kState, "", 0, skin::FontRecord{10, skin::font_style::kBold, kRed}, true, true, false);
    // No keyboard of this design takes its firmware from elsewhere.
    skin.SetEnabled(kDownload, false);
}

void TFormUpdate::StyleUpdatePage()
{
    skin::TSkin& skin = *updateSkin_;
    skin.SetCaptionStyle(kTitle, Text(core::kTextUpdate), 0, skin::FontRecord{16, skin::font_style::kBold, kWhite},
                         true, false, false);
    skin.SetCaptionStyle(kPath, Text(core::kTextPathLocal), -1, skin::FontRecord{10, skin::font_style::kBold, kGrey},
                         true, false, false);
    // Only Browse and Close are looked up in kUpdateCaptions, and both are bold whatever the table
    // says.
    for (std::string_view button : {kBrowse, kClose}) {
        for (const UpdateCaption& caption : kUpdateCaptions) {
            if (caption.skin == kUpdateSkin && caption.name == button) {
                skin.SetCaptionStyle(button, Text(caption.row), 0, caption.size, skin::font_style::kBold,
                                     kButtonColours, false, false, false);
            }
        }
    }
    // The hint is red at rest; SetButtonsEnabled makes it blink during a run.
    skin.SetCaptionStyle(kHint, Text(core::kTextUpdateWarning), 0, skin::FontRecord{kHintSize, 0, kRed}, true, true,
                         false);
    skin.SetCaptionStyle(kState, "", 0, skin::FontRecord{10, skin::font_style::kBold, kWhite}, true, true, false);
    skin.SetCaptionStyle(kTarget, "", 0, skin::FontRecord{kTargetSize, 0, kGrey}, true, false, false);
    // Starts as 0..100; SetProgressRange sets the real range for each run.
    skin.MakePercentBar(kProgress, 0, 100, 0, 0, true, false);
    skin.SetEnabled(kProgress, false);
}

void TFormUpdate::FillList()
{
    skin::TSkin& skin = *listSkin_;
    // All rows are hidden first, so rows of keyboards no longer offered disappear.
    skin.SetVisible(std::span<const std::string_view>(kRowElements), false);
    const std::vector<UpdateRow> rows = controller_.Rows();
    // Rows stops at kUpdateRows, and the loop also stops at the number of row elements, so surplus
    // keyboards get no row.
    for (std::size_t i = 0; i < rows.size() && i < kRowElements.size(); ++i) {
        skin.SetCaption(kRowElements[i], rows[i].text);
        skin.SetChecked(kRowElements[i], rows[i].checked);
        skin.SetVisible(kRowElements[i], true);
    }
    // Update is clickable only while at least one row is checked.
    skin.SetEnabled(kUpdate, controller_.AnyRowChecked());
    // A keyboard that an update left in its boot loader has no working program: the state of that update says so.
    std::string state;
    for (const UpdateRow& row : rows) {
        // Only the first marked keyboard is named: with rows A (no mark), B (mark 5) and C (mark
        // 7), the state is B's name, ": " and Text(5).
        if (const int left = controller_.LeftInBootLoader(*row.model); left != 0 && state.empty()) {
            state = row.model->DisplayName() + ": " + Text(left);
        }
    }
    // An empty state clears a message left from an earlier fill.
    skin.SetCaption(kState, state);
}

void TFormUpdate::ShowPage(Page page)
{
    page_ = page;
    // Any page other than List uses the update skin.
    skin::TSkin& shown = page == Page::List ? *listSkin_ : *updateSkin_;
    image1_->setVisible(page == Page::List);
    image2_->setVisible(page == Page::Update);
    // Without main window bounds, an empty QRect gives {0, 0, 0, 0} to place against.
    shown.PlaceWindow(Bounds(mainWindowBounds_ ? mainWindowBounds_() : QRect()), true, kWhite);
    shown.RedrawButtons({}, false);
    if (page != Page::Update) {
        edit_->hide();
        return;
    }
    // The edit is cleared on every showing and laid over the text area of the file name element,
    // in the skin's coordinates. Without that element, this call does not show it.
    edit_->clear();
    if (const skin::TSkinButton* place = updateSkin_->FindButton(kFileName)) {
        const skin::Rect& area = place->TextArea();
        edit_->setGeometry(area.left, area.top, area.Width(), area.Height());
        edit_->show();
        edit_->raise();
    }
    // A keyboard that an update left in its boot loader says so before anything else is done.
    if (const device::TClassDevice* current = services_.CurrentModel(); current != nullptr) {
        if (const int state = controller_.LeftInBootLoader(*current); state != 0) {
            ShowState(state);
        }
    }
    // Enabling also stops the hint from blinking if an earlier run left it on.
    SetButtonsEnabled(true);
}

void TFormUpdate::SetButtonsEnabled(bool enabled)
{
    updateSkin_->SetEnabled({kClose, kExit}, enabled);
    // Browse additionally needs local file mode outside an automatic opening, the same rule that
    // Browse itself checks.
    updateSkin_->SetEnabled(kBrowse, enabled && localFileMode_ && !automatic_);
    listSkin_->SetEnabled({kCancel, kExit}, enabled);
    if (enabled) {
        highlightTimer_.stop();
        highlighted_ = false;
        // The hint is reset to red, so a blink stopped in its dark phase does not stay dark.
        updateSkin_->SetTextColour(kHint, kRed, true);
    } else {
        highlightTimer_.start();
    }
}

void TFormUpdate::Highlight()
{
    // The phase flips on every tick, so the hint changes colour each kHighlightMs.
    highlighted_ = !highlighted_;
    if (updateSkin_) {
        updateSkin_->SetTextColour(kHint, highlighted_ ? kDarkRed : kRed, true);
    }
}

void TFormUpdate::Click(std::string_view element)
{
    // With page_ set to None this picks the update skin, which is null after Finish.
    skin::TSkin* skin = page_ == Page::List ? listSkin_.get() : updateSkin_.get();
    const skin::TSkinButton* button = skin != nullptr ? skin->FindButton(element) : nullptr;
    if (button == nullptr || !button->Visible()) {
        return;
    }
    const skin::Rect& area = button->Rectangle();
    // The element is hit at its centre: the area {10, 20, 110, 70} gives (60, 45).
    const int x = (area.left + area.right) / 2;
    const int y = (area.top + area.bottom) / 2;
    // The skin gets the calls the mouse would cause. The element's handler can run during the
    // second call.
    skin->MouseEvent(x, y, false, true);
    skin->MouseEvent(x, y, true, true);
    // The handler may have closed the window and freed the skin.
    if (skin == listSkin_.get() || skin == updateSkin_.get()) {
        skin->MouseEvent(x, y, false, true);
    }
}

void TFormUpdate::OnListElement(std::string_view name)
{
    for (std::size_t i = 0; i < kRowElements.size(); ++i) {
        // Row element i stands for row i of Rows, because FillList filled them in that same order.
        if (name == kRowElements[i]) {
            controller_.ToggleRow(static_cast<int>(i));
            // The list is refilled so that the check box, the Update button and the state follow
            // the new choice.
            FillList();
            return;
        }
    }
    if (name == kUpdate) {
        if (controller_.AnyRowChecked()) {
            UpdateAll();
        }
    } else if (name == kCancel || name == kExit) {
        reject();
    }
}

void TFormUpdate::OnUpdateElement(std::string_view name)
{
    if (name == kBrowse) {
        Browse();
    } else if (name == kClose || name == kExit) {
        reject();
    }
}

void TFormUpdate::UpdateAll()
{
    // The update page shows the progress. Disabling the buttons makes the hint blink, and each
    // keyboard's row text goes to the target caption before its run.
    ShowPage(Page::Update);
    SetButtonsEnabled(false);
    controller_.UpdateChecked(*this, [this](const std::string& text) { updateSkin_->SetCaption(kTarget, text); });
    // A run can end with the window finished and its skins freed, so buttons are re-enabled only
    // while it is still open.
    if (open_) {
        SetButtonsEnabled(true);
    }
}

void TFormUpdate::Browse()
{
    device::TClassDevice* current = services_.CurrentModel();
    // These are the same conditions under which the Browse button is enabled.
    if (!localFileMode_ || automatic_ || current == nullptr) {
        return;
    }
    SetButtonsEnabled(false);
    updateSkin_->SetCaption(kTarget, UpdateController::RowText(*current));
    // The outcome is not needed here; the controller reports through this window's UpdateView
    // methods and its own message boxes.
    static_cast<void>(controller_.RunUpdate(*current, FirmwareSource::File, true, *this));
    if (open_) {
        SetButtonsEnabled(true);
    }
}

void TFormUpdate::AutomaticUpdate()
{
    // Stopped first, so each automatic opening starts exactly one run.
    startTimer_.stop();
    device::TClassDevice* current = services_.CurrentModel();
    // With the window closed or no current keyboard, there is nothing to update, so the window
    // closes.
    if (!open_ || current == nullptr) {
        reject();
        return;
    }
    SetButtonsEnabled(false);
    updateSkin_->SetCaption(kTarget, UpdateController::BuiltInText(*current));
    const RunOutcome outcome = controller_.RunUpdate(*current, FirmwareSource::BuiltIn, true, *this);
    if (open_) {
        SetButtonsEnabled(true);
    }
    // A refused run closes the window; after a run, it stays open to show the final state.
    if (outcome != RunOutcome::Ran) {
        reject();
    }
}

void TFormUpdate::closeEvent(QCloseEvent* event)
{
    // A keyboard half written must not lose the window that shows how its update ends.
    if (controller_.Running()) {
        // Refusing the event keeps the window on screen until the controller reports that no run
        // is going on.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFormUpdate::reject()
{
    // Cancel, Exit, Close and Escape all end here and are ignored during a run.
    if (controller_.Running()) {
        return;
    }
    // QDialog::reject is only called while the dialog is shown. A window opened with Open alone
    // and never shown is only finished.
    if (isVisible()) {
        QDialog::reject();
    }
    Finish();
}

// ---- UpdateView ----------------------------------------------------------------------------------------------

void TFormUpdate::SetProgressRange(int maximum)
{
    // The bar's range is set to 0..maximum and its value to 0.
    updateSkin_->SetPercentRange(kProgress, 0, maximum, 0);
}

void TFormUpdate::SetProgressPosition(int position)
{
    updateSkin_->SetPercentValue(kProgress, position);
}

void TFormUpdate::SetProgressToMaximum()
{
    // If the update skin has no progress element, nothing is changed.
    if (const skin::TSkinButton* bar = updateSkin_->FindButton(kProgress)) {
        updateSkin_->SetPercentValue(kProgress, bar->Maximum());
    }
}

void TFormUpdate::ShowState(int textRow)
{
    // The row is remembered so that ApplyLanguage can show the same state in a new language.
    stateRow_ = textRow;
    updateSkin_->SetCaption(kState, Text(textRow));
}

void TFormUpdate::ShowFirmwareName(const std::string& text)
{
    edit_->setText(QString::fromStdString(text));
    // The cursor goes to the end, so a long path shows its file name end.
    edit_->setCursorPosition(static_cast<int>(edit_->text().size()));
}

void TFormUpdate::SetFirmwareNameEnabled(bool enabled)
{
    edit_->setEnabled(enabled);
    if (enabled) {
        // Focus is given back only when the edit becomes usable.
        edit_->setFocus();
    }
}

} // namespace update

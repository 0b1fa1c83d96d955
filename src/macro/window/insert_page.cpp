/*
 * Builds the macro manager's insert overlay from two sub-skins, one for recording keys and one for
 * inserting a delay, both laid at the form's "Page Insert Option" place. Load creates them hidden,
 * with a number edit on each, and Open and Close switch which one is visible through ShowCurrent.
 * The page keeps its own ButtonRecord, whose delay flags and fixed delay feed Options for
 * recordings started here. Every click on either skin is handed to the Handler given at
 * construction; the owner decides what to do with it.
 */
#include "macro/window/insert_page.h"

#include "macro/macro_store.h"
#include "macro/window/setup_edits.h"

#include <algorithm>

namespace macro {

namespace {

namespace el = element;

// Radio group id that makes the delay-mode buttons of the record skin exclude each other.
constexpr int kDelayGroup = 1;

} // namespace

InsertPage::InsertPage(TFormSetup& form, Handler clicked)
    : form_(form), clicked_(std::move(clicked)), options_(NewMacroRecord())
{}

InsertPage::~InsertPage()
{
    // The edits live on the skins' image controls, which go with the skins.
    recordSkin_.reset();
    delaySkin_.reset();
}

std::unique_ptr<skin::TSkin> InsertPage::LoadSkin(std::string_view file, const QRect& place)
{
    // Each skin sits at the top-left of the place and hands non-null clicked elements to the
    // owner's handler, when one was given.
    std::unique_ptr<skin::TSkin> skin = skin::TSkin::CreateSkin(
        form_.Services().skinsFolder, file, &form_,
        [this](skin::TSkin&, skin::TSkinButton* element) {
            if (element != nullptr && clicked_) {
                clicked_(*element);
            }
        },
        place.left(), place.top());
    if (skin) {
        // The skins stay fixed and hidden until ShowCurrent shows the one for the current mode.
        skin->SetDraggable(false);
        skin->Image()->hide();
    }
    return skin;
}

bool InsertPage::Load()
{
    const QRect place = form_.ElementRect(el::kInsertPage);
    // Without the place element in the form's skin the page cannot load, and IsLoaded stays false.
    if (place.isEmpty()) {
        return false;
    }
    recordSkin_ = LoadSkin(kInsertRecordSkin, place);
    delaySkin_ = LoadSkin(kInsertDelaySkin, place);
    // Both skins must load; if either fails, both are dropped, so IsLoaded never reports a
    // half-loaded page.
    if (!IsLoaded()) {
        recordSkin_.reset();
        delaySkin_.reset();
        return false;
    }
    form_.Caption(*recordSkin_, kInsertRecordCaptions);
    form_.Caption(*delaySkin_, kInsertDelayCaptions);
    // Radio group id that makes the delay-mode buttons of the record skin exclude each other.
    recordSkin_->MakeGroupMember(kDelayModes, kDelayGroup);

    // The edit is always created, so the edit pointers are never null after a successful Load;
    // when the skin lacks the named element the edit simply stays hidden.
    const auto placeEdit = [](skin::TSkin& skin, std::string_view name) {
        QLineEdit* edit = NumberEdit(skin.Image());
        const skin::TSkinButton* element = skin.FindButton(name);
        if (element != nullptr) {
            const skin::Rect& r = element->Rectangle();
            edit->setGeometry(r.left, r.top, r.Width(), r.Height());
        }
        edit->setVisible(element != nullptr);
        return edit;
    };
    fixedDelayEdit_ = placeEdit(*recordSkin_, el::kFixedDelayEdit);
    delayEdit_ = placeEdit(*delaySkin_, el::kInsertDelayEdit);
    // The delay edit is bounded to 1..kMaxDelayMs, the same range InsertDelayMs clamps to.
    BoundNumberEdit(*delayEdit_, 1, kMaxDelayMs);
    // Each keystroke rewrites the edit with BoundedNumber's result within 1..kMaxDelayMs and
    // stores that value as the page's fixed delay.
    QObject::connect(fixedDelayEdit_, &QLineEdit::textEdited, fixedDelayEdit_, [this](const QString& text) {
        const int value = BoundedNumber(text, 1, kMaxDelayMs);
        fixedDelayEdit_->setText(QString::number(value));
        options_.SetFixedDelay(value);
    });
    return true;
}

void InsertPage::Open()
{
    if (!IsLoaded()) {
        return;
    }
    // Each opening resets the delay options to a new record's defaults and the delay edit to 20;
    // only the mode survives.
    options_ = NewMacroRecord();
    delayEdit_->setText(QString::number(kDefaultDelayMs));
    ShowOptions();
    // open_ is set before ShowCurrent, which makes the shown skin visible only while open_ is
    // true.
    open_ = true;
    ShowCurrent();
}

void InsertPage::Close()
{
    open_ = false;
    if (IsLoaded()) {
        recordSkin_->Image()->hide();
        delaySkin_->Image()->hide();
    }
}

void InsertPage::SetMode(Mode mode)
{
    mode_ = mode;
    ShowCurrent();
}

int InsertPage::InsertionPosition(int selected, int lineCount) const
{
    // An empty list gives -1, which MacroManagerPage::StartRecording treats as recording the macro
    // afresh.
    if (lineCount <= 0) {
        return -1;
    }
    const bool after = After();
    // With 5 lines and selected 2, "after" gives 3 and "before" gives 2; an out-of-range selection
    // gives 5 (the end) or 0.
    if (selected < 0 || selected >= lineCount) {
        return after ? lineCount : 0;
    }
    return after ? selected + 1 : selected;
}

bool InsertPage::TakeDelayChoice(std::string_view element)
{
    // A name that is not a delay radio leaves the options unchanged.
    if (std::find(kDelayModes.begin(), kDelayModes.end(), element) == kDelayModes.end()) {
        return false;
    }
    options_.SetRecordFlags(DelayFlagsOf(element, options_.RecordFlags()));
    return true;
}

int InsertPage::InsertDelayMs() const
{
    bool ok = false;
    // Text that does not parse, or a missing edit, gives 20 ms; parsed values are clamped, so "0"
    // becomes 1 and "5000" becomes 1000.
    const int value = delayEdit_ != nullptr ? delayEdit_->text().trimmed().toInt(&ok) : 0;
    return ok ? std::clamp(value, 1, kMaxDelayMs) : kDefaultDelayMs;
}

void InsertPage::Refresh(bool recording, bool okEnabled)
{
    if (!IsLoaded()) {
        return;
    }
    // On both skins the mode menu is locked while recording, and Ok follows okEnabled.
    for (skin::TSkin* skin : {recordSkin_.get(), delaySkin_.get()}) {
        skin->SetEnabled(el::kInsertModeSelect, !recording);
        skin->SetEnabled(el::kOk, okEnabled);
    }
    // Only the record skin has the delay radios and the fixed-delay edit.
    recordSkin_->SetEnabled(kDelayModes, !recording);
    fixedDelayEdit_->setEnabled(!recording);
    recordSkin_->SetCaption(el::kStartRecord, form_.Text(recording ? kRowStop : kRowStart));
}

skin::TSkin* InsertPage::Shown() const
{
    return RecordsKeys() ? recordSkin_.get() : delaySkin_.get();
}

void InsertPage::ShowOptions()
{
    // Checks the radio for the stored delay flags and shows the fixed delay clamped to
    // 1..kMaxDelayMs.
    recordSkin_->SetChecked(DelayChoiceOf(options_.RecordFlags()), true);
    fixedDelayEdit_->setText(QString::number(std::clamp(options_.FixedDelay(), 1, kMaxDelayMs)));
}

void InsertPage::ShowCurrent()
{
    if (!IsLoaded()) {
        return;
    }
    // Both skins show the same mode caption, so switching skins keeps the menu text.
    const std::string text = form_.Text(kInsertModeRows[static_cast<std::size_t>(mode_)]);
    recordSkin_->SetCaption(el::kInsertModeSelect, text);
    delaySkin_->SetCaption(el::kInsertModeSelect, text);
    skin::TSkin* shown = Shown();
    skin::TSkin* other = shown == recordSkin_.get() ? delaySkin_.get() : recordSkin_.get();
    // The skin not in use is always hidden; the one in use shows only while the page is open,
    // raised over the window's other controls.
    other->Image()->hide();
    shown->Image()->setVisible(open_);
    if (open_) {
        shown->Image()->raise();
    }
}

} // namespace macro

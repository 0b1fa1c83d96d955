/*
 * Supplies the hot-key and repeat modes of the key dialogs. CaptureEdit pairs a read-only edit
 * with a KeyCapture: it passes the capture a context (form active, edit shown and focused) and a
 * callback that stores the captured press word and shows its name. It also serves as the capture's
 * target, holding no events and refusing inserts. HotKeyPage keeps the modifier choices in
 * remembered_ while "None" disables the boxes, and RepeatPage reads the speed and times edits and
 * either a popup-chosen mouse button or a captured key. On Confirm each page writes its choice
 * into the form's edit record, and AddKeyModes registers all three.
 */
#include "macro/window/key_pages.h"

#include "macro/window/setup_edits.h"

namespace macro {

namespace {

namespace el = element;

// The mouse repeat offers three buttons, whose texts are the rows starting at kRowLeftClick.
constexpr int kButtonChoices = 3;

} // namespace

CaptureEdit::CaptureEdit(TFormSetup& form)
    : form_(form), edit_(new QLineEdit(&form)),
      capture_(
          new KeyCapture({[this] {
                              // The capture is told whether the form is the active window and
                              // whether this edit is shown and focused.
                              return StrokeContext{form_.isActiveWindow(), edit_->isVisible() && edit_->hasFocus()};
                          },
                          this,
                          [this](const StrokeOutcome& outcome) {
                              // Only an outcome that captured a key changes the stored word and
                              // the shown name.
                              if (outcome.captured) {
                                  key_ = outcome.captured->word;
                                  edit_->setText(QString::fromStdString(outcome.captured->name));
                              }
                          }},
                         &form))
{
    edit_->setAlignment(Qt::AlignCenter);
    // Read-only with no context menu, so the text changes only through captured keys.
    edit_->setReadOnly(true);
    edit_->setContextMenuPolicy(Qt::PreventContextMenu);
    edit_->setStyleSheet(kSetupEditLook);
    edit_->hide();
}

CaptureEdit::~CaptureEdit()
{
    // The capture, whose callbacks read edit_, is deleted before the edit.
    delete capture_;
    delete edit_;
}

void CaptureEdit::Open(std::string_view element, MacroEvent key)
{
    key_ = key;
    edit_->setText(QString::fromStdString(CapturedKeyName(key)));
    // PlaceControl hides the edit when the skin lacks the element; the filter is armed either way.
    form_.PlaceControl(*edit_, element);
    edit_->setFocus();
    capture_->Arm();
}

void CaptureEdit::Close()
{
    // Disarming first ends key capture before the edit disappears.
    capture_->Disarm();
    edit_->hide();
}

HotKeyPage::HotKeyPage(TFormSetup& form) : form_(form), capture_(form) {}

bool HotKeyPage::Open()
{
    skin::TSkin& skin = *form_.Skin();
    // Each box checks and unchecks on its own.
    for (std::string_view box : kModifierBoxes) {
        skin.MakeGroupMember(box, -1, false);
    }
    skin.MakeGroupMember(el::kNone, -1, false);
    const HotKeyChoice choice = HotKeyOf(form_.EditRecord());
    // remembered_ starts from the record, so it holds the modifiers even when "None" is already
    // set.
    remembered_ = choice.modifiers;
    skin.SetChecked(el::kNone, choice.none);
    // ShowNone runs after "None" is set, so the boxes follow it from the start.
    ShowNone();
    capture_.Open(el::kSingleKey, choice.key);
    return true;
}

void HotKeyPage::ShowNone()
{
    skin::TSkin& skin = *form_.Skin();
    // While "None" is checked the boxes show unchecked and are disabled; remembered_ is untouched,
    // so unchecking "None" brings the earlier choices back.
    const bool none = skin.IsChecked(el::kNone);
    for (std::size_t m = 0; m < kModifierBoxes.size(); ++m) {
        skin.SetChecked(kModifierBoxes[m], !none && remembered_[m]);
        skin.SetEnabled(kModifierBoxes[m], !none);
    }
}

void HotKeyPage::Click(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    if (name == el::kNone) {
        // The "None" state is written into the edited record at once, as well as being read again
        // in Confirm.
        form_.EditRecord().SetByte(ButtonRecord::kHotKeyNoneOffset, form_.Skin()->IsChecked(el::kNone) ? 1 : 0);
        ShowNone();
        return;
    }
    for (std::size_t m = 0; m < kModifierBoxes.size(); ++m) {
        if (name == kModifierBoxes[m]) {
            // Only clicks on a modifier box update its remembered state.
            remembered_[m] = form_.Skin()->IsChecked(name);
        }
    }
}

bool HotKeyPage::Confirm()
{
    HotKeyChoice choice;
    // The modifiers come from remembered_, not from the boxes, which show unchecked under "None";
    // a false answer from WriteHotKey makes Finish close the window as Cancel.
    choice.none = form_.Skin()->IsChecked(el::kNone);
    choice.modifiers = remembered_;
    choice.key = capture_.Key();
    return WriteHotKey(form_.EditRecord(), choice);
}

void HotKeyPage::Close()
{
    capture_.Close();
}

RepeatPage::RepeatPage(TFormSetup& form, bool mouse)
    : form_(form), mouse_(mouse), capture_(form), speed_(NumberEdit(&form)), times_(NumberEdit(&form))
{
    // Both edits stay hidden until Open places them; speed is bounded to 1..255 and times to
    // 0..255.
    speed_->hide();
    times_->hide();
    BoundNumberEdit(*speed_, kMinSpeed, kMaxNumber);
    BoundNumberEdit(*times_, kMinTimes, kMaxNumber);
}

RepeatPage::~RepeatPage()
{
    // The edits have the form as their Qt parent but are deleted here, so they never outlive the
    // page.
    delete speed_;
    delete times_;
}

bool RepeatPage::Open()
{
    const RepeatChoice choice = mouse_ ? MouseRepeatOf(form_.EditRecord()) : KeyRepeatOf(form_.EditRecord());
    speed_->setText(QString::number(choice.speed));
    times_->setText(QString::number(choice.times));
    form_.PlaceControl(*speed_, el::kSpeed);
    form_.PlaceControl(*times_, el::kTimes);
    // The mouse mode captions the repeat-button element with the chosen button; the key mode lays
    // the capture edit over that same element.
    if (mouse_) {
        ChooseButton(choice.button);
    } else {
        capture_.Open(el::kRepeatButton, choice.key);
    }
    return true;
}

void RepeatPage::ChooseButton(int button)
{
    // Out-of-range values fall back to 0; for example, 5 becomes 0 and shows row kRowLeftClick.
    button_ = button >= 0 && button < kButtonChoices ? button : 0;
    form_.Skin()->SetCaption(el::kRepeatButton, form_.Text(kRowLeftClick + button_));
}

void RepeatPage::Click(skin::TSkinButton& element)
{
    // Only the mouse mode reacts, only to the repeat-button element, and only when a popup service
    // exists.
    if (!mouse_ || element.Name() != el::kRepeatButton || !form_.Services().popup) {
        return;
    }
    std::vector<std::string> items;
    for (int b = 0; b < kButtonChoices; ++b) {
        items.push_back(form_.Text(kRowLeftClick + b));
    }
    const QRect rect = form_.ElementRect(el::kRepeatButton);
    // The menu opens below the element's bottom-left corner, mapped to screen coordinates.
    const int chosen = form_.Services().popup(items, form_.mapToGlobal(rect.bottomLeft()));
    // -1 (nothing chosen) keeps the current button.
    if (chosen >= 0) {
        ChooseButton(chosen);
    }
}

bool RepeatPage::Confirm()
{
    RepeatChoice choice;
    choice.button = button_;
    choice.key = capture_.Key();
    choice.speed = RepeatNumber(speed_->text().toStdString());
    choice.times = RepeatNumber(times_->text().toStdString());
    // The mouse repeat is always confirmed; in key mode, WriteKeyRepeat's answer decides whether
    // "Ok" stands.
    if (mouse_) {
        WriteMouseRepeat(form_.EditRecord(), choice);
        return true;
    }
    return WriteKeyRepeat(form_.EditRecord(), choice);
}

void RepeatPage::Close()
{
    capture_.Close();
    speed_->hide();
    times_->hide();
}

void AddKeyModes(TFormSetup& form)
{
    // Each factory builds a fresh page for every Open of the window; the bool picks the mouse
    // (true) or keyboard (false) repeat.
    form.SetPageFactory(SetupMode::HotKey, [](TFormSetup& owner) { return std::make_unique<HotKeyPage>(owner); });
    form.SetPageFactory(SetupMode::MouseRepeat,
                        [](TFormSetup& owner) { return std::make_unique<RepeatPage>(owner, true); });
    form.SetPageFactory(SetupMode::KeyboardRepeat,
                        [](TFormSetup& owner) { return std::make_unique<RepeatPage>(owner, false); });
}

} // namespace macro

/*
 * Carries out the window's services: a counted lock that disables and restores the window's child
 * controls, placement of floating controls over skin areas, and creation of run-time edits,
 * timers, popup menus and colour sets into the caller's slots. Each kind is recorded in its own
 * table capped at kTableSize; the tables hold guarded pointers, so a destroyed control leaves a
 * null entry. Edits send key presses through this object's event filter and text changes through
 * FindEdit, which finds the handlers given at creation in the two edit tables.
 */
#include "app/window_services.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPalette>

namespace app {

namespace {

QColor ToQColor(core::Colour colour)
{
    // Only red, green and blue are passed, so the colour is opaque.
    return QColor(core::RedOf(colour), core::GreenOf(colour), core::BlueOf(colour));
}

bool IsFloatingControl(const QWidget* widget)
{
    return dynamic_cast<const QLineEdit*>(widget) != nullptr ||
           dynamic_cast<const QAbstractItemView*>(widget) != nullptr ||
           dynamic_cast<const ColourPanel*>(widget) != nullptr ||
           dynamic_cast<const ColourTrackBar*>(widget) != nullptr;
}

bool HasBackground(const QWidget* widget)
{
    return IsFloatingControl(widget);
}

// A key handler: digits and control characters below 0x20 pass unchanged; any other character
// becomes 0, which drops the key.
void IsDigitOrControl(QWidget&, char16_t& key)
{
    if (!(key >= u'0' && key <= u'9') && key >= 0x20) {
        key = 0;
    }
}

} // namespace

QRect CentreOnTextHeight(const QRect& area, int textHeight)
{
    // An area with top 10 and height 30 and a text height of 15 gives top 10 + (30 - 15) / 2 = 17
    // and height 15.
    const int top = area.top() + (area.height() - textHeight) / 2;
    return QRect(area.left(), top, area.width(), textHeight);
}

WindowServices::WindowServices(QWidget& window) : window_(window) {}

// ---- Lock --------------------------------------------------------------------------------------------

void WindowServices::LockUserInterface(bool lock)
{
    // Only the first lock (count 0 to 1) and the last unlock (1 to 0) act; an unlock at 0 is
    // ignored, so the count never goes negative. Lock, lock, unlock, unlock acts on the first and
    // fourth call.
    bool acting = false;
    if (lock) {
        acting = lockCount_++ == 0;
    } else if (lockCount_ > 0) {
        acting = --lockCount_ == 0;
    }
    if (!acting) {
        return;
    }
    window_.setCursor(lock ? Qt::WaitCursor : Qt::ArrowCursor);
    if (lock) {
        savedStates_.clear();
        int index = 0;
        // Only the first kSavedStates children are remembered; later ones are still disabled.
        for (QWidget* control : window_.findChildren<QWidget*>()) {
            if (index++ < kSavedStates) {
                // The control's own state, not the one it inherits from a disabled parent.
                savedStates_.emplace_back(control, !control->testAttribute(Qt::WA_ForceDisabled));
            }
            control->setEnabled(false);
        }
    } else {
        // Children past the saved count are matched by position in findChildren's order and
        // enabled outright on unlock.
        int index = 0;
        for (QWidget* control : window_.findChildren<QWidget*>()) {
            if (index++ >= kSavedStates) {
                control->setEnabled(true);
            }
        }
        // Remembered controls return to their own state; one destroyed meanwhile reads null
        // through QPointer and is skipped.
        for (const auto& [control, enabled] : savedStates_) {
            if (control) {
                control->setEnabled(enabled);
            }
        }
        savedStates_.clear();
    }
    // Runs only on the two acting steps, never on nested ones.
    if (onLockChange) {
        onLockChange(lock);
    }
}

// ---- Floating controls ---------------------------------------------------------------------------------

void WindowServices::HideFloatingControls(QWidget& window)
{
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->isVisible() && IsFloatingControl(control)) {
            control->hide();
        }
    }
}

void WindowServices::PlaceAt(const Placement& placement, QWidget& control, bool focus) const
{
    QFont font = control.font();
    // The placement's font, when given, replaces the control's own.
    if (placement.font) {
        font = *placement.font;
    }
    // Smoothed text, as the skins draw theirs.
    font.setStyleStrategy(QFont::PreferAntialias);
    // Set only when it differs from the control's current font.
    if (font != control.font()) {
        control.setFont(font);
    }
    QRect area = placement.area;
    if (dynamic_cast<QLineEdit*>(&control) != nullptr) {
        // Only line edits are centred, on the height of the font just chosen.
        area = CentreOnTextHeight(area, QFontMetrics(font).height());
    }
    control.setGeometry(area);
    QPalette palette = control.palette();
    // The text colour is applied to any control, both as text and as window text.
    if (placement.textColour) {
        palette.setColor(QPalette::Text, ToQColor(*placement.textColour));
        palette.setColor(QPalette::WindowText, ToQColor(*placement.textColour));
    }
    // A back colour is applied only to floating controls; auto-fill makes the Window colour
    // actually paint.
    if (placement.backColour && HasBackground(&control)) {
        palette.setColor(QPalette::Base, ToQColor(*placement.backColour));
        palette.setColor(QPalette::Window, ToQColor(*placement.backColour));
        control.setAutoFillBackground(true);
    }
    control.setPalette(palette);
    control.show();
    control.raise();
    // Controls that take no focus are never focused.
    if (focus && control.focusPolicy() != Qt::NoFocus) {
        control.setFocus();
    }
}

// ---- Run-time controls ---------------------------------------------------------------------------------

bool WindowServices::CreatePopupMenu(skin::TSkinMenu*& slot, QWidget* owner)
{
    // A filled slot returns true without checking the table.
    if (slot != nullptr) {
        return true;
    }
    // With a full table the slot stays null.
    if (menus_.size() >= static_cast<std::size_t>(kTableSize)) {
        return false;
    }
    // The owner widget deletes the menu through Qt parenting; the table keeps only a guarded
    // pointer.
    slot = new skin::TSkinMenu(OwnerOr(owner));
    menus_.emplace_back(slot);
    return true;
}

bool WindowServices::AddEdit(std::vector<EditEntry>& table, QLineEdit& edit, bool readOnly, KeyHandler keyHandler,
                             ChangeHandler changeHandler, int maxLength)
{
    // Hidden until placed.
    edit.hide();
    edit.setFrame(false);
    edit.setReadOnly(readOnly);
    edit.setContextMenuPolicy(Qt::NoContextMenu);
    // A maxLength of 0 or less keeps QLineEdit's own limit.
    if (maxLength > 0) {
        edit.setMaxLength(maxLength);
    }
    // The filter handles typed keys and, for centred edits, the selection on focus.
    edit.installEventFilter(this);
    QObject::connect(&edit, &QLineEdit::textChanged, this, [this, control = &edit] {
        // Handlers are found in the tables when the text changes, not captured here.
        if (const EditEntry* entry = FindEdit(control); entry != nullptr && entry->changeHandler) {
            entry->changeHandler(*control);
        }
    });
    table.push_back({&edit, std::move(keyHandler), std::move(changeHandler)});
    return true;
}

bool WindowServices::CreateEdit(QLineEdit*& slot, bool readOnly, QWidget* owner, KeyHandler keyHandler,
                                ChangeHandler changeHandler, int maxLength)
{
    if (slot != nullptr) {
        return true;
    }
    if (edits_.size() >= static_cast<std::size_t>(kTableSize)) {
        return false;
    }
    slot = new QLineEdit(OwnerOr(owner));
    return AddEdit(edits_, *slot, readOnly, std::move(keyHandler), std::move(changeHandler), maxLength);
}

bool WindowServices::CreateCentredEdit(skin::TCenterEdit*& slot, bool readOnly, QWidget* owner, KeyHandler keyHandler,
                                       ChangeHandler changeHandler, int maxLength)
{
    if (slot != nullptr) {
        return true;
    }
    if (centredEdits_.size() >= static_cast<std::size_t>(kTableSize)) {
        return false;
    }
    slot = new skin::TCenterEdit(OwnerOr(owner));
    return AddEdit(centredEdits_, *slot, readOnly, std::move(keyHandler), std::move(changeHandler), maxLength);
}

bool WindowServices::CreateNumberEdit(skin::TCenterEdit*& slot, bool readOnly, QWidget* owner,
                                      ChangeHandler changeHandler, int maxLength)
{
    // A centred edit whose key handler keeps only digits and control characters.
    return CreateCentredEdit(slot, readOnly, owner, IsDigitOrControl, std::move(changeHandler), maxLength);
}

bool WindowServices::CreateTimer(QTimer*& slot, int intervalMs, QObject* owner, TickHandler tickHandler, bool enabled)
{
    if (slot != nullptr) {
        return true;
    }
    if (timers_.size() >= static_cast<std::size_t>(kTableSize)) {
        return false;
    }
    // A timer's owner may be any QObject; without one the window owns it.
    QTimer* timer = new QTimer(owner != nullptr ? owner : &window_);
    timer->setInterval(intervalMs);
    if (tickHandler) {
        QObject::connect(timer, &QTimer::timeout, this, [timer, handler = std::move(tickHandler)] { handler(*timer); });
    }
    // The interval is set either way; the timer starts only when enabled.
    if (enabled) {
        timer->start();
    }
    timers_.emplace_back(timer);
    slot = timer;
    return true;
}

bool WindowServices::CreateColourSet(ColourSet& slot, ColourHandler colourHandler, QWidget* owner,
                                     ChangeHandler editHandler)
{
    if (!slot.IsEmpty()) {
        return true;
    }
    // Every part must fit before any is made, so that a full table leaves nothing behind.
    if (colourSets_.size() >= static_cast<std::size_t>(kTableSize) ||
        centredEdits_.size() + 3 > static_cast<std::size_t>(kTableSize)) {
        return false;
    }
    QWidget* parent = OwnerOr(owner);
    ColourSet set;
    // editHandler is copied into the lambda, so the caller's handler may go out of scope.
    const auto clampThen = [this, editHandler](QWidget& control) {
        if (auto* edit = dynamic_cast<skin::TCenterEdit*>(&control)) {
            ClampAndForward(*edit, editHandler);
        }
    };
    for (skin::TCenterEdit** edit : {&set.red, &set.green, &set.blue}) {
        // At most three characters, as for 0..255; the results can be ignored because the space
        // was checked above.
        CreateNumberEdit(*edit, false, parent, clampThen, 3);
    }
    set.panel = new ColourPanel(parent);
    set.trackBar = new ColourTrackBar(parent);
    for (QWidget* part : std::initializer_list<QWidget*>{set.panel, set.trackBar}) {
        part->hide();
        part->setFocusPolicy(Qt::NoFocus);
        part->setCursor(Qt::PointingHandCursor);
        QPalette palette = part->palette();
        palette.setColor(QPalette::Window, Qt::black);
        part->setPalette(palette);
    }
    set.panel->SetAxesReversed(true, true);
    set.panel->SetCrossColour(Qt::white);
    set.trackBar->SetArrows(set.panel->CrossColour(), 1, 5);
    set.panel->JoinTrackBar(set.trackBar);
    if (colourHandler) {
        // The one colourHandler serves both panel and track bar.
        set.panel->onColourChange = [colourHandler](ColourPanel& panel) { colourHandler(panel); };
        set.trackBar->onChange = [colourHandler](ColourTrackBar& trackBar) { colourHandler(trackBar); };
    }
    // The same set is recorded in the table and handed to the caller's slot.
    colourSets_.push_back(set);
    slot = set;
    return true;
}

void WindowServices::ClampAndForward(skin::TCenterEdit& edit, const ChangeHandler& editHandler)
{
    // setText below fires textChanged again, which comes back here; the flag ends that nested call
    // at once, so editHandler runs once per change.
    if (clamping_) {
        return;
    }
    clamping_ = true;
    // Only a returned text replaces the edit's own.
    if (const auto clamped = skin::ClampColourText(edit.text())) {
        edit.setText(*clamped);
    }
    clamping_ = false;
    if (editHandler) {
        editHandler(edit);
    }
}

const WindowServices::EditEntry* WindowServices::FindEdit(const QObject* control) const
{
    // Plain edits are searched first, then centred edits.
    for (const auto* table : {&edits_, &centredEdits_}) {
        for (const EditEntry& entry : *table) {
            if (entry.edit == control) {
                return &entry;
            }
        }
    }
    return nullptr;
}

bool WindowServices::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The edit selects its text after this filter ran: the selection is taken back right after.
        if (auto* edit = dynamic_cast<skin::TCenterEdit*>(watched)) {
            // A zero-delay call runs after the pending focus handling; the edit as context drops
            // it if the edit is destroyed first.
            QTimer::singleShot(0, edit, [edit] {
                if (edit->hasSelectedText()) {
                    edit->deselect();
                    // Moves the caret to the end without selecting.
                    edit->end(false);
                }
            });
        }
        // Focus events are never consumed.
        return false;
    }
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const EditEntry* entry = FindEdit(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only keys that type a character reach the handler, as the character messages do.
    if (entry == nullptr || !entry->keyHandler || key->text().size() != 1) {
        return false;
    }
    const char16_t typed = key->text().at(0).unicode();
    char16_t result = typed;
    entry->keyHandler(*entry->edit, result);
    // An unchanged character lets the edit type it normally.
    if (result == typed) {
        return false;
    }
    // A 0 consumes the key; any other value types the replacement instead, so 'a' mapped to 'b'
    // consumes the event and inserts 'b'.
    if (result != 0 && entry->edit) {
        entry->edit->insert(QString(QChar(result)));
    }
    return true;
}

// ---- Menus ---------------------------------------------------------------------------------------------

QAction* WindowServices::AddMenuItem(QMenu& menu, const std::string& caption, int value)
{
    QAction* item = menu.addAction(QString::fromStdString(caption));
    // The value travels in the action's data, where the popup's choice handler reads it back.
    item->setData(value);
    return item;
}

void WindowServices::SetMenuItem(QMenu& menu, int index, const std::string& caption, bool isDefault)
{
    const QList<QAction*> items = menu.actions();
    // An index outside the menu leaves it unchanged.
    if (index < 0 || index >= items.size()) {
        return;
    }
    QAction* item = items[index];
    item->setText(QString::fromStdString(caption));
    QFont font = item->font();
    // Bold marks the default item.
    font.setBold(isDefault);
    item->setFont(font);
    if (isDefault) {
        menu.setDefaultAction(item);
    } else if (menu.defaultAction() == item) {
        menu.setDefaultAction(nullptr);
    }
}

} // namespace app

/*
 * Runs the macro manager mode. A names list shows the MacroStore through editor_, and an events
 * list draws model_, into which KeyCapture records. Most actions follow the same path: change
 * model_, then Commit writes model_.Words() and the repeat text into the editor's record,
 * ShowEvents redraws, and RefreshControls sets what can be used. Recording and the InsertPage
 * overlay lock everything else. The name edit either keeps its own skin place or floats over the
 * list row being renamed. Open loads the store and listens for reloads; Close stops listening and,
 * unless Confirm succeeded, reloads the store from its file.
 */
#include "macro/window/macro_manager_page.h"

#include "core/log.h"
#include "device/assign_menu.h"
#include "skin/message_box.h"
#include "skin/skin_scroll_bar.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <span>

namespace macro {

namespace {

namespace el = element;

// Radio group ids for the delay modes, the playback modes and the record places; -1 makes a skin
// button a standalone check box.
constexpr int kDelayGroup = 1;
constexpr int kPlaybackGroup = 2;
constexpr int kRecordPlaceGroup = 3;
constexpr int kCheckBox = -1;

bool IsOneOf(std::span<const std::string_view> names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}
// Text rows used both as context-menu entries and as the choices ContextMenuChoice switches on.
constexpr int kRowRecordBefore = 142;
constexpr int kRowRecordAfter = 143;
constexpr int kRowEditDelay = 146;
constexpr int kRowDeleteEvents = 147;
constexpr int kRowDelayBefore = 196;
constexpr int kRowDelayAfter = 197;
constexpr std::string_view kQuestionSkin = "skin_message.ini";
constexpr std::string_view kHintSkin = "skin_message_hint.ini";
// Colour of a typed name that another macro already uses.
const QColor kNameClash(255, 0, 255);

constexpr std::array<std::string_view, 3> kPlaybackModes = {el::kLoopTimes, el::kLoopUntilPress, el::kLoopUntilRelease};

// Escape and leaving an edit, as the in-place editors answer them.
class EditKeys : public QObject
{
public:
    EditKeys(QObject* parent, std::function<void()> escape, std::function<void()> focusOut)
        : QObject(parent), escape_(std::move(escape)), focusOut_(std::move(focusOut))
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Escape is consumed, so it never reaches the dialog, whose Escape key would cancel the
        // whole window.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            escape_();
            return true;
        }
        // Focus loss is reported but passed on, so the edit still loses focus normally.
        if (event->type() == QEvent::FocusOut && focusOut_) {
            focusOut_();
        }
        return false;
    }

private:
    std::function<void()> escape_;
    std::function<void()> focusOut_;
};

// Every press of a mouse button in the program, once, at the widget it lands on.
class ClickWatch : public QObject
{
public:
    ClickWatch(QObject* parent, std::function<void(QWidget&, const QMouseEvent&)> pressed)
        : QObject(parent), pressed_(std::move(pressed))
    {
        // Installed on the whole application, so presses are seen in every widget.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType()) {
            return false;
        }
        auto& widget = *static_cast<QWidget*>(watched);
        const auto& press = *static_cast<QMouseEvent*>(event);
        // A press that no child took travels on to the parents: it is seen where it landed only.
        if (widget.childAt(press.position().toPoint()) == nullptr) {
            // The press is only observed; returning false lets it continue normally.
            pressed_(widget, press);
        }
        return false;
    }

private:
    std::function<void(QWidget&, const QMouseEvent&)> pressed_;
};

} // namespace

MacroManagerPage::MacroManagerPage(TFormSetup& form)
    : form_(form), editor_(*form.Services().store), names_(new SkinnedList(SkinnedList::Kind::Names, &form)),
      events_(new SkinnedList(SkinnedList::Kind::Events, &form)), nameEdit_(new QLineEdit(&form)),
      repeatEdit_(NumberEdit(&form)), fixedDelayEdit_(NumberEdit(&form)),
      delayEdit_(new QLineEdit(events_->viewport())),
      capture_(new KeyCapture({[this] {
                                   // The recording only needs the form to be active; no edit focus
                                   // is required.
                                   return StrokeContext{form_.isActiveWindow(), false};
                               },
                               &model_,
                               [this](const StrokeOutcome& outcome) {
                                   // Outcomes that arrive after the recording has stopped are
                                   // ignored.
                                   if (!IsRecording()) {
                                       return;
                                   }
                                   // When the current line is not the last (inserting mid-list),
                                   // it is centred; otherwise the list is only kept in view.
                                   ShowEvents(model_.Current() < model_.EventCount() - 1);
                                   // Hitting the event limit ends the recording the same way as
                                   // the stop button.
                                   if (outcome.reachedLimit) {
                                       StopRecording();
                                   }
                               }},
                              &form)),
      insert_(form, [this](skin::TSkinButton& element) { InsertPageClick(element); })
{
    nameEdit_->setMaxLength(kMaxNameChars);
    nameEdit_->setContextMenuPolicy(Qt::PreventContextMenu);
    nameEdit_->setStyleSheet(kSetupEditLook);
    delayEdit_->setContextMenuPolicy(Qt::PreventContextMenu);
    delayEdit_->hide();
    // Escape gives the delay its old value back; Enter or leaving the editor stores the typed one.
    delayEdit_->installEventFilter(new EditKeys(
        delayEdit_, [this] { FinishDelayEdit(false); }, [this] { FinishDelayEdit(true); }));
    // Escape in the name edit cancels the typed name; leaving it triggers nothing here, and clicks
    // elsewhere are handled by ClickInWindow.
    nameEdit_->installEventFilter(new EditKeys(nameEdit_, [this] { CancelTypedName(); }, {}));
    events_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Parented to nameEdit_, so the application-wide watch is deleted together with that edit.
    new ClickWatch(nameEdit_, [this](QWidget& target, const QMouseEvent& event) { ClickInWindow(target, event); });

    QObject::connect(names_, &QListWidget::currentRowChanged, names_, [this](int row) {
        // Ignores a cleared list (-1) and rows that are already selected, so programmatic changes
        // do not trigger a second SelectMacro.
        if (row >= 0 && row != editor_.Selected()) {
            SelectMacro(row);
        }
    });
    QObject::connect(names_, &QListWidget::itemDoubleClicked, names_, [this](QListWidgetItem* item) {
        if (IsRecording()) {
            return;
        }
        // previousSelection_ is where CancelTypedName returns if the rename is cancelled on an
        // unnamed macro.
        previousSelection_ = editor_.Selected();
        SelectMacro(names_->row(item));
        StartRename();
    });
    QObject::connect(events_, &QListWidget::itemSelectionChanged, events_, [this] { EventSelectionChanged(); });
    QObject::connect(events_, &QListWidget::itemDoubleClicked, events_,
                     [this](QListWidgetItem* item) { EditDelay(events_->row(item)); });
    QObject::connect(events_, &QWidget::customContextMenuRequested, events_,
                     [this](const QPoint& point) { ContextMenuAt(point); });
    QObject::connect(nameEdit_, &QLineEdit::textEdited, nameEdit_, [this](const QString& text) { NameTyped(text); });
    QObject::connect(nameEdit_, &QLineEdit::returnPressed, nameEdit_, [this] { ApplyTypedName(); });
    QObject::connect(delayEdit_, &QLineEdit::returnPressed, delayEdit_, [this] { FinishDelayEdit(true); });
    QObject::connect(fixedDelayEdit_, &QLineEdit::textEdited, fixedDelayEdit_, [this](const QString& text) {
        // Each keystroke clamps the text through BoundedNumber and writes the value into the
        // edited record at once.
        const int value = BoundedNumber(text, kMinFixedDelay, kMaxFixedDelay);
        fixedDelayEdit_->setText(QString::number(value));
        editor_.EditRecord().SetFixedDelay(value);
    });
    BoundNumberEdit(*repeatEdit_, 1, kMaxRepeat);
}

MacroManagerPage::~MacroManagerPage()
{
    // delayEdit_ is not deleted here; it goes with events_, whose viewport is its parent.
    delete capture_;
    delete names_;
    delete events_;
    delete nameEdit_;
    delete repeatEdit_;
    delete fixedDelayEdit_;
}

void MacroManagerPage::Place(QWidget& control, std::string_view name)
{
    // An element the skin lacks gets an empty rectangle and a hidden control.
    const QRect rect = form_.ElementRect(name);
    control.setGeometry(rect);
    control.setVisible(!rect.isEmpty());
}

bool MacroManagerPage::Open()
{
    // Stops a recording left over from an earlier opening before the record is replaced.
    capture_->StopRecording();
    editor_.SetEditRecord(form_.EditRecord());
    confirmed_ = false;
    skin::TSkin& skin = *form_.Skin();
    // Sets up the radio groups; the delay on/off button is a standalone check box.
    skin.MakeGroupMember(kDelayModes, kDelayGroup);
    skin.MakeGroupMember(kPlaybackModes, kPlaybackGroup);
    skin.MakeGroupMember(el::kDelayOnOff, kCheckBox, false);
    skin.MakeGroupMember(kRecordPlaces, kRecordPlaceGroup);
    Place(*names_, el::kMacroList);
    Place(*events_, el::kEventList);
    Place(*nameEdit_, el::kNameEdit);
    // The name edit stays in its own place only when the skin has a name-edit element; otherwise
    // it floats over the list row being renamed.
    permanentName_ = nameEdit_->isVisibleTo(&form_);
    Place(*repeatEdit_, el::kRepeatEdit);
    Place(*fixedDelayEdit_, el::kFixedDelayEdit);
    // The insert page's place is no element of its own.
    skin.SetVisible(el::kInsertPage, false);
    (void)insert_.Load();
    skin::AttachSkinScrollBar(*names_);
    skin::AttachSkinScrollBar(*events_);
    // Each list draws on the part of the skin picture that lies beneath it.
    names_->SetBackground(form_.Background(names_->geometry()));
    events_->SetBackground(form_.Background(events_->geometry()));
    std::array<SkinnedList::Column, 4> columns{};
    const std::array<std::string_view, 4> columnElements = {el::kEventListNo, el::kEventListDevice,
                                                            el::kEventListAction, el::kEventListKey};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const QRect rect = form_.ElementRect(columnElements[i]);
        // Column lefts are relative to the list; for example, an element at x 120 over a list at x
        // 100 gives a column starting at 20.
        columns[i] = {rect.left() - events_->x(), rect.width()};
    }
    events_->SetColumns(columns);

    MacroStore& store = editor_.Store();
    store.LoadMacroStore(true);
    // The token is kept so Close can remove the listener.
    reloadListener_ = store.AddReloadListener([this] { LibraryReloaded(); });
    const std::string name = editor_.EditRecord().Name();
    // A key with no macro name is never looked up; -1 means no library macro.
    const int index = name.empty() ? -1 : store.FindMacroByName(name);
    ShowMacros();
    // The key's own options stay while the macro's name and events come from the library.
    const ButtonRecord keyRecord = editor_.EditRecord();
    // SelectMacro(-1) replaces the edit record, so the key's record saved just above is put back
    // when no library macro matched.
    SelectMacro(index);
    if (index < 0) {
        editor_.SetEditRecord(keyRecord);
        // Without a library macro, the event list comes from the key's own record.
        model_.Assign(editor_.RebuildEventList(form_.Services().texts).lines);
        ShowEvents(false);
        ShowOptions();
    }
    return true;
}

void MacroManagerPage::ShowMacros()
{
    names_->ShowNames(editor_.Store().Names());
    // Blocking signals keeps currentRowChanged from calling SelectMacro again.
    const QSignalBlocker quiet(names_);
    names_->setCurrentRow(editor_.Selected(), QItemSelectionModel::ClearAndSelect);
}

void MacroManagerPage::ShowEvents(bool centreCurrent)
{
    events_->ShowEvents(model_.Lines());
    // The view's selection is restored with signals blocked, so itemSelectionChanged does not
    // write it back into the model.
    const QSignalBlocker quiet(events_);
    for (int line : model_.Selection()) {
        events_->item(line)->setSelected(true);
    }
    if (model_.Current() >= 0) {
        // NoUpdate moves the current row without changing the restored selection.
        events_->setCurrentRow(model_.Current(), QItemSelectionModel::NoUpdate);
        events_->scrollToItem(events_->item(model_.Current()),
                              centreCurrent ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
    } else {
        // With no current line the list shows its end.
        events_->scrollToBottom();
    }
    RefreshControls();
}

void MacroManagerPage::ShowOptions()
{
    const ButtonRecord& record = editor_.EditRecord();
    skin::TSkin& skin = *form_.Skin();
    skin.SetChecked(DelayChoiceOf(record.RecordFlags()), true);
    skin.SetChecked(el::kDelayOnOff, (record.RecordFlags() & ButtonRecord::kRecordDelays) != 0);
    skin.SetChecked((record.RecordFlags() & ButtonRecord::kInsertAfter) != 0 ? el::kRecordAfter : el::kRecordBefore,
                    true);
    std::string_view playback = el::kLoopTimes;
    // Until-press wins over until-release; when neither byte is set the mode shows as "loop
    // times".
    if (record.Byte(ButtonRecord::kRepeatModeUntilPressOffset) != 0) {
        playback = el::kLoopUntilPress;
    } else if (record.Byte(ButtonRecord::kRepeatModeUntilReleaseOffset) != 0) {
        playback = el::kLoopUntilRelease;
    }
    skin.SetChecked(playback, true);
    // Shows the stored values clamped to the edits' ranges.
    repeatEdit_->setText(QString::number(std::clamp<int>(record.RepeatTimes(), 1, kMaxRepeat)));
    fixedDelayEdit_->setText(QString::number(std::clamp(record.FixedDelay(), kMinFixedDelay, kMaxFixedDelay)));
}

void MacroManagerPage::RefreshControls()
{
    skin::TSkin& skin = *form_.Skin();
    const MacroStore& store = editor_.Store();
    const bool recording = IsRecording();
    // While recording or while the insert page is open, only the recording and that page can be used.
    const bool idle = !recording && !insert_.IsOpen();
    const bool selected = store.Macro(editor_.Selected()) != nullptr;
    // A new macro also fits when the store is full, as long as an empty-named slot can be reused,
    // which is what NewMacro does.
    const bool roomForMore = !store.IsFull() || store.FindMacroByName("") >= 0;
    const bool lineSelected = !model_.Selection().empty();
    const bool roomForEvents = model_.EventCount() < device::KeyAction::kMaxEvents;
    skin.SetEnabled({el::kNew, el::kImport}, idle && roomForMore);
    skin.SetEnabled(el::kDelete, idle && selected);
    // Copying needs real room; an empty-named slot does not count.
    skin.SetEnabled(el::kCopy, idle && selected && !store.IsFull());
    // A macro file without a single event would import as nothing.
    skin.SetEnabled(el::kExport, idle && selected && !editor_.EditRecord().Name().empty() && model_.EventCount() > 0);
    skin.SetEnabled(kDelayModes, idle && selected);
    skin.SetEnabled(el::kDelayOnOff, idle && selected);
    skin.SetEnabled(kRecordPlaces, idle && selected);
    skin.SetEnabled(kPlaybackModes, idle && selected);
    skin.SetEnabled(el::kMacroSelectDropDown, idle && store.Count() > 0);
    skin.SetEnabled({el::kInsertDelay, el::kItemDelete}, idle && selected && lineSelected);
    skin.SetEnabled(el::kItemUp, idle && selected && model_.CanMove(-1));
    skin.SetEnabled(el::kItemDown, idle && selected && model_.CanMove(1));
    skin.SetEnabled(el::kItemDeleteAll, idle && selected && model_.EventCount() > 0);
    // Enabled while the page is open, so it can be closed, or when opening would pass the same
    // checks OpenInsertPage makes.
    skin.SetEnabled(el::kItemInsert,
                    insert_.IsLoaded() && !recording &&
                        (insert_.IsOpen() || (selected && model_.IsSingleSelection() && roomForEvents)));
    skin.SetChecked(el::kItemInsert, insert_.IsOpen());
    // The main record buttons are locked while the insert page is open; the page has its own
    // record button.
    skin.SetEnabled(kRecordButtons, !insert_.IsOpen());
    skin.SetCaption(el::kStartRecord, form_.Text(recording && !insert_.IsOpen() ? kRowStop : kRowStart));
    skin.SetCaption(el::kInsertOptionCaption, form_.Text(insert_.IsOpen() ? kRowInsert : kRowPlaybackOption));
    // "changed" means a recording from the insert page has altered the line count since its
    // snapshot: for example, 5 lines at the snapshot and 7 now.
    const bool changed = snapshot_.has_value() && snapshot_->lineCount != model_.EventCount();
    // The page's Ok is usable while recording, after lines changed, or in the delay modes, which
    // need no recording.
    insert_.Refresh(recording, recording || changed || !insert_.RecordsKeys());
    skin.SetCaption(el::kMacroSelectDropDown, selected ? editor_.EditRecord().Name() : std::string());
    names_->setEnabled(idle);
    events_->setEnabled(idle);
    nameEdit_->setEnabled(idle);
    repeatEdit_->setEnabled(idle && selected);
    fixedDelayEdit_->setEnabled(idle && selected);
}

void MacroManagerPage::SelectMacro(int index)
{
    // Any open delay edit is dropped unsaved, because its line number belongs to the old list.
    FinishDelayEdit(false);
    editor_.Select(index);
    // The model always mirrors the newly selected macro's record.
    model_.Assign(editor_.RebuildEventList(form_.Services().texts).lines);
    {
        const QSignalBlocker quiet(names_);
        names_->setCurrentRow(editor_.Selected(), QItemSelectionModel::ClearAndSelect);
    }
    nameEdit_->setText(QString::fromStdString(editor_.EditRecord().Name()));
    // Recolours the name for a clash with the new selection.
    NameTyped(nameEdit_->text());
    ShowEvents(false);
    ShowOptions();
}

bool MacroManagerPage::Commit()
{
    // The repeat count goes along as typed text; the editor's answer is passed back to callers
    // such as Confirm.
    return editor_.CommitEventList(model_.Words(), repeatEdit_->text().toStdString());
}

void MacroManagerPage::Question(int row, const std::function<void()>& then)
{
    const auto& ask = form_.Services().messageBox;
    // `then` runs only when the user answered Ok; without a message box it never runs.
    if (ask && ask(kQuestionSkin, form_.Text(row)) == skin::kModalOk) {
        then();
    }
}

void MacroManagerPage::Notice(const std::string& message)
{
    if (const auto& tell = form_.Services().messageBox) {
        tell(kHintSkin, message);
    }
}

void MacroManagerPage::NewMacro()
{
    MacroStore& store = editor_.Store();
    const std::string typed = nameEdit_->text().toStdString();
    // An empty-named slot is reused when the typed name is free; when the name is taken and such a
    // slot exists, that slot is selected as it is.
    int slot = store.FindMacroByName("");
    if (!store.NameInUse(typed) && slot >= 0) {
        ButtonRecord fresh = NewMacroRecord();
        fresh.SetName(typed);
        // A failed replace leaves slot at -1, and nothing changes.
        if (!store.Replace(slot, fresh)) {
            slot = -1;
        }
    } else if (slot < 0) {
        // Without a free slot a new macro is created, unnamed if the typed name is taken.
        slot = editor_.CreateMacro(store.NameInUse(typed) ? std::string() : typed);
    }
    if (slot < 0) {
        return;
    }
    // Remembered so a cancelled rename can go back to this selection.
    previousSelection_ = editor_.Selected();
    ShowMacros();
    SelectMacro(slot);
    StartRename();
}

void MacroManagerPage::NameTyped(const QString& text)
{
    const int other = editor_.Store().FindMacroByName(text.toStdString());
    // A clash is a non-empty name held by a macro other than the selected one.
    const bool clash = !text.isEmpty() && other >= 0 && other != editor_.Selected();
    QPalette colours = nameEdit_->palette();
    colours.setColor(QPalette::Text, clash ? kNameClash : QColor(permanentName_ ? Qt::white : Qt::black));
    nameEdit_->setPalette(colours);
    // Over the list the editor is white like an edit of its own; in its place it has the window's dark look.
    const QString background = permanentName_ ? "rgb(30,30,30)" : "white";
    const QString foreground = clash ? "rgb(255,0,255)" : (permanentName_ ? "white" : "black");
    nameEdit_->setStyleSheet(
        QString("QLineEdit { background: %1; color: %2; border: none; }").arg(background, foreground));
}

void MacroManagerPage::ApplyTypedName()
{
    MacroStore& store = editor_.Store();
    const int selected = editor_.Selected();
    const std::string typed = nameEdit_->text().toStdString();
    // The floating editor is hidden before the store changes and the lists are redrawn.
    EndRename();
    if (store.Macro(selected) == nullptr) {
        return;
    }
    const int other = typed.empty() ? -1 : store.FindMacroByName(typed);
    // An empty name clears the macro's name, after which the editor's NameUnnamedMacros(false)
    // runs.
    if (typed.empty()) {
        (void)store.SetName(selected, "");
        editor_.NameUnnamedMacros(false);
    } else if (other >= 0 && other != selected) {
        // Typing another macro's name moves the selection to that macro and deletes the selected
        // one if it is unnamed; for example, with selected 2 unnamed and other 4, deleting 2
        // shifts the target to 3.
        int target = other;
        if (!store.Macro(selected)->HasName() && editor_.DeleteMacro(selected) && other > selected) {
            --target;
        }
        ShowMacros();
        SelectMacro(target);
        return;
    } else {
        (void)editor_.RenameMacro(selected, typed, true);
    }
    ShowMacros();
    SelectMacro(selected);
}

void MacroManagerPage::StartRecording(int insertionPosition)
{
    // Uses the macro's own recording options; the insert page passes its own instead.
    StartRecording(insertionPosition, RecordOptions::Of(editor_.EditRecord()));
}

void MacroManagerPage::StartRecording(int insertionPosition, const RecordOptions& options)
{
    if (IsRecording()) {
        return;
    }
    // A pending delay edit is stored before the recording changes the list.
    FinishDelayEdit(true);
    if (editor_.Store().Macro(editor_.Selected()) == nullptr) {
        Notice(form_.Text(kRowSelectMacroFirst));
        return;
    }
    // A negative position re-records the whole macro: its action goes back to the default and the
    // list empties.
    if (insertionPosition < 0) {
        ButtonRecord& record = editor_.EditRecord();
        record.SetAction(device::DefaultMacroAction());
        model_.Clear();
    }
    // Unnamed macros are named before recording, and the name edit shows the result.
    editor_.NameUnnamedMacros(false);
    nameEdit_->setText(QString::fromStdString(editor_.EditRecord().Name()));
    capture_->StartRecording(insertionPosition, options);
    ShowMacros();
    ShowEvents(false);
}

void MacroManagerPage::StopRecording()
{
    if (!IsRecording()) {
        return;
    }
    // The top visible row and current line are read before the list is rebuilt, so the view can
    // return to them.
    const int top = events_->indexAt(QPoint(1, 1)).row();
    const int current = model_.Current();
    capture_->StopRecording();
    // An empty list is not committed.
    if (model_.EventCount() > 0) {
        (void)Commit();
    }
    // Reloads the list from the committed record.
    SelectMacro(editor_.Selected());
    // The line that was current while recording becomes the only selection, if it still exists.
    if (current >= 0 && current < model_.EventCount()) {
        model_.SelectOnly(current);
        ShowEvents(false);
    }
    if (top >= 0 && top < events_->count()) {
        events_->scrollToItem(events_->item(top), QAbstractItemView::PositionAtTop);
    }
}

void MacroManagerPage::EventSelectionChanged()
{
    std::vector<int> rows;
    for (const QModelIndex& index : events_->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // Copies the view's selected rows and current row into the model, which keeps them sorted.
    model_.SetSelection(std::move(rows), events_->currentRow());
    RefreshControls();
}

std::vector<int> MacroManagerPage::ContextMenuRows() const
{
    std::vector<int> rows;
    // Record and delay entries need exactly one selected line and room for another event.
    if (model_.IsSingleSelection() && model_.EventCount() < device::KeyAction::kMaxEvents) {
        rows = {kRowRecordBefore, kRowRecordAfter, kRowDelayBefore, kRowDelayAfter};
    }
    // "Edit delay" appears only when the single selected line is a delay.
    if (model_.IsSingleSelection() &&
        device::EventTypeOf(model_.Lines()[static_cast<std::size_t>(model_.Selection().front())].word) ==
            device::EventType::Delay) {
        rows.push_back(kRowEditDelay);
    }
    if (!model_.Selection().empty()) {
        rows.push_back(kRowDeleteEvents);
    }
    // Menu items follow this order, so the chosen index maps straight back to a row.
    return rows;
}

void MacroManagerPage::ContextMenuAt(const QPoint& point)
{
    if (IsRecording()) {
        return;
    }
    const int line = events_->indexAt(point).row();
    // Right-clicking an unselected line selects only that line; a click on a selected line keeps a
    // multi-line selection.
    if (line >= 0 && !events_->item(line)->isSelected()) {
        model_.SelectOnly(line);
        ShowEvents(false);
    }
    const std::vector<int> rows = ContextMenuRows();
    const auto& popup = form_.Services().popup;
    if (rows.empty() || !popup) {
        return;
    }
    std::vector<std::string> items;
    for (int row : rows) {
        items.push_back(form_.Text(row));
    }
    const int chosen = popup(items, events_->viewport()->mapToGlobal(point));
    // Indexes outside the offered rows are ignored.
    if (chosen >= 0 && chosen < static_cast<int>(rows.size())) {
        ContextMenuChoice(rows[static_cast<std::size_t>(chosen)]);
    }
}

void MacroManagerPage::ContextMenuChoice(int row)
{
    // Because the selection is sorted, front() is the lowest selected line.
    const int selected = model_.Selection().empty() ? -1 : model_.Selection().front();
    switch (row) {
    case kRowRecordBefore:
        StartRecording(selected);
        break;
    case kRowRecordAfter:
        StartRecording(selected < 0 ? -1 : selected + 1);
        break;
    case kRowDelayBefore:
    case kRowDelayAfter: {
        // The new delay is committed and centred in the list, then its editor opens at once.
        const int line = model_.InsertDelay(row == kRowDelayAfter);
        (void)Commit();
        ShowEvents(true);
        EditDelay(line);
        break;
    }
    case kRowEditDelay:
        EditDelay(selected);
        break;
    case kRowDeleteEvents:
        model_.DeleteSelected();
        (void)Commit();
        ShowEvents(true);
        break;
    default:
        break;
    }
}

void MacroManagerPage::EditDelay(int line)
{
    // Only delay lines get an editor, and never during a recording.
    if (IsRecording() || line < 0 || line >= model_.EventCount() ||
        device::EventTypeOf(model_.Lines()[static_cast<std::size_t>(line)].word) != device::EventType::Delay) {
        return;
    }
    QListWidgetItem* item = events_->item(line);
    const QRect row = events_->visualItemRect(item);
    // The editor covers the key column of that row; it is a child of the list's viewport, where
    // visualItemRect coordinates apply.
    const SkinnedList::Column key = events_->Columns()[3];
    delayLine_ = line;
    delayEdit_->setText(item->text());
    delayEdit_->setGeometry(key.left, row.top(), key.width, row.height());
    delayEdit_->show();
    delayEdit_->setFocus();
    delayEdit_->selectAll();
}

void MacroManagerPage::FinishDelayEdit(bool store)
{
    if (delayLine_ < 0) {
        return;
    }
    // delayLine_ is cleared before hiding, because hiding the focused editor raises a focus-out
    // that calls this method again; that call now returns at once.
    const int line = delayLine_;
    delayLine_ = -1;
    delayEdit_->hide();
    // Nothing is committed when SetDelay refuses the line or the text.
    if (store && model_.SetDelay(line, delayEdit_->text().toStdString())) {
        (void)Commit();
        model_.SelectOnly(line);
        ShowEvents(false);
    }
}

void MacroManagerPage::ChooseFromDropDown()
{
    const auto& popup = form_.Services().popup;
    if (!popup) {
        return;
    }
    const QRect rect = form_.ElementRect(el::kMacroSelectDropDown);
    // The drop-down lists the store's names; the chosen index selects that macro.
    const int chosen = popup(editor_.Store().Names(), form_.mapToGlobal(rect.bottomLeft()));
    if (chosen >= 0) {
        SelectMacro(chosen);
    }
}

void MacroManagerPage::SetDelayMode(std::string_view name)
{
    ButtonRecord& record = editor_.EditRecord();
    record.SetRecordFlags(DelayFlagsOf(name, record.RecordFlags()));
}

void MacroManagerPage::SetRecordFlag(std::uint8_t flag, bool on)
{
    ButtonRecord& record = editor_.EditRecord();
    const std::uint8_t flags = record.RecordFlags();
    // For example, flags 0b0101 with flag 0b0010 turned on become 0b0111; turning it off clears
    // just that bit.
    record.SetRecordFlags(static_cast<std::uint8_t>(on ? flags | flag : flags & ~flag));
}

void MacroManagerPage::SetPlayback(std::string_view name)
{
    ButtonRecord& record = editor_.EditRecord();
    // Exactly one of the three playback bytes ends up as 1.
    record.SetByte(ButtonRecord::kRepeatModeTimesOffset, name == el::kLoopTimes ? 1 : 0);
    record.SetByte(ButtonRecord::kRepeatModeUntilPressOffset, name == el::kLoopUntilPress ? 1 : 0);
    record.SetByte(ButtonRecord::kRepeatModeUntilReleaseOffset, name == el::kLoopUntilRelease ? 1 : 0);
}

void MacroManagerPage::Click(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    // The record buttons stay usable while recording, so they can stop it.
    if (IsOneOf(kRecordButtons, name)) {
        IsRecording() ? StopRecording() : StartRecording(-1);
        return;
    }
    // Every other element is ignored while recording.
    if (IsRecording()) {
        return;
    }
    const int selected = editor_.Selected();
    if (name == el::kNew) {
        NewMacro();
    } else if (name == el::kDelete) {
        // The index is captured at click time; the deletion happens only after the user confirms.
        Question(kRowDeleteMacroQuestion, [this, selected] {
            if (editor_.DeleteMacro(selected)) {
                ShowMacros();
                SelectMacro(editor_.Selected());
            }
        });
    } else if (name == el::kCopy) {
        previousSelection_ = selected;
        if (editor_.CopyEditedMacro() >= 0) {
            ShowMacros();
            SelectMacro(editor_.Selected());
            StartRename();
        }
    } else if (name == el::kExport) {
        const auto& choose = form_.Services().chooseMacroFile;
        const std::optional<std::filesystem::path> file =
            choose ? choose(true, editor_.EditRecord().Name() + ".macro") : std::nullopt;
        if (file && !editor_.ExportMacro(*file)) {
            core::Log(core::LogCategory::User, "The macro could not be written to " + file->string());
        }
    } else if (name == el::kImport) {
        const auto& choose = form_.Services().chooseMacroFile;
        const std::optional<std::filesystem::path> file = choose ? choose(false, std::string()) : std::nullopt;
        if (file) {
            const int index = editor_.ImportMacro(*file);
            if (index < 0) {
                core::Log(core::LogCategory::User, "No macro was imported from " + file->string());
            }
            // The lists are refreshed even when nothing was imported.
            ShowMacros();
            SelectMacro(editor_.Selected());
        }
    } else if (IsOneOf(kDelayModes, name)) {
        SetDelayMode(name);
        ShowOptions();
    } else if (name == el::kDelayOnOff || IsOneOf(kRecordPlaces, name)) {
        // The delay switch follows its own checked state; the record-place radios set "insert
        // after" only for the after button.
        SetRecordFlag(name == el::kDelayOnOff ? ButtonRecord::kRecordDelays : ButtonRecord::kInsertAfter,
                      name == el::kDelayOnOff ? element.Checked() : name == el::kRecordAfter);
        ShowOptions();
    } else if (std::find(kPlaybackModes.begin(), kPlaybackModes.end(), name) != kPlaybackModes.end()) {
        SetPlayback(name);
    } else if (name == el::kMacroSelectDropDown) {
        ChooseFromDropDown();
    } else if (name == el::kInsertDelay) {
        // The toolbar buttons reuse the context-menu actions; the delay button always inserts
        // before the selection.
        ContextMenuChoice(kRowDelayBefore);
    } else if (name == el::kItemDelete) {
        ContextMenuChoice(kRowDeleteEvents);
    } else if (name == el::kItemDeleteAll) {
        Question(kRowDeleteAllQuestion, [this] {
            model_.Clear();
            (void)Commit();
            ShowEvents(false);
        });
    } else if (name == el::kItemInsert) {
        // The insert button toggles the page; closing it from here discards its recording, like
        // Cancel.
        insert_.IsOpen() ? CloseInsertPage(false) : OpenInsertPage();
    } else if (name == el::kItemUp || name == el::kItemDown) {
        if (model_.MoveSelected(name == el::kItemUp ? -1 : 1)) {
            (void)Commit();
            ShowEvents(false);
        }
    }
}

bool MacroManagerPage::Confirm()
{
    // A pending delay and a running recording are saved first, so Commit sees the final list.
    FinishDelayEdit(true);
    StopRecording();
    const bool committed = Commit();
    editor_.NameUnnamedMacros(true);
    (void)editor_.Store().SaveMacroStore();
    // A failed commit leaves confirmed_ false, so Close reloads the store and Finish closes the
    // window as Cancel.
    confirmed_ = committed;
    form_.EditRecord() = editor_.EditRecord();
    return committed;
}

void MacroManagerPage::LibraryReloaded()
{
    const std::string name = editor_.EditRecord().Name();
    ShowMacros();
    // The macro is found again by name; if it is gone, nothing is selected.
    SelectMacro(name.empty() ? -1 : editor_.Store().FindMacroByName(name));
}

void MacroManagerPage::CancelTypedName()
{
    EndRename();
    MacroStore& store = editor_.Store();
    const int selected = editor_.Selected();
    const ButtonRecord* macro = store.Macro(selected);
    // An unnamed macro, as left by New or Copy, is deleted on cancel and the earlier selection
    // returns; for example, previous 5 with 3 deleted becomes 4.
    if (macro != nullptr && !macro->HasName() && editor_.DeleteMacro(selected)) {
        const int previous = previousSelection_ > selected ? previousSelection_ - 1 : previousSelection_;
        ShowMacros();
        SelectMacro(previous);
        return;
    }
    // Otherwise the edit goes back to the stored name.
    nameEdit_->setText(QString::fromStdString(editor_.EditRecord().Name()));
    NameTyped(nameEdit_->text());
}

void MacroManagerPage::StartRename()
{
    // A name edit in its own place only takes focus with all its text selected.
    if (permanentName_) {
        nameEdit_->setFocus();
        nameEdit_->selectAll();
        return;
    }
    const int row = editor_.Selected();
    QListWidgetItem* item = row >= 0 && row < names_->count() ? names_->item(row) : nullptr;
    if (item == nullptr) {
        return;
    }
    names_->scrollToItem(item);
    const QRect line = names_->visualItemRect(item);
    // Lays the floating edit over the row, mapped from the list viewport into form coordinates, in
    // the list's font.
    nameEdit_->setGeometry(QRect(names_->viewport()->mapTo(&form_, line.topLeft()), line.size()));
    nameEdit_->setFont(names_->font());
    renaming_ = true;
    NameTyped(nameEdit_->text());
    nameEdit_->show();
    nameEdit_->raise();
    nameEdit_->setFocus();
    nameEdit_->selectAll();
}

void MacroManagerPage::EndRename()
{
    if (!permanentName_ && renaming_) {
        renaming_ = false;
        nameEdit_->hide();
    }
}

bool MacroManagerPage::NameBeingEdited() const
{
    // A permanent edit counts as renaming while it has focus; a floating one while it is shown for
    // a rename.
    return permanentName_ ? nameEdit_->hasFocus() : renaming_;
}

void MacroManagerPage::ClickInWindow(QWidget& target, const QMouseEvent& event)
{
    const bool left = event.button() == Qt::LeftButton;
    // Only left and right presses inside the active form count.
    if ((!left && event.button() != Qt::RightButton) || target.window() != &form_ || !form_.isActiveWindow()) {
        return;
    }
    const auto within = [&target](const QWidget* widget) { return &target == widget || widget->isAncestorOf(&target); };
    // A press outside the delay editor ends it: a left press stores the value, a right press
    // discards it.
    if (delayLine_ >= 0 && !within(delayEdit_)) {
        FinishDelayEdit(left);
    }
    if (!NameBeingEdited() || IsRecording() || within(nameEdit_)) {
        return;
    }
    // With a permanent name edit, clicks in the names list or the delay editor leave the typed
    // name pending.
    if (permanentName_ && (within(names_) || within(delayEdit_))) {
        return;
    }
    const ButtonRecord* macro = editor_.Store().Macro(editor_.Selected());
    const std::string typed = nameEdit_->text().toStdString();
    // Nothing to apply when no macro is selected and nothing was typed, or when a permanent edit
    // still shows the macro's name.
    if ((macro == nullptr && typed.empty()) ||
        (permanentName_ && macro != nullptr && macro->HasName() && macro->Name() == typed)) {
        return;
    }
    const QPoint at = target.mapTo(&form_, event.position().toPoint());
    // A left press on "New" leaves the typed name for NewMacro to read.
    if (left && form_.ElementRect(el::kNew).contains(at)) {
        return;
    }
    // A left press elsewhere applies the name; a right press, or a left press on the drop-down,
    // cancels it.
    if (left && !form_.ElementRect(el::kMacroSelectDropDown).contains(at)) {
        ApplyTypedName();
    } else {
        CancelTypedName();
    }
}

void MacroManagerPage::OpenInsertPage()
{
    // The same conditions RefreshControls uses to enable the insert button.
    const bool allowed = insert_.IsLoaded() && !IsRecording() && editor_.Store().Macro(editor_.Selected()) != nullptr &&
                         model_.IsSingleSelection() && model_.EventCount() < device::KeyAction::kMaxEvents;
    if (allowed) {
        FinishDelayEdit(true);
        // Clearing the snapshot lets the first recording from this opening take a new one.
        snapshot_.reset();
        insert_.Open();
    }
    RefreshControls();
}

void MacroManagerPage::InsertPageClick(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    if (!insert_.IsOpen()) {
        return;
    }
    if (name == el::kOk || name == el::kCancel) {
        CloseInsertPage(name == el::kOk);
    } else if (name == el::kStartRecord) {
        if (IsRecording()) {
            StopRecording();
        } else if (insert_.RecordsKeys() && editor_.Store().Macro(editor_.Selected()) != nullptr) {
            const int selected = model_.Selection().empty() ? -1 : model_.Selection().front();
            // The snapshot is taken only before the first recording of an opening, so Cancel
            // returns to the list as it was when the page opened.
            if (!snapshot_) {
                snapshot_ = InsertSnapshot{editor_.EditRecord().Action(), events_->indexAt(QPoint(1, 1)).row(),
                                           model_.Current(), model_.EventCount()};
            }
            StartRecording(insert_.InsertionPosition(selected, model_.EventCount()), insert_.Options());
        }
    } else if (name == el::kInsertModeSelect && !IsRecording()) {
        const auto& popup = form_.Services().popup;
        std::vector<std::string> items;
        for (int row : kInsertModeRows) {
            items.push_back(form_.Text(row));
        }
        const skin::Rect& r = element.Rectangle();
        // The menu opens below the element, in the coordinates of the skin currently shown.
        const QPoint below = insert_.Shown()->Image()->mapToGlobal(QPoint(r.left, r.bottom));
        const int chosen = popup ? popup(items, below) : -1;
        if (chosen >= 0 && chosen < static_cast<int>(items.size())) {
            // The menu index is the mode, since the rows follow the enum's order.
            insert_.SetMode(static_cast<InsertPage::Mode>(chosen));
        }
    } else {
        (void)insert_.TakeDelayChoice(name);
    }
    RefreshControls();
}

void MacroManagerPage::CloseInsertPage(bool keep)
{
    // Stopping first commits whatever was recorded.
    StopRecording();
    // Ok in a delay mode inserts a delay of InsertDelayMs and selects it when the value is
    // accepted.
    if (keep && !insert_.RecordsKeys()) {
        const int line = model_.InsertDelay(insert_.After());
        if (line >= 0 && model_.SetDelay(line, std::to_string(insert_.InsertDelayMs()))) {
            model_.SelectOnly(line);
        }
        (void)Commit();
        ShowEvents(true);
    } else if (!keep && snapshot_) {
        // The list and the library both go back to the events before the recording; the name stays.
        editor_.EditRecord().SetAction(snapshot_->action);
        model_.Assign(editor_.RebuildEventList(form_.Services().texts).lines);
        (void)Commit();
        if (snapshot_->current >= 0 && snapshot_->current < model_.EventCount()) {
            model_.SelectOnly(snapshot_->current);
        }
        ShowEvents(false);
        if (snapshot_->topLine >= 0 && snapshot_->topLine < events_->count()) {
            events_->scrollToItem(events_->item(snapshot_->topLine), QAbstractItemView::PositionAtTop);
        }
    } else if (keep) {
        (void)Commit();
    }
    snapshot_.reset();
    // The page closes in every case, and the next opening starts without a snapshot.
    insert_.Close();
    RefreshControls();
}

void MacroManagerPage::Close()
{
    // Stops reacting to store reloads and ends any recording before the page goes away.
    editor_.Store().RemoveReloadListener(reloadListener_);
    capture_->StopRecording();
    if (!confirmed_) {
        // Edits that were not saved leave the library as its file has it.
        editor_.Store().LoadMacroStore(false);
    }
}

} // namespace macro

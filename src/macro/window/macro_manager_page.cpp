#include "macro/window/macro_manager_page.h"

#include "core/log.h"
#include "device/assign_menu.h"
#include "skin/message_box.h"
#include "skin/skin_scroll_bar.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace macro {

namespace {

namespace el = element;

constexpr int kDelayGroup = 1;
constexpr int kPlaybackGroup = 2;
constexpr int kRowRecordBefore = 142;
constexpr int kRowRecordAfter = 143;
constexpr int kRowEditDelay = 146;
constexpr int kRowDeleteEvents = 147;
constexpr int kRowDelayBefore = 196;
constexpr int kRowDelayAfter = 197;
constexpr std::string_view kQuestionSkin = "skin_message.ini";
constexpr std::string_view kHintSkin = "skin_message_hint.ini";
const QColor kNameClash(255, 0, 255);

constexpr std::array<std::string_view, 3> kDelayModes = {el::kDelayOn, el::kDelayOff, el::kDelayFixed};
constexpr std::array<std::string_view, 3> kPlaybackModes = {el::kLoopTimes, el::kLoopUntilPress, el::kLoopUntilRelease};
const char* const kEditLook = "QLineEdit { background: rgb(30,30,30); color: white; border: none; }";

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
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            escape_();
            return true;
        }
        if (event->type() == QEvent::FocusOut && focusOut_) {
            focusOut_();
        }
        return false;
    }

private:
    std::function<void()> escape_;
    std::function<void()> focusOut_;
};

QLineEdit* NumberEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignCenter);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    edit->setContextMenuPolicy(Qt::PreventContextMenu);
    edit->setStyleSheet(kEditLook);
    return edit;
}

} // namespace

int BoundedNumber(const QString& text, int minimum, int maximum)
{
    bool ok = false;
    const long long value = text.trimmed().toLongLong(&ok);
    if (!ok || value < minimum) {
        return minimum;
    }
    return value > maximum ? maximum : static_cast<int>(value);
}

MacroManagerPage::MacroManagerPage(TFormSetup& form)
    : form_(form), editor_(*form.Services().store), names_(new SkinnedList(SkinnedList::Kind::Names, &form)),
      events_(new SkinnedList(SkinnedList::Kind::Events, &form)), nameEdit_(new QLineEdit(&form)),
      repeatEdit_(NumberEdit(&form)), fixedDelayEdit_(NumberEdit(&form)),
      delayEdit_(new QLineEdit(events_->viewport())),
      capture_(new KeyCapture({[this] {
                                   return StrokeContext{form_.isActiveWindow(), false};
                               },
                               &model_,
                               [this](const StrokeOutcome& outcome) {
                                   if (!IsRecording()) {
                                       return;
                                   }
                                   ShowEvents(model_.Current() < model_.EventCount() - 1);
                                   if (outcome.reachedLimit) {
                                       StopRecording();
                                   }
                               }},
                              &form))
{
    nameEdit_->setMaxLength(kMaxNameChars);
    nameEdit_->setContextMenuPolicy(Qt::PreventContextMenu);
    nameEdit_->setStyleSheet(kEditLook);
    delayEdit_->hide();
    // Escape gives the delay its old value back; Enter or leaving the editor stores the typed one.
    delayEdit_->installEventFilter(new EditKeys(
        delayEdit_, [this] { FinishDelayEdit(false); }, [this] { FinishDelayEdit(true); }));
    nameEdit_->installEventFilter(new EditKeys(nameEdit_, [this] { CancelTypedName(); }, {}));
    events_->setContextMenuPolicy(Qt::CustomContextMenu);

    QObject::connect(names_, &QListWidget::currentRowChanged, names_, [this](int row) {
        if (row >= 0 && row != editor_.Selected()) {
            SelectMacro(row);
        }
    });
    QObject::connect(names_, &QListWidget::itemDoubleClicked, names_, [this] {
        nameEdit_->setFocus();
        nameEdit_->selectAll();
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
        const int value = BoundedNumber(text, kMinFixedDelay, kMaxFixedDelay);
        fixedDelayEdit_->setText(QString::number(value));
        editor_.EditRecord().SetFixedDelay(value);
    });
    QObject::connect(repeatEdit_, &QLineEdit::textEdited, repeatEdit_, [this](const QString& text) {
        repeatEdit_->setText(QString::number(BoundedNumber(text, 1, kMaxRepeat)));
    });
}

MacroManagerPage::~MacroManagerPage()
{
    delete capture_;
    delete names_;
    delete events_;
    delete nameEdit_;
    delete repeatEdit_;
    delete fixedDelayEdit_;
}

void MacroManagerPage::Place(QWidget& control, std::string_view name)
{
    const QRect rect = form_.ElementRect(name);
    control.setGeometry(rect);
    control.setVisible(!rect.isEmpty());
}

bool MacroManagerPage::Open()
{
    capture_->StopRecording();
    editor_.SetEditRecord(form_.EditRecord());
    confirmed_ = false;
    skin::TSkin& skin = *form_.Skin();
    skin.MakeGroupMember(kDelayModes, kDelayGroup);
    skin.MakeGroupMember(kPlaybackModes, kPlaybackGroup);
    Place(*names_, el::kMacroList);
    Place(*events_, el::kEventList);
    Place(*nameEdit_, el::kNameEdit);
    Place(*repeatEdit_, el::kRepeatEdit);
    Place(*fixedDelayEdit_, el::kFixedDelayEdit);
    skin::AttachSkinScrollBar(*names_);
    skin::AttachSkinScrollBar(*events_);
    names_->SetBackground(form_.Background(names_->geometry()));
    events_->SetBackground(form_.Background(events_->geometry()));
    std::array<SkinnedList::Column, 4> columns{};
    const std::array<std::string_view, 4> columnElements = {el::kEventListNo, el::kEventListDevice,
                                                            el::kEventListAction, el::kEventListKey};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const QRect rect = form_.ElementRect(columnElements[i]);
        columns[i] = {rect.left() - events_->x(), rect.width()};
    }
    events_->SetColumns(columns);

    MacroStore& store = editor_.Store();
    store.LoadMacroStore(true);
    reloadListener_ = store.AddReloadListener([this] { LibraryReloaded(); });
    const std::string name = editor_.EditRecord().Name();
    const int index = name.empty() ? -1 : store.FindMacroByName(name);
    ShowMacros();
    // The key's own options stay while the macro's name and events come from the library.
    const ButtonRecord keyRecord = editor_.EditRecord();
    SelectMacro(index);
    if (index < 0) {
        editor_.SetEditRecord(keyRecord);
        model_.Assign(editor_.RebuildEventList(form_.Services().texts).lines);
        ShowEvents(false);
        ShowOptions();
    }
    return true;
}

void MacroManagerPage::ShowMacros()
{
    names_->ShowNames(editor_.Store().Names());
    const QSignalBlocker quiet(names_);
    names_->setCurrentRow(editor_.Selected(), QItemSelectionModel::ClearAndSelect);
}

void MacroManagerPage::ShowEvents(bool centreCurrent)
{
    events_->ShowEvents(model_.Lines());
    const QSignalBlocker quiet(events_);
    for (int line : model_.Selection()) {
        events_->item(line)->setSelected(true);
    }
    if (model_.Current() >= 0) {
        events_->setCurrentRow(model_.Current(), QItemSelectionModel::NoUpdate);
        events_->scrollToItem(events_->item(model_.Current()),
                              centreCurrent ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
    } else {
        events_->scrollToBottom();
    }
    RefreshControls();
}

void MacroManagerPage::ShowOptions()
{
    const ButtonRecord& record = editor_.EditRecord();
    skin::TSkin& skin = *form_.Skin();
    const std::uint8_t flags = record.RecordFlags();
    const bool delays = (flags & ButtonRecord::kRecordDelays) != 0;
    const bool fixed = (flags & ButtonRecord::kUseFixedDelay) != 0;
    skin.SetChecked(!delays ? el::kDelayOff : (fixed ? el::kDelayFixed : el::kDelayOn), true);
    std::string_view playback = el::kLoopTimes;
    if (record.Byte(ButtonRecord::kRepeatModeUntilPressOffset) != 0) {
        playback = el::kLoopUntilPress;
    } else if (record.Byte(ButtonRecord::kRepeatModeUntilReleaseOffset) != 0) {
        playback = el::kLoopUntilRelease;
    }
    skin.SetChecked(playback, true);
    repeatEdit_->setText(QString::number(std::clamp<int>(record.RepeatTimes(), 1, kMaxRepeat)));
    fixedDelayEdit_->setText(QString::number(std::clamp(record.FixedDelay(), kMinFixedDelay, kMaxFixedDelay)));
}

void MacroManagerPage::RefreshControls()
{
    skin::TSkin& skin = *form_.Skin();
    const MacroStore& store = editor_.Store();
    const bool idle = !IsRecording();
    const bool selected = store.Macro(editor_.Selected()) != nullptr;
    const bool roomForMore = !store.IsFull() || store.FindMacroByName("") >= 0;
    const bool lineSelected = !model_.Selection().empty();
    skin.SetEnabled({el::kNew, el::kImport}, idle && roomForMore);
    skin.SetEnabled(el::kDelete, idle && selected);
    skin.SetEnabled(el::kCopy, idle && selected && !store.IsFull());
    skin.SetEnabled(el::kExport, idle && selected && !editor_.EditRecord().Name().empty());
    skin.SetEnabled(kDelayModes, idle && selected);
    skin.SetEnabled(kPlaybackModes, idle && selected);
    skin.SetEnabled(el::kMacroSelectDropDown, idle && store.Count() > 0);
    skin.SetEnabled({el::kInsertDelay, el::kItemDelete}, idle && selected && lineSelected);
    skin.SetEnabled(el::kItemUp, idle && selected && model_.CanMove(-1));
    skin.SetEnabled(el::kItemDown, idle && selected && model_.CanMove(1));
    skin.SetEnabled(el::kItemDeleteAll, idle && selected && model_.EventCount() > 0);
    skin.SetCaption(el::kStartRecord, form_.Text(idle ? kRowStart : kRowStop));
    skin.SetCaption(el::kMacroSelectDropDown, selected ? editor_.EditRecord().Name() : std::string());
    names_->setEnabled(idle);
    events_->setEnabled(idle);
    nameEdit_->setEnabled(idle);
    repeatEdit_->setEnabled(idle && selected);
    fixedDelayEdit_->setEnabled(idle && selected);
}

void MacroManagerPage::SelectMacro(int index)
{
    FinishDelayEdit(false);
    editor_.Select(index);
    model_.Assign(editor_.RebuildEventList(form_.Services().texts).lines);
    {
        const QSignalBlocker quiet(names_);
        names_->setCurrentRow(editor_.Selected(), QItemSelectionModel::ClearAndSelect);
    }
    nameEdit_->setText(QString::fromStdString(editor_.EditRecord().Name()));
    nameEdit_->setStyleSheet(kEditLook);
    ShowEvents(false);
    ShowOptions();
}

bool MacroManagerPage::Commit()
{
    return editor_.CommitEventList(model_.Words(), repeatEdit_->text().toStdString());
}

void MacroManagerPage::Question(int row, const std::function<void()>& then)
{
    const auto& ask = form_.Services().messageBox;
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
    int slot = store.FindMacroByName("");
    if (!store.NameInUse(typed) && slot >= 0) {
        ButtonRecord fresh = NewMacroRecord();
        fresh.SetName(typed);
        if (!store.Replace(slot, fresh)) {
            slot = -1;
        }
    } else if (slot < 0) {
        slot = editor_.CreateMacro(store.NameInUse(typed) ? std::string() : typed);
    }
    if (slot < 0) {
        return;
    }
    previousSelection_ = editor_.Selected();
    ShowMacros();
    SelectMacro(slot);
    nameEdit_->setFocus();
    nameEdit_->selectAll();
}

void MacroManagerPage::NameTyped(const QString& text)
{
    const int other = editor_.Store().FindMacroByName(text.toStdString());
    const bool clash = !text.isEmpty() && other >= 0 && other != editor_.Selected();
    QPalette colours = nameEdit_->palette();
    colours.setColor(QPalette::Text, clash ? kNameClash : QColor(Qt::white));
    nameEdit_->setPalette(colours);
    nameEdit_->setStyleSheet(clash ? "QLineEdit { background: rgb(30,30,30); color: rgb(255,0,255); border: none; }"
                                   : kEditLook);
}

void MacroManagerPage::ApplyTypedName()
{
    MacroStore& store = editor_.Store();
    const int selected = editor_.Selected();
    const std::string typed = nameEdit_->text().toStdString();
    if (store.Macro(selected) == nullptr) {
        return;
    }
    const int other = typed.empty() ? -1 : store.FindMacroByName(typed);
    if (typed.empty()) {
        (void)store.SetName(selected, "");
        editor_.NameUnnamedMacros(false);
    } else if (other >= 0 && other != selected) {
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
    if (IsRecording()) {
        return;
    }
    FinishDelayEdit(true);
    if (editor_.Store().Macro(editor_.Selected()) == nullptr) {
        Notice(form_.Text(kRowSelectMacroFirst));
        return;
    }
    if (insertionPosition < 0) {
        ButtonRecord& record = editor_.EditRecord();
        record.SetAction(device::DefaultMacroAction());
        model_.Clear();
    }
    editor_.NameUnnamedMacros(false);
    nameEdit_->setText(QString::fromStdString(editor_.EditRecord().Name()));
    capture_->StartRecording(insertionPosition, RecordOptions::Of(editor_.EditRecord()));
    ShowMacros();
    ShowEvents(false);
}

void MacroManagerPage::StopRecording()
{
    if (!IsRecording()) {
        return;
    }
    const int top = events_->indexAt(QPoint(1, 1)).row();
    const int current = model_.Current();
    capture_->StopRecording();
    if (model_.EventCount() > 0) {
        (void)Commit();
    }
    SelectMacro(editor_.Selected());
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
    model_.SetSelection(std::move(rows), events_->currentRow());
    RefreshControls();
}

std::vector<int> MacroManagerPage::ContextMenuRows() const
{
    std::vector<int> rows;
    if (model_.IsSingleSelection() && model_.EventCount() < device::KeyAction::kMaxEvents) {
        rows = {kRowRecordBefore, kRowRecordAfter, kRowDelayBefore, kRowDelayAfter};
    }
    if (model_.IsSingleSelection() &&
        device::EventTypeOf(model_.Lines()[static_cast<std::size_t>(model_.Selection().front())].word) ==
            device::EventType::Delay) {
        rows.push_back(kRowEditDelay);
    }
    if (!model_.Selection().empty()) {
        rows.push_back(kRowDeleteEvents);
    }
    return rows;
}

void MacroManagerPage::ContextMenuAt(const QPoint& point)
{
    if (IsRecording()) {
        return;
    }
    const int line = events_->indexAt(point).row();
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
    if (chosen >= 0 && chosen < static_cast<int>(rows.size())) {
        ContextMenuChoice(rows[static_cast<std::size_t>(chosen)]);
    }
}

void MacroManagerPage::ContextMenuChoice(int row)
{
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
    if (IsRecording() || line < 0 || line >= model_.EventCount() ||
        device::EventTypeOf(model_.Lines()[static_cast<std::size_t>(line)].word) != device::EventType::Delay) {
        return;
    }
    QListWidgetItem* item = events_->item(line);
    const QRect row = events_->visualItemRect(item);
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
    const int line = delayLine_;
    delayLine_ = -1;
    delayEdit_->hide();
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
    const int chosen = popup(editor_.Store().Names(), form_.mapToGlobal(rect.bottomLeft()));
    if (chosen >= 0) {
        SelectMacro(chosen);
    }
}

void MacroManagerPage::SetDelayMode(std::string_view name)
{
    ButtonRecord& record = editor_.EditRecord();
    std::uint8_t flags = record.RecordFlags() & ~(ButtonRecord::kRecordDelays | ButtonRecord::kUseFixedDelay);
    if (name == el::kDelayOn) {
        flags |= ButtonRecord::kRecordDelays;
    } else if (name == el::kDelayFixed) {
        flags |= ButtonRecord::kRecordDelays | ButtonRecord::kUseFixedDelay;
    }
    record.SetRecordFlags(flags);
}

void MacroManagerPage::SetPlayback(std::string_view name)
{
    ButtonRecord& record = editor_.EditRecord();
    record.SetByte(ButtonRecord::kRepeatModeTimesOffset, name == el::kLoopTimes ? 1 : 0);
    record.SetByte(ButtonRecord::kRepeatModeUntilPressOffset, name == el::kLoopUntilPress ? 1 : 0);
    record.SetByte(ButtonRecord::kRepeatModeUntilReleaseOffset, name == el::kLoopUntilRelease ? 1 : 0);
}

void MacroManagerPage::Click(skin::TSkinButton& element)
{
    const std::string& name = element.Name();
    if (name == el::kStartRecord) {
        IsRecording() ? StopRecording() : StartRecording(-1);
        return;
    }
    if (IsRecording()) {
        return;
    }
    const int selected = editor_.Selected();
    if (name == el::kNew) {
        NewMacro();
    } else if (name == el::kDelete) {
        Question(kRowDeleteMacroQuestion, [this, selected] {
            if (editor_.DeleteMacro(selected)) {
                ShowMacros();
                SelectMacro(editor_.Selected());
            }
        });
    } else if (name == el::kCopy) {
        if (editor_.CopyEditedMacro() >= 0) {
            ShowMacros();
            SelectMacro(editor_.Selected());
            nameEdit_->setFocus();
            nameEdit_->selectAll();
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
            ShowMacros();
            SelectMacro(editor_.Selected());
        }
    } else if (std::find(kDelayModes.begin(), kDelayModes.end(), name) != kDelayModes.end()) {
        SetDelayMode(name);
    } else if (std::find(kPlaybackModes.begin(), kPlaybackModes.end(), name) != kPlaybackModes.end()) {
        SetPlayback(name);
    } else if (name == el::kMacroSelectDropDown) {
        ChooseFromDropDown();
    } else if (name == el::kInsertDelay) {
        ContextMenuChoice(kRowDelayBefore);
    } else if (name == el::kItemDelete) {
        ContextMenuChoice(kRowDeleteEvents);
    } else if (name == el::kItemDeleteAll) {
        Question(kRowDeleteAllQuestion, [this] {
            model_.Clear();
            (void)Commit();
            ShowEvents(false);
        });
    } else if (name == el::kItemUp || name == el::kItemDown) {
        if (model_.MoveSelected(name == el::kItemUp ? -1 : 1)) {
            (void)Commit();
            ShowEvents(false);
        }
    }
}

bool MacroManagerPage::Confirm()
{
    FinishDelayEdit(true);
    StopRecording();
    const bool committed = Commit();
    editor_.NameUnnamedMacros(true);
    (void)editor_.Store().SaveMacroStore();
    confirmed_ = committed;
    form_.EditRecord() = editor_.EditRecord();
    return committed;
}

void MacroManagerPage::LibraryReloaded()
{
    const std::string name = editor_.EditRecord().Name();
    ShowMacros();
    SelectMacro(name.empty() ? -1 : editor_.Store().FindMacroByName(name));
}

void MacroManagerPage::CancelTypedName()
{
    MacroStore& store = editor_.Store();
    const int selected = editor_.Selected();
    const ButtonRecord* macro = store.Macro(selected);
    if (macro != nullptr && !macro->HasName() && editor_.DeleteMacro(selected)) {
        const int previous = previousSelection_ > selected ? previousSelection_ - 1 : previousSelection_;
        ShowMacros();
        SelectMacro(previous);
        return;
    }
    nameEdit_->setText(QString::fromStdString(editor_.EditRecord().Name()));
    NameTyped(nameEdit_->text());
}

void MacroManagerPage::Close()
{
    editor_.Store().RemoveReloadListener(reloadListener_);
    capture_->StopRecording();
    if (!confirmed_) {
        // Edits that were not saved leave the library as its file has it.
        editor_.Store().LoadMacroStore(false);
    }
}

} // namespace macro

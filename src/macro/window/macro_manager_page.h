#pragma once

#include "macro/macro_editor.h"
#include "macro/recorder/key_capture.h"
#include "macro/window/event_list_model.h"
#include "macro/window/form_setup.h"
#include "macro/window/insert_page.h"
#include "macro/window/setup_edits.h"
#include "macro/window/skinned_list.h"

#include <QLineEdit>
#include <QMouseEvent>

#include <optional>
#include <string>

namespace macro {

// The macro manager (mode 3): the macros of the library and the events of the selected one, recording,
// editing of the events, import and export, and the playback of the macro assigned to the key.
class MacroManagerPage : public SetupPage
{
public:
    static constexpr int kMinFixedDelay = 1;
    static constexpr int kMaxFixedDelay = 1000;
    static constexpr int kMaxRepeat = 255;

    explicit MacroManagerPage(TFormSetup& form);
    ~MacroManagerPage() override;

    bool Open() override;
    void Click(skin::TSkinButton& element) override;
    bool Confirm() override;
    void Close() override;

    // What the window offers the user; tests drive it through these too.
    MacroEditor& Editor() { return editor_; }
    EventListModel& Events() { return model_; }
    SkinnedList& MacroList() { return *names_; }
    SkinnedList& EventList() { return *events_; }
    QLineEdit& NameEdit() { return *nameEdit_; }
    QLineEdit& RepeatEdit() { return *repeatEdit_; }
    QLineEdit& FixedDelayEdit() { return *fixedDelayEdit_; }
    KeyCapture& Capture() { return *capture_; }
    InsertPage& Insert() { return insert_; }
    bool IsRecording() const { return capture_->Recorder().IsRecording(); }

    void SelectMacro(int index);
    void NewMacro();
    void ApplyTypedName();
    // Escape in the name edit: an unnamed new macro goes again and the macro before it is selected.
    void CancelTypedName();
    // Shows the name edit with the focus: in its own place, or over the selected macro's line when the skin
    // gives it none.
    void StartRename();
    // Records with the options of the edited record.
    void StartRecording(int insertionPosition);
    void StartRecording(int insertionPosition, const RecordOptions& options);
    void StopRecording();
    // The context menu's items for the current selection, in menu order, by text row.
    std::vector<int> ContextMenuRows() const;
    void ContextMenuChoice(int row);
    void EditDelay(int line);
    void FinishDelayEdit(bool store);
    // The insert page: opened with one event selected; Ok keeps what it put in the list, Cancel takes it back.
    void OpenInsertPage();
    void InsertPageClick(skin::TSkinButton& element);
    void CloseInsertPage(bool keep);

private:
    void Place(QWidget& control, std::string_view element);
    void ShowMacros();
    void ShowEvents(bool centreCurrent);
    void ShowOptions();
    void RefreshControls();
    bool Commit();
    void EventSelectionChanged();
    void ContextMenuAt(const QPoint& point);
    void NameTyped(const QString& text);
    void EndRename();
    bool NameBeingEdited() const;
    // A press anywhere in the window: outside the name editor it takes or drops the typed name, outside the
    // delay editor it stores or drops the delay.
    void ClickInWindow(QWidget& target, const QMouseEvent& event);
    void ChooseFromDropDown();
    void Question(int row, const std::function<void()>& then);
    void Notice(const std::string& message);
    void SetDelayMode(std::string_view element);
    void SetPlayback(std::string_view element);
    // Sets or clears one of the edited macro's record flags.
    void SetRecordFlag(std::uint8_t flag, bool on);
    // Another part of the program reloaded the library: the same macro is selected again by name.
    void LibraryReloaded();

    TFormSetup& form_;
    MacroEditor editor_;
    EventListModel model_;
    SkinnedList* names_;
    SkinnedList* events_;
    QLineEdit* nameEdit_;
    QLineEdit* repeatEdit_;
    QLineEdit* fixedDelayEdit_;
    QLineEdit* delayEdit_;
    int delayLine_ = -1;
    KeyCapture* capture_;
    bool confirmed_ = false;
    int previousSelection_ = -1;
    // Whether the skin gives the name edit a place of its own; without one it is shown over the list to rename.
    bool permanentName_ = true;
    bool renaming_ = false;
    int reloadListener_ = 0;
    InsertPage insert_;
    // The macro and the list as they were before the first recording from the insert page.
    struct InsertSnapshot
    {
        device::KeyAction action;
        int topLine = -1;
        int current = -1;
        int lineCount = 0;
    };
    std::optional<InsertSnapshot> snapshot_;
};

} // namespace macro

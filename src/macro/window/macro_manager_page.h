#pragma once

#include "macro/macro_editor.h"
#include "macro/recorder/key_capture.h"
#include "macro/window/event_list_model.h"
#include "macro/window/form_setup.h"
#include "macro/window/skinned_list.h"

#include <QLineEdit>

#include <string>

namespace macro {

// A number edit's text kept within its bounds: not a number or below the minimum gives the minimum.
int BoundedNumber(const QString& text, int minimum, int maximum);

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
    bool IsRecording() const { return capture_->Recorder().IsRecording(); }

    void SelectMacro(int index);
    void NewMacro();
    void ApplyTypedName();
    // Escape in the name edit: an unnamed new macro goes again and the macro before it is selected.
    void CancelTypedName();
    void StartRecording(int insertionPosition);
    void StopRecording();
    // The context menu's items for the current selection, in menu order, by text row.
    std::vector<int> ContextMenuRows() const;
    void ContextMenuChoice(int row);
    void EditDelay(int line);
    void FinishDelayEdit(bool store);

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
    void ChooseFromDropDown();
    void Question(int row, const std::function<void()>& then);
    void Notice(const std::string& message);
    void SetDelayMode(std::string_view element);
    void SetPlayback(std::string_view element);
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
    int reloadListener_ = 0;
};

} // namespace macro

/*
 * Tests of the macro and key setup window, run through its generated skins against a library in a
 * fresh folder. The fixture builds the form with services whose message box, file chooser and
 * popup record what they are given and answer from fields. Tests therefore set answer, popupChoice
 * or chosenFile first and read messages and popups afterwards. Run opens the form and runs a
 * test's steps from a zero-delay timer inside the form's event loop, then cancels. Two derived
 * fixtures point the form at edited copies of the manager's skin, and the plain tests at the end
 * check the event list model, delay parsing and list tinting without a window.
 */
#include "tests/skin/skin_fixtures.h"
#include "tests/support/poll.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "core/language.h"
#include "device/key_tables.h"
#include "macro/window/event_list_model.h"
#include "macro/window/form_setup.h"
#include "macro/window/key_pages.h"
#include "macro/window/macro_manager_page.h"
#include "macro/window/macro_modes.h"
#include "macro/window/macro_select_page.h"
#include "macro/window/skinned_list.h"
#include "skin/message_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <string>
#include <tuple>
#include <vector>

namespace macro {
namespace {

namespace el = element;
using device::MacroEvent;

// Serves as the form's text lookup and builds expected strings, so a check against English(row)
// follows the built-in table, not a literal.
std::string English(int row)
{
    return core::BuiltInTable(core::LanguageId::English)->Row(row);
}

// Starts from NewMacroRecord so the record has the macro kind. The action is copied out, changed
// and set back. The EXPECT fails the test when SetEvents refuses the list, instead of going on
// with an event-less macro.
ButtonRecord Macro(const std::string& name, std::vector<MacroEvent> events)
{
    ButtonRecord record = NewMacroRecord();
    record.SetName(name);
    device::KeyAction action = record.Action();
    EXPECT_TRUE(action.SetEvents(events));
    record.SetAction(action);
    return record;
}

// The window over the generated skins, a library in a fresh folder and a desktop that answers as told.
class MacroWindowTest : public ::testing::Test
{
protected:
    // Runs once before any fixture of the suite constructs widgets, so the form and its skins are
    // built after the application exists.
    static void SetUpTestSuite() { skin_fixtures::App(); }

    // Members are built in declaration order: folder before store, whose file lies in it, and
    // skinsFolder and store before form, since Services reads both. The lambdas in Services
    // capture this and read messages, popups and the answer fields, which are declared after form,
    // only when called, so reordering the members would break construction.
    explicit MacroWindowTest(std::filesystem::path skins = std::filesystem::path(FW_BINARY_DIR) / "skins")
        : skinsFolder(std::move(skins)), store(folder.Path() / "macro.lum"), form(Services())
    {
        // Both sets of pages are added before any test calls Open, whatever mode it uses.
        AddMacroModes(form);
        AddKeyModes(form);
    }

    // Each callback ignores what it cannot check and answers from a field. The message box logs
    // "skinFile: message" and returns answer. The file chooser ignores its flag and title and
    // returns chosenFile. The main window is a fixed 1024 by 768. The popup logs its items and
    // returns popupChoice, so a test sets the choice before the click that opens it.
    SetupServices Services()
    {
        SetupServices services;
        services.skinsFolder = skinsFolder;
        services.texts = English;
        services.store = &store;
        services.messageBox = [this](std::string_view skinFile, const std::string& message) {
            messages.push_back(std::string(skinFile) + ": " + message);
            return answer;
        };
        services.chooseMacroFile = [this](bool, const std::string&) { return chosenFile; };
        services.mainWindowBounds = [] { return QRect(0, 0, 1024, 768); };
        services.popup = [this](const std::vector<std::string>& items, QPoint) {
            popups.push_back(items);
            return popupChoice;
        };
        return services;
    }

    // ASSERT inside a void helper returns only from the helper, so a failed append or save still
    // lets the test body run. The failure is reported all the same.
    void Library(std::vector<ButtonRecord> macros)
    {
        for (const ButtonRecord& macro : macros) {
            ASSERT_GE(store.Append(macro), 0);
        }
        ASSERT_TRUE(store.SaveMacroStore());
    }

    // Opens the window on the record and runs the steps while it is up; the window is cancelled if the steps
    // leave it open. Whether the steps ran tells whether the window showed.
    int Run(SetupMode mode, ButtonRecord& record, const std::function<void()>& steps)
    {
        // Cleared for each run so the value after Open says whether this run's steps ran.
        stepsRan = false;
        // The zero-delay timer fires once Open's event loop is running. If Open returned without
        // showing the window, the form is not visible and the steps are skipped.
        QTimer::singleShot(0, [this, steps] {
            if (!form.isVisible()) {
                return;
            }
            stepsRan = true;
            steps();
            // Steps that already finished the form with Ok come back as Ok in the tests below.
            // This cancel is what closes a window the steps left open.
            form.Finish(TFormSetup::kResultCancel);
        });
        // Open returns the form's result when it closes, or at once when it decides not to show.
        const int result = form.Open(mode, record);
        if (!stepsRan) {
            // The timer of a window that never showed must not fire into the next test.
            QCoreApplication::processEvents();
        }
        return result;
    }

    void Click(std::string_view name) { ClickOn(*form.Skin(), name); }

    // The centre uses integer division: a rectangle from 10 to 31 gives 20. Three mouse events go
    // to that point with the first flag going false, true, false. A fourth at 0,0 takes the
    // pointer off the element, so nothing is left hovered for the next click.
    static void ClickOn(skin::TSkin& skin, std::string_view name)
    {
        skin::TSkinButton* element = skin.FindButton(name);
        ASSERT_NE(element, nullptr) << name;
        const skin::Rect& r = element->Rectangle();
        const int x = (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        skin.MouseEvent(x, y, false, true);
        skin.MouseEvent(x, y, true, true);
        skin.MouseEvent(x, y, false, true);
        skin.MouseEvent(0, 0, false, true);
    }

    // An element of the insert page's skin that is shown.
    void ClickInsert(std::string_view name)
    {
        // Shown is null while the insert page is closed, so clicking one of its elements needs the
        // page open first.
        skin::TSkin* shown = Manager().Insert().Shown();
        ASSERT_NE(shown, nullptr);
        ClickOn(*shown, name);
    }

    // The key filter works only while the program is the active application.
    bool Activate()
    {
        // Activation is only requested, so the state is polled every 5 ms with events processed,
        // for up to 5 seconds. False means a timeout, and callers ASSERT on it.
        form.activateWindow();
        return fwtest::PollUntil(
            [] {
                QCoreApplication::processEvents();
                return QGuiApplication::applicationState() == Qt::ApplicationActive;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(5));
    }

    // The found button is dereferenced unchecked, so the name must exist in the current skin.
    bool Enabled(std::string_view name) { return form.Skin()->FindButton(name)->Enabled(); }
    // Same polling as Activate. Focus can arrive a few event rounds after the window activates.
    static bool Focused(const QWidget& widget)
    {
        return fwtest::PollUntil(
            [&widget] {
                QCoreApplication::processEvents();
                return widget.hasFocus();
            },
            std::chrono::seconds(5), std::chrono::milliseconds(5));
    }
    bool Checked(std::string_view name) { return form.Skin()->IsChecked(name); }
    // These three casts take the form's current page to be of the named type, so each is only
    // valid while the window is open in the matching mode.
    HotKeyPage& HotKey() { return *static_cast<HotKeyPage*>(form.Page()); }
    RepeatPage& Repeat() { return *static_cast<RepeatPage*>(form.Page()); }
    MacroManagerPage& Manager() { return *static_cast<MacroManagerPage*>(form.Page()); }

    // The Qt key and text are the same for every call. Only the native scan code, evdev plus
    // kX11KeyCodeOffset, changes, and the expected words follow it: KEY_A gives 0x0004 and KEY_B
    // 0x0005. The event goes to the window handle rather than a widget. By default each call sends
    // a press and then a release.
    void Type(int evdev, std::vector<QEvent::Type> types = {QEvent::KeyPress, QEvent::KeyRelease})
    {
        for (QEvent::Type type : types) {
            QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, static_cast<quint32>(evdev + kX11KeyCodeOffset), 0, 0,
                            "x");
            QCoreApplication::sendEvent(form.windowHandle(), &event);
        }
    }

    // An unreadable or missing file gives an empty vector, so before/after comparisons still work
    // when nothing was saved.
    std::vector<std::uint8_t> StoreFile()
    {
        return core::ReadWholeFile(store.File()).value_or(std::vector<std::uint8_t>{});
    }

    // A press of a mouse button where the user clicks in the window: on a widget at a point of its own.
    void PressOn(QWidget& widget, QPoint at, Qt::MouseButton button)
    {
        // The press carries the button in its button state and the release carries none, as a real
        // click does. The global point comes from the widget's own mapping.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button,
                              type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&widget, &event);
        }
    }

    // A press on the middle of an element of the window's skin.
    void PressOnElement(std::string_view name, Qt::MouseButton button)
    {
        // The element's rectangle is used as a point on the skin's image widget, and an empty
        // rectangle means the skin has no such element.
        const QRect rect = form.ElementRect(name);
        ASSERT_FALSE(rect.isEmpty()) << name;
        PressOn(*form.Skin()->Image(), rect.center(), button);
    }

    // A click on a line of the event list, as the user selects it.
    void SelectLine(int line) { Manager().EventList().setCurrentRow(line, QItemSelectionModel::ClearAndSelect); }

    // setText alone does not emit textEdited, so the signal is emitted by hand to make the page
    // react as it would to typing.
    void TypeName(const QString& text)
    {
        Manager().NameEdit().setText(text);
        Q_EMIT Manager().NameEdit().textEdited(text);
    }

    // Declared first, so it is built before the form and destroyed after it.
    skin_fixtures::FakeDesktop desktop;
    std::filesystem::path skinsFolder;
    // Must come before store, whose file path is taken from it.
    fwtest::TempFolder folder;
    MacroStore store;
    // Constructed from Services, after skinsFolder and store are ready.
    TFormSetup form;
    // Filled only by the message box callback, one entry per message shown.
    std::vector<std::string> messages;
    // Filled only by the popup callback, with each popup's item list.
    std::vector<std::vector<std::string>> popups;
    // Returned by every message box until a test changes it.
    int answer = skin::kModalOk;
    // Returned by every popup. It stays -1 unless a test picks an item.
    int popupChoice = -1;
    // Left empty, the file chooser returns no file.
    std::optional<std::filesystem::path> chosenFile;
    bool stepsRan = false;
};

// With no macros in the library, Open returns cancel without showing the window, so the steps
// never run.
TEST_F(MacroWindowTest, SelectionDialogOnAnEmptyLibraryGivesTwoWithoutShowing)
{
    ButtonRecord record;
    EXPECT_EQ(Run(SetupMode::MacroSelect, record, [] {}), TFormSetup::kResultCancel);
    EXPECT_FALSE(stepsRan);
}

TEST_F(MacroWindowTest, SelectionDialogAssignsTheChosenMacroAndPlaybackWithoutSaving)
{
    // The second macro's middle word is a 10 ms delay, so the copied action must keep delays as
    // well as keys.
    Library({Macro("First", {0x0004, 0x4004}), Macro("Second", {0x0005, 0xC00A, 0x4005})});
    const std::vector<std::uint8_t> before = StoreFile();
    ButtonRecord record = Macro("First", {0x0004, 0x4004});
    record.SetRepeatTimes(3);
    // Picks index 1, "Second", from the drop-down's popup, whose items are the library's names in
    // order.
    popupChoice = 1;
    const int result = Run(SetupMode::MacroSelect, record, [this] {
        EXPECT_EQ(form.Skin()->FindButton(el::kSelectDropDown)->Caption(), "First");
        Click(el::kSelectDropDown);
        // The repeat break choice sets the until-release mode byte to 1 and the action's repeat to
        // 0, while the repeat count of 3 stays.
        Click(el::kRepeatBreak);
        form.Finish(TFormSetup::kResultOk);
    });
    EXPECT_EQ(result, TFormSetup::kResultOk);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], (std::vector<std::string>{"First", "Second"}));
    EXPECT_EQ(record.Name(), "Second");
    EXPECT_EQ(record.Action().Events(), (std::vector<MacroEvent>{0x0005, 0xC00A, 0x4005}));
    EXPECT_EQ(record.RepeatTimes(), 3);
    EXPECT_EQ(record.Byte(ButtonRecord::kRepeatModeUntilReleaseOffset), 1);
    EXPECT_EQ(record.Action().Repeat(), 0);
    // Choosing a macro changes only the key's record, so the library file stays byte for byte the
    // same.
    EXPECT_EQ(StoreFile(), before);
}

TEST_F(MacroWindowTest, ManagerRecordsIntoANewMacroAndSavesOnOk)
{
    ButtonRecord record;
    // A record with the default macro action, so the manager opens with no library macro selected.
    record.SetAction(device::DefaultMacroAction());
    const int result = Run(SetupMode::MacroManager, record, [this] {
        // setText without textEdited still gives New its name, so New reads the edit's text when
        // it runs.
        Manager().NameEdit().setText("Greeting");
        Click(el::kNew);
        // With delays off, only the four key words are recorded between start and stop.
        Click(el::kDelayOff);
        Click(el::kStartRecord);
        EXPECT_TRUE(Manager().IsRecording());
        EXPECT_FALSE(Enabled(el::kNew));
        ASSERT_TRUE(Activate());
        Type(KEY_A);
        Type(KEY_B);
        Click(el::kStartRecord);
        EXPECT_FALSE(Manager().IsRecording());
        EXPECT_EQ(Manager().EventList().count(), 4);
        form.Finish(TFormSetup::kResultOk);
    });
    EXPECT_EQ(result, TFormSetup::kResultOk);
    EXPECT_EQ(record.Name(), "Greeting");
    // Presses of A and B are 0x0004 and 0x0005, and their releases set the 0x4000 bit.
    const std::vector<MacroEvent> typed = {0x0004, 0x4004, 0x0005, 0x4005};
    EXPECT_EQ(record.Action().Events(), typed);
    // A second store loaded from the same file shows that Ok wrote the new macro to disk.
    MacroStore saved(store.File());
    ASSERT_TRUE(saved.LoadMacroStore(false));
    ASSERT_EQ(saved.Count(), 1);
    EXPECT_EQ(saved.Macro(0)->Name(), "Greeting");
    EXPECT_EQ(saved.Macro(0)->Action().Events(), typed);
}

TEST_F(MacroWindowTest, RecordingNeedsASelectedMacro)
{
    ButtonRecord record;
    Run(SetupMode::MacroManager, record, [this] {
        Click(el::kStartRecord);
        EXPECT_FALSE(Manager().IsRecording());
    });
    // The hint comes from skin_message_hint.ini with the text of kRowSelectMacroFirst, and it is
    // the only message.
    EXPECT_EQ(messages, (std::vector<std::string>{"skin_message_hint.ini: " + English(kRowSelectMacroFirst)}));
}

TEST_F(MacroWindowTest, TypingAnotherMacrosNameTurnsFuchsiaAndEnterSelectsIt)
{
    Library({Macro("Alpha", {0x0004, 0x4004}), Macro("Beta", {0x0005, 0x4005})});
    ButtonRecord record = Macro("Alpha", {});
    Run(SetupMode::MacroManager, record, [this] {
        ASSERT_EQ(Manager().Editor().Selected(), 0);
        Manager().NameEdit().setText("Beta");
        Q_EMIT Manager().NameEdit().textEdited("Beta");
        // Fuchsia, 255,0,255 in the style sheet, marks a typed name that belongs to another macro.
        EXPECT_TRUE(Manager().NameEdit().styleSheet().contains("255,0,255"));
        // Applying a taken name selects that macro instead of renaming, so the count stays at 2.
        Manager().ApplyTypedName();
        EXPECT_EQ(Manager().Editor().Selected(), 1);
        EXPECT_EQ(store.Count(), 2);
    });
}

TEST_F(MacroWindowTest, EscapeTakesBackAnUnnamedNewMacro)
{
    Library({Macro("Alpha", {0x0004, 0x4004}), Macro("Beta", {0x0005, 0x4005})});
    ButtonRecord record = Macro("Beta", {});
    Run(SetupMode::MacroManager, record, [this] {
        // A name in use makes the new macro an unnamed one.
        Manager().NameEdit().setText("Alpha");
        Click(el::kNew);
        // The unnamed new macro is appended as index 2.
        ASSERT_EQ(store.Count(), 3);
        EXPECT_EQ(Manager().Editor().Selected(), 2);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&Manager().NameEdit(), &escape);
        // Escape removes the unnamed macro and goes back to Beta, at index 1, with its name in the
        // edit.
        EXPECT_EQ(store.Count(), 2);
        EXPECT_EQ(Manager().Editor().Selected(), 1);
        EXPECT_EQ(Manager().NameEdit().text(), "Beta");
    });
}

TEST_F(MacroWindowTest, AReloadOfTheLibrarySelectsTheSameMacroAgain)
{
    Library({Macro("Alpha", {0x0004, 0x4004}), Macro("Beta", {0x0005, 0x4005})});
    ButtonRecord record = Macro("Beta", {});
    Run(SetupMode::MacroManager, record, [this] {
        ASSERT_EQ(Manager().Editor().Selected(), 1);
        // A key record from a keyboard brings a macro the library lacks, ahead of Beta in the file.
        MacroStore other(store.File());
        // A second store on the same file drops Alpha, so Beta's index in the file changes.
        ASSERT_TRUE(other.LoadMacroStore(false));
        ASSERT_TRUE(other.Remove(0));
        ASSERT_TRUE(other.SaveMacroStore());
        ButtonRecord keyRecord = Macro("Gamma", {0x0006, 0x4006});
        // Adopting a macro into the window's store makes it take the file as it now stands. The
        // selection must then follow Beta by name, not by its old index 1.
        store.AdoptNamedMacro(keyRecord);
        EXPECT_EQ(Manager().Editor().Selected(), store.FindMacroByName("Beta"));
        EXPECT_EQ(Manager().MacroList().count(), store.Count());
    });
}

TEST_F(MacroWindowTest, CancelAndARefusedOkLeaveTheKeysRecord)
{
    Library({Macro("Alpha", {0x0004, 0x4004})});
    const std::vector<std::uint8_t> before = StoreFile();
    ButtonRecord record;
    // A copy to compare against after the second run, whose refused Ok must not touch the record.
    const ButtonRecord original = record;
    // Cancel: the deletion stays in memory only until the window closes.
    EXPECT_EQ(Run(SetupMode::MacroManager, record,
                  [this] {
                      Manager().SelectMacro(0);
                      Click(el::kDelete);
                      EXPECT_EQ(store.Count(), 0);
                  }),
              TFormSetup::kResultCancel);
    // After the cancel, the window's store holds Alpha again and the file was never written.
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(StoreFile(), before);
    // Ok with nothing selected saves the library and leaves the key as it was.
    EXPECT_EQ(Run(SetupMode::MacroManager, record, [this] { form.Finish(TFormSetup::kResultOk); }),
              TFormSetup::kResultCancel);
    EXPECT_EQ(record, original);
}

// The edits of the manager (name, delay editor, repeat count, fixed delay) open no edit menu of the toolkit.
TEST_F(MacroWindowTest, NoEditOffersTheToolkitsContextMenu)
{
    Library({Macro("Short", {0x0004, 0xC014, 0x4004})});
    ButtonRecord record = Macro("Short", {});
    Run(SetupMode::MacroManager, record, [this] {
        const QList<QLineEdit*> edits = form.findChildren<QLineEdit*>();
        // At least four edits: name, delay editor, repeat count and fixed delay.
        EXPECT_GE(edits.size(), 4);
        for (const QLineEdit* edit : edits) {
            EXPECT_EQ(edit->contextMenuPolicy(), Qt::PreventContextMenu) << edit->metaObject()->className();
        }
    });
}

TEST_F(MacroWindowTest, ContextMenuAndButtonsFollowTheSelection)
{
    // kMaxEvents 5 ms delays, the most an action can hold.
    std::vector<MacroEvent> full(device::KeyAction::kMaxEvents, 0xC005);
    Library({Macro("Full", full), Macro("Short", {0x0004, 0xC014, 0x4004}), Macro("Empty", {})});
    ButtonRecord record = Macro("Full", {});
    Run(SetupMode::MacroManager, record, [this] {
        EventListModel& events = Manager().Events();
        // A macro is exported only with at least one event.
        Manager().SelectMacro(2);
        ASSERT_EQ(events.EventCount(), 0);
        EXPECT_FALSE(Enabled(el::kExport));
        Manager().SelectMacro(0);
        // The full macro has events, so export is enabled again.
        ASSERT_EQ(events.EventCount(), device::KeyAction::kMaxEvents);
        EXPECT_TRUE(Enabled(el::kExport));
        events.SelectOnly(3);
        // With 125 events neither insertion nor recording is offered.
        EXPECT_EQ(Manager().ContextMenuRows(), (std::vector<int>{146, 147}));
        SelectLine(3);
        EXPECT_FALSE(Enabled(el::kItemInsert));

        Manager().SelectMacro(1);
        events.SelectOnly(0);
        // A single event of a shorter macro offers the insertion and recording rows as well as the
        // two kept for a full one.
        EXPECT_EQ(Manager().ContextMenuRows(), (std::vector<int>{142, 143, 196, 197, 147}));
        events.SetSelection({0, 2}, 0);
        // A selection of two lines offers only row 147.
        EXPECT_EQ(Manager().ContextMenuRows(), (std::vector<int>{147}));

        events.SelectOnly(2);
        Manager().ContextMenuChoice(196);
        EXPECT_EQ(events.Words(), (std::vector<MacroEvent>{0x0004, 0xC014, 0xC014, 0x4004}));
        EXPECT_EQ(events.Selection(), (std::vector<int>{2}));
    });
}

TEST_F(MacroWindowTest, ExportThenImportGivesTheMacroUnderAFreeName)
{
    Library({Macro("Alpha", {0x0004, 0x4004})});
    ButtonRecord record = Macro("Alpha", {});
    // The chooser answers the same path for export and for import, so the import reads back what
    // was just exported.
    chosenFile = folder.Path() / "alpha.macro";
    Run(SetupMode::MacroManager, record, [this] {
        Click(el::kExport);
        Click(el::kImport);
        EXPECT_EQ(store.Count(), 2);
        // The imported copy cannot keep the taken name Alpha, so it is stored as Alpha#1.
        EXPECT_EQ(store.Macro(1)->Name(), "Alpha#1");
        EXPECT_EQ(store.Macro(1)->Action().Events(), (std::vector<MacroEvent>{0x0004, 0x4004}));
    });
    EXPECT_TRUE(std::filesystem::exists(*chosenFile));
}

TEST_F(MacroWindowTest, InsertPageRecordsAfterTheSelectedEventWithItsOwnDelayChoice)
{
    Library({Macro("Alpha", {0x0004, 0xC014, 0x4004})});
    ButtonRecord record = Macro("Alpha", {});
    // The key's own options: delays recorded and repeat until press. The test checks at the end
    // that the page left them as they were.
    record.SetRecordFlags(ButtonRecord::kRecordDelays);
    record.SetByte(ButtonRecord::kRepeatModeTimesOffset, 0);
    record.SetByte(ButtonRecord::kRepeatModeUntilPressOffset, 1);
    const int result = Run(SetupMode::MacroManager, record, [this] {
        EventListModel& events = Manager().Events();
        // Without a single selected event the page does not open.
        events.SetSelection({0, 2}, 0);
        Click(el::kItemInsert);
        EXPECT_FALSE(Manager().Insert().IsOpen());

        SelectLine(0);
        Click(el::kItemInsert);
        ASSERT_TRUE(Manager().Insert().IsOpen());
        EXPECT_EQ(form.Skin()->FindButton(el::kInsertOptionCaption)->Caption(), English(kRowInsert));
        EXPECT_FALSE(Enabled(el::kNew));
        EXPECT_FALSE(Enabled(el::kStartRecord));
        EXPECT_FALSE(Manager().EventList().isEnabled());
        skin::TSkin& page = *Manager().Insert().Shown();
        // The page opens in the mode captioned by row 143, the second popup item. Its recording
        // lands after the selected line, between 0x0004 and the delay.
        EXPECT_EQ(page.FindButton(el::kInsertModeSelect)->Caption(), English(143));
        EXPECT_FALSE(page.IsLive(el::kOk)) << "nothing was put in yet";

        // Delays off on the insert page, so the B press and release go in without delays between
        // them.
        ClickInsert(el::kDelayOff);
        ClickInsert(el::kStartRecord);
        ASSERT_TRUE(Manager().IsRecording());
        EXPECT_TRUE(page.IsLive(el::kOk));
        EXPECT_FALSE(page.IsLive(el::kInsertModeSelect));
        ASSERT_TRUE(Activate());
        Type(KEY_B);
        ClickInsert(el::kStartRecord);
        EXPECT_FALSE(Manager().IsRecording());
        EXPECT_TRUE(page.IsLive(el::kOk)) << "the list changed";
        ClickInsert(el::kOk);
        EXPECT_FALSE(Manager().Insert().IsOpen());
        EXPECT_EQ(form.Skin()->FindButton(el::kInsertOptionCaption)->Caption(), English(kRowPlaybackOption));
        EXPECT_TRUE(Enabled(el::kNew));
        const std::vector<MacroEvent> inserted = {0x0004, 0x0005, 0x4005, 0xC014, 0x4004};
        EXPECT_EQ(events.Words(), inserted);
        EXPECT_EQ(store.Macro(0)->Action().Events(), inserted);
        form.Finish(TFormSetup::kResultOk);
    });
    EXPECT_EQ(result, TFormSetup::kResultOk);
    // The page's delay choice steered only its recording: the key keeps its own options.
    EXPECT_EQ(record.RecordFlags(), ButtonRecord::kRecordDelays);
    EXPECT_EQ(record.Byte(ButtonRecord::kRepeatModeUntilPressOffset), 1);
}

TEST_F(MacroWindowTest, InsertPageCancelTakesBackWhatWasRecorded)
{
    Library({Macro("Alpha", {0x0004, 0x4004, 0x0006, 0x4006})});
    ButtonRecord record = Macro("Alpha", {});
    Run(SetupMode::MacroManager, record, [this] {
        SelectLine(1);
        Click(el::kItemInsert);
        ASSERT_TRUE(Manager().Insert().IsOpen());
        // Index 0 of the mode popup is the record-before mode.
        popupChoice = 0;
        ClickInsert(el::kInsertModeSelect);
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0], (std::vector<std::string>{English(142), English(143), English(196), English(197)}));
        EXPECT_EQ(Manager().Insert().CurrentMode(), InsertPage::Mode::RecordBefore);
        ClickInsert(el::kDelayOff);
        ClickInsert(el::kStartRecord);
        ASSERT_TRUE(Activate());
        Type(KEY_B);
        // Cancel stops the recording too.
        ClickInsert(el::kCancel);
        EXPECT_FALSE(Manager().IsRecording());
        EXPECT_FALSE(Manager().Insert().IsOpen());
        const std::vector<MacroEvent> before = {0x0004, 0x4004, 0x0006, 0x4006};
        EXPECT_EQ(Manager().Events().Words(), before);
        EXPECT_EQ(Manager().Events().Selection(), (std::vector<int>{1}));
        EXPECT_EQ(store.Macro(0)->Action().Events(), before);
        EXPECT_EQ(Manager().EventList().count(), 4);
    });
}

TEST_F(MacroWindowTest, InsertPagePutsInADelayOfTheTypedLength)
{
    Library({Macro("Alpha", {0x0004, 0x4004})});
    ButtonRecord record = Macro("Alpha", {});
    Run(SetupMode::MacroManager, record, [this] {
        // Typed text is kept within 1..1000 as it is typed; a text that is no number gives 20 ms.
        struct Case
        {
            int mode;
            const char* text;
            bool typed;
            std::vector<MacroEvent> words;
        };
        const Case cases[] = {
            {3, "35", true, {0x0004, 0x4004, 0xC023}},
            {2, "", false, {0x0004, 0xC014, 0x4004, 0xC023}},
            {2, "5000", true, {0x0004, 0xC3E8, 0xC014, 0x4004, 0xC023}},
        };
        for (const Case& c : cases) {
            SelectLine(1);
            Click(el::kItemInsert);
            ASSERT_TRUE(Manager().Insert().IsOpen());
            // Each opening of the page resets the delay edit to 20.
            EXPECT_EQ(Manager().Insert().DelayEdit().text(), "20");
            popupChoice = c.mode;
            ClickInsert(el::kInsertModeSelect);
            // Modes 2 and 3 put in delays rather than recording keys.
            ASSERT_FALSE(Manager().Insert().RecordsKeys());
            QLineEdit& delay = Manager().Insert().DelayEdit();
            delay.setText(c.text);
            if (c.typed) {
                Q_EMIT delay.textEdited(c.text);
            }
            ClickInsert(el::kOk);
            EXPECT_FALSE(Manager().Insert().IsOpen());
            EXPECT_EQ(Manager().Events().Words(), c.words) << c.text;
            EXPECT_EQ(store.Macro(0)->Action().Events(), c.words) << c.text;
        }
    });
}

TEST_F(MacroWindowTest, ClicksOutsideThePermanentNameEditTakeTheNameButNotOnTheList)
{
    Library({Macro("Alpha", {0x0004, 0x4004}), Macro("Beta", {0x0005, 0x4005})});
    ButtonRecord record = Macro("Alpha", {});
    Run(SetupMode::MacroManager, record, [this] {
        ASSERT_TRUE(Activate());
        QLineEdit& name = Manager().NameEdit();
        name.setFocus();
        ASSERT_TRUE(name.hasFocus());
        TypeName("Gamma");
        // A click on the macro list belongs to the list and does not take the typed name.
        PressOn(*Manager().MacroList().viewport(), QPoint(5, 5), Qt::LeftButton);
        EXPECT_EQ(store.Macro(0)->Name(), "Alpha") << "a click on the list is the list's";
        name.setFocus();
        // A right click on the title drops the typed name and shows the stored one again.
        PressOnElement(el::kTitle, Qt::RightButton);
        EXPECT_EQ(name.text(), "Alpha") << "a right click drops the typed name";
        TypeName("Gamma");
        // A left click outside the edit takes the typed name into both the library and the record
        // being edited.
        PressOnElement(el::kTitle, Qt::LeftButton);
        EXPECT_EQ(store.Macro(0)->Name(), "Gamma");
        EXPECT_EQ(Manager().Editor().EditRecord().Name(), "Gamma");
    });
}

TEST_F(MacroWindowTest, ClicksOutsideTheDelayEditorStoreOrDropTheDelay)
{
    Library({Macro("Alpha", {0x0004, 0xC014, 0x4004})});
    ButtonRecord record = Macro("Alpha", {});
    Run(SetupMode::MacroManager, record, [this] {
        ASSERT_TRUE(Activate());
        // A right click drops "45 ms" and keeps 20 ms, 0xC014. A left click stores 45 ms, 0xC02D,
        // with the " ms" text accepted as DelayFromText accepts it.
        const std::pair<Qt::MouseButton, MacroEvent> cases[] = {{Qt::RightButton, 0xC014}, {Qt::LeftButton, 0xC02D}};
        for (const auto& [button, word] : cases) {
            Manager().EditDelay(1);
            QLineEdit* editor = Manager().EventList().viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(editor->isVisible());
            editor->setText("45 ms");
            PressOnElement(el::kTitle, button);
            EXPECT_FALSE(editor->isVisible());
            EXPECT_EQ(Manager().Events().Words()[1], word);
            EXPECT_EQ(store.Macro(0)->Action().Events()[1], word);
        }
    });
}

// The generated macro skins in a folder of their own, the manager's description changed by change.
std::filesystem::path ChangedMacroSkins(fwtest::TempFolder& skins, const std::function<void(std::string&)>& change)
{
    // Every generated file whose name starts with skin_macro is copied. rfind at position 0 is a
    // prefix test, and overwrite lets the same folder be filled again on each call.
    const std::filesystem::path generated = std::filesystem::path(FW_BINARY_DIR) / "skins";
    for (const auto& entry : std::filesystem::directory_iterator(generated)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("skin_macro", 0) == 0) {
            std::filesystem::copy_file(entry.path(), skins.Path() / file,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    const std::filesystem::path description = skins.Path() / std::string(kMacroManagerSkin);
    // A missing description reads as an empty text, which the change then edits or fails on.
    std::vector<std::uint8_t> data = core::ReadWholeFile(description).value_or(std::vector<std::uint8_t>{});
    std::string text(data.begin(), data.end());
    change(text);
    // WriteText's result must be non-empty for the write to count as done.
    EXPECT_FALSE(skins.WriteText(std::string(kMacroManagerSkin), text).empty());
    return skins.Path();
}

// The generated macro manager's skin without a place for the name edit: names are edited over the list.
std::filesystem::path InPlaceRenameSkins()
{
    // Static, so the folder lasts for the whole run, and each fixture construction copies and
    // edits the skins into it again.
    static fwtest::TempFolder skins("in-place-rename-skins");
    return ChangedMacroSkins(skins, [](std::string& text) {
        // Only the first "<name edit>," is replaced. The skin then names an unused place, so it
        // has no place for the name edit.
        const std::string place = std::string(el::kNameEdit) + ",";
        const auto at = text.find(place);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) {
            text.replace(at, place.size(), "Unused place,");
        }
    });
}

// The generated manager's skin with another skin's recording controls beside its own: separate start and stop
// buttons, a delay check box and the before/after radio group.
std::filesystem::path OtherRecordControlsSkins()
{
    static fwtest::TempFolder skins("other-record-controls-skins");
    return ChangedMacroSkins(skins, [](std::string& text) {
        // next ends as the first Button number with no line. If there is no Button0 line, the
        // search for Button-1 finds nothing, find from npos gives npos and the assertion stops the
        // change.
        int next = 0;
        while (text.find("Button" + std::to_string(next) + "=") != std::string::npos) {
            ++next;
        }
        const auto last = text.find('\n', text.find("Button" + std::to_string(next - 1) + "="));
        ASSERT_NE(last, std::string::npos);
        std::string lines;
        // A free column at the right edge, under "Exit".
        int y = 60;
        for (std::string_view name :
             {el::kRecordStart, el::kRecordStop, el::kDelayOnOff, el::kRecordAfter, el::kRecordBefore}) {
            lines +=
                "Button" + std::to_string(next++) + "=" + std::string(name) + ",846," + std::to_string(y) + ",20,20\n";
            y += 24;
        }
        text.insert(last + 1, lines);
    });
}

class OtherRecordControlsTest : public MacroWindowTest
{
protected:
    // Each test of this fixture opens the form on the edited skins.
    OtherRecordControlsTest() : MacroWindowTest(OtherRecordControlsSkins()) {}
};

// Each of a skin's recording controls works: start and stop, the delay check box beside the delay radio group, and
// where new recordings go; what they set is the macro's record flags.
TEST_F(OtherRecordControlsTest, StartStopDelayAndPlaceControlsSetTheRecording)
{
    using device::ButtonRecord;
    Library({Macro("Short", {0x0004, 0xC014, 0x4004})});
    ButtonRecord record = Macro("Short", {});
    Run(SetupMode::MacroManager, record, [this] {
        // Reads the flags of the record being edited, so each click's effect shows at once.
        const auto flags = [this] { return Manager().Editor().EditRecord().RecordFlags(); };
        ASSERT_TRUE(Enabled(el::kDelayOnOff));
        EXPECT_TRUE(Checked(el::kDelayOnOff));
        EXPECT_TRUE(Checked(el::kRecordAfter));

        Click(el::kDelayOnOff);
        EXPECT_EQ(flags() & ButtonRecord::kRecordDelays, 0);
        // The check box and the delay radio group share one setting, so each shows what the other
        // set.
        EXPECT_TRUE(Checked(el::kDelayOff)) << "the radio group shows the same choice";
        Click(el::kDelayOn);
        EXPECT_TRUE(Checked(el::kDelayOnOff));

        Click(el::kRecordBefore);
        // Record-before clears kInsertAfter and record-after sets it.
        EXPECT_EQ(flags() & ButtonRecord::kInsertAfter, 0);
        Click(el::kRecordAfter);
        EXPECT_NE(flags() & ButtonRecord::kInsertAfter, 0);

        // Each of the three buttons, kRecordStop included, starts a recording when none runs, and
        // kRecordStop ends it.
        for (std::string_view start : {el::kRecordStart, el::kRecordStop, el::kStartRecord}) {
            SCOPED_TRACE(start);
            Click(start);
            EXPECT_TRUE(Manager().IsRecording());
            Click(el::kRecordStop);
            EXPECT_FALSE(Manager().IsRecording());
        }
    });
}

class InPlaceRenameTest : public MacroWindowTest
{
protected:
    // Each test of this fixture opens the form on skins with no place for the name edit.
    InPlaceRenameTest() : MacroWindowTest(InPlaceRenameSkins()) {}

    void DoubleClickMacro(int row)
    {
        QListWidgetItem* item = Manager().MacroList().item(row);
        ASSERT_NE(item, nullptr);
        // Emits the list's double-click signal straight away, without mouse events.
        Q_EMIT Manager().MacroList().itemDoubleClicked(item);
    }
};

TEST_F(InPlaceRenameTest, DoubleClickEditsTheNameOverItsLineAndAClickOutsideEndsIt)
{
    Library({Macro("Alpha", {0x0004, 0x4004}), Macro("Beta", {0x0005, 0x4005})});
    ButtonRecord record = Macro("Alpha", {});
    Run(SetupMode::MacroManager, record, [this] {
        ASSERT_TRUE(Activate());
        QLineEdit& name = Manager().NameEdit();
        // Without a place in the skin, the edit stays hidden until a name is edited over a line.
        EXPECT_FALSE(name.isVisible());
        DoubleClickMacro(1);
        ASSERT_TRUE(name.isVisible());
        EXPECT_EQ(Manager().Editor().Selected(), 1);
        SkinnedList& list = Manager().MacroList();
        const QRect line = list.visualItemRect(list.item(1));
        // The edit's top-left is the line's top-left, mapped from the list's viewport to the form.
        EXPECT_EQ(name.geometry().topLeft(), list.viewport()->mapTo(&form, line.topLeft()));
        EXPECT_TRUE(name.styleSheet().contains("white"));
        TypeName("Alpha");
        // Alpha belongs to the other macro, so the style turns fuchsia as in the permanent edit.
        EXPECT_TRUE(name.styleSheet().contains("255,0,255"));
        // A right click anywhere is Escape.
        PressOnElement(el::kTitle, Qt::RightButton);
        EXPECT_FALSE(name.isVisible());
        EXPECT_EQ(store.Macro(1)->Name(), "Beta");

        DoubleClickMacro(1);
        TypeName("Gamma");
        // A left click, on the list too, is Enter.
        PressOn(*list.viewport(), QPoint(5, 5), Qt::LeftButton);
        EXPECT_FALSE(name.isVisible());
        EXPECT_EQ(store.Macro(1)->Name(), "Gamma");
    });
}

TEST_F(InPlaceRenameTest, NewMacroIsNamedOverItsLineAndMacroSelectTakesItBack)
{
    Library({Macro("Alpha", {0x0004, 0x4004})});
    ButtonRecord record = Macro("Alpha", {});
    Run(SetupMode::MacroManager, record, [this] {
        ASSERT_TRUE(Activate());
        Click(el::kNew);
        ASSERT_EQ(store.Count(), 2);
        QLineEdit& name = Manager().NameEdit();
        ASSERT_TRUE(name.isVisible());
        EXPECT_EQ(name.text(), "");
        // A click on New is left to New, which takes the unnamed macro again; one on the macro drop-down is
        // Escape.
        PressOnElement(el::kNew, Qt::LeftButton);
        EXPECT_TRUE(name.isVisible());
        EXPECT_EQ(store.Count(), 2);
        PressOnElement(el::kMacroSelectDropDown, Qt::LeftButton);
        EXPECT_FALSE(name.isVisible());
        EXPECT_EQ(store.Count(), 1);
        EXPECT_EQ(Manager().Editor().Selected(), 0);

        // Enter on an empty name gives the new macro a name of its own.
        Click(el::kNew);
        ASSERT_TRUE(name.isVisible());
        PressOnElement(el::kTitle, Qt::LeftButton);
        ASSERT_EQ(store.Count(), 2);
        // Enter on an empty name stores the new macro as New-00001.
        EXPECT_EQ(store.Macro(1)->Name(), "New-00001");
    });
}

TEST_F(MacroWindowTest, HotKeyDialogCapturesTheKeyAndWritesItsWords)
{
    ButtonRecord record;
    const int result = Run(SetupMode::HotKey, record, [this] {
        EXPECT_EQ(form.windowTitle(), "Combo Key");
        EXPECT_TRUE(HotKey().Key().Edit().text().isEmpty());
        ASSERT_TRUE(Activate());
        // The key edit must hold the focus, since typed keys are read there.
        ASSERT_TRUE(Focused(HotKey().Key().Edit()));
        // A modifier shows its own name, keeps the focus and types nothing.
        Type(KEY_LEFTSHIFT, {QEvent::KeyPress});
        // A modifier alone shows the name KeyNameOfUsage gives for usage 0xE1.
        EXPECT_EQ(HotKey().Key().Edit().text().toStdString(), device::KeyNameOfUsage(0xE1));
        EXPECT_TRUE(HotKey().Key().Edit().hasFocus());
        Type(KEY_LEFTSHIFT, {QEvent::KeyRelease});
        // Tab is taken as a key and does not move the focus out of the edit.
        Type(KEY_TAB);
        EXPECT_TRUE(HotKey().Key().Edit().hasFocus());
        Type(KEY_F);
        EXPECT_EQ(HotKey().Key().Edit().text(), "F");
        Click(el::kCtrl);
        Click(el::kAlt);
        form.Finish(TFormSetup::kResultOk);
    });
    EXPECT_EQ(result, TFormSetup::kResultOk);
    // The words come from F and the two modifier clicks, and the record's text reads Ctrl+Alt+F.
    EXPECT_EQ(record.Action().Events(), (std::vector<MacroEvent>{0x0100, 0, 0x0400, 0, 0x0009}));
    EXPECT_EQ(AssignmentText(record, 0, English), "Ctrl+Alt+F");
}

TEST_F(MacroWindowTest, HotKeyNoneDisablesTheModifiersAndRemembersThem)
{
    ButtonRecord record;
    // A stored hot key with Ctrl and Win and no None choice, on F.
    ASSERT_TRUE(WriteHotKey(record, HotKeyChoice{false, {true, false, false, true}, 0x0009}));
    const int result = Run(SetupMode::HotKey, record, [this] {
        EXPECT_EQ(HotKey().Key().Edit().text(), "F");
        EXPECT_TRUE(Checked(el::kCtrl));
        EXPECT_TRUE(Checked(el::kWin));
        Click(el::kNone);
        // None disables and clears the modifiers. A second click brings back the remembered Ctrl
        // and Win, and a third sets None again for the Ok.
        EXPECT_FALSE(Enabled(el::kCtrl));
        EXPECT_FALSE(Checked(el::kCtrl));
        Click(el::kNone);
        EXPECT_TRUE(Enabled(el::kCtrl));
        EXPECT_TRUE(Checked(el::kCtrl));
        EXPECT_FALSE(Checked(el::kShift));
        Click(el::kNone);
        form.Finish(TFormSetup::kResultOk);
    });
    EXPECT_EQ(result, TFormSetup::kResultOk);
    // With None the modifier words are zero and the none byte is 1, while F's word stays.
    EXPECT_EQ(record.Action().Events(), (std::vector<MacroEvent>{0, 0, 0, 0, 0x0009}));
    EXPECT_EQ(record.Byte(ButtonRecord::kHotKeyNoneOffset), 1);
}

TEST_F(MacroWindowTest, RefusedKeyDialogsKeepTheRecord)
{
    ButtonRecord record;
    // A record of the device kind, which neither key dialog takes. Each Ok is refused, the result
    // is cancel and the record is unchanged.
    record.SetAction(device::KeyAction(device::ActionKind::Device, 7, 2, std::vector<MacroEvent>{}));
    const ButtonRecord before = record;
    for (SetupMode mode : {SetupMode::HotKey, SetupMode::KeyboardRepeat}) {
        EXPECT_EQ(Run(mode, record, [this] { form.Finish(TFormSetup::kResultOk); }), TFormSetup::kResultCancel);
        EXPECT_TRUE(stepsRan);
        EXPECT_EQ(record, before);
    }
}

TEST_F(MacroWindowTest, MouseRepeatDialogChoosesTheButtonAndBoundsItsNumbers)
{
    ButtonRecord record;
    // Index 1 of the button popup is RB Click.
    popupChoice = 1;
    const int result = Run(SetupMode::MouseRepeat, record, [this] {
        EXPECT_EQ(form.windowTitle(), "Mouse click");
        EXPECT_EQ(form.Skin()->FindButton(el::kRepeatButton)->Caption(), "LB Click");
        EXPECT_EQ(Repeat().SpeedEdit().text(), "0");
        EXPECT_EQ(Repeat().TimesEdit().text(), "0");
        Click(el::kRepeatButton);
        EXPECT_EQ(form.Skin()->FindButton(el::kRepeatButton)->Caption(), "RB Click");
        // The edits correct what is typed: speed 1..255, times 0..255.
        const std::vector<std::tuple<QLineEdit*, QString, QString>> edits = {
            {&Repeat().SpeedEdit(), "0", "1"},     {&Repeat().SpeedEdit(), "", "1"},
            {&Repeat().TimesEdit(), "999", "255"}, {&Repeat().TimesEdit(), "", "0"},
            {&Repeat().SpeedEdit(), "30", "30"},
        };
        for (const auto& [edit, typed, shown] : edits) {
            Q_EMIT edit->textEdited(typed);
            EXPECT_EQ(edit->text(), shown) << typed.toStdString();
        }
        form.Finish(TFormSetup::kResultOk);
    });
    EXPECT_EQ(result, TFormSetup::kResultOk);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], (std::vector<std::string>{"LB Click", "RB Click", "MB Click"}));
    // Both edits end at speed 30 and times empty, so the right button's press and release are each
    // followed by 0xC000 + 30, and repeat is 0.
    EXPECT_EQ(record.Action().Events(), (std::vector<MacroEvent>{0x2002, 0xC000 + 30, 0x6002, 0xC000 + 30}));
    EXPECT_EQ(record.Action().Repeat(), 0);
}

TEST_F(MacroWindowTest, KeyRepeatDialogShowsTheStoredKeyAndTakesANewOne)
{
    ButtonRecord record;
    // Stored key A, 20 ms speed and 3 times, shown in the edits on opening.
    ASSERT_TRUE(WriteKeyRepeat(record, RepeatChoice{0, 0x0004, 20, 3}));
    const int result = Run(SetupMode::KeyboardRepeat, record, [this] {
        EXPECT_EQ(Repeat().Key().Edit().text(), "A");
        EXPECT_EQ(Repeat().SpeedEdit().text(), "20");
        EXPECT_EQ(Repeat().TimesEdit().text(), "3");
        ASSERT_TRUE(Activate());
        ASSERT_TRUE(Focused(Repeat().Key().Edit()));
        Type(KEY_B);
        EXPECT_EQ(Repeat().Key().Edit().text(), "B");
        form.Finish(TFormSetup::kResultOk);
    });
    EXPECT_EQ(result, TFormSetup::kResultOk);
    // B's press and release, each followed by the 20 ms speed delay, with the repeat count of 3
    // kept.
    EXPECT_EQ(record.Action().Events(), (std::vector<MacroEvent>{0x0005, 0xC014, 0x4005, 0xC014}));
    EXPECT_EQ(record.Action().Repeat(), 3);
}

TEST(EventListModel, DelayTexts)
{
    // Delays are held to 1 through 16383: 0 and -5 give 1, while 20000 and the overlong number
    // give 16383. A text with no number, empty included, gives 10, and spaces and an "ms" suffix
    // are skipped. 16383 is 0x3FFF, so 0xC000 plus any delay stays within a 16-bit word.
    const std::pair<const char*, int> cases[] = {
        {"0", 1},    {"20000", 16383}, {" 35 ms", 35},   {"ms", 10},
        {"abc", 10}, {"-5", 1},        {"16383", 16383}, {"99999999999999999999", 16383},
        {"7ms", 7},  {"", 10},
    };
    for (const auto& [text, delay] : cases) {
        EXPECT_EQ(DelayFromText(text), delay) << text;
    }
}

TEST(EventListModel, MovingAndDeletingTheSelectedBlock)
{
    EventListModel model;
    model.Assign({{0xC001, "1 ms"}, {0xC002, "2 ms"}, {0xC003, "3 ms"}, {0xC004, "4 ms"}});
    model.SelectOnly(0);
    // The first line cannot move up, so the move is refused.
    EXPECT_FALSE(model.MoveSelected(-1));
    model.SetSelection({1, 2}, 2);
    EXPECT_TRUE(model.MoveSelected(1));
    EXPECT_EQ(model.Words(), (std::vector<MacroEvent>{0xC001, 0xC004, 0xC002, 0xC003}));
    EXPECT_EQ(model.Selection(), (std::vector<int>{2, 3}));
    EXPECT_EQ(model.Current(), 3);
    // The block now ends at the last line, so it cannot move further down.
    EXPECT_FALSE(model.MoveSelected(1));
    model.DeleteSelected();
    EXPECT_EQ(model.Words(), (std::vector<MacroEvent>{0xC001, 0xC004}));
    EXPECT_EQ(model.Selection(), (std::vector<int>{1}));
    // 0 is raised to the 1 ms minimum, and both the word and the line's text follow.
    EXPECT_TRUE(model.SetDelay(1, "0"));
    EXPECT_EQ(model.Lines()[1].word, 0xC001);
    EXPECT_EQ(model.Lines()[1].text, "1 ms");
    model.Assign({{0x0004, "A"}});
    model.SelectOnly(0);
    EXPECT_FALSE(model.MoveSelected(1));
    // A single key line can neither move past the list's end nor take a delay.
    EXPECT_FALSE(model.SetDelay(0, "5"));
}

TEST(SkinnedList, SelectedLinesAreTintedBlue)
{
    // Each channel becomes (c * 172 + 84 * k) / 256 with k = 166, 202 and 240 for red, green and
    // blue. Black gives 54, 66 and 78, and white gives 225, 237 and 250.
    EXPECT_EQ(TintSelected(qRgb(0, 0, 0)), qRgb(84 * 166 / 256, 84 * 202 / 256, 84 * 240 / 256));
    EXPECT_EQ(TintSelected(qRgb(255, 255, 255)),
              qRgb((255 * 172 + 84 * 166) / 256, (255 * 172 + 84 * 202) / 256, (255 * 172 + 84 * 240) / 256));
    EXPECT_EQ(DisplayOf(0x4004), EventDisplay::KeyRelease);
    EXPECT_EQ(DisplayOf(0x2001), EventDisplay::MousePress);
    EXPECT_EQ(DisplayOf(0xC014), EventDisplay::Delay);
    // The line data carries the event word in its upper 16 bits.
    EXPECT_EQ(static_cast<std::uint32_t>(SkinnedList::LineDataOf(0xC014)) >> 16, 0xC014u);
}

} // namespace
} // namespace macro

/*
 * Exercises WindowServices on a plain QWidget under the shared test application. The tests cover
 * locking the user interface, placing and colouring controls, key filtering in edits, colour edits
 * that clamp to 0..255, the fixed-size tables that hold created controls, timers and popup menus.
 * Each fixture test builds a fresh window and services object in SetUp and destroys the services
 * before the window in TearDown. Typing is simulated by sending a KeyPress event that carries one
 * character straight to a control.
 */
#include "test_application.h"

#include "app/window_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using app::WindowServices;

class WindowServicesTest : public ::testing::Test
{
protected:
    // Creates the one application object before any test, since widgets cannot be made without it.
    static void SetUpTestSuite() { testing_app::EnsureApplication(); }
    void SetUp() override
    {
        window_ = std::make_unique<QWidget>();
        services_ = std::make_unique<WindowServices>(*window_);
    }
    // The services were built on *window_, so they are destroyed while the window still exists.
    void TearDown() override
    {
        services_.reset();
        window_.reset();
    }

    // The key code is 0 and only the event's text carries the character, so controls react to the
    // typed text.
    static void Type(QWidget& control, QChar character)
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&control, &press);
    }

    std::unique_ptr<QWidget> window_;
    std::unique_ptr<WindowServices> services_;
};

struct CentreCase
{
    int top;
    int height;
    int textHeight;
    int expectedTop;
};

// Worked cases: top 100, height 30 and text 14 give 100 + (30-14)/2 = 108. Height 31 gives
// (31-14)/2 = 8, dropping the half. A text taller than the area moves the top up: 10 vs 14 gives
// -2, so 48, and 11 vs 14 gives -3/2 = -1 (toward zero, not -2), so 49. Left and width stay as
// given.
TEST(CentreOnTextHeightTest, CentresAndRoundsTowardZero)
{
    for (const CentreCase c : {CentreCase{100, 30, 14, 108}, CentreCase{0, 31, 14, 8}, CentreCase{0, 14, 14, 0},
                               CentreCase{50, 10, 14, 48}, CentreCase{50, 11, 14, 49}}) {
        const QRect placed = app::CentreOnTextHeight(QRect(5, c.top, 40, c.height), c.textHeight);
        EXPECT_EQ(placed.top(), c.expectedTop) << c.height << "/" << c.textHeight;
        EXPECT_EQ(placed.height(), c.textHeight);
        EXPECT_EQ(placed.left(), 5);
        EXPECT_EQ(placed.width(), 40);
    }
}

// Text that is not a number, empty or negative becomes "0", and anything above 255 becomes "255".
// A value already in 0..255 yields nullopt, so the caller leaves the text alone.
TEST(ClampColourTextTest, KeepsValuesInByteRange)
{
    struct Case
    {
        const char* text;
        const char* expected; // null: the text stays
    };
    for (const Case c : {Case{"abc", "0"}, Case{"", "0"}, Case{"-5", "0"}, Case{"300", "255"}, Case{"256", "255"},
                         Case{"255", nullptr}, Case{"0", nullptr}, Case{"17", nullptr}, Case{"-1", "0"},
                         Case{"1", nullptr}, Case{"254", nullptr}}) {
        const auto clamped = skin::ClampColourText(c.text);
        if (c.expected == nullptr) {
            EXPECT_FALSE(clamped.has_value()) << c.text;
        } else {
            ASSERT_TRUE(clamped.has_value()) << c.text;
            EXPECT_EQ(clamped->toStdString(), c.expected) << c.text;
        }
    }
}

// Locks nest by count. Only the first lock disables the children and shows the wait cursor, and
// only the last unlock restores each child's earlier enabled state, so a button disabled before
// the lock stays disabled. onLockChange fires once per transition, not once per call.
TEST_F(WindowServicesTest, NestedLocksRestoreEarlierStatesOnlyAtTheLastUnlock)
{
    auto* enabled = new QPushButton(window_.get());
    auto* disabled = new QPushButton(window_.get());
    auto* nested = new QPushButton(enabled);
    disabled->setEnabled(false);
    std::vector<bool> changes;
    services_->onLockChange = [&](bool locked) { changes.push_back(locked); };

    services_->LockUserInterface(true);
    services_->LockUserInterface(true);
    EXPECT_FALSE(enabled->isEnabled());
    EXPECT_FALSE(nested->isEnabled());
    EXPECT_EQ(window_->cursor().shape(), Qt::WaitCursor);

    services_->LockUserInterface(false);
    EXPECT_TRUE(services_->IsLocked());
    EXPECT_FALSE(enabled->isEnabled());
    EXPECT_EQ(changes, std::vector<bool>{true});

    services_->LockUserInterface(false);
    EXPECT_FALSE(services_->IsLocked());
    EXPECT_TRUE(enabled->isEnabled());
    EXPECT_TRUE(nested->isEnabled());
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_EQ(window_->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    // An unlock without a lock changes nothing.
    services_->LockUserInterface(false);
    // The count does not go below zero.
    EXPECT_EQ(services_->LockCount(), 0);
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_EQ(changes.size(), 2u);
}

// A plain edit starts hidden, with no frame and no context menu. PlaceAt gives an edit the text
// height of its font, centred in the element's rectangle as CentreOnTextHeight does, then shows it
// with the element's text colour.
TEST_F(WindowServicesTest, EditOverAnElementIsCentredOnItsTextHeight)
{
    QLineEdit* edit = nullptr;
    ASSERT_TRUE(services_->CreateEdit(edit, false, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(edit->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(edit->hasFrame());
    // The font gets a fixed pixel size, and the expected height is read back from the edit's own
    // metrics, so the check holds whichever font the system substitutes.
    QFont font("Liberation Sans");
    font.setPixelSize(12);
    window_->show();
    // The element holds a rectangle, an optional font, an optional text colour and an optional
    // background colour; the second call shows the fourth one going to the Base palette role.
    services_->PlaceAt({QRect(10, 100, 80, 30), font, core::MakeColour(255, 0, 0), std::nullopt}, *edit, false);
    const int textHeight = QFontMetrics(edit->font()).height();
    EXPECT_EQ(edit->geometry(), QRect(10, 100 + (30 - textHeight) / 2, 80, textHeight));
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(255, 0, 0));

    // Other controls take the whole area.
    auto* list = new QListWidget(window_.get());
    services_->PlaceAt({QRect(0, 0, 50, 30), std::nullopt, std::nullopt, core::MakeColour(0, 0, 255)}, *list, false);
    EXPECT_EQ(list->geometry(), QRect(0, 0, 50, 30));
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(0, 0, 255));
}

// Edits, the colour panel and track bar, and list widgets are hidden; buttons and the window
// itself stay visible.
TEST_F(WindowServicesTest, HideFloatingControlsLeavesOtherControls)
{
    QLineEdit* edit = nullptr;
    app::ColourSet colours;
    ASSERT_TRUE(services_->CreateEdit(edit, false, nullptr, nullptr, nullptr, 0));
    ASSERT_TRUE(services_->CreateColourSet(colours, nullptr, nullptr, nullptr));
    auto* list = new QListWidget(window_.get());
    auto* button = new QPushButton(window_.get());
    window_->show();
    for (QWidget* control : std::initializer_list<QWidget*>{edit, colours.panel, colours.trackBar, list}) {
        control->show();
    }
    WindowServices::HideFloatingControls(*window_);
    for (QWidget* control : std::initializer_list<QWidget*>{edit, colours.panel, colours.trackBar, list}) {
        EXPECT_FALSE(control->isVisible());
    }
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(window_->isVisible());
}

// A number edit drops non-digits, so typing a, 4, - and 2 leaves "42", and the change handler runs
// once per accepted digit. Its text is kept horizontally centred.
TEST_F(WindowServicesTest, NumberEditTakesDigitsOnlyAndKeyHandlersCanReplaceKeys)
{
    skin::TCenterEdit* number = nullptr;
    int changes = 0;
    ASSERT_TRUE(services_->CreateNumberEdit(
        number, false, nullptr, [&](QWidget&) { ++changes; }, 0));
    Type(*number, 'a');
    Type(*number, '4');
    Type(*number, '-');
    Type(*number, '2');
    EXPECT_EQ(number->text(), "42");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(number->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    // Taking the focus by the tab key does not select the text.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(number, &focus);
    // The selection is made after the tab focus event, and it must be gone once pending events
    // have been processed.
    number->selectAll();
    QApplication::processEvents();
    EXPECT_FALSE(number->hasSelectedText());

    QLineEdit* upper = nullptr;
    // The key handler can rewrite the key through its reference, turning x into X. The last
    // argument 3 limits the text, so typing "xyxx" stops at "XyX".
    ASSERT_TRUE(services_->CreateEdit(
        upper, false, nullptr, [](QWidget&, char16_t& key) { key = key == u'x' ? u'X' : key; }, nullptr, 3));
    for (QChar c : QString("xyxx")) {
        Type(*upper, c);
    }
    EXPECT_EQ(upper->text(), "XyX");
}

// Setting text on a colour edit clamps it before its text handler runs, so the handler sees "255"
// for "300" and "0" for "x". The blue edit already holds "12", so typing 7 then a gives "127": the
// letter is dropped and the length limit is three.
TEST_F(WindowServicesTest, ColourEditsAreClampedBeforeTheirHandler)
{
    app::ColourSet colours;
    std::vector<std::string> seen;
    int colourChanges = 0;
    ASSERT_TRUE(services_->CreateColourSet(
        colours, [&](QWidget&) { ++colourChanges; }, nullptr,
        [&](QWidget& control) { seen.push_back(static_cast<QLineEdit&>(control).text().toStdString()); }));
    // The panel and track bar are linked both ways, so each can reach the other.
    EXPECT_EQ(colours.trackBar->Panel(), colours.panel);
    EXPECT_EQ(colours.panel->TrackBar(), colours.trackBar);
    EXPECT_EQ(colours.red->maxLength(), 3);

    colours.red->setText("300");
    colours.green->setText("x");
    colours.blue->setText("12");
    EXPECT_EQ(colours.red->text(), "255");
    EXPECT_EQ(colours.green->text(), "0");
    EXPECT_EQ(seen, (std::vector<std::string>{"255", "0", "12"}));
    for (QChar c : QString("7a")) {
        Type(*colours.blue, c);
    }
    EXPECT_EQ(colours.blue->text(), "127");

    // The panel and the track bar report to the colour handler.
    colours.panel->resize(100, 100);
    colours.trackBar->resize(100, 10);
    colours.panel->onColourChange(*colours.panel);
    colours.trackBar->onChange(*colours.trackBar);
    EXPECT_EQ(colourChanges, 2);
}

// Each kind of control lives in a table of kTableSize places. When the table is full, a create
// call fails and leaves the pointer null. A call with a pointer that is already set succeeds and
// leaves the old timer as it was, with interval 50 rather than 10.
TEST_F(WindowServicesTest, FullTablesRefuseAndFilledSlotsStay)
{
    std::vector<QTimer*> timers(WindowServices::kTableSize, nullptr);
    for (QTimer*& timer : timers) {
        ASSERT_TRUE(services_->CreateTimer(timer, 50, nullptr, nullptr, false));
    }
    QTimer* extra = nullptr;
    EXPECT_FALSE(services_->CreateTimer(extra, 50, nullptr, nullptr, false));
    EXPECT_EQ(extra, nullptr);
    QTimer* kept = timers[0];
    EXPECT_TRUE(services_->CreateTimer(timers[0], 10, nullptr, nullptr, true));
    EXPECT_EQ(timers[0], kept);
    EXPECT_EQ(kept->interval(), 50);

    // A colour set needs three centred edits: with two places left nothing is made.
    std::vector<skin::TCenterEdit*> edits(WindowServices::kTableSize - 2, nullptr);
    for (auto*& edit : edits) {
        ASSERT_TRUE(services_->CreateCentredEdit(edit, false, nullptr, nullptr, nullptr, 0));
    }
    app::ColourSet colours;
    // A colour set is made whole or not at all: no edits are taken, the set stays empty and its
    // count stays zero.
    EXPECT_FALSE(services_->CreateColourSet(colours, nullptr, nullptr, nullptr));
    EXPECT_TRUE(colours.IsEmpty());
    EXPECT_EQ(services_->CentredEditCount(), WindowServices::kTableSize - 2);
    EXPECT_EQ(services_->ColourSetCount(), 0);
}

// A zero-interval timer started at creation ticks into its handler, which stops it. The loop pumps
// events for at most ten seconds until the timer stops, and exactly one tick must have arrived.
TEST_F(WindowServicesTest, TimersTickIntoTheirHandler)
{
    QTimer* timer = nullptr;
    int ticks = 0;
    ASSERT_TRUE(services_->CreateTimer(
        timer, 0, nullptr, [&](QTimer& t) { ++ticks, t.stop(); }, true));
    EXPECT_TRUE(timer->isActive());
    QElapsedTimer waited;
    waited.start();
    while (timer->isActive() && waited.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    EXPECT_EQ(ticks, 1);
}

// Items carry their value as action data. SetMenuItem with true renames the item, makes it bold
// and sets it as the default, and false clears both. A call for index 5, past the two items, must
// leave them undisturbed.
TEST_F(WindowServicesTest, MenuItemsCarryValuesAndOneDefault)
{
    skin::TSkinMenu* menu = nullptr;
    ASSERT_TRUE(services_->CreatePopupMenu(menu, nullptr));
    WindowServices::AddMenuItem(*menu, "PROFILE1", 0);
    WindowServices::AddMenuItem(*menu, "PROFILE2", 1);
    WindowServices::SetMenuItem(*menu, 1, "P2", true);
    WindowServices::SetMenuItem(*menu, 5, "none", true);
    EXPECT_EQ(menu->actions()[1]->text(), "P2");
    EXPECT_EQ(menu->actions()[1]->data().toInt(), 1);
    EXPECT_TRUE(menu->actions()[1]->font().bold());
    EXPECT_EQ(menu->defaultAction(), menu->actions()[1]);
    WindowServices::SetMenuItem(*menu, 1, "P2", false);
    EXPECT_EQ(menu->defaultAction(), nullptr);
    EXPECT_FALSE(menu->actions()[1]->font().bold());
}

} // namespace

#include "tests/app/test_application.h"
#include "tests/support/poll.h"

#include "macro/recorder/key_capture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <vector>

namespace macro {
namespace {

struct Events : RecordTarget
{
    std::vector<device::MacroEvent> words;
    int EventCount() const override { return static_cast<int>(words.size()); }
    bool InsertEvent(int, device::MacroEvent word, const std::string&) override
    {
        words.push_back(word);
        return true;
    }
};

// A window with a focused edit, as the macro manager has one.
class KeyCaptureTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testing_app::EnsureApplication(); }

    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        window.show();
        window.activateWindow();
        edit->setFocus();
        ASSERT_TRUE(fwtest::PollUntil(
            [] {
                QCoreApplication::processEvents();
                return QGuiApplication::applicationState() == Qt::ApplicationActive;
            },
            std::chrono::seconds(5), std::chrono::milliseconds(5)));
    }

    void Send(QEvent::Type type, int evdev, const QString& text, bool repeat = false, quint64 time = 0)
    {
        QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, static_cast<quint32>(evdev + kX11KeyCodeOffset), 0, 0, text,
                        repeat);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
    }
    // A release waits a moment for the press of a repeat pair: the words once that moment has passed.
    std::vector<device::MacroEvent> WordsSettled(std::size_t count)
    {
        fwtest::PollUntil(
            [&] {
                QCoreApplication::processEvents();
                return events.words.size() >= count;
            },
            std::chrono::seconds(2), std::chrono::milliseconds(5));
        return events.words;
    }
    void Type(int evdev, const QString& text)
    {
        Send(QEvent::KeyPress, evdev, text);
        Send(QEvent::KeyRelease, evdev, text);
    }

    QWidget window;
    QLineEdit* edit = new QLineEdit;
    Events events;
    KeyCapture capture{{[] { return StrokeContext{true, false}; }, &events, {}}};
};

TEST_F(KeyCaptureTest, RecordingSwallowsEachKeyOnceAndDisarmedLetsItThrough)
{
    capture.StartRecording(-1, RecordOptions{false, false, 20});
    EXPECT_TRUE(capture.IsInstalled());
    Type(KEY_A, "a");
    EXPECT_EQ(WordsSettled(2), (std::vector<device::MacroEvent>{0x0004, 0x4004}));
    EXPECT_TRUE(edit->text().isEmpty());

    capture.StopRecording();
    EXPECT_FALSE(capture.IsInstalled());
    Type(KEY_A, "a");
    EXPECT_EQ(events.words.size(), 2u);
    EXPECT_EQ(edit->text(), "a");
}

// X11 repeats a held key as release and press pairs with one time stamp, marked as repeats when the toolkit reads
// both at once and unmarked when the press comes a moment later: held, the key records one press and one release
// either way, and its repeats type nothing.
TEST_F(KeyCaptureTest, AHeldKeyRecordsOnePressAndOneRelease)
{
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "repeats marked" : "repeats unmarked");
        events.words.clear();
        capture.StartRecording(-1, RecordOptions{false, false, 20});
        Send(QEvent::KeyPress, KEY_A, "a", false, 1000);
        for (quint64 time = 1500; time < 1800; time += 50) {
            Send(QEvent::KeyRelease, KEY_A, "a", marked, time);
            Send(QEvent::KeyPress, KEY_A, "a", marked, time);
        }
        Send(QEvent::KeyRelease, KEY_A, "a", false, 1900);
        EXPECT_EQ(WordsSettled(2), (std::vector<device::MacroEvent>{0x0004, 0x4004}));
        EXPECT_TRUE(edit->text().isEmpty());
        capture.StopRecording();
    }
}

// A release that waits for a repeat's press is still recorded when the recording stops at once.
TEST_F(KeyCaptureTest, StoppingTakesTheReleaseThatWaits)
{
    capture.StartRecording(-1, RecordOptions{false, false, 20});
    Send(QEvent::KeyPress, KEY_A, "a", false, 1000);
    Send(QEvent::KeyRelease, KEY_A, "a", false, 1100);
    capture.StopRecording();
    EXPECT_EQ(events.words, (std::vector<device::MacroEvent>{0x0004, 0x4004}));
}

TEST_F(KeyCaptureTest, KeysOutsideTheTableAreSwallowedWhileRecording)
{
    capture.StartRecording(-1, RecordOptions{false, false, 20});
    Type(KEY_MICMUTE, "x");
    EXPECT_TRUE(events.words.empty());
    EXPECT_TRUE(edit->text().isEmpty());
    capture.StopRecording();
}

} // namespace
} // namespace macro

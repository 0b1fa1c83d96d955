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

    void Send(QEvent::Type type, int evdev, const QString& text, bool repeat = false)
    {
        QKeyEvent event(type, Qt::Key_A, Qt::NoModifier, static_cast<quint32>(evdev + kX11KeyCodeOffset), 0, 0, text,
                        repeat);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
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
    EXPECT_EQ(events.words, (std::vector<device::MacroEvent>{0x0004, 0x4004}));
    EXPECT_TRUE(edit->text().isEmpty());

    capture.StopRecording();
    EXPECT_FALSE(capture.IsInstalled());
    Type(KEY_A, "a");
    EXPECT_EQ(events.words.size(), 2u);
    EXPECT_EQ(edit->text(), "a");
}

// X11 repeats a held key as release and press pairs marked as repeats: held, the key records one press and one
// release, and its repeats type nothing either.
TEST_F(KeyCaptureTest, AHeldKeyRecordsOnePressAndOneRelease)
{
    capture.StartRecording(-1, RecordOptions{false, false, 20});
    Send(QEvent::KeyPress, KEY_A, "a");
    for (int i = 0; i < 5; ++i) {
        Send(QEvent::KeyRelease, KEY_A, "a", true);
        Send(QEvent::KeyPress, KEY_A, "a", true);
    }
    Send(QEvent::KeyRelease, KEY_A, "a");
    EXPECT_EQ(events.words, (std::vector<device::MacroEvent>{0x0004, 0x4004}));
    EXPECT_TRUE(edit->text().isEmpty());
    capture.StopRecording();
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

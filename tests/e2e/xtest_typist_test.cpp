#include "tests/app/test_application.h"
#include "tests/support/caught_log.h"
#include "tests/support/poll.h"

#include "core/log.h"
#include "platform/linux/xtest_typist.h"
#include "platform/qt/qt_event_loop.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Xlib's macros (None, Bool) come after the test framework's headers, which use those names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

std::vector<KeySym> KeymapOf(Display* display)
{
    int lowest = 0;
    int highest = 0;
    int perCode = 0;
    XDisplayKeycodes(display, &lowest, &highest);
    KeySym* symbols = XGetKeyboardMapping(display, static_cast<KeyCode>(lowest), highest - lowest + 1, &perCode);
    std::vector<KeySym> map(symbols, symbols + (highest - lowest + 1) * perCode);
    XFree(symbols);
    return map;
}

// A focused edit of this program on the test run's X server, and the keymap as it was before.
class XTestTypistOnDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr) {
            GTEST_SKIP() << "no X display";
        }
        // The test runs set the offscreen platform; this window must be a real one on the X display.
        qputenv("QT_QPA_PLATFORM", "xcb");
        testing_app::EnsureApplication();
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        before_ = KeymapOf(display_);

        edit_ = std::make_unique<QLineEdit>();
        edit_->resize(400, 30);
        edit_->show();
        // Without a window manager nobody gives the new window the focus: the test does.
        ASSERT_TRUE(fwtest::PollUntil(
            [&] {
                QApplication::processEvents();
                XWindowAttributes attributes{};
                return XGetWindowAttributes(display_, static_cast<Window>(edit_->winId()), &attributes) != 0 &&
                       attributes.map_state == IsViewable;
            },
            5s, 5ms));
        XSetInputFocus(display_, static_cast<Window>(edit_->winId()), RevertToParent, CurrentTime);
        XSync(display_, False);
        edit_->activateWindow();
        edit_->setFocus();
        ASSERT_TRUE(fwtest::PollUntil(
            [&] {
                QApplication::processEvents();
                return edit_->hasFocus() && QGuiApplication::focusWindow() != nullptr;
            },
            5s, 5ms))
            << "focus window " << (QGuiApplication::focusWindow() != nullptr) << " active " << edit_->isActiveWindow();
    }
    void TearDown() override
    {
        edit_.reset();
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }

    // Types the text with the typist and waits until the edit holds it all.
    void TypeAndExpect(const std::string& text)
    {
        // The receiver is this program: it takes the new keymaps while the typist's own thread types.
        platform::QtEventLoop loop;
        platform::XTestTypist typist(loop);
        EXPECT_TRUE(typist.Type(text));
        EXPECT_TRUE(fwtest::PollUntil(
            [&] {
                QApplication::processEvents();
                return edit_->text().toStdString() == text;
            },
            5s, 5ms))
            << edit_->text().toStdString();
        EXPECT_EQ(KeymapOf(display_), before_);
    }

    bool CapsLocked() const
    {
        XkbStateRec state{};
        return XkbGetState(display_, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask) != 0;
    }

    Display* display_ = nullptr;
    std::vector<KeySym> before_;
    std::unique_ptr<QLineEdit> edit_;
};

// Under the test run's X server: a focused edit of this program receives the whole text, the characters the
// keymap lacks included, and the keymap is the same afterwards.
TEST_F(XTestTypistOnDisplay, TheFocusedEditReceivesEveryCharacterAndTheKeymapIsGivenBack)
{
    TypeAndExpect("Grüße, ñ — 日本 ✓ Ab");
}

// Caps Lock would make capitals of the letters: they come out as written, and the lock is on again after.
TEST_F(XTestTypistOnDisplay, CapsLockLeavesTheLettersAsWritten)
{
    ASSERT_TRUE(XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, LockMask));
    XSync(display_, False);
    ASSERT_TRUE(CapsLocked());
    TypeAndExpect("Grüße, ñ Ab ÄÖ xyz");
    EXPECT_TRUE(CapsLocked());
    XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
    XSync(display_, False);
}

// The program ends while a long text is being typed: the typist cuts the text short when it goes, and the keymap and
// Caps Lock are as they were before, not left as the text needed them.
TEST_F(XTestTypistOnDisplay, GoingWhileTypingGivesTheKeymapAndCapsLockBack)
{
    ASSERT_TRUE(XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, LockMask));
    XSync(display_, False);
    // Far more characters the keymap lacks than its spare codes hold at once: the text takes many runs.
    QString text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 3000; ++c) {
        text += QChar(c);
    }
    platform::QtEventLoop loop;
    auto typist = std::make_unique<platform::XTestTypist>(loop);
    platform::XTestTypist* const typing = typist.get();
    // The typist goes once the first characters have arrived, from inside the wait for the text.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!edit_->text().isEmpty()) {
            watch.stop();
            typist.reset();
        }
    });
    watch.start(5);
    static_cast<void>(typing->Type(text.toStdString()));
    EXPECT_EQ(typist, nullptr) << "the text was typed before the typist could go";
    QApplication::processEvents();
    EXPECT_LT(edit_->text().size(), text.size());
    EXPECT_TRUE(text.startsWith(edit_->text()));
    EXPECT_EQ(KeymapOf(display_), before_);
    EXPECT_TRUE(CapsLocked());
    XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);
    XSync(display_, False);
}

TEST(XTestTypistTest, WithoutADisplayNothingIsTypedAndThatIsToldOnce)
{
    std::vector<std::string> told;
    {
        const fwtest::CaughtLog log;
        platform::QueueEventLoop loop;
        platform::XTestTypist typist(loop, ":9999");
        EXPECT_FALSE(typist.Type("text"));
        EXPECT_FALSE(typist.Type("again"));
        told = log.lines;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("no X display"), std::string::npos) << told[0];
}

} // namespace

#include "tests/app/test_application.h"
#include "tests/support/poll.h"

#include "core/log.h"
#include "platform/linux/xtest_typist.h"
#include "platform/qt/qt_event_loop.h"

#include <QApplication>
#include <QLineEdit>

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Xlib's macros (None, Bool) come after the test framework's headers, which use those names.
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

// Under the test run's X server: a focused edit of this program receives the whole text, the characters the
// keymap lacks included, and the keymap is the same afterwards.
TEST(XTestTypistTest, TheFocusedEditReceivesEveryCharacterAndTheKeymapIsGivenBack)
{
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no X display";
    }
    // The test runs set the offscreen platform; this window must be a real one on the X display.
    qputenv("QT_QPA_PLATFORM", "xcb");
    testing_app::EnsureApplication();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const std::vector<KeySym> before = KeymapOf(display);

    QLineEdit edit;
    edit.resize(400, 30);
    edit.show();
    // Without a window manager nobody gives the new window the focus: the test does.
    ASSERT_TRUE(fwtest::PollUntil(
        [&] {
            QApplication::processEvents();
            XWindowAttributes attributes{};
            return XGetWindowAttributes(display, static_cast<Window>(edit.winId()), &attributes) != 0 &&
                   attributes.map_state == IsViewable;
        },
        5s, 5ms));
    XSetInputFocus(display, static_cast<Window>(edit.winId()), RevertToParent, CurrentTime);
    XSync(display, False);
    edit.activateWindow();
    edit.setFocus();
    ASSERT_TRUE(fwtest::PollUntil(
        [&] {
            QApplication::processEvents();
            return edit.hasFocus() && QGuiApplication::focusWindow() != nullptr;
        },
        5s, 5ms))
        << "focus window " << (QGuiApplication::focusWindow() != nullptr) << " active " << edit.isActiveWindow();

    const std::string text = "Grüße, ñ — 日本 ✓ Ab";
    // The receiver is this program: it takes the new keymaps while the typist's own thread types.
    platform::QtEventLoop loop;
    platform::XTestTypist typist(loop);
    EXPECT_TRUE(typist.Type(text));
    EXPECT_TRUE(fwtest::PollUntil(
        [&] {
            QApplication::processEvents();
            return edit.text().toStdString() == text;
        },
        5s, 5ms))
        << edit.text().toStdString();
    EXPECT_EQ(KeymapOf(display), before);
    XCloseDisplay(display);
}

TEST(XTestTypistTest, WithoutADisplayNothingIsTypedAndThatIsToldOnce)
{
    std::vector<std::string> told;
    const core::LogSink previous =
        core::SetLogSink([&told](core::LogCategory, std::string_view message) { told.emplace_back(message); });
    platform::QueueEventLoop loop;
    platform::XTestTypist typist(loop, ":9999");
    EXPECT_FALSE(typist.Type("text"));
    EXPECT_FALSE(typist.Type("again"));
    core::SetLogSink(previous);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("no X display"), std::string::npos) << told[0];
}

} // namespace

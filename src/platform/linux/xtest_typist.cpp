#include "platform/linux/xtest_typist.h"

#include "core/log.h"
#include "platform/typing_plan.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <thread>
#include <vector>

namespace platform {

struct XTestTypist::Connection
{
    Display* display = nullptr;
};

namespace {

// The keymap of group 1 as the server holds it: symbols per key code from the lowest code on.
struct Keymap
{
    int lowest = 0;
    int perCode = 0;
    std::vector<KeySym> symbols;

    KeySym At(int code, int level) const
    {
        const std::size_t index = static_cast<std::size_t>((code - lowest) * perCode + level);
        return level < perCode && index < symbols.size() ? symbols[index] : NoSymbol;
    }
    int Highest() const { return perCode > 0 ? lowest + static_cast<int>(symbols.size()) / perCode - 1 : lowest - 1; }
};

Keymap ReadKeymap(Display* display)
{
    Keymap map;
    int highest = 0;
    XDisplayKeycodes(display, &map.lowest, &highest);
    KeySym* symbols =
        XGetKeyboardMapping(display, static_cast<KeyCode>(map.lowest), highest - map.lowest + 1, &map.perCode);
    if (symbols == nullptr) {
        map.perCode = 0;
        return map;
    }
    map.symbols.assign(symbols, symbols + (highest - map.lowest + 1) * map.perCode);
    XFree(symbols);
    return map;
}

void MapKey(Display* display, KeyCodeNumber code, KeySym symbol)
{
    // The same symbol with and without Shift, so that a held Shift does not change it.
    KeySym both[2] = {symbol, symbol};
    XChangeKeyboardMapping(display, code, 2, both, 1);
}

} // namespace

XTestTypist::XTestTypist(const char* displayName)
    : displayName_(displayName != nullptr ? displayName : ""), named_(displayName != nullptr)
{}

XTestTypist::~XTestTypist()
{
    if (connection_) {
        XCloseDisplay(connection_->display);
    }
}

void XTestTypist::TellOnce(const char* why)
{
    if (!told_) {
        told_ = true;
        core::Log(core::LogCategory::User, std::string("The text of a key was not typed: ") + why);
    }
}

bool XTestTypist::Connect()
{
    if (connection_ || connectFailed_) {
        return connection_ != nullptr;
    }
    Display* display = XOpenDisplay(named_ ? displayName_.c_str() : nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (display == nullptr) {
        connectFailed_ = true;
        TellOnce("there is no X display.");
        return false;
    }
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XCloseDisplay(display);
        connectFailed_ = true;
        TellOnce("the X display has no XTest extension.");
        return false;
    }
    connection_ = std::make_unique<Connection>();
    connection_->display = display;
    return true;
}

bool XTestTypist::Type(std::string_view text)
{
    if (text.empty() || !Connect()) {
        return false;
    }
    Display* display = connection_->display;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None) {
        TellOnce("no window has the keyboard focus.");
        return false;
    }
    const Keymap keymap = ReadKeymap(display);
    std::vector<KeyCodeNumber> spare;
    for (int code = keymap.lowest; code <= keymap.Highest() && code <= 255; ++code) {
        bool empty = true;
        for (int level = 0; level < keymap.perCode && empty; ++level) {
            empty = keymap.At(code, level) == NoSymbol;
        }
        if (empty) {
            spare.push_back(static_cast<KeyCodeNumber>(code));
        }
    }
    const KeymapLookup lookup = [&keymap](KeySymbol symbol) -> std::optional<KeyOnMap> {
        for (int code = keymap.lowest; code <= keymap.Highest() && code <= 255; ++code) {
            for (int level = 0; level < 2; ++level) {
                if (keymap.At(code, level) == symbol) {
                    return KeyOnMap{static_cast<KeyCodeNumber>(code), level == 1};
                }
            }
        }
        return std::nullopt;
    };
    const std::vector<TypingRun> runs = PlanTyping(text, lookup, spare);
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    bool typed = false;
    for (const TypingRun& run : runs) {
        for (const TypingRun::Mapping& mapping : run.mappings) {
            MapKey(display, mapping.code, mapping.symbol);
        }
        if (!run.mappings.empty()) {
            XSync(display, False);
            std::this_thread::sleep_for(kMapSettle);
        }
        for (const KeyOnMap& stroke : run.strokes) {
            if (stroke.shift && shift != 0) {
                XTestFakeKeyEvent(display, shift, True, CurrentTime);
            }
            XTestFakeKeyEvent(display, stroke.code, True, CurrentTime);
            XTestFakeKeyEvent(display, stroke.code, False, CurrentTime);
            if (stroke.shift && shift != 0) {
                XTestFakeKeyEvent(display, shift, False, CurrentTime);
            }
            typed = true;
        }
        XSync(display, False);
        if (!run.mappings.empty()) {
            std::this_thread::sleep_for(kReadSettle);
            for (const TypingRun::Mapping& mapping : run.mappings) {
                MapKey(display, mapping.code, NoSymbol);
            }
            XSync(display, False);
        }
    }
    return typed;
}

} // namespace platform

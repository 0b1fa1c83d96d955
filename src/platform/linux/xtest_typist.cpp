#include "platform/linux/xtest_typist.h"

#include "core/log.h"
#include "platform/typing_plan.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace platform {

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

// Maps the keys in as few requests as the codes allow: one for each stretch of consecutive codes (every
// request makes each receiving program read the keymap again).
void MapKeys(Display* display, std::vector<TypingRun::Mapping> mappings)
{
    std::sort(mappings.begin(), mappings.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    std::vector<KeySym> symbols;
    for (std::size_t first = 0; first < mappings.size();) {
        std::size_t end = first;
        symbols.clear();
        while (end < mappings.size() && mappings[end].code == mappings[first].code + (end - first)) {
            symbols.push_back(mappings[end].levels[0]);
            symbols.push_back(mappings[end].levels[1]);
            ++end;
        }
        XChangeKeyboardMapping(display, mappings[first].code, 2, symbols.data(), static_cast<int>(end - first));
        first = end;
    }
}

// Caps Lock and a locked layout group other than the first change what a key types: they are let go while a
// text is typed and locked again afterwards.
struct TypingLocks
{
    bool capsLock = false;
    unsigned group = 0;

    static TypingLocks Release(Display* display)
    {
        TypingLocks locks;
        XkbStateRec state{};
        if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
            return locks;
        }
        locks.capsLock = (state.locked_mods & LockMask) != 0;
        locks.group = state.locked_group;
        if (locks.capsLock) {
            XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);
        }
        if (locks.group != 0) {
            XkbLockGroup(display, XkbUseCoreKbd, 0);
        }
        return locks;
    }
    void Restore(Display* display) const
    {
        if (capsLock) {
            XkbLockModifiers(display, XkbUseCoreKbd, LockMask, LockMask);
        }
        if (group != 0) {
            XkbLockGroup(display, XkbUseCoreKbd, group);
        }
    }
};

} // namespace

// What the typing thread works with; it outlives the typist while a text is still being typed.
struct XTestTypist::State
{
    std::string displayName;
    bool named = false;
    Display* display = nullptr;
    bool connectFailed = false;
    bool told = false;

    ~State()
    {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    void TellOnce(const char* why);
    bool Connect();
    bool Type(std::string_view text);
};

XTestTypist::XTestTypist(EventLoop& loop, const char* displayName) : state_(std::make_shared<State>()), thread_(loop)
{
    state_->displayName = displayName != nullptr ? displayName : "";
    state_->named = displayName != nullptr;
}

XTestTypist::~XTestTypist() = default;

bool XTestTypist::Type(std::string_view text)
{
    return thread_.Run([state = state_, copy = std::string(text)] { return state->Type(copy) ? 1 : 0; }) == 1;
}

void XTestTypist::State::TellOnce(const char* why)
{
    if (!told) {
        told = true;
        core::Log(core::LogCategory::User, std::string("The text of a key was not typed: ") + why);
    }
}

bool XTestTypist::State::Connect()
{
    if (display != nullptr || connectFailed) {
        return display != nullptr;
    }
    Display* opened = XOpenDisplay(named ? displayName.c_str() : nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (opened == nullptr) {
        connectFailed = true;
        TellOnce("there is no X display.");
        return false;
    }
    if (!XTestQueryExtension(opened, &event, &error, &major, &minor)) {
        XCloseDisplay(opened);
        connectFailed = true;
        TellOnce("the X display has no XTest extension.");
        return false;
    }
    display = opened;
    return true;
}

bool XTestTypist::State::Type(std::string_view text)
{
    if (text.empty() || !Connect()) {
        return false;
    }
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
    if (runs.empty()) {
        return false;
    }
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const TypingLocks locks = TypingLocks::Release(display);
    std::set<KeyCodeNumber> used;
    for (const TypingRun& run : runs) {
        // The server takes the new keymap before the keys that follow it, and a receiver sees its change before
        // them: the keys can follow at once.
        MapKeys(display, run.mappings);
        for (const TypingRun::Mapping& mapping : run.mappings) {
            used.insert(mapping.code);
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
        }
        XSync(display, False);
        // The receiver reads the keys of this run with its keymap before the next run or the give-back changes it.
        if (!used.empty()) {
            std::this_thread::sleep_for(kReadSettle);
        }
    }
    std::vector<TypingRun::Mapping> given;
    for (const KeyCodeNumber code : used) {
        given.push_back({code, {NoSymbol, NoSymbol}});
    }
    MapKeys(display, given);
    locks.Restore(display);
    XSync(display, False);
    return true;
}

} // namespace platform

#include "platform/linux/xtest_typist.h"

#include "core/log.h"
#include "platform/typing_plan.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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

// Set when the typist is going: the waits end at once, and the text is cut short.
using StopFlag = std::atomic<bool>;

// Reads this connection's events until one matches or the wait is over; whether one matched. The events that do not
// match are not this typist's business.
bool AwaitEvent(Display* display, std::chrono::milliseconds wait, const StopFlag& stop,
                const std::function<bool(XEvent&)>& matches)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    XSync(display, False);
    while (std::chrono::steady_clock::now() < deadline && !stop) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (matches(event)) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        XSync(display, False);
    }
    return false;
}

// Waits until the server has told this connection of a keymap change (it tells every client at once, in order
// with their other events); false when no notice came in time.
bool AwaitMappingNotice(Display* display, const StopFlag& stop)
{
    return AwaitEvent(display, XTestTypist::kNoticeWait, stop, [](XEvent& event) {
        if (event.type != MappingNotify) {
            return false;
        }
        XRefreshKeyboardMapping(&event.xmapping);
        return true;
    });
}

// The time the receiving program gets to take a keymap or read keys: the least settle time, plus twenty times
// how late the machine and the server are right now (a short sleep's overshoot and a round trip), so a loaded
// machine, whose receiver is as late as the typist, waits longer.
std::chrono::milliseconds SettleTime(Display* display)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kProbe = std::chrono::milliseconds(5);
    const auto slept = Clock::now();
    std::this_thread::sleep_for(kProbe);
    const auto oversleep = Clock::now() - slept - kProbe;
    const auto synced = Clock::now();
    XSync(display, False);
    const auto roundTrip = Clock::now() - synced;
    const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(oversleep + roundTrip);
    return std::clamp(XTestTypist::kReadSettle + 20 * late, XTestTypist::kReadSettle, XTestTypist::kMostSettle);
}

// The program that receives the keys: the window with the focus or the nearest window above it that takes
// _NET_WM_PING (most toolkits' top-level windows do); None when none does.
Window PingableReceiver(Display* display, Window focus)
{
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    for (Window window = focus; window != None;) {
        Atom* listed = nullptr;
        int count = 0;
        if (XGetWMProtocols(display, window, &listed, &count) != 0) {
            const bool takesPing = std::find(listed, listed + count, ping) != listed + count;
            XFree(listed);
            if (takesPing) {
                return window;
            }
        }
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &childCount) == 0) {
            return None;
        }
        if (children != nullptr) {
            XFree(children);
        }
        window = parent == root ? None : parent;
    }
    return None;
}

// Waits until the receiving program has handled every event sent to it before now: it answers a _NET_WM_PING
// only once it gets to it, and a program handles its events in order. So a keymap change has reached its keymap
// and every key has been read when the answer comes, however busy the machine. False when no answer came.
bool AwaitReceiver(Display* display, Window receiver, long stamp, const StopFlag& stop)
{
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const Window root = DefaultRootWindow(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = receiver;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(receiver);
    XSendEvent(display, receiver, False, NoEventMask, &event);
    return AwaitEvent(display, XTestTypist::kReceiverWait, stop, [&](const XEvent& answer) {
        return answer.type == ClientMessage && answer.xclient.window == root &&
               answer.xclient.message_type == protocols && static_cast<Atom>(answer.xclient.data.l[0]) == ping &&
               answer.xclient.data.l[1] == stamp;
    });
}

// Lets the receiver catch up: by its answer to a ping when it takes pings, else by the settle time.
void AwaitReceiverOrSettle(Display* display, Window receiver, long& stamp, const StopFlag& stop)
{
    if (receiver != None) {
        if (AwaitReceiver(display, receiver, ++stamp, stop) || stop) {
            return;
        }
        core::Log(core::LogCategory::App, "typing: the receiving window did not answer a ping in time");
    }
    if (!stop) {
        std::this_thread::sleep_for(SettleTime(display));
    }
}

// Changes the keymap and waits until the receiving program has taken the change.
void MapKeysAndSettle(Display* display, const std::vector<TypingRun::Mapping>& mappings, Window receiver, long& stamp,
                      const StopFlag& stop)
{
    if (mappings.empty()) {
        return;
    }
    // Notices of earlier changes are not this change's.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
    MapKeys(display, mappings);
    if (!AwaitMappingNotice(display, stop) && !stop) {
        core::Log(core::LogCategory::App, "typing: no keymap notice came back from the X server");
    }
    AwaitReceiverOrSettle(display, receiver, stamp, stop);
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
    // Tells the answers to this typist's pings apart from other pings on the display.
    long pingStamp = 0x46570000;
    StopFlag stopping{false};
    // Whether a text is being typed, for the typist that waits for its end when it goes.
    std::mutex mutex;
    std::condition_variable ended;
    bool typing = false;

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

XTestTypist::~XTestTypist()
{
    // A text still being typed is cut short after the keys under way, and its last step still gives the keymap
    // back and locks Caps Lock and the layout group again: the program never leaves them changed behind it.
    state_->stopping = true;
    std::unique_lock lock(state_->mutex);
    state_->ended.wait_for(lock, kStopWait, [this] { return !state_->typing; });
}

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
    if (text.empty() || stopping || !Connect()) {
        return false;
    }
    {
        const std::lock_guard lock(mutex);
        typing = true;
    }
    struct Ended
    {
        State& state;
        ~Ended()
        {
            {
                const std::lock_guard lock(state.mutex);
                state.typing = false;
            }
            state.ended.notify_all();
        }
    } const typed{*this};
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
    // Its answers to pings come to the root window, where this connection listens for them (toolkits send them
    // with either mask).
    const Window receiver = PingableReceiver(display, focus);
    if (receiver != None) {
        XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
    }
    long stamp = pingStamp;
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const TypingLocks locks = TypingLocks::Release(display);
    std::set<KeyCodeNumber> used;
    for (const TypingRun& run : runs) {
        if (stopping) {
            break;
        }
        // A receiver reads a changed keymap from the server when it gets round to the change: if the keymap has
        // changed again by then (the next run, the give-back), it reads that one and its keys type nothing. So no
        // key goes on a remapped code before the receiver has taken the change, and the keymap changes again only
        // once it has read the keys.
        MapKeysAndSettle(display, run.mappings, receiver, stamp, stopping);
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
            AwaitReceiverOrSettle(display, receiver, stamp, stopping);
        }
    }
    std::vector<TypingRun::Mapping> given;
    for (const KeyCodeNumber code : used) {
        given.push_back({code, {NoSymbol, NoSymbol}});
    }
    MapKeys(display, given);
    // The typist's own connection hears of the give-back too; the notice is read so that it does not wait there.
    if (!given.empty()) {
        AwaitMappingNotice(display, stopping);
    }
    locks.Restore(display);
    XSync(display, False);
    pingStamp = stamp;
    return true;
}

} // namespace platform

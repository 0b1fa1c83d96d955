#include "platform/linux/x11_program_watch.h"

#include "platform/linux/proc_process.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <algorithm>
#include <optional>
#include <type_traits>
#include <unistd.h>

namespace platform {

namespace {

// A window that closes while its properties are read answers with an X error; Xlib's default handler
// would end the program for it.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The 32-bit items of a window's property of the given type, at most maxItems; none when the window has no
// such property (or is gone).
std::optional<std::vector<unsigned long>> Items(Display* display, Window window, Atom property, Atom wanted,
                                                long maxItems)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::optional<std::vector<unsigned long>> items;
    if (XGetWindowProperty(display, window, property, 0, maxItems, False, wanted, &type, &format, &count, &remaining,
                           &data) == Success &&
        type == wanted && format == 32) {
        // Format 32 comes as an array of long, whatever the platform's long is.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        items.emplace(values, values + (data != nullptr ? count : 0));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return items;
}

std::optional<unsigned long> FirstItem(Display* display, Window window, Atom property, Atom wanted)
{
    const std::optional<std::vector<unsigned long>> items = Items(display, window, property, wanted, 1);
    return items && items->size() == 1 ? std::optional<unsigned long>(items->front()) : std::nullopt;
}

// The check window of the EWMH window manager that runs: the root names it, and it names itself. A window
// manager that died leaves the root's properties behind, but not its window.
std::optional<unsigned long> ManagerCheckWindow(Display* display, Atom check)
{
    const std::optional<unsigned long> window = FirstItem(display, DefaultRootWindow(display), check, XA_WINDOW);
    if (window && FirstItem(display, *window, check, XA_WINDOW) == window) {
        return window;
    }
    return std::nullopt;
}

} // namespace

struct X11ProgramWatch::Connection
{
    Display* display = nullptr;
    Window root = 0;
    Atom clientList = 0;
    Atom windowPid = 0;
    Atom managerCheck = 0;
    bool hasXRes = false;
};

std::unique_ptr<X11ProgramWatch> X11ProgramWatch::Open(EventLoop& loop, const char* displayName)
{
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr) {
        return nullptr;
    }
    XSetErrorHandler(IgnoreXError);
    auto connection = std::make_unique<Connection>();
    connection->display = display;
    connection->root = DefaultRootWindow(display);
    connection->clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    connection->windowPid = XInternAtom(display, "_NET_WM_PID", False);
    connection->managerCheck = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    int eventBase = 0;
    int errorBase = 0;
    connection->hasXRes = XResQueryExtension(display, &eventBase, &errorBase) != 0;
    return std::unique_ptr<X11ProgramWatch>(new X11ProgramWatch(loop, std::move(connection)));
}

bool X11ProgramWatch::KeepsClientList() const
{
    std::vector<unsigned long> windows;
    return ManagerCheckWindow(connection_->display, connection_->managerCheck).has_value() && ReadClientList(windows);
}

X11ProgramWatch::X11ProgramWatch(EventLoop& loop, std::unique_ptr<Connection> connection)
    : loop_(loop), connection_(std::move(connection))
{}

X11ProgramWatch::~X11ProgramWatch()
{
    watch_.reset();
    XCloseDisplay(connection_->display);
}

void X11ProgramWatch::SetWatching(bool on)
{
    if (on == watching_) {
        return;
    }
    watching_ = on;
    known_.clear();
    listLost_ = false;
    if (on) {
        // Root events come from here on, so no change to the list read now is missed.
        UpdateSelection();
        listLost_ = !ReadClientList(known_);
        // Events that came in while the list was read sit in Xlib's queue, where the descriptor does not show them.
        ReadEvents();
    } else {
        UpdateSelection();
    }
}

void X11ProgramWatch::ListenForWindowManager(std::function<void()> onChange)
{
    onManagerChange_ = std::move(onChange);
    UpdateSelection();
}

void X11ProgramWatch::UpdateSelection()
{
    Display* display = connection_->display;
    const bool listening = static_cast<bool>(onManagerChange_);
    const unsigned long check = listening ? ManagerCheckWindow(display, connection_->managerCheck).value_or(0) : 0;
    if (check != checkWindow_) {
        // The end of the manager's check window tells that the manager ended.
        if (checkWindow_ != 0) {
            XSelectInput(display, checkWindow_, NoEventMask);
        }
        if (check != 0) {
            XSelectInput(display, check, StructureNotifyMask);
        }
        checkWindow_ = check;
    }
    const bool active = watching_ || listening;
    XSelectInput(display, connection_->root, active ? PropertyChangeMask : NoEventMask);
    XFlush(display);
    if (!active) {
        watch_.reset();
    } else if (!watch_) {
        watch_ = loop_.WatchReadable(ConnectionNumber(display), [this] { ReadEvents(); });
    }
}

bool X11ProgramWatch::ReadClientList(std::vector<unsigned long>& windows) const
{
    // At most 64 K windows: more than any desktop holds.
    std::optional<std::vector<unsigned long>> listed =
        Items(connection_->display, connection_->root, connection_->clientList, XA_WINDOW, 65536);
    windows = listed ? std::move(*listed) : std::vector<unsigned long>();
    std::sort(windows.begin(), windows.end());
    return listed.has_value();
}

namespace {

// The element of an XRes client query, taken from the query function's third parameter.
template <typename> struct ThirdParameter;
template <typename R, typename A, typename B, typename C, typename... Rest>
struct ThirdParameter<R (*)(A, B, C, Rest...)>
{
    using Type = C;
};
using ClientQuery = std::remove_pointer_t<ThirdParameter<decltype(&XResQueryClientIds)>::Type>;

} // namespace

int X11ProgramWatch::ProcessOf(unsigned long window) const
{
    Display* display = connection_->display;
    int pid = static_cast<int>(FirstItem(display, window, connection_->windowPid, XA_CARDINAL).value_or(0));
    if (pid > 0 || !connection_->hasXRes) {
        return pid;
    }
    ClientQuery query = {window, XRES_CLIENT_ID_PID_MASK};
    long idCount = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds(display, 1, &query, &idCount, &ids) == Success) {
        for (long i = 0; i < idCount && pid <= 0; ++i) {
            if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID) {
                pid = static_cast<int>(XResGetClientPid(&ids[i]));
            }
        }
        XResClientIdsDestroy(idCount, ids);
    }
    return pid;
}

void X11ProgramWatch::ReadEvents()
{
    Display* display = connection_->display;
    bool listChanged = false;
    bool managerChanged = false;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.window == connection_->root) {
            listChanged = listChanged || event.xproperty.atom == connection_->clientList;
            managerChanged = managerChanged || event.xproperty.atom == connection_->managerCheck;
        } else if (event.type == DestroyNotify && checkWindow_ != 0 && event.xdestroywindow.window == checkWindow_) {
            checkWindow_ = 0;
            managerChanged = true;
        }
    }
    // Not watching, a client list that appears may be the first sign of a manager that starts.
    if (!watching_ && listChanged) {
        managerChanged = true;
    }
    if (managerChanged && onManagerChange_) {
        // The handler may choose another source and switch this one off.
        onManagerChange_();
    }
    if (!listChanged || !watching_) {
        return;
    }
    std::vector<unsigned long> windows;
    if (!ReadClientList(windows)) {
        listLost_ = true;
        return;
    }
    // A window manager that (re)starts lists every window there is: none of them is new.
    if (listLost_) {
        listLost_ = false;
        known_ = std::move(windows);
        return;
    }
    std::vector<unsigned long> added;
    std::set_difference(windows.begin(), windows.end(), known_.begin(), known_.end(), std::back_inserter(added));
    known_ = std::move(windows);
    const int ownPid = static_cast<int>(::getpid());
    for (const unsigned long window : added) {
        const int pid = ProcessOf(window);
        if (pid <= 0 || pid == ownPid) {
            continue;
        }
        if (const std::optional<ProgramStart> start = ReadProcessProgram("/proc", pid)) {
            // The handler may switch the watch off.
            if (!handler_ || !IsWatching()) {
                return;
            }
            handler_(*start);
        }
    }
}

} // namespace platform

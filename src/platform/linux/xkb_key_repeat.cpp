#include "platform/linux/xkb_key_repeat.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace platform {

struct XkbKeyRepeat::Connection
{
    Display* display = nullptr;
};

std::unique_ptr<XkbKeyRepeat> XkbKeyRepeat::Open(const char* displayName)
{
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int error = 0;
    Display* display = XkbOpenDisplay(displayName, nullptr, nullptr, &major, &minor, &error);
    if (display == nullptr) {
        return nullptr;
    }
    auto connection = std::make_unique<Connection>();
    connection->display = display;
    return std::unique_ptr<XkbKeyRepeat>(new XkbKeyRepeat(std::move(connection)));
}

XkbKeyRepeat::XkbKeyRepeat(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

XkbKeyRepeat::~XkbKeyRepeat()
{
    XCloseDisplay(connection_->display);
}

std::optional<KeyRepeatSettings> XkbKeyRepeat::Get() const
{
    unsigned int delay = 0;
    unsigned int interval = 0;
    if (!XkbGetAutoRepeatRate(connection_->display, XkbUseCoreKbd, &delay, &interval)) {
        return std::nullopt;
    }
    return KeyRepeatSettings{static_cast<int>(delay), static_cast<int>(interval)};
}

bool XkbKeyRepeat::Set(const KeyRepeatSettings& settings, bool permanent)
{
    if (settings.delayMs <= 0 || settings.intervalMs <= 0) {
        return false;
    }
    if (!permanent_) {
        // What the desktop had before this program changed anything is the user's own setting.
        permanent_ = Get();
    }
    const bool done = XkbSetAutoRepeatRate(connection_->display, XkbUseCoreKbd, static_cast<unsigned>(settings.delayMs),
                                           static_cast<unsigned>(settings.intervalMs));
    XSync(connection_->display, False);
    if (done && permanent) {
        permanent_ = settings;
    }
    return done;
}

void XkbKeyRepeat::Restore()
{
    if (permanent_ && Get() != permanent_) {
        (void)Set(*permanent_, false);
    }
}

std::unique_ptr<KeyRepeatService> CreateKeyRepeatService()
{
    if (auto xkb = XkbKeyRepeat::Open()) {
        return xkb;
    }
    return std::make_unique<StoredKeyRepeat>();
}

} // namespace platform

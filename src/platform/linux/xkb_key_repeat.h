#pragma once

#include "platform/key_repeat.h"

#include <memory>
#include <optional>

namespace platform {

// The X server's auto-repeat through XKB (XkbSetAutoRepeatRate), on its own connection to the display.
class XkbKeyRepeat final : public KeyRepeatService
{
public:
    // Connects to the display named by displayName (null: $DISPLAY); null when there is no display or it
    // has no XKB.
    static std::unique_ptr<XkbKeyRepeat> Open(const char* displayName = nullptr);
    ~XkbKeyRepeat() override;

    XkbKeyRepeat(const XkbKeyRepeat&) = delete;
    XkbKeyRepeat& operator=(const XkbKeyRepeat&) = delete;

    bool IsAvailable() const override { return true; }
    std::optional<KeyRepeatSettings> Get() const override;
    [[nodiscard]] bool Set(const KeyRepeatSettings& settings, bool permanent) override;
    void Restore() override;

private:
    struct Connection;
    explicit XkbKeyRepeat(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection_;
    std::optional<KeyRepeatSettings> permanent_;
};

// The desktop's key repeat: XKB on the X display when there is one, else settings that are only stored.
std::unique_ptr<KeyRepeatService> CreateKeyRepeatService();

} // namespace platform

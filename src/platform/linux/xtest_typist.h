#pragma once

#include "platform/key_actions.h"

#include <chrono>
#include <memory>

namespace platform {

// Types texts with XTest key events into the window that has the keyboard focus, on its own connection to the
// display. Characters the keymap lacks are typed on spare key codes (codes without any symbol), mapped for
// the run that needs them and given back afterwards.
class XTestTypist final : public TextTypist
{
public:
    // How long the receiving program gets to take a new keymap before keys are typed on it, and to read the
    // keys before the keymap is given back (it reads the keymap anew when it sees the change).
    static constexpr std::chrono::milliseconds kMapSettle{40};
    static constexpr std::chrono::milliseconds kReadSettle{100};

    // Connects to the display named by displayName (null: $DISPLAY) when the first text is typed.
    explicit XTestTypist(const char* displayName = nullptr);
    ~XTestTypist() override;
    XTestTypist(const XTestTypist&) = delete;
    XTestTypist& operator=(const XTestTypist&) = delete;

    // Without a display, XTest or a focus window nothing is typed; the first such case is told in the log.
    bool Type(std::string_view text) override;

private:
    struct Connection;
    bool Connect();
    void TellOnce(const char* why);

    std::string displayName_;
    bool named_ = false;
    std::unique_ptr<Connection> connection_;
    bool connectFailed_ = false;
    bool told_ = false;
};

} // namespace platform

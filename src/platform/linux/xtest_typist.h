#pragma once

#include "platform/event_loop.h"
#include "platform/io_thread.h"
#include "platform/key_actions.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform {

// Types texts with XTest key events into the window that has the keyboard focus, on its own connection to the
// display and its own thread: the program's own windows go on taking events (and new keymaps) while it types.
// Characters the keymap lacks are typed on spare key codes (codes without any symbol), two to a code, mapped
// for the run that needs them and given back afterwards; Caps Lock and a locked layout group are let go
// meanwhile, so the text comes out as written.
class XTestTypist final : public TextTypist
{
public:
    // How long the receiving program gets to read a run's keymap before the next run or the give-back changes
    // it: it reads the keymap anew when it sees the change, which may be after later changes were made.
    static constexpr std::chrono::milliseconds kReadSettle{100};

    // Connects to the display named by displayName (null: $DISPLAY) when the first text is typed; waits by
    // pumping the loop.
    explicit XTestTypist(EventLoop& loop, const char* displayName = nullptr);
    ~XTestTypist() override;
    XTestTypist(const XTestTypist&) = delete;
    XTestTypist& operator=(const XTestTypist&) = delete;

    // Without a display, XTest or a focus window nothing is typed; the first such case is told in the log.
    bool Type(std::string_view text) override;

private:
    struct State;

    std::shared_ptr<State> state_;
    IoThread thread_;
};

} // namespace platform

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
// meanwhile, so the text comes out as written. The receiving program is kept in step with the keymap through
// _NET_WM_PING: it answers a ping once it has handled every event before it, however busy the machine is.
class XTestTypist final : public TextTypist
{
public:
    // The least time the receiving program gets to take a new keymap before a key on a remapped code reaches
    // it, and to read the keys of a run before the next run or the give-back changes the keymap again (it
    // reads the keymap anew when it sees the change, which may be after later changes were made). A busy
    // server or machine gets more: the settle time grows with how late a short sleep and a round trip to the
    // server come back, up to kMostSettle.
    static constexpr std::chrono::milliseconds kReadSettle{100};
    static constexpr std::chrono::milliseconds kMostSettle{2000};
    // How long the typist waits for the server's notice of its own keymap change.
    static constexpr std::chrono::milliseconds kNoticeWait{2000};
    // How long it waits for the receiving program to answer a ping (a program that takes pings answers once it
    // has handled every event before it); without an answer the settle time stands in.
    static constexpr std::chrono::milliseconds kReceiverWait{10000};
    // How long the typist, when it goes, waits for a text under way to be cut short and the keymap and locks to be
    // given back (a settle sleep under way is the longest part).
    static constexpr std::chrono::milliseconds kStopWait{kMostSettle + std::chrono::milliseconds(1000)};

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

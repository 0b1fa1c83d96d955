#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace fwtest {

// Asks done() again and again, with a short pause between, until it holds or the time is up; whether it held.
// Tests wait for what happens outside their own process this way: never longer than the limit, never a fixed
// sleep.
inline bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(50))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
    }
    return true;
}

} // namespace fwtest

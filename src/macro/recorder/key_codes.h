#pragma once

#include <cstdint>
#include <optional>

namespace macro {

// What the program's key filter works with: the Windows virtual-key code, the set-1 scan code and whether
// the scan code is E0-prefixed (extended), as a low-level keyboard hook would give them.
struct WindowsKey
{
    std::uint8_t virtualKey = 0;
    std::uint8_t scanCode = 0;
    bool extended = false;
    bool operator==(const WindowsKey&) const = default;
};

// X11 key codes are the kernel's evdev key codes plus 8.
constexpr int kX11KeyCodeOffset = 8;

// None for key codes that no PC keyboard key sends through set 1.
std::optional<WindowsKey> WindowsKeyOfEvdev(int evdevCode);

inline std::optional<WindowsKey> WindowsKeyOfX11(int x11KeyCode)
{
    return WindowsKeyOfEvdev(x11KeyCode - kX11KeyCodeOffset);
}

} // namespace macro

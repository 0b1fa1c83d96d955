#pragma once

#include "device/device_services.h"

#include <cstdint>
#include <string_view>

namespace app {

// Numbers of the main window's messages (WM_USER based) and the fixed values that every copy of the
// program puts into them, so that stray messages with other values are not taken for ours.
inline constexpr std::uint32_t kMsgInstanceClose = 1135;
inline constexpr std::uint32_t kMsgSelectProfile = 1136;
inline constexpr std::uint32_t kMsgInstanceShow = 1137;
using device::kMsgKeyAction;
inline constexpr std::uint32_t kMsgSkinMoved = 1224;
// The command-line tool's question for the attached keyboards (wParam 0, lParam the tag). The tool's profile
// switch is a select-profile message with the tag as lParam; kShownModel in its model byte means the keyboard
// whose pages are shown.
inline constexpr std::uint32_t kMsgToolStatus = 1139;
inline constexpr std::uint32_t kShownModel = 0xFF;
// The tool's switch of the lighting server for other programs (wParam 1 on, 0 off; lParam the tag).
inline constexpr std::uint32_t kMsgToolRgbServer = 1140;
// The first line of an answer to the tool.
inline constexpr std::string_view kAnswerOk = "ok\n";
inline constexpr std::string_view kAnswerError = "error\n";

inline constexpr std::uint32_t kInstanceTag = 0x4657'4B42;
inline constexpr std::uint16_t kCloseCode = 0x0C5E;
inline constexpr std::uint16_t kCloseAndDeleteCode = 0x0DE1;

// The name that marks the one running copy of each user.
inline constexpr const char* kSemaphoreName = "Zuno Vesk KB VQ31 Gaming Device Semaphore";

} // namespace app

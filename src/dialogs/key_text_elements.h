#pragma once

#include "device/pages/page_elements.h"

#include <array>
#include <string_view>

namespace dialogs {

inline constexpr std::string_view kLaunchProgramSkin = "skin_lanuch_program.ini";
inline constexpr std::string_view kSendStringSkin = "skin_send_string.ini";
inline constexpr int kRowEnterProgram = 169;
inline constexpr int kRowEnterString = 170;
inline constexpr int kRowSetUpHint = 178;

inline constexpr std::string_view kKeyTextTitle = "Caption Title";
inline constexpr std::string_view kKeyTextHint = "Hint Caption";
inline constexpr std::string_view kKeyTextEditPlace = "Gaming path to executeable";
inline constexpr std::string_view kKeyTextBrowse = "browser";

// The captions of the launch and text dialogs; the title is the menu item's caption and the hint the dialog's
// own text, both set when it opens.
inline constexpr std::array<pages::CaptionElement, 6> kKeyTextCaptions = {{
    {kKeyTextTitle, -1, 16, pages::kWhite},
    pages::Label(kKeyTextHint, -1),
    {"Hint1 Caption", kRowSetUpHint, pages::kSmallCaptionSize, pages::kGrey, {}, -1, true},
    {kKeyTextBrowse, -1, pages::kCaptionSize, pages::kGrey, "...", 0},
    pages::Centred("Ok", 80, pages::kCaptionSize, pages::kGrey),
    pages::Centred("Cancel", 82, pages::kCaptionSize, pages::kGrey),
}};

} // namespace dialogs

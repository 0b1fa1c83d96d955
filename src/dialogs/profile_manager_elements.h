#pragma once

#include "device/pages/page_elements.h"

#include <array>
#include <string_view>

namespace dialogs {

inline constexpr std::string_view kProfileManagerSkin = "skin_profile_manager.ini";

// The profiles' radio buttons and the labels beside them, in profile order.
inline constexpr std::array<std::string_view, 5> kProfileRadios = {"Profile1", "Profile2", "Profile3", "Profile4",
                                                                   "Profile5"};
inline constexpr std::array<std::string_view, 5> kProfileLabels = {"Profile1_1", "Profile2_1", "Profile3_1",
                                                                   "Profile4_1", "Profile5_1"};
inline constexpr std::string_view kNameEditPlace = "Profile name";
inline constexpr std::string_view kPathEditPlace = "Gaming path to executeable";
// The text row of the profile labels, followed by the profile's number.
inline constexpr int kProfileLabelRow = 86;

// The fixed captions of the profile manager (the radio buttons and labels get theirs when it opens).
inline constexpr std::array<pages::CaptionElement, 12> kProfileManagerCaptions = {{
    {"Caption Title", 198, 16, pages::kWhite},
    pages::Label("Caption Profile List", 199),
    pages::Label("Caption Profile Item", 200),
    pages::Label("Caption Profile Name", 201),
    pages::SmallLabel("Caption Hint Profile Name", 201),
    pages::Label("Caption Profile Path", 202),
    {"browser", -1, pages::kCaptionSize, pages::kGrey, "...", 0},
    pages::Centred("Profile Apply", 81, pages::kCaptionSize, pages::kGrey),
    pages::Centred("Import", 166, pages::kCaptionSize, pages::kGrey),
    pages::Centred("Export", 167, pages::kCaptionSize, pages::kGrey),
    pages::Centred("Ok", 80, pages::kCaptionSize, pages::kGrey),
    pages::Centred("Cancel", 82, pages::kCaptionSize, pages::kGrey),
}};

} // namespace dialogs

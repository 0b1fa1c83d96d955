#pragma once

// The skins of the update window, their elements and the text each caption shows: read by TFormUpdate and by
// the skin generator, which sizes the elements so that no text is cut in any language.

#include "core/text_rows.h"

#include <array>
#include <string_view>

namespace update {

inline constexpr std::string_view kListSkin = "skin_update_hint.ini";
inline constexpr std::string_view kUpdateSkin = "skin_update_exe.ini";

inline constexpr std::array<std::string_view, 10> kRowElements = {
    "DeviceSel1", "DeviceSel2", "DeviceSel3", "DeviceSel4", "DeviceSel5",
    "DeviceSel6", "DeviceSel7", "DeviceSel8", "DeviceSel9", "DeviceSel10",
};

inline constexpr std::string_view kTitle = "Caption Title";
inline constexpr std::string_view kUpdate = "Update";
inline constexpr std::string_view kDownload = "Download";
inline constexpr std::string_view kCancel = "Cancel";
inline constexpr std::string_view kExit = "Exit";
inline constexpr std::string_view kPath = "Caption Path";
inline constexpr std::string_view kFileName = "local file name";
inline constexpr std::string_view kBrowse = "Borwse";
inline constexpr std::string_view kProgress = "ProgressBar";
inline constexpr std::string_view kState = "Caption State";
inline constexpr std::string_view kTarget = "Caption Download FileName";
inline constexpr std::string_view kHint = "Caption Hint";
inline constexpr std::string_view kClose = "Close";

inline constexpr int kBrowseRow = 211; // "BROWSE"
inline constexpr int kFirstStateRow = 222;
inline constexpr int kLastStateRow = 230;

// A caption of one of the two skins and the text row it shows (0: a text made at run time).
struct UpdateCaption
{
    std::string_view skin;
    std::string_view name;
    int row;
    int size;
    bool bold;
    bool multiLine = false;
};

inline constexpr int kHintSize = 14;

inline constexpr std::array<UpdateCaption, 10> kUpdateCaptions = {{
    {kListSkin, kTitle, core::kTextUpdate, 16, true},
    {kListSkin, kUpdate, core::kTextUpdateNow, 10, true},
    {kListSkin, kDownload, core::kTextDownload, 10, true},
    {kListSkin, kCancel, core::kTextCancel, 10, true},
    {kUpdateSkin, kTitle, core::kTextUpdate, 16, true},
    {kUpdateSkin, kPath, core::kTextPathLocal, 10, true},
    {kUpdateSkin, kBrowse, kBrowseRow, 10, true},
    {kUpdateSkin, kClose, core::kTextClose, 10, true},
    {kUpdateSkin, kHint, core::kTextUpdateWarning, kHintSize, false, true},
    // Every state text of an update shows here in turn.
    {kUpdateSkin, kState, kFirstStateRow, 10, true, true},
}};

// Font sizes of the captions made at run time.
inline constexpr int kRowSize = 10;
inline constexpr int kTargetSize = 10;

} // namespace update

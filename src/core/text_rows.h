/*
 * Gives names to the language-table rows that the code uses, so a caption is fetched with a named
 * constant instead of a bare row number.
 */
#pragma once

// The rows of the language tables that the program shows, by name. A row's number is its line in
// data/lang/*.txt, counted from 0.
namespace core {

inline constexpr int kTextConfig = 5;
inline constexpr int kTextExit = 6;
// The catalogue's AssignLaunch action and its menu item both use this row as their name.
inline constexpr int kTextLaunchProgram = 76;
// KeyDisabled takes this caption when the model's KeyOffIsPreset is false, and the catalogue gives
// KeyDisabled this row as its name row.
inline constexpr int kTextButtonOff = 77;
inline constexpr int kTextOk = 80;
inline constexpr int kTextCancel = 82;
inline constexpr int kTextApply = 83;
inline constexpr int kTextReset = 84;
inline constexpr int kTextProfile = 86;
inline constexpr int kTextResetDefault = 90;
inline constexpr int kTextRepeatDelay = 95;
inline constexpr int kTextRepeatSpeed = 100;
// The catalogue's AssignString action and its menu item both use this row as their name.
inline constexpr int kTextAssignString = 101;
inline constexpr int kTextCustomize = 133;
inline constexpr int kTextWarning = 136;
inline constexpr int kTextResetProfileQuestion = 138;
inline constexpr int kTextResetProfileAdvice = 139;
inline constexpr int kTextImport = 166;
inline constexpr int kTextExport = 167;
inline constexpr int kTextLightSync = 182;
inline constexpr int kTextProfileManagement = 198;
inline constexpr int kTextUpdate = 209;
inline constexpr int kTextPathLocal = 212;
inline constexpr int kTextClose = 213;
inline constexpr int kTextCheckUpdate = 214;
inline constexpr int kTextUpdateNow = 216;
inline constexpr int kTextDownload = 217;
inline constexpr int kTextFirmwareFileError = 220;
inline constexpr int kTextConfirmFirmwareUpdate = 221;
inline constexpr int kTextVersionUpdate = 253;
inline constexpr int kTextUpdateWarning = 264;
inline constexpr int kTextFirmwareNotSupported = 265;
inline constexpr int kTextHardwareFault = 287;
// KeyDisabled takes this caption when KeyOffIsPreset is set. It is also the row of the last user
// key group, which has no entries.
inline constexpr int kTextPresetKey = 294;
// Caption of the UserKeyUsage submenu in the assignment menu.
inline constexpr int kTextCustomKeys = 295;
inline constexpr int kTextOwnProfileFile = 296;
inline constexpr int kTextExportFailed = 297;
inline constexpr int kTextImportFailed = 298;
// "%s" stands for the profile's caption.
inline constexpr int kTextImportReplaced = 299;

} // namespace core

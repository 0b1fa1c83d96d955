/*
 * Checks the skin descriptions generated into the build tree under FW_BINARY_DIR/skins. For each
 * listed description, skin::LoadSkinFiles must succeed and yield the state pictures, a mask file
 * that exists, and every element name its window looks up. A fixture skips every test while
 * skin_message.ini is absent, so nothing fails before the skins are generated. Further tests load
 * all descriptions together and compare each stored state picture pixel by pixel with the same
 * file decoded directly. The last two check the thumbs' transparent colour and the scroll bar
 * picture's minimum size.
 */
#include "core/ini_file.h"
#include "core/picture.h"
#include "skin/skin_loader.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Every description and picture path in these tests is resolved against this folder, so the tests
// read exactly what the build wrote.
fs::path SkinsFolder()
{
    return fs::path(FW_BINARY_DIR) / "skins";
}

// file is relative to SkinsFolder() and may include a subfolder, as in "Q2/skin_keyboard.ini".
// names must each match an element's layout name exactly, with case and spaces.
struct WindowSkin
{
    const char* file;
    std::vector<std::string> names;
};

// Every generated skin and the element names its window looks up.
const WindowSkin kWindowSkins[] = {
    {"skin_message.ini", {"Caption Title", "Caption Message", "Caption Message1", "Ok", "Cancel", "Exit"}},
    {"skin_message_hint.ini", {"Caption Title", "Caption Message", "Caption Message1", "Ok", "Exit"}},
    {"skin_update_hint.ini",
     {"Caption Title", "DeviceSel1", "DeviceSel10", "Caption State", "Update", "Download", "Cancel", "Exit"}},
    {"skin_update_exe.ini",
     {"Caption Title", "Caption Path", "local file name", "Borwse", "ProgressBar", "Caption State",
      "Caption Download FileName", "Caption Hint", "Close", "Exit"}},
    {"Norvaltide Fenwarde/skin_performance.ini",
     {"Key Std Mode", "Key Game Mode", "Repeat Delay", "Repeat Speed", "Repeat Delay Test"}},
    {"Norvaltide Fenwarde/skin_backlight.ini",
     {"Backlight Effect", "Backlight Effect UserMode", "Side Backlight Effect", "Basic Color9", "Side Basic Color9",
      "BlColorPanel", "SideColorPanel", "Color Preview Edit B", "Keyboard Pos"}},
    {"Norvaltide Fenwarde/skin_assignment.ini", {"G Mode On", "G Mode Off", "G Mode Option Dis win"}},
    {"Norvaltide Fenwarde/skin_keyboard.ini", {"KEY_ESC", "KEY_NENTER", "KEY_FN", "STATE_LED_BTL", "SIDE_LED16-3"}},
    {"Q2/skin_performance.ini", {"Key Std Mode", "Key Game Mode", "Repeat Delay", "Repeat Speed", "Repeat Delay Test"}},
    {"Q2/skin_backlight.ini",
     {"Backlight Effect", "Backlight Effect UserMode", "Basic Color9", "BlColorPanel", "Color Preview Edit B",
      "Keyboard Pos"}},
    {"Q2/skin_assignment.ini", {"G Mode On", "G Mode Off", "G Mode Option Dis win"}},
    {"Q2/skin_keyboard.ini", {"KEY_ESC", "KEY_FN", "STATE_LED_CAPS_LOCK", "STATE_LED_WIN_LOCK", "STATE_LED_BTL"}},
    {"skin_macro_manager.ini",
     {"BUTTON_New",
      "BUTTON_Delete",
      "BUTTON_Copy",
      "BUTTON_ExportMacro",
      "BUTTON_ImportMacro",
      "BUTTON_List_MacroName",
      "BUTTON_Start_Record",
      "BUTTON_Delay_ON",
      "BUTTON_Delay_OFF",
      "BUTTON_Delay_ON_FIXED",
      "BUTTON_LoopTimes",
      "BUTTON_LoopTimes_Until_Press",
      "BUTTON_LoopTimes_Until_Release",
      "Edit_Times",
      "Edit_Fixed_Delay",
      "Macro_Select",
      "Insert_Delay",
      "Macro_Item_Delete",
      "Macro_Item_Delete_All",
      "Macro_Item_Up",
      "Macro_Item_Down",
      "Macro_Item_Insert",
      "Page Insert Option",
      "Edit_Macro_Name",
      "BUTTON_List_key_sequence_ex",
      "BUTTON_List_key_sequence_ex_No",
      "BUTTON_List_key_sequence_ex_Device",
      "BUTTON_List_key_sequence_ex_Action",
      "BUTTON_List_key_sequence_ex_Key",
      "Ok",
      "Cancel",
      "Exit"}},
    {"skin_macro_insert.ini",
     {"Insert Mode Select", "BUTTON_Start_Record", "BUTTON_Delay_ON", "BUTTON_Delay_OFF", "BUTTON_Delay_ON_FIXED",
      "Edit_Fixed_Delay", "Ok", "Cancel"}},
    {"skin_macro_insert_delay.ini",
     {"Insert Mode Select", "Caption Insert Delay", "Edit_Insert_Delay", "Ok", "Cancel"}},
    {"skin_select_macro.ini",
     {"Macro Select", "Repeat Times", "Repeat Always", "Repeat Break", "Caption Macro Select", "Ok", "Cancel", "Exit"}},
    {"skin_shortcut.ini",
     {"Caption Title", "Ctrl", "Shift", "Alt", "Win+", "None", "Single Key", "Caption Single Key", "Ok", "Cancel",
      "Exit"}},
    {"skin_fire_button.ini",
     {"Caption Title", "btn", "speed", "times", "Button Caption", "Speed Caption", "Times Caption",
      "Speed Hint Caption", "Times Hint Caption", "Ok", "Cancel", "Exit"}},
    {"skin_fire_keyboard.ini",
     {"Caption Title", "btn", "speed", "times", "Button Caption", "Speed Caption", "Times Caption",
      "Speed Hint Caption", "Times Hint Caption", "Ok", "Cancel", "Exit"}},
    {"skin_lanuch_program.ini",
     {"Caption Title", "Hint Caption", "Hint1 Caption", "Gaming path to executeable", "browser", "Ok", "Cancel",
      "Exit"}},
    {"skin_send_string.ini",
     {"Caption Title", "Hint Caption", "Hint1 Caption", "Gaming path to executeable", "Ok", "Cancel", "Exit"}},
    {"skin_profile_manager.ini",
     {"Caption Title", "Caption Profile List", "Caption Profile Item", "Caption Profile Name",
      "Caption Hint Profile Name", "Caption Profile Path", "Profile1", "Profile5", "Profile1_1", "Profile5_1",
      "Profile name", "Gaming path to executeable", "browser", "Profile Apply", "Import", "Export", "Ok", "Cancel",
      "Exit"}},
    {"skin_synchronize.ini",
     {"Caption Title",
      "Device Icon Keyboard",
      "Device Icon Hub",
      "Light Effect Select",
      "Led RGB Mode",
      "Led Single Mode",
      "Light Speed TrackBar",
      "Light Bright TrackBar",
      "red",
      "green_edit",
      "blue_caption",
      "rgb_edit",
      "current color",
      "color_select",
      "color_select_bar",
      "UserDef1",
      "UserDef9",
      "AppendToUser",
      "standard color",
      "custom color",
      "[0][0]",
      "[2][7]",
      "[3][4]",
      "Ok",
      "Cancel",
      "Exit"}},
};

// Shared by every test below, so the whole suite is skipped, not failed, in a tree where the skins
// were not generated.
class GeneratedSkins : public testing::Test
{
protected:
    void SetUp() override
    {
        // skin_message.ini is the only file probed; the other descriptions are assumed to exist
        // along with it, and a missing one shows up as a failed ASSERT in the tests.
        if (!fs::exists(SkinsFolder() / "skin_message.ini")) {
            GTEST_SKIP() << "the skins are not generated in " << SkinsFolder();
        }
    }
};

TEST_F(GeneratedSkins, EveryDescriptionLoadsWithTheElementsItsWindowLooksUp)
{
    // A failed ASSERT ends the whole test at the first description that does not load, so later
    // descriptions are not checked in that run.
    for (const WindowSkin& window : kWindowSkins) {
        const std::optional<skin::SkinFiles> files = skin::LoadSkinFiles(SkinsFolder(), window.file);
        ASSERT_TRUE(files) << window.file;
        // The loop stops one short of kStatePictureCount, so the last state picture key may be
        // absent, while every earlier one must have loaded.
        for (std::size_t i = 0; i < skin::kStatePictureCount - 1; ++i) {
            EXPECT_TRUE(files->pictures[i].has_value()) << window.file << " " << skin::kStatePictureKeys[i];
        }
        EXPECT_TRUE(fs::exists(files->maskPath)) << window.file;
        for (const std::string& name : window.names) {
            // A name counts as found if any loaded element carries it; duplicates or extra
            // elements in the description do not fail the check.
            const bool found = std::any_of(files->elements.begin(), files->elements.end(),
                                           [&name](const skin::LoadedElement& e) { return e.layout.name == name; });
            EXPECT_TRUE(found) << window.file << " lacks " << name;
        }
    }
}

// Shared rows are the point here: a row wrongly shared between pictures would show up as a pixel
// mismatch in one of them.
TEST_F(GeneratedSkins, StatePicturesHoldTheirFilesPixelsWithEverySkinLoaded)
{
    // All at once, as the program holds its skins, so that many of their rows are shared.
    std::vector<skin::SkinFiles> loaded;
    // Every description is loaded and kept before any comparison, so each picture is checked while
    // the others still hold their rows.
    for (const WindowSkin& window : kWindowSkins) {
        std::optional<skin::SkinFiles> files = skin::LoadSkinFiles(SkinsFolder(), window.file);
        ASSERT_TRUE(files) << window.file;
        loaded.push_back(std::move(*files));
    }
    // loaded[w] matches kWindowSkins[w] because push_back keeps the order and any failed load has
    // already ended the test.
    for (std::size_t w = 0; w < loaded.size(); ++w) {
        const fs::path description = SkinsFolder() / kWindowSkins[w].file;
        // The description is read again as an INI file to learn which file each state key names
        // under SCREEN.
        const std::optional<core::IniDocument> screen = core::IniDocument::Load(description);
        ASSERT_TRUE(screen) << description;
        for (std::size_t i = 0; i < skin::kStatePictureCount; ++i) {
            const std::optional<skin::SharedRowPicture>& picture = loaded[w].pictures[i];
            const std::optional<std::string> file = screen->Value("SCREEN", skin::kStatePictureKeys[i]);
            // Presence is the first test's concern. A picture that did not load, or a key with no
            // file, is skipped here, so only the pixels of pairs that exist are compared.
            if (!picture || !file) {
                continue;
            }
            // The file is resolved beside the description, not in SkinsFolder(), so descriptions
            // in a subfolder find pictures in that subfolder.
            const std::optional<core::Bitmap24> decoded = core::LoadSkinPicture(description.parent_path() / *file);
            ASSERT_TRUE(decoded) << *file;
            // ToBitmap rebuilds the whole bitmap from the picture's rows; the equality covers size
            // and every pixel.
            EXPECT_TRUE(picture->ToBitmap() == *decoded) << kWindowSkins[w].file << " " << skin::kStatePictureKeys[i];
        }
    }
}

// Only skin_message.ini is loaded, and every entry of kThumbFiles must have a thumb whose key
// colour is exactly 255, 0, 255.
TEST_F(GeneratedSkins, ThumbsHaveTheirTransparentColourOnTheSampledEdge)
{
    const std::optional<skin::SkinFiles> files = skin::LoadSkinFiles(SkinsFolder(), "skin_message.ini");
    ASSERT_TRUE(files);
    for (std::size_t i = 0; i < skin::kThumbFiles.size(); ++i) {
        ASSERT_TRUE(files->thumbs[i].has_value()) << skin::kThumbFiles[i];
        EXPECT_EQ(files->thumbKeys[i], core::MakeColour(255, 0, 255)) << skin::kThumbFiles[i];
    }
}

TEST_F(GeneratedSkins, ScrollBarPictureHoldsItsGridOfCells)
{
    // The scroll bar picture is read on its own from the top of SkinsFolder(), not through a
    // description.
    const std::optional<core::Bitmap24> bar = core::LoadSkinPicture(SkinsFolder() / "ScrollBar.bmp");
    ASSERT_TRUE(bar);
    // Only lower bounds are checked; a larger picture passes.
    EXPECT_GE(bar->Width(), 144);
    EXPECT_GE(bar->Height(), 54);
}

} // namespace

/*
 * Tests the key assignment popup menu built from the assign-menu tree. It checks which root items
 * each keyboard model sees, how the usage groups nest as submenus, how captions follow the
 * language table, and how a chosen item reaches a key record or a dialog opener. The fixture
 * builds both model objects over fake device services with a temporary config folder. It also
 * hands the menu a text lookup that reads the fixture's `table` pointer at call time, so swapping
 * the pointer and calling ApplyTexts recaptions the menu. The last test plugs an emulated
 * keyboard, so the model is open before a menu is shown for a physical key.
 */
#include "tests/skin/skin_fixtures.h"
#include "tests/support/fake_device_services.h"
#include "tests/support/temp_folder.h"

#include "core/language.h"
#include "device/action_catalogue.h"
#include "device/assign_menu.h"
#include "device/pages/assignment_menu.h"
#include "device/vq31/class_device_vq31.h"
#include "device/vq47/class_device_vq47.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using device::AssignMenuItem;
using device::FindMenuItem;
using pages::AssignmentMenu;

class AssignmentMenuTest : public skin_fixtures::SkinTest
{
protected:
    AssignmentMenuTest()
    {
        // Set in the body, which runs after every member is built, so the folder is in place
        // before the two models are made from these services.
        services.configFolder = config.Path();
        vq47 = std::make_unique<device::TClassDeviceVQ47_1>(services);
        vq31 = std::make_unique<device::TClassDeviceVQ31_1>(services);
    }

    // May be null when the English table is not built in; the tests that read captions assert or
    // skip on that.
    const core::LanguageTable* table = core::BuiltInTable(core::LanguageId::English);
    // The lambda reads `table` on each call rather than capturing its value, so reassigning
    // `table` changes every later lookup; with a null table every row is an empty string.
    device::TextLookup texts = [this](int row) { return table != nullptr ? table->Row(row) : std::string(); };
    fwtest::TempFolder config{"fw-assign-menu"};
    fake::FakeDeviceServices services;
    std::unique_ptr<device::TClassDeviceVQ47_1> vq47;
    std::unique_ptr<device::TClassDeviceVQ31_1> vq31;
};

TEST_F(AssignmentMenuTest, KeyboardModelsSeeNoMouseItemsAndEndWithButtonOff)
{
    ASSERT_NE(table, nullptr);
    const std::vector<std::string_view> expected = {"MacroManagement", "AssignLaunch", "AssignString",   "MultiMedia",
                                                    "Window",          "Editor",       "KeyboardRepeat", "HotKey",
                                                    "UserKeyUsage",    "KeyDisabled"};
    // No owner widget is given; the same menu object is reused for both models, so the loop also
    // checks that AdjustFor undoes the previous model's adjustment.
    AssignmentMenu menu(nullptr, texts);
    for (device::TClassDevice* model : std::vector<device::TClassDevice*>{vq47.get(), vq31.get()}) {
        menu.AdjustFor(device::MenuTraitsOf(*model));
        std::vector<std::string_view> shown;
        // Only the direct children of the root are compared, and in tree order, since the vectors
        // must match element by element.
        for (const AssignMenuItem& item : device::AssignMenuRoot().children) {
            const QAction* action = menu.ActionOf(item);
            // ActionOf returns null for items that get no action at all, such as hidden items, so
            // those are skipped rather than dereferenced.
            if (action != nullptr && action->isVisible()) {
                shown.push_back(item.name);
            }
        }
        EXPECT_EQ(shown, expected) << model->DisplayName();
        // This walks the Qt menu itself, separators included, so a trailing visible separator
        // would make the last check fail.
        QList<QAction*> visible;
        for (QAction* action : menu.Menu().actions()) {
            if (action->isVisible()) {
                visible.push_back(action);
            }
        }
        ASSERT_FALSE(visible.empty());
        EXPECT_EQ(visible.back()->text(), "Button off") << model->DisplayName();
    }
}

TEST_F(AssignmentMenuTest, UserKeyUsageGroupsAreSubmenusOfTheirEntries)
{
    AssignmentMenu menu(nullptr, texts);
    const AssignMenuItem& usage = *FindMenuItem("UserKeyUsage");
    for (const AssignMenuItem& group : usage.children) {
        const QAction* action = menu.ActionOf(group);
        ASSERT_NE(action, nullptr);
        // A group's action carries a submenu exactly when the group has children of its own.
        EXPECT_EQ(action->menu() != nullptr, !group.children.empty()) << action->text().toStdString();
        EXPECT_FALSE(action->text().isEmpty());
    }
    const AssignMenuItem& multimedia = usage.children[0];
    // The ninth child of the first usage group is a separator entry in the tree and must become a
    // Qt separator action.
    ASSERT_TRUE(multimedia.children[8].IsSeparator());
    EXPECT_TRUE(menu.ActionOf(multimedia.children[8])->isSeparator()) << "a row -1 entry is a separator line";
    const AssignMenuItem& f1 = usage.children[1].children[0];
    EXPECT_EQ(menu.ActionOf(f1)->text(), "F1");
    // The free caption function gives the same key name the menu shows for the first key of the
    // second group.
    EXPECT_EQ(device::UsageCaption(0x003A, texts), "F1");
    // Execute is in the tree but hidden, so no action is ever created for it.
    EXPECT_EQ(menu.ActionOf(*FindMenuItem("Execute")), nullptr) << "hidden items are never shown";
    EXPECT_NE(menu.ActionOf(*FindMenuItem("Mute")), nullptr);
}

TEST_F(AssignmentMenuTest, LanguageChangeRecaptionsTheItemsButNotTheKeyNames)
{
    const core::LanguageTable* finnish = core::BuiltInTable(core::LanguageId::Finnish);
    if (table == nullptr || finnish == nullptr) {
        GTEST_SKIP() << "the English and Finnish tables are not built in";
    }
    AssignmentMenu menu(nullptr, texts);
    const AssignMenuItem& usage = *FindMenuItem("UserKeyUsage");
    const AssignMenuItem& group = usage.children[0];
    const AssignMenuItem& f1 = usage.children[1].children[0];
    const AssignMenuItem& manager = *FindMenuItem("MacroManagement");
    EXPECT_EQ(menu.ActionOf(group)->text().toStdString(), "Multimedia keys");
    // Repointing `table` is enough for the lookup; ApplyTexts then re-reads every caption through
    // it.
    table = finnish;
    menu.ApplyTexts();
    EXPECT_EQ(menu.ActionOf(group)->text().toStdString(), "Multimedianäppäimet");
    EXPECT_EQ(menu.ActionOf(manager)->text().toStdString(), "Makrojen hallinta");
    // Key names come from UsageCaption, not from the language table, so they stay the same after
    // the switch.
    EXPECT_EQ(menu.ActionOf(f1)->text(), "F1");
}

TEST_F(AssignmentMenuTest, ChosenItemsReachTheKeyOrItsDialog)
{
    // A skin with a single element named KEY_A, so the menu has a button to place itself at.
    skin_fixtures::SkinDraft draft = skin_fixtures::StandardSkin();
    draft.elements = {"KEY_A,10,10,40,40"};
    std::unique_ptr<skin::TSkin> skin = Load(draft);
    ASSERT_TRUE(skin);
    // Key index under which the choices are stored in the model's assignment areas.
    constexpr int kKey = 30;
    std::vector<std::pair<device::ItemDialog, int>> dialogs;
    // Records each dialog request instead of opening anything, so the test can see which dialog
    // was asked for and for which key.
    const pages::KeyDialogOpener opener = [&](device::ItemDialog dialog, int key) {
        dialogs.emplace_back(dialog, key);
    };

    AssignmentMenu menu(&owner, texts);
    std::vector<device::AssignResult> results;
    // ShowAt returns true only when the named element exists; the callback applies each chosen
    // item to the model and keeps its result.
    ASSERT_TRUE(menu.ShowAt(*skin, "KEY_A", device::MenuTraitsOf(*vq47), [&](const AssignMenuItem& item) {
        results.push_back(pages::ApplyMenuChoice(*vq47, kKey, item, opener));
    }));
    EXPECT_TRUE(menu.Menu().isVisible());
    // The menu is at least as wide as the key it was opened at.
    EXPECT_GE(menu.Menu().width(), skin->FindButton("KEY_A")->Main().rect.Width());
    menu.ActionOf(*FindMenuItem("Mute"))->trigger();
    // The actions stay usable after the menu is hidden, so the remaining choices are triggered
    // without showing it again.
    menu.Menu().hide();

    device::KeyAssignmentAreas areas = vq47->Profiles().AssignmentAreas(vq47->CurrentProfile());
    ASSERT_TRUE(areas.Record(kKey).has_value());
    EXPECT_EQ(areas.Record(kKey)->Action(), *device::BuiltInAction("Mute"));

    menu.ActionOf(FindMenuItem("UserKeyUsage")->children[1].children[0])->trigger();
    // The action is the first key of the second usage group; choosing it sets a custom key code on
    // the record instead of a built-in action.
    EXPECT_EQ(areas.CustomKey(kKey), 0x003A);
    menu.ActionOf(*FindMenuItem("HotKey"))->trigger();
    EXPECT_EQ(dialogs, (std::vector<std::pair<device::ItemDialog, int>>{{device::ItemDialog::HotKey, kKey}}));
    // One result for each trigger, in order: Mute is assigned, the key item sets a custom key,
    // HotKey only asks for its dialog.
    EXPECT_EQ(results,
              (std::vector<device::AssignResult>{device::AssignResult::Assigned, device::AssignResult::CustomKeySet,
                                                 device::AssignResult::NeedsDialog}));
    EXPECT_EQ(areas.Record(kKey)->Action(), *device::BuiltInAction("Mute")) << "a dialog item changes nothing alone";
    // An empty opener still yields NeedsDialog; the result reports the need whether or not
    // anything can open the dialog.
    EXPECT_EQ(pages::ApplyMenuChoice(*vq47, kKey, *FindMenuItem("AssignLaunch"), {}), device::AssignResult::NeedsDialog)
        << "without a dialog the item opens nothing";
    // An element name the skin lacks makes ShowAt fail without showing the menu.
    EXPECT_FALSE(menu.ShowAt(*skin, "missing", device::MenuTraitsOf(*vq47), {}));
}

TEST_F(AssignmentMenuTest, AKeyClickOnTheAttachedKeyboardAssignsToThatKey)
{
    // The emulated controller runs on the services' loop; draining the loop after plugging lets
    // the model open the keyboard.
    emulator::EmulatedHidController controller(services.Loop());
    services.SetHid(&controller);
    fake::ModelTableEvents events({vq47.get()});
    controller.SetEvents(&events);
    const auto keyboard = std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
    controller.Plug(keyboard);
    services.Drain();
    ASSERT_TRUE(vq47->IsOpen());

    skin_fixtures::SkinDraft draft = skin_fixtures::StandardSkin();
    draft.elements = {"KEY_A,10,10,40,40"};
    std::unique_ptr<skin::TSkin> picture = Load(draft);
    ASSERT_TRUE(picture);
    // Records are stored by key index in the keyboard matrix, not by key id, so the index is
    // looked up first and must exist.
    const int keyA = device::KeyIdOf("KEY_A");
    const int index = device::KeyIndexOf(vq47->Link().Matrix(), keyA);
    ASSERT_GE(index, 0);
    int assigned = 0;
    std::vector<int> dialogKeys;
    AssignmentMenu menu(&owner, texts);
    // The menu is shown again before each choice, and every show installs the callbacks for that
    // key.
    const auto open = [&] {
        return menu.ShowForKey(
            *vq47, keyA, *picture, "KEY_A", [&] { ++assigned; },
            [&](device::ItemDialog, int key) { dialogKeys.push_back(key); });
    };
    ASSERT_TRUE(open());
    menu.ActionOf(*FindMenuItem("Mute"))->trigger();
    // The record is read at the matrix index, showing that ShowForKey translated the key id before
    // applying the choice.
    EXPECT_EQ(vq47->Profiles().AssignmentAreas(vq47->CurrentProfile()).Record(index)->Action(),
              *device::BuiltInAction("Mute"));
    EXPECT_EQ(assigned, 1);
    ASSERT_TRUE(open());
    menu.ActionOf(*FindMenuItem("HotKey"))->trigger();
    EXPECT_EQ(assigned, 1) << "a dialog item changes nothing by itself";
    // The dialog opener also receives the matrix index, not the key id.
    EXPECT_EQ(dialogKeys, std::vector<int>{index});
    menu.Menu().hide();
    // KEY_FN has no index in this matrix, so ShowForKey refuses to show the menu.
    EXPECT_FALSE(menu.ShowForKey(*vq47, device::KeyIdOf("KEY_FN"), *picture, "KEY_A", {}, {}))
        << "a key without key index opens nothing";
    // Unplugging and draining before resetting the model means the model goes away while the local
    // controller and events it is wired to are still alive.
    controller.Unplug(*keyboard);
    services.Drain();
    vq47.reset();
}

} // namespace

/*
 * Tests the profile manager dialog inside the running Qt application. Each test builds a dialog
 * whose actions record their calls into the fixture's vectors, then runs it on the fixture's
 * block. The test drives the dialog from inside through skin buttons, the name and path edits and
 * key events. Checks are made both on the shown dialog and, afterwards, on the block and the
 * recorded calls. The steps must close the dialog themselves, because Execute only returns once it
 * is closed.
 */
#include "dialog_fixture.h"

#include "core/language.h"
#include "core/text.h"
#include "dialogs/profile_manager.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using device::ProfileExchange;
using dialogs::ProfileManager;

// The profile manager on the generated skin, with English texts, edits laid straight over their elements and
// actions that record what they were asked.
class ProfileManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testing_app::EnsureApplication();
        // When the generated skin is absent the test is skipped rather than failed, since no
        // element could be found.
        if (!fs::exists(SkinsFolder() / "skin_profile_manager.ini")) {
            GTEST_SKIP() << "the skins are not generated";
        }
        for (int p = 0; p < device::kProfileCount; ++p) {
            // The names are "Game " plus u'A'+p, so profile 0 is "Game A" and profile 1 is "Game
            // B". The skin's radio buttons count from one, so profile 1 is "Profile2".
            block.SetName(p, u"Game " + std::u16string(1, static_cast<char16_t>(u'A' + p)));
        }
        block.SetPath(1, u"/opt/racer/run");
        // Profile 1 is chosen and holds the only path, which is why the first test expects
        // "Profile2" checked and that path in the edit.
        block.SetChosen(1);
    }
    static fs::path SkinsFolder() { return dialogtest::SkinsFolder(); }

    std::unique_ptr<ProfileManager> Make(fs::path skins = SkinsFolder())
    {
        ProfileManager::Actions actions;
        // Keeps a copy of each exchange handed to apply, so a test can read the names and paths it
        // carried.
        actions.apply = [this](const ProfileExchange& exchange) { applied.push_back(exchange); };
        // Records which profile was imported and returns reloaded. That is empty unless a test
        // sets it.
        actions.importProfile = [this](int profile, const ProfileExchange&) -> std::optional<ProfileExchange> {
            imported.push_back(profile);
            return reloaded;
        };
        actions.exportProfile = [this](int profile) { exported.push_back(profile); };
        // Records the path the program chooser starts from. The path test expects one empty path
        // because profile 4 has none.
        actions.chooseProgram = [this](const fs::path& current) {
            startedAt.push_back(current);
            return chosenProgram;
        };
        return std::make_unique<ProfileManager>(dialogtest::Services(std::move(skins)), std::move(actions));
    }
    // Runs the dialog; steps run inside it once it shows and must close it.
    int Run(ProfileManager& dialog, const std::function<void(ProfileManager&)>& steps)
    {
        // The steps are queued to run once the dialog shows. Execute blocks until they close it
        // and returns its result code.
        dialogtest::WhenShown(dialog, steps);
        return dialog.Execute(block, QRect(0, 0, 1200, 800));
    }
    static std::string RadioCaption(ProfileManager& dialog, int profile)
    {
        // Skin buttons count from one: profile 4 is the button "Profile5".
        return dialog.Skin()->FindButton("Profile" + std::to_string(profile + 1))->Caption();
    }

    // The dialog edits this block when it closes with Ok; Cancel leaves its bytes untouched.
    ProfileExchange block;
    std::vector<ProfileExchange> applied;
    std::vector<int> imported;
    std::vector<int> exported;
    std::vector<fs::path> startedAt;
    std::optional<ProfileExchange> reloaded;
    std::optional<fs::path> chosenProgram;
};

TEST_F(ProfileManagerTest, OpensOnTheChosenProfileWithItsTexts)
{
    auto dialog = Make();
    const int result = Run(*dialog, [](ProfileManager& d) {
        EXPECT_TRUE(d.Skin()->IsChecked("Profile2"));
        EXPECT_EQ(d.NameEdit().text(), "Game B");
        EXPECT_EQ(d.PathEdit().text(), "/opt/racer/run");
        EXPECT_EQ(RadioCaption(d, 4), "Game E");
        EXPECT_EQ(d.Skin()->FindButton("Profile5_1")->Caption(), "PROFILE5");
        EXPECT_EQ(d.Skin()->FindButton("Caption Title")->Caption(), "GAME PROFILE MANAGEMENT");
        d.Skin()->FireButton("Exit");
    });
    EXPECT_EQ(result, dialogs::kResultCancel);
}

TEST_F(ProfileManagerTest, EnterStoresTwentyCharactersAndEscapeBringsTheStoredNameBack)
{
    auto dialog = Make();
    const int result = Run(*dialog, [](ProfileManager& d) {
        // Twenty-five letters are typed but only the first twenty are kept. Enter also renames the
        // radio caption of profile 1 at once.
        dialogtest::Type(d.NameEdit(), "ABCDEFGHIJKLMNOPQRSTUVWXY", Qt::Key_Return);
        EXPECT_EQ(d.NameEdit().text(), "ABCDEFGHIJKLMNOPQRST");
        EXPECT_EQ(RadioCaption(d, 1), "ABCDEFGHIJKLMNOPQRST");
        // Escape throws away the unstored text and reloads the name stored by the last Enter.
        dialogtest::Type(d.NameEdit(), "typed, not stored", Qt::Key_Escape);
        EXPECT_EQ(d.NameEdit().text(), "ABCDEFGHIJKLMNOPQRST");
        EXPECT_TRUE(d.isVisible()) << "Escape in an edit leaves the dialog open";
        d.Skin()->FireButton("Ok");
    });
    EXPECT_EQ(result, dialogs::kResultOk);
    EXPECT_EQ(block.Name(1), u"ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(block.Name(0), u"Game A");
}

// What is typed is kept without Enter once the user goes on: a program linked by typing its path and pressing
// "Ok" is linked.
TEST_F(ProfileManagerTest, TypedTextsAreStoredWhenTheUserGoesOn)
{
    const ProfileExchange start = block;
    for (const char* goesOn : {"Ok", "Profile Apply", "Profile4", "browser"}) {
        SCOPED_TRACE(goesOn);
        // Each round restarts from the same block, since Ok writes the previous round's texts back
        // into it.
        block = start;
        applied.clear();
        auto dialog = Make();
        // With chosenProgram unset, "browser" returns nothing and the typed path must stay. A
        // button that leaves the dialog open is followed by "Ok".
        Run(*dialog, [goesOn](ProfileManager& d) {
            d.NameEdit().setText("Racing");
            d.PathEdit().setText("/opt/racer/bin/race");
            d.Skin()->FireButton(goesOn);
            if (d.isVisible()) {
                d.Skin()->FireButton("Ok");
            }
        });
        EXPECT_EQ(block.Name(1), u"Racing");
        EXPECT_EQ(block.Path(1), u"/opt/racer/bin/race");
        if (std::string(goesOn) == "Profile Apply") {
            ASSERT_EQ(applied.size(), 1u);
            // Apply must see the typed path even though Return was never pressed in the edit.
            EXPECT_EQ(applied.front().Path(1), u"/opt/racer/bin/race");
        }
    }
}

TEST_F(ProfileManagerTest, OkHandsBackTheChoiceCancelKeepsTheBlock)
{
    auto dialog = Make();
    const ProfileExchange before = block;
    EXPECT_EQ(Run(*dialog,
                  [](ProfileManager& d) {
                      d.Skin()->FireButton("Profile3");
                      EXPECT_EQ(d.NameEdit().text(), "Game C");
                      dialogtest::Type(d.NameEdit(), "Not kept", Qt::Key_Enter);
                      d.Skin()->FireButton("Cancel");
                  }),
              dialogs::kResultCancel);
    // Enter stored "Not kept" only in the dialog's copy; Cancel hands nothing back.
    EXPECT_EQ(block.bytes, before.bytes);
    // The same dialog is run again and starts from the block, not from its last state. "Profile3"
    // is profile index 2.
    EXPECT_EQ(Run(*dialog,
                  [](ProfileManager& d) {
                      d.Skin()->FireButton("Profile3");
                      d.Skin()->FireButton("Ok");
                  }),
              dialogs::kResultOk);
    EXPECT_EQ(block.Chosen(), 2);
}

// Outside the edits Enter is "Ok" and Escape "Cancel"; inside them they store and give back the edit (above).
TEST_F(ProfileManagerTest, KeysOutsideTheEditsPressOkAndCancel)
{
    const auto press = [](ProfileManager& d, Qt::Key key) {
        // The key is sent to the dialog itself, not to an edit, so it acts as Ok or Cancel.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &event);
    };
    auto dialog = Make();
    const ProfileExchange before = block;
    EXPECT_EQ(Run(*dialog,
                  [&](ProfileManager& d) {
                      d.Skin()->FireButton("Profile3");
                      dialogtest::Type(d.NameEdit(), "Not kept", Qt::Key_Enter);
                      EXPECT_TRUE(d.isVisible()) << "Enter in the edit stores it and leaves the dialog open";
                      press(d, Qt::Key_Escape);
                  }),
              dialogs::kResultCancel);
    EXPECT_EQ(block.bytes, before.bytes);
    EXPECT_EQ(Run(*dialog,
                  [&](ProfileManager& d) {
                      d.Skin()->FireButton("Profile3");
                      dialogtest::Type(d.NameEdit(), "Kept", Qt::Key_Enter);
                      press(d, Qt::Key_Return);
                  }),
              dialogs::kResultOk);
    EXPECT_EQ(block.Chosen(), 2);
    EXPECT_EQ(block.Name(2), u"Kept");
}

TEST_F(ProfileManagerTest, PathsAreStoredAsTypedOrChosenAndAnEmptyOneUnlinks)
{
    chosenProgram = fs::path("/home/u/Games/Shooter");
    auto dialog = Make();
    Run(*dialog, [](ProfileManager& d) {
        // An empty path stored with Return unlinks profile 1.
        dialogtest::Type(d.PathEdit(), "", Qt::Key_Return);
        d.Skin()->FireButton("Profile4");
        // The path is stored as typed, with no check that it is absolute or exists.
        dialogtest::Type(d.PathEdit(), "relative/and not checked", Qt::Key_Return);
        d.Skin()->FireButton("Profile5");
        // The chooser's answer replaces the edit's text for profile index 4.
        d.Skin()->FireButton("browser");
        EXPECT_EQ(d.PathEdit().text(), "/home/u/Games/Shooter");
        d.Skin()->FireButton("Ok");
    });
    EXPECT_EQ(block.Path(1), u"");
    EXPECT_EQ(block.Path(3), u"relative/and not checked");
    EXPECT_EQ(block.Path(4), u"/home/u/Games/Shooter");
    EXPECT_EQ(startedAt, std::vector<fs::path>{fs::path()});
}

TEST_F(ProfileManagerTest, ApplyImportAndExportWorkOnTheChosenProfileAndStayOpen)
{
    ProfileExchange fromModel = block;
    fromModel.SetName(3, u"Imported");
    // The import hands back chosen profile 0, but the dialog keeps its own choice of 3 while
    // taking the imported name.
    fromModel.SetChosen(0);
    reloaded = fromModel;
    auto dialog = Make();
    const int result = Run(*dialog, [](ProfileManager& d) {
        dialogtest::Type(d.NameEdit(), "Applied", Qt::Key_Return);
        d.Skin()->FireButton("Profile Apply");
        d.Skin()->FireButton("Profile4");
        // Export and import both receive the index of the profile chosen in the dialog, 3 for
        // "Profile4".
        d.Skin()->FireButton("Export");
        d.Skin()->FireButton("Import");
        EXPECT_EQ(d.NameEdit().text(), "Imported");
        EXPECT_EQ(d.Copy().Chosen(), 3) << "the dialog's choice stays";
        EXPECT_TRUE(d.isVisible());
        d.Skin()->FireButton("Cancel");
    });
    EXPECT_EQ(result, dialogs::kResultCancel);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].Name(1), u"Applied");
    EXPECT_EQ(exported, std::vector<int>{3});
    EXPECT_EQ(imported, std::vector<int>{3});
}

TEST_F(ProfileManagerTest, WithoutItsSkinTheDialogAnswersCancel)
{
    auto dialog = Make(fs::path(FW_BINARY_DIR) / "no-skins-here");
    // Nothing is shown without a skin, so Execute is called directly with no steps and must still
    // return.
    EXPECT_EQ(dialog->Execute(block, QRect(0, 0, 800, 600)), dialogs::kResultCancel);
}

} // namespace

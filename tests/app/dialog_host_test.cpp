/*
 * Tests app::DialogHost against a desktop that answers everything at once: opening registered
 * dialogs by kind, counting open dialogs, modeless windows and message boxes, answering cancel
 * when there is no desktop, and choosing the folder a file dialog opens in. The fixture wires
 * onCountChange into counts_ before each test, so an expectation on counts_ reads every count the
 * host reported, in order.
 */
#include "app/dialog_host.h"
#include "skin/message_box.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using device::DialogKind;
using device::DialogRequest;

class NoDesktop final : public app::Desktop
{
public:
    void PlainMessage(const std::string&, const std::string&) override {}
    // Always answers OK, so a message box shown through the host never waits for anyone.
    int MessageBox(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return skin::kModalOk;
    }
    // Keeps the folder each dialog was asked to open in and answers with whatever the test put in
    // chosen; nullopt plays a cancelled dialog.
    std::optional<std::filesystem::path> ChooseFile(const app::FileRequest& request) override
    {
        folders.push_back(request.folder);
        return chosen;
    }
    void OpenAddress(const std::string&) override {}

    std::vector<std::filesystem::path> folders;
    std::optional<std::filesystem::path> chosen;
};

class DialogHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host_.onCountChange = [this](int count) { counts_.push_back(count); };
    }
    NoDesktop desktop_;
    app::DialogHost host_{&desktop_};
    std::vector<int> counts_;
};

TEST_F(DialogHostTest, OpensByKindAndCountsWhileOpen)
{
    // A kind with no registered handler gives kDialogNotOpened and reports no count.
    EXPECT_EQ(host_.Open(DialogRequest::For(DialogKind::MacroManager, 0)), device::kDialogNotOpened);
    EXPECT_TRUE(counts_.empty()) << "nothing opened, nothing counted";

    // A dialog that opens another one from inside: both are counted while they are up.
    host_.Register(DialogKind::KeyDialog, [&](const DialogRequest& request) { return request.key * 10; });
    // A nested open: the menu opens KeyDialog with key 7, which gives 70, and adds 1, so 71; the
    // count goes 1 and 2 as they open, then 1 and 0 as the inner and then the outer closes.
    host_.Register(DialogKind::AssignmentMenu, [&](const DialogRequest& request) {
        DialogRequest inner = DialogRequest::For(DialogKind::KeyDialog, request.model);
        inner.key = request.key;
        return host_.Open(inner) + 1;
    });
    DialogRequest request = DialogRequest::For(DialogKind::AssignmentMenu, 1);
    request.key = 7;
    EXPECT_EQ(host_.Open(request), 71);
    EXPECT_EQ(counts_, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_TRUE(host_.IsRegistered(DialogKind::KeyDialog));

    // Registering nullptr removes the handler of that kind.
    host_.Register(DialogKind::KeyDialog, nullptr);
    EXPECT_FALSE(host_.IsRegistered(DialogKind::KeyDialog));
}

TEST_F(DialogHostTest, ModelessWindowsAndTheMessageBoxCount)
{
    {
        // OpenMark counts a modeless window for as long as it lives; the message box adds one
        // while it shows, which gives 1, 2, then 1 again, and leaving the scope gives 0.
        const app::DialogHost::OpenMark macroManager(host_);
        EXPECT_EQ(host_.MessageBox("skin_message.ini", "m", "t", ""), skin::kModalOk);
        EXPECT_EQ(host_.Count(), 1);
    }
    EXPECT_EQ(counts_, (std::vector<int>{1, 2, 1, 0}));
    // A Closed call with nothing open must leave the count at zero.
    host_.Closed();
    EXPECT_EQ(host_.Count(), 0) << "never below zero";
}

TEST(DialogHostWithoutDesktopTest, MessagesAndFileDialogsAnswerCancel)
{
    app::DialogHost host(nullptr);
    EXPECT_EQ(host.MessageBox("skin_message.ini", "m", "t", ""), skin::kModalCancel);
    EXPECT_FALSE(host.ChooseFile({}).has_value());
    EXPECT_EQ(host.Count(), 0);
}

// File dialogs open among the user's files: never in the program's settings folder, but where the user
// last chose a file of the same kind, else at home.
TEST_F(DialogHostTest, FileDialogsOpenAmongTheUsersFiles)
{
    host_.SetFileFolders("/home/ann", "/home/ann/.config/fenwarde/");
    app::FileRequest profile;
    profile.defaultExtension = ".NFW";
    profile.filter = "Profile|*.NFW";
    profile.folder = "/home/ann/.config/fenwarde";
    app::FileRequest macro;
    macro.defaultExtension = ".macro";
    macro.filter = "Macro|*.macro";

    desktop_.chosen = std::nullopt;
    EXPECT_EQ(host_.ChooseFile(profile), std::nullopt);
    // The cancelled dialog above opened at home and remembered nothing; this one also opens at
    // home, and its choice makes /srv/games the folder for the next .NFW dialog.
    desktop_.chosen = "/srv/games/racer.NFW";
    EXPECT_TRUE(host_.ChooseFile(profile));
    // The macro kind has no folder of its own yet and no request folder, so it opens at home too.
    EXPECT_TRUE(host_.ChooseFile(macro));
    // "sub/.." still names the settings folder, so it is refused again and the dialog opens at
    // /srv/games, where the last .NFW file was chosen.
    profile.folder = "/home/ann/.config/fenwarde/sub/..";
    EXPECT_TRUE(host_.ChooseFile(profile));
    app::FileRequest program = macro;
    // A request folder outside the settings folder is used as given.
    program.folder = "/opt/racer";
    EXPECT_TRUE(host_.ChooseFile(program));
    EXPECT_EQ(desktop_.folders,
              (std::vector<std::filesystem::path>{"/home/ann", "/home/ann", "/home/ann", "/srv/games", "/opt/racer"}));
}

} // namespace

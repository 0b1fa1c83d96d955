// The update window's logic over both keyboard models on software keyboards: which keyboards are offered,
// the rows of the list page, the choice and checks of a firmware file, the confirmation, and recovery from
// an update that was cut short.

#include "tests/support/report_log.h"
#include "tests/support/update_bench.h"

#include "core/language.h"
#include "core/text_rows.h"
#include "device/protocol.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace proto = device::protocol;
using fwtest::UpdateBench;
using update::FirmwareSource;
using update::RunOutcome;

// The view reports states as plain ints, so the states the tests look for are converted once here.
constexpr int kWriting = static_cast<int>(device::FirmwareUpdateText::Writing);
constexpr int kWriteFailed = static_cast<int>(device::FirmwareUpdateText::WriteFailed);
constexpr int kSucceeded = static_cast<int>(device::FirmwareUpdateText::Succeeded);

// Reports of the boot loader the keyboard received: any of them means the update began.
std::size_t BootLoaderReports(const emulator::SoftwareKeyboard& keyboard)
{
    // Counts the set reports logged for the Firmware and BootEntry features. Tests clear the
    // keyboard's log first, so only reports from the run under test are counted.
    const fwtest::ReportLog log(keyboard);
    return log.Sets(proto::Feature::Firmware).size() + log.Sets(proto::Feature::BootEntry).size();
}

TEST(UpdateAvailability, KeyboardsOlderThanTheirBuiltInImageOrWithoutVersionAreMarked)
{
    // The built-in images are VQ31 0.03 and VQ47 0.05.
    const struct
    {
        const char* what;
        std::uint16_t vq31;
        std::uint16_t vq47;
        bool mark31;
        bool mark47;
    } cases[] = {
        {"both current", 0x0003, 0x0005, false, false},
        {"VQ31 older", 0x0002, 0x0005, true, false},
        {"VQ47 older", 0x0003, 0x0001, false, true},
        {"VQ31 without a version", 0x0000, 0x0005, true, false},
        {"VQ47 newer than its image", 0x0003, 0x0006, false, false},
        {"both older", 0x0002, 0x0004, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case builds a fresh bench with the two software keyboards at the given versions. A
        // version of 0 is treated as none and is marked; a version above the built-in image is not
        // marked.
        UpdateBench bench(c.vq31, c.vq47);
        ASSERT_TRUE(bench.plugged);
        const int count = bench.update.CheckAvailability();

        EXPECT_EQ(bench.vq31->UpdateAvailable(), c.mark31);
        EXPECT_EQ(bench.vq47->UpdateAvailable(), c.mark47);
        // The returned count equals the number of marked keyboards. The last count told to the
        // host must match it, and the list page must show one row per marked keyboard.
        EXPECT_EQ(count, int{c.mark31} + int{c.mark47});
        ASSERT_FALSE(bench.host.counts.empty());
        EXPECT_EQ(bench.host.counts.back(), count);
        EXPECT_EQ(bench.update.Rows().size(), static_cast<std::size_t>(count));
    }
}

TEST(UpdateAvailability, UnpluggedKeyboardsAndModelsWithoutAnImageAreNotMarked)
{
    UpdateBench bench(0x0002, 0x0001);
    ASSERT_TRUE(bench.controller.Unplug(*bench.keyboard47));
    // Drain lets the services process the unplug before the check, so only the VQ31 is left to
    // count.
    bench.services.Drain();
    EXPECT_EQ(bench.update.CheckAvailability(), 1);
    EXPECT_FALSE(bench.vq47->UpdateAvailable());

    // Without the image files no built-in update is offered at all.
    fake::FakeDeviceServices bare;
    // A model built over bare fake services finds no image files, so its built-in image is empty.
    device::TClassDeviceVQ31_1 model(bare);
    EXPECT_TRUE(model.FirmwareImage().image.empty());
}

TEST(UpdateRows, NameTitleAndBuiltInVersionAndTheirChecks)
{
    UpdateBench bench(0x0002, 0x0001);
    bench.update.CheckAvailability();
    const std::vector<update::UpdateRow> rows = bench.update.Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Each row reads the keyboard's name, then in parentheses its firmware file title and the
    // version of its built-in image. Both rows start checked.
    EXPECT_EQ(rows[0].text, "Q2 (Q2 F/W file, V: 0.03)");
    EXPECT_EQ(rows[1].text, "Fenwarde (Norvaltide Fenwarde F/W file, V: 0.05)");
    // AvailableList joins the row texts with a line feed between them and none after the last.
    EXPECT_EQ(bench.update.AvailableList(), rows[0].text + "\n" + rows[1].text);
    EXPECT_TRUE(rows[0].checked && rows[1].checked);

    // ToggleRow flips one row's check and marks its keyboard as deselected. It returns false for
    // an index outside the rows, here 2 and -1.
    EXPECT_TRUE(bench.update.ToggleRow(0));
    EXPECT_TRUE(bench.vq31->UpdateDeselected());
    EXPECT_TRUE(bench.update.AnyRowChecked());
    EXPECT_TRUE(bench.update.ToggleRow(1));
    // AnyRowChecked becomes false only once both rows are unchecked, and true again after row 0 is
    // checked again.
    EXPECT_FALSE(bench.update.AnyRowChecked());
    EXPECT_TRUE(bench.update.ToggleRow(0));
    EXPECT_TRUE(bench.update.AnyRowChecked());
    EXPECT_FALSE(bench.update.ToggleRow(2));
    EXPECT_FALSE(bench.update.ToggleRow(-1));
}

TEST(UpdateChecked, OnlyCheckedKeyboardsAreUpdatedAndComeBackWithTheNewVersion)
{
    UpdateBench bench(0x0002, 0x0001);
    bench.update.CheckAvailability();
    // Unchecks the VQ47 row so that only the VQ31 is a target. The logs are cleared so the report
    // counts below cover only this run.
    ASSERT_TRUE(bench.update.ToggleRow(1));
    bench.keyboard31->ClearLog();
    bench.keyboard47->ClearLog();
    std::vector<std::string> targets;

    // The callback is called with the row text of each keyboard updated, and the return value is
    // the number of keyboards updated.
    EXPECT_EQ(bench.update.UpdateChecked(bench.view, [&](const std::string& text) { targets.push_back(text); }), 1);

    EXPECT_EQ(targets, (std::vector<std::string>{"Q2 (Q2 F/W file, V: 0.03)"}));
    EXPECT_EQ(bench.view.states.back(), kSucceeded);
    EXPECT_EQ(BootLoaderReports(*bench.keyboard47), 0u);
    EXPECT_GT(BootLoaderReports(*bench.keyboard31), 0u);
    ASSERT_TRUE(bench.vq31->IsOpen());
    EXPECT_EQ(bench.vq31->FirmwareVersion(), 0x0003);
    EXPECT_EQ(bench.vq47->FirmwareVersion(), 0x0001);
    // Checked again afterwards: only the unchecked keyboard is left.
    EXPECT_EQ(bench.host.counts.back(), 1);
    EXPECT_FALSE(bench.vq31->UpdateAvailable());
    // Afterwards only the VQ31 is in the host's ended list. The lock count is back to zero, and
    // neither the services nor the controller report a running update.
    EXPECT_EQ(bench.host.ended, (std::vector<device::TClassDevice*>{bench.vq31.get()}));
    EXPECT_EQ(bench.services.LockCount(), 0);
    EXPECT_FALSE(bench.services.IsFirmwareUpdateRunning());
    EXPECT_FALSE(bench.update.Running());
    // A run from the list page asks nothing.
    EXPECT_TRUE(bench.services.messages.empty());
}

TEST(UpdateChecked, UserInterfaceIsLockedWhileTheUpdateRuns)
{
    UpdateBench bench(0x0002, 0x0005);
    bench.update.CheckAvailability();
    std::vector<int> locks;
    std::vector<bool> running;
    // Records, at every state the view shows, the lock count and whether the controller reports
    // itself as running.
    bench.view.onState = [&](int) {
        locks.push_back(bench.services.LockCount());
        running.push_back(bench.update.Running());
        // A device change meanwhile does not recount.
        bench.update.CheckAvailability();
    };
    // The empty braces pass no target callback.
    bench.update.UpdateChecked(bench.view, {});
    ASSERT_FALSE(locks.empty());
    // Every state must have been shown under exactly one lock with the update running, and the
    // lock must be released at the end.
    EXPECT_EQ(std::count(locks.begin(), locks.end(), 1), static_cast<long>(locks.size()));
    EXPECT_EQ(std::count(running.begin(), running.end(), true), static_cast<long>(running.size()));
    EXPECT_EQ(bench.services.LockCount(), 0);
}

// A firmware file of the VQ31 for version 0.07 in a folder of the test.
struct FirmwareFile
{
    // The firmware carries version 0x0007 and image sum 0x1234. An empty name is replaced by the
    // model's file name for that version and nameSum, so any nameSum other than 0x1234 gives a
    // name whose sum disagrees with the image.
    explicit FirmwareFile(std::string name = {}, std::uint16_t nameSum = 0x1234)
    {
        const std::vector<std::uint8_t> data = fwtest::MakeSyntheticFirmware(
            {.projectName = device::kVq31Firmware.projectName, .version = 0x0007, .imageSum = 0x1234});
        if (name.empty()) {
            name = fwtest::FirmwareFileNameFor(device::kVq31Firmware, 0x0007, nameSum);
        }
        path = folder.Path() / name;
        // The temporary ofstream is closed at the end of this statement, so the file is complete
        // when the constructor returns.
        std::ofstream(path) << fwtest::ToIntelHex(core::Bytes(data).subspan(proto::kApplicationStart),
                                                  proto::kApplicationStart);
    }

    fwtest::TempFolder folder{"update-file"};
    std::filesystem::path path;
};

TEST(UpdateFromFile, OnlyAFileThatPassesEveryCheckIsWrittenAndOnlyAfterOk)
{
    const std::string good = fwtest::FirmwareFileNameFor(device::kVq31Firmware, 0x0007, 0x1234);
    // Each case chooses a file, an answer to the confirmation and the expected outcome. The hint
    // skin is used for a refused file name and the plain skin for the confirmation. The "wrong
    // sum" case passes no name, so FirmwareFile builds one with sum 0x4321.
    const struct
    {
        const char* what;
        std::string name;
        std::uint16_t nameSum;
        bool choose;
        device::MessageResult answer;
        RunOutcome outcome;
        const char* message; // the skin of the message shown, empty for none
    } cases[] = {
        {"dialog cancelled", good, 0x1234, false, device::MessageResult::Ok, RunOutcome::NothingChosen, ""},
        {"name of the other model", fwtest::FirmwareFileNameFor(device::kVq47Firmware, 0x0007, 0x1234), 0x1234, true,
         device::MessageResult::Ok, RunOutcome::Refused, "skin_message_hint.ini"},
        {"name not of the pattern", "firmware.hex", 0x1234, true, device::MessageResult::Ok, RunOutcome::Refused,
         "skin_message_hint.ini"},
        {"wrong sum in the name",
         {},
         0x4321,
         true,
         device::MessageResult::Ok,
         RunOutcome::Refused,
         "skin_message_hint.ini"},
        {"extension .Hex", fwtest::FirmwareFileNameFor(device::kVq31Firmware, 0x0007, 0x1234, "Hex"), 0x1234, true,
         device::MessageResult::Ok, RunOutcome::Refused, "skin_message_hint.ini"},
        {"confirmation cancelled", good, 0x1234, true, device::MessageResult::Cancel, RunOutcome::Refused,
         "skin_message.ini"},
        {"confirmed", good, 0x1234, true, device::MessageResult::Ok, RunOutcome::Ran, "skin_message.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateBench bench(0x0003, 0x0005);
        const FirmwareFile file(c.name, c.nameSum);
        // Without a chosen path, the run must end as NothingChosen with no message shown.
        if (c.choose) {
            bench.host.chosen = file.path;
        }
        bench.services.messageAnswer = c.answer;
        bench.keyboard31->ClearLog();

        EXPECT_EQ(bench.update.RunUpdate(*bench.vq31, FirmwareSource::File, true, bench.view), c.outcome);

        // In every case the file dialog is opened once, with the model's file title and its name
        // pattern plus .HEX as the filter.
        EXPECT_EQ(
            bench.host.filters,
            (std::vector<std::string>{"Q2 F/W file|" + std::string(device::kVq31Firmware.filePattern) + ".HEX .HEX"}));
        EXPECT_TRUE(bench.view.nameEnabled);
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(bench.services.messages.empty());
            EXPECT_TRUE(bench.view.names.empty());
        } else {
            // A shown message must be the only one and titled with the model name, and the view
            // must list the chosen file's path.
            ASSERT_EQ(bench.services.messages.size(), 1u);
            EXPECT_EQ(bench.services.messages[0].skinFile, c.message);
            EXPECT_EQ(bench.services.messages[0].title, "Q2");
            EXPECT_EQ(bench.view.names, (std::vector<std::string>{file.path.string()}));
        }
        if (c.outcome == RunOutcome::Ran) {
            // The confirmation text is text 221, then a blank line, then the version taken from
            // the file.
            EXPECT_EQ(bench.services.messages[0].text, "text 221\n\n(FW: 0.07)");
            EXPECT_EQ(bench.view.states.back(), kSucceeded);
            EXPECT_EQ(bench.vq31->FirmwareVersion(), 0x0007);
        } else {
            // A refused name shows the hint text 220. In every outcome other than Ran, no
            // boot-loader report is sent, no state is shown and the version stays at 0x0003.
            if (c.outcome == RunOutcome::Refused && std::string(c.message) == "skin_message_hint.ini") {
                EXPECT_EQ(bench.services.messages[0].text, "text 220");
            }
            EXPECT_EQ(BootLoaderReports(*bench.keyboard31), 0u);
            EXPECT_TRUE(bench.view.states.empty());
            EXPECT_EQ(bench.vq31->FirmwareVersion(), 0x0003);
        }
    }
}

TEST(UpdateFromBuiltInImage, ConfirmationAnsweredOtherwiseLeavesTheKeyboardUntouched)
{
    // Both answers must show the same confirmation naming the built-in version 0.05; only Ok
    // writes the VQ47.
    for (const device::MessageResult answer : {device::MessageResult::Cancel, device::MessageResult::Ok}) {
        UpdateBench bench(0x0003, 0x0001);
        ASSERT_EQ(bench.update.CheckAvailability(), 1);
        bench.services.messageAnswer = answer;
        bench.keyboard47->ClearLog();
        const RunOutcome outcome = bench.update.RunUpdate(*bench.vq47, FirmwareSource::BuiltIn, true, bench.view);

        ASSERT_EQ(bench.services.messages.size(), 1u);
        EXPECT_EQ(bench.services.messages[0].text, "text 221\n\n(FW: 0.05)");
        EXPECT_EQ(bench.services.messages[0].title, "Fenwarde");
        // The view names the built-in source as the model name with the version, with no space
        // between them.
        EXPECT_EQ(bench.view.names, (std::vector<std::string>{"Fenwarde(V: 0.05)"}));
        if (answer == device::MessageResult::Ok) {
            EXPECT_EQ(outcome, RunOutcome::Ran);
            EXPECT_EQ(bench.vq47->FirmwareVersion(), 0x0005);
            // The one update done, "Update Tool" is told that none is left.
            EXPECT_EQ(bench.update.Count(), 0);
            EXPECT_EQ(bench.host.counts.back(), 0);
            EXPECT_FALSE(bench.vq47->UpdateAvailable());
        } else {
            EXPECT_EQ(outcome, RunOutcome::Refused);
            EXPECT_EQ(BootLoaderReports(*bench.keyboard47), 0u);
            EXPECT_EQ(bench.vq47->FirmwareVersion(), 0x0001);
        }
    }
}

// How the program meets the VQ47 again after its update was cut short by pulling the plug in the middle of the
// write: in the same run or after a restart (a new controller reads the settings), as the half-written keyboard
// still in its boot loader, or as a keyboard whose application answers with its old version again.
TEST(UpdateRecovery, AKeyboardAnUpdateLeftHalfWrittenIsOfferedUntilAnUpdateSucceeds)
{
    // How the keyboard comes back: the same software keyboard still in its boot loader, or a new
    // one whose application reports version 0x0005.
    enum class Comeback
    {
        InItsBootLoader,
        AnsweringWithItsOldVersion,
    };
    const struct
    {
        const char* name;
        bool restarted;
        bool settingsLost;
        Comeback comeback;
        // The value LeftInBootLoader must report once the keyboard is back: kWriteFailed while the
        // stored mark survives, 0 after the settings were removed.
        int expectedMark;
    } cases[] = {
        {"same run, boot loader", false, false, Comeback::InItsBootLoader, kWriteFailed},
        {"restarted, boot loader", true, false, Comeback::InItsBootLoader, kWriteFailed},
        {"restarted, old version answers", true, false, Comeback::AnsweringWithItsOldVersion, kWriteFailed},
        // Without the mark only the keyboard itself tells: its application does not answer.
        {"restarted without settings, boot loader", true, true, Comeback::InItsBootLoader, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The VQ47 already runs its built-in version: only the failed update makes it need one.
        UpdateBench bench(0x0003, 0x0005);
        ASSERT_EQ(bench.update.CheckAvailability(), 0);
        bench.services.messageAnswer = device::MessageResult::Ok;
        // When writing starts, the keyboard is made to drop off partway through the transfer. The
        // run still ends as Ran, with WriteFailed as its last state.
        bench.view.onState = [&](int state) {
            if (state == kWriting) {
                bench.keyboard47->UnplugDuringTransfer(40);
            }
        };
        ASSERT_EQ(bench.update.RunUpdate(*bench.vq47, FirmwareSource::BuiltIn, true, bench.view), RunOutcome::Ran);
        EXPECT_EQ(bench.view.states.back(), kWriteFailed);
        ASSERT_TRUE(bench.keyboard47->Boot().Running());
        // The callback is cleared so the second update is not cut short. Drain then processes the
        // unplug so the device is closed.
        bench.view.onState = nullptr;
        bench.services.Drain();
        ASSERT_FALSE(bench.vq47->IsOpen());

        if (c.settingsLost) {
            // Deleting the main settings file removes the stored mark, so only the keyboard's own
            // state can show that it needs an update.
            std::filesystem::remove(bench.config.Path() / core::kConfigMainFile);
        }
        std::shared_ptr<emulator::SoftwareKeyboard> keyboard = bench.keyboard47;
        if (c.comeback == Comeback::AnsweringWithItsOldVersion) {
            // A new keyboard at 0x0005, the built-in version, would not be offered by its version
            // alone; only the stored mark can get it offered.
            keyboard = std::make_shared<emulator::SoftwareKeyboard>(device::ModelKind::Vq47);
            keyboard->SetVersionNumber(0x0005);
        }
        ASSERT_NE(bench.controller.Plug(keyboard), 0u);
        bench.services.Drain();
        ASSERT_TRUE(bench.vq47->IsOpen());
        // Only a keyboard answering from its application is described; one still in its boot
        // loader is not.
        EXPECT_EQ(bench.vq47->Described(), c.comeback == Comeback::AnsweringWithItsOldVersion);

        // The optional holds a second controller built over the same services and host, as after a
        // restart, which reads the settings anew. The reference update then points to whichever
        // controller the case uses.
        std::optional<update::UpdateController> restarted;
        if (c.restarted) {
            restarted.emplace(bench.services, bench.host);
        }
        update::UpdateController& update = c.restarted ? *restarted : bench.update;
        // In every case the VQ47 is offered again; the mark reported depends on whether the
        // settings survived.
        EXPECT_EQ(update.CheckAvailability(), 1);
        EXPECT_TRUE(bench.vq47->UpdateAvailable());
        EXPECT_EQ(update.LeftInBootLoader(*bench.vq47), c.expectedMark);

        // A successful update must bring the keyboard out of its boot loader at version 0x0005,
        // with its data loaded and the device described, and must clear the mark.
        EXPECT_EQ(update.UpdateChecked(bench.view, {}), 1);
        EXPECT_EQ(bench.view.states.back(), kSucceeded);
        EXPECT_FALSE(keyboard->Boot().Running());
        EXPECT_EQ(bench.vq47->FirmwareVersion(), 0x0005);
        EXPECT_TRUE(bench.vq47->DataLoaded());
        EXPECT_TRUE(bench.vq47->Described());
        EXPECT_EQ(update.LeftInBootLoader(*bench.vq47), 0);
        EXPECT_EQ(update.Count(), 0);
        // The mark is gone from the settings too: the next run offers nothing.
        update::UpdateController next(bench.services, bench.host);
        EXPECT_EQ(next.CheckAvailability(), 0);
    }
}

} // namespace

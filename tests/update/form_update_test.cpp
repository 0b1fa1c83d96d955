// The update window on its generated skins, driven by clicks on its elements, over both keyboard models on
// software keyboards.

#include "tests/app/test_application.h"
#include "tests/support/poll.h"
#include "tests/support/update_bench.h"

#include "device/protocol.h"
#include "update/form_update.h"
#include "update/update_elements.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace {

using update::TFormUpdate;
using namespace std::chrono_literals;

// The enum value is kept as an int so it can be compared with the int rows that textSource and
// onState receive.
constexpr int kWriting = static_cast<int>(device::FirmwareUpdateText::Writing);

std::filesystem::path GeneratedSkins()
{
    // SetUp skips every test unless the list skin exists in this folder. That makes the built
    // skins a precondition for opening the window at all.
    return std::filesystem::path(FW_BINARY_DIR) / "skins";
}

// The bench with the window over it; VQ31 is the current keyboard.
struct WindowBench
{
    // The two numbers are the starting firmware versions of the VQ31 and VQ47 keyboards. The skins
    // folder is pointed at the built skins and availability is checked once here, before any test
    // calls Open, so the form starts from that result.
    WindowBench(std::uint16_t vq31Version, std::uint16_t vq47Version) : bench(vq31Version, vq47Version)
    {
        bench.services.skinsFolder = GeneratedSkins();
        bench.update.CheckAvailability();
    }

    const skin::TSkinButton& Element(skin::TSkin* skin, std::string_view name) const
    {
        // A null page skin and a missing element name are both reported the same way, by the throw
        // below.
        const skin::TSkinButton* element = skin != nullptr ? skin->FindButton(name) : nullptr;
        if (element == nullptr) {
            // The test stops here; GoogleTest reports the exception as its failure.
            throw std::runtime_error("no element " + std::string(name));
        }
        return *element;
    }

    std::size_t FirmwareReports(const emulator::SoftwareKeyboard& keyboard) const
    {
        std::size_t count = 0;
        for (const emulator::LoggedReport& report : keyboard.Log()) {
            // Empty reports are rejected before byte 0 is read. Tests call ClearLog before the
            // action they check, so any Firmware or BootEntry report counted here came from that
            // action.
            count += !report.bytes.empty() &&
                             (report.bytes[0] == device::protocol::Id(device::protocol::Feature::Firmware) ||
                              report.bytes[0] == device::protocol::Id(device::protocol::Feature::BootEntry))
                         ? 1
                         : 0;
        }
        return count;
    }

    // The application object comes before any widget.
    struct Application
    {
        // Members are built in declaration order, so this object must stay above bench and form.
        // Moving either of them above it would create widgets before the application object
        // exists.
        Application() { testing_app::EnsureApplication(); }
    } application;
    fwtest::UpdateBench bench;
    // The form is built last, from the bench's services and update objects, with a callback that
    // always returns a 900x600 rectangle at (100,100).
    TFormUpdate form{bench.services, bench.update, [] { return QRect(100, 100, 900, 600); }};
};

class UpdateWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(GeneratedSkins() / update::kListSkin)) {
            GTEST_SKIP() << "the generated skins are not built";
        }
    }
};

TEST_F(UpdateWindow, WithoutKeyboardsToUpdateItOpensOnTheUpdatePageForAFile)
{
    // Q2 at 0.03 and Fenwarde at 0.05 match the versions the list offers, so there is no keyboard
    // row to show. Open therefore falls back to the update page in local-file mode.
    WindowBench w(0x0003, 0x0005);
    ASSERT_TRUE(w.form.Open(false));

    EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::Update);
    EXPECT_TRUE(w.form.LocalFileMode());
    skin::TSkin* page = w.form.UpdateSkin();
    EXPECT_TRUE(w.Element(page, update::kBrowse).Enabled());
    EXPECT_TRUE(w.Element(page, update::kClose).Enabled());
    EXPECT_TRUE(w.Element(page, update::kExit).Enabled());
    EXPECT_FALSE(w.Element(page, update::kProgress).Enabled());
    EXPECT_EQ(w.Element(page, update::kHint).Caption(), "text 264");
    // The edit can only be visible when the form itself is shown, so its visibility is checked
    // just in that case.
    EXPECT_TRUE(w.form.FirmwareNameEdit().isVisible() || !w.form.isVisible());
    EXPECT_TRUE(w.form.FirmwareNameEdit().text().isEmpty());
    EXPECT_TRUE(w.form.FirmwareNameEdit().isReadOnly());
    EXPECT_EQ(w.form.FirmwareNameEdit().contextMenuPolicy(), Qt::NoContextMenu);
    // Program switching stands still while the window is open.
    ASSERT_FALSE(w.bench.services.programSwitching.empty());
    // Each entry records a pair of flags. The last pair reads false/false while the window is open
    // and goes back to true/false once it closes.
    EXPECT_EQ(w.bench.services.programSwitching.back(), (std::pair<bool, bool>{false, false}));

    // A file dialog answered with cancel leaves everything as it was.
    w.form.Click(update::kBrowse);
    // Exactly one file dialog was requested, which shows up as one recorded filter list.
    EXPECT_EQ(w.bench.host.filters.size(), 1u);
    EXPECT_TRUE(w.bench.services.messages.empty());

    w.form.Click(update::kClose);
    EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::None);
    EXPECT_EQ(w.bench.services.programSwitching.back(), (std::pair<bool, bool>{true, false}));
}

TEST_F(UpdateWindow, ListPageRowsAndTheirChecks)
{
    // Both keyboards are behind the offered versions (0.02 below 0.03, 0.01 below 0.05), so the
    // list gets two rows.
    WindowBench w(0x0002, 0x0001);
    ASSERT_TRUE(w.form.Open(false));
    ASSERT_EQ(w.form.CurrentPage(), TFormUpdate::Page::List);
    skin::TSkin* list = w.form.ListSkin();
    for (std::size_t i = 0; i < update::kRowElements.size(); ++i) {
        // Only the first two entries of kRowElements are visible, one per keyboard. Every later
        // row element stays hidden.
        EXPECT_EQ(w.Element(list, update::kRowElements[i]).Visible(), i < 2) << update::kRowElements[i];
    }
    const skin::TSkinButton& first = w.Element(list, "DeviceSel1");
    EXPECT_EQ(first.Caption(), "Q2 (Q2 F/W file, V: 0.03)");
    EXPECT_EQ(w.Element(list, "DeviceSel2").Caption(), "Fenwarde (Norvaltide Fenwarde F/W file, V: 0.05)");
    EXPECT_FALSE(first.Truncated());
    // Rows start checked, which enables Update while Download stays disabled.
    EXPECT_TRUE(first.Checked());
    EXPECT_TRUE(w.Element(list, update::kUpdate).Enabled());
    EXPECT_FALSE(w.Element(list, update::kDownload).Enabled());

    w.form.Click("DeviceSel1");
    EXPECT_FALSE(w.Element(w.form.ListSkin(), "DeviceSel1").Checked());
    // Unchecking a row is passed on to that keyboard's object, not just kept in the skin.
    EXPECT_TRUE(w.bench.vq31->UpdateDeselected());
    w.form.Click("DeviceSel2");
    // With both rows now unchecked, Update is disabled.
    EXPECT_FALSE(w.Element(w.form.ListSkin(), update::kUpdate).Enabled());

    // Nothing checked: "Update" does nothing.
    w.bench.keyboard31->ClearLog();
    w.form.Click(update::kUpdate);
    EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::List);
    EXPECT_EQ(w.FirmwareReports(*w.bench.keyboard31), 0u);
    w.form.Click(update::kCancel);
    EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::None);
}

TEST_F(UpdateWindow, UpdateOfTheCheckedRowShowsItsProgressAndState)
{
    WindowBench w(0x0002, 0x0001);
    ASSERT_TRUE(w.form.Open(false));
    // Unchecking Fenwarde leaves Q2 as the only checked row.
    w.form.Click("DeviceSel2");
    // Closing while the update runs is refused.
    bool refusedMeanwhile = false;
    // The replacement text source still answers "text N", so captions keep the default format.
    // When it is asked for the Writing row during the update, it tries to close the window
    // mid-write.
    w.bench.services.textSource = [&](int row) {
        if (row == kWriting && w.form.CurrentPage() == TFormUpdate::Page::Update) {
            w.form.Click(update::kClose);
            refusedMeanwhile = w.form.CurrentPage() == TFormUpdate::Page::Update &&
                               !w.Element(w.form.UpdateSkin(), update::kClose).Enabled();
        }
        return "text " + std::to_string(row);
    };
    // The checks that follow need no polling, because the whole update completes inside this
    // Click.
    w.form.Click(update::kUpdate);

    EXPECT_TRUE(refusedMeanwhile);
    ASSERT_EQ(w.form.CurrentPage(), TFormUpdate::Page::Update);
    skin::TSkin* page = w.form.UpdateSkin();
    EXPECT_EQ(w.Element(page, update::kState).Caption(), "text 230");
    EXPECT_EQ(w.Element(page, update::kTarget).Caption(), "Q2 (Q2 F/W file, V: 0.03)");
    const skin::TSkinButton& bar = w.Element(page, update::kProgress);
    EXPECT_EQ(bar.Caption(), "100%");
    // The bar spans 0x8000 to 0xF3FF inclusive: 0xF3FF - 0x8000 + 1 = 0x7400 = 29696.
    EXPECT_EQ(bar.Maximum(), 0xF3FF - 0x8000 + 1);
    EXPECT_TRUE(w.Element(page, update::kClose).Enabled());
    EXPECT_FALSE(w.Element(page, update::kBrowse).Enabled());
    // Q2 moved from 0x0002 to 0x0003, while the unchecked Fenwarde keeps 0x0001.
    EXPECT_EQ(w.bench.vq31->FirmwareVersion(), 0x0003);
    EXPECT_EQ(w.bench.vq47->FirmwareVersion(), 0x0001);
    EXPECT_EQ(w.bench.update.Count(), 1);
    w.form.Click(update::kExit);
    EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::None);
}

// A language chosen while the window is open re-captions both pages; the state shown stays, in the new language.
TEST_F(UpdateWindow, OpenWindowFollowsALanguageChange)
{
    WindowBench w(0x0002, 0x0001);
    std::string face = "Liberation Sans";
    // The callback reads face by reference, so changing face later changes what ApplyLanguage
    // picks up.
    w.form.fontFace = [&] { return face; };
    ASSERT_TRUE(w.form.Open(false));
    w.form.Click("DeviceSel2");
    w.form.Click(update::kUpdate);
    ASSERT_EQ(w.Element(w.form.UpdateSkin(), update::kState).Caption(), "text 230");

    w.bench.services.textSource = [](int row) { return "teksti " + std::to_string(row); };
    face = "Liberation Serif";
    w.form.ApplyLanguage();

    EXPECT_EQ(w.form.windowTitle().toStdString(), "teksti " + std::to_string(core::kTextUpdate));
    for (const update::UpdateCaption& caption : update::kUpdateCaptions) {
        skin::TSkin* skin = caption.skin == update::kListSkin ? w.form.ListSkin() : w.form.UpdateSkin();
        // The state element shows the state the update reached, not its own caption row. After the
        // update that state is 230, in either language.
        const int row = caption.name == update::kState ? 230 : caption.row;
        EXPECT_EQ(w.Element(skin, caption.name).Caption(), "teksti " + std::to_string(row)) << caption.name;
    }
    EXPECT_EQ(w.form.ListSkin()->Canvas().FontFace().toStdString(), "Liberation Serif");
    EXPECT_EQ(w.form.UpdateSkin()->Canvas().FontFace().toStdString(), "Liberation Serif");
    EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::Update);
    w.form.Click(update::kClose);
    // A closed window has nothing to re-caption.
    w.form.ApplyLanguage();
    EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::None);
}

TEST_F(UpdateWindow, AutomaticUpdateAsksFirstAndClosesWhenRefused)
{
    // Each answer gets a fresh bench, so the cancel run leaves nothing behind for the OK run.
    for (const device::MessageResult answer : {device::MessageResult::Cancel, device::MessageResult::Ok}) {
        SCOPED_TRACE(answer == device::MessageResult::Ok ? "OK" : "cancel");
        WindowBench w(0x0002, 0x0005);
        w.bench.services.messageAnswer = answer;
        w.bench.keyboard31->ClearLog();
        ASSERT_TRUE(w.form.Open(true));
        EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::Update);
        EXPECT_FALSE(w.Element(w.form.UpdateSkin(), update::kBrowse).Enabled());
        // Open(true) only arms a timer; the question is asked later from the event loop. The poll
        // below pumps events for up to five seconds until a message is recorded.
        EXPECT_TRUE(w.form.StartTimer().isActive());

        ASSERT_TRUE(fwtest::PollUntil(
            [&] {
                QCoreApplication::processEvents();
                return !w.bench.services.messages.empty();
            },
            5s));
        EXPECT_EQ(w.bench.services.messages[0].title, "Q2");
        // The timer is stopped once the question has been asked, so it is not asked again.
        EXPECT_FALSE(w.form.StartTimer().isActive());
        if (answer == device::MessageResult::Ok) {
            ASSERT_EQ(w.form.CurrentPage(), TFormUpdate::Page::Update);
            EXPECT_EQ(w.Element(w.form.UpdateSkin(), update::kState).Caption(), "text 230");
            // The name edit shows the built-in target and its version.
            EXPECT_EQ(w.form.FirmwareNameEdit().text().toStdString(), "Q2(V: 0.03)");
            EXPECT_EQ(w.bench.vq31->FirmwareVersion(), 0x0003);
        } else {
            EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::None);
            // When the question is refused, no firmware or boot entry report reaches the keyboard
            // and Q2 keeps 0x0002.
            EXPECT_EQ(w.FirmwareReports(*w.bench.keyboard31), 0u);
            EXPECT_EQ(w.bench.vq31->FirmwareVersion(), 0x0002);
        }
    }
}

TEST_F(UpdateWindow, KeyboardLeftInItsBootLoaderIsOfferedWithItsState)
{
    WindowBench w(0x0003, 0x0005);
    w.bench.services.messageAnswer = device::MessageResult::Ok;
    // The hook fires as each state is shown. On Writing it unplugs the keyboard partway through
    // the transfer.
    w.bench.view.onState = [&](int state) {
        if (state == kWriting) {
            w.bench.keyboard31->UnplugDuringTransfer(40);
        }
    };
    // RunUpdate still reports Ran even though the transfer was cut off.
    ASSERT_EQ(w.bench.update.RunUpdate(*w.bench.vq31, update::FirmwareSource::BuiltIn, true, w.bench.view),
              update::RunOutcome::Ran);
    // Plug must return a nonzero value. Draining pending work and checking availability again is
    // what lets the list see the keyboard in its boot loader.
    ASSERT_NE(w.bench.controller.Plug(w.bench.keyboard31), 0u);
    w.bench.services.Drain();
    w.bench.update.CheckAvailability();

    ASSERT_TRUE(w.form.Open(false));
    ASSERT_EQ(w.form.CurrentPage(), TFormUpdate::Page::List);
    // The list shows the keyboard's name together with its state text instead of the default state
    // caption.
    EXPECT_EQ(w.Element(w.form.ListSkin(), update::kState).Caption(), "Q2: text 225");
    w.form.Click(update::kUpdate);
    EXPECT_EQ(w.Element(w.form.UpdateSkin(), update::kState).Caption(), "text 230");
    // After the update from the list, the keyboard is no longer in its boot loader. Count reads 0
    // here, while a normal update from the list reads 1.
    EXPECT_FALSE(w.bench.keyboard31->Boot().Running());
    EXPECT_EQ(w.bench.update.Count(), 0);
}

TEST_F(UpdateWindow, MissingSkinKeepsTheWindowClosed)
{
    WindowBench w(0x0002, 0x0005);
    const fwtest::TempFolder empty("update-no-skins");
    // An empty folder has no skins to load, so Open fails.
    w.bench.services.skinsFolder = empty.Path();
    EXPECT_FALSE(w.form.Open(false));
    EXPECT_EQ(w.form.CurrentPage(), TFormUpdate::Page::None);
    // A failed Open either never touched program switching or left it back at true/false.
    EXPECT_TRUE(w.bench.services.programSwitching.empty() ||
                w.bench.services.programSwitching.back() == (std::pair<bool, bool>{true, false}));
}

} // namespace

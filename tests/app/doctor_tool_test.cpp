// "fenwarde-tool doctor" over a made-up system root: keyboards in sysfs with their nodes, the udev rule
// folders, the display. It must name what blocks the program and exit non-zero exactly then.
#include "tests/support/run_tool.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "device/udev_rule.h"
#include "emulator/software_keyboard.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tool's path; each test skips when no file exists there.
const fs::path kTool = fwtest::FenwardeTool();

// The doctor without a display and with the given environment words (NAME=VALUE) and its own words; what
// it prints on either stream, in order of the run.
fwtest::ProgramRun Doctor(std::vector<std::string> environment, const std::vector<std::string>& words)
{
    // env -u removes these variables, so a case's display comes only from its own session words
    // and the tool never sees the caller's display or config folder.
    std::vector<std::string> arguments = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "XDG_CONFIG_HOME"};
    arguments.insert(arguments.end(), environment.begin(), environment.end());
    arguments.push_back(kTool.string());
    arguments.push_back("doctor");
    arguments.insert(arguments.end(), words.begin(), words.end());
    // env applies the NAME=VALUE words and then runs the tool with "doctor" and the given words.
    return fwtest::RunProgram("env", arguments);
}

// What stands at dev/hidraw3 under the made-up root.
enum class Node
{
    Openable,
    Missing,
    Unopenable, // a folder in place of the node: no one can open it for reading and writing, root included
};

// What the node's report descriptor says it is.
enum class Interface
{
    Unprobed, // no descriptor in the made-up sysfs
    Vendor,
    BootKeyboard,
};

// What usr/lib/udev/rules.d/70-fenwarde.rules holds: nothing, the text device::UdevRuleText gives,
// or some other text.
enum class Rule
{
    None,
    Ours,
    Other,
};

// One made-up system; status is the exit code expected, and every entry of lines must be found
// somewhere in stdout and stderr together.
struct Case
{
    const char* what;
    const char* hidId;
    Node node;
    Interface interface;
    Rule rule;
    std::vector<std::string> session; // environment words that describe the display
    int status;
    std::vector<std::string> lines;
};

TEST(DoctorTool, NamesWhatBlocksTheProgram)
{
    if (!fs::exists(kTool)) {
        GTEST_SKIP() << "fenwarde-tool is not built at " << kTool;
    }
    const std::vector<std::string> wayland = {"WAYLAND_DISPLAY=wayland-test"};
    // A case whose findings include a BLOCKS line expects status 1; WARN and note lines, as in the
    // keyboard interface open to the user or a differing rule beside an openable node, leave it at
    // 0.
    const Case cases[] = {
        {"an openable keyboard and our rule",
         "0003:0000062A:00008584",
         Node::Openable,
         Interface::Unprobed,
         Rule::Ours,
         wayland,
         0,
         {"ok       Norvaltide Fenwarde gaming keyboard (062A:8584) at /dev/hidraw3", ": accessible",
          "ok       udev rule /usr/lib/udev/rules.d/70-fenwarde.rules"}},
        {"a missing node and no rule",
         "0003:0000062A:00008589",
         Node::Missing,
         Interface::Unprobed,
         Rule::None,
         wayland,
         1,
         {"BLOCKS   Q2 Gaming Keyboard (062A:8589) at /dev/hidraw3: the node is missing",
          "BLOCKS   no udev rule 70-fenwarde.rules", "udevadm trigger"}},
        {"a node that cannot be opened and an outdated rule",
         "0003:0000062A:00008584",
         Node::Unopenable,
         Interface::Unprobed,
         Rule::Other,
         wayland,
         1,
         {"BLOCKS   Norvaltide Fenwarde gaming keyboard", ": cannot be opened",
          "note     udev rule /usr/lib/udev/rules.d/70-fenwarde.rules differs"}},
        {"another maker's device only",
         "0003:0000046D:0000C52B",
         Node::Openable,
         Interface::Unprobed,
         Rule::None,
         wayland,
         0,
         {"note     no keyboard of the model table is plugged in", "note     no udev rule"}},
        {"the vendor interface open to the user",
         "0003:0000062A:00008584",
         Node::Openable,
         Interface::Vendor,
         Rule::Ours,
         wayland,
         0,
         {"ok       Norvaltide Fenwarde gaming keyboard (062A:8584) at /dev/hidraw3", ": accessible"}},
        {"the keyboard interface open to the user",
         "0003:0000062A:00008589",
         Node::Openable,
         Interface::BootKeyboard,
         Rule::Other,
         wayland,
         0,
         {"WARN     Q2 Gaming Keyboard (062A:8589) at /dev/hidraw3", "can read its keystrokes"}},
        {"the keyboard interface closed to the user",
         "0003:0000062A:00008589",
         Node::Unopenable,
         Interface::BootKeyboard,
         Rule::Ours,
         wayland,
         0,
         {"ok       Q2 Gaming Keyboard (062A:8589) at /dev/hidraw3: a keyboard interface, closed to this user"}},
        {"no display at all",
         "0003:0000062A:00008584",
         Node::Openable,
         Interface::Unprobed,
         Rule::Ours,
         {},
         1,
         {"BLOCKS   no display: DISPLAY is not set"}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh root, so a node, descriptor or rule of one case never shows up in
        // the next.
        fwtest::TempFolder root("doctor");
        const fs::path sysfs = root / "sys/class/hidraw/hidraw3/device";
        fs::create_directories(sysfs);
        fs::create_directories(root / "dev");
        fs::create_directories(root / "home");
        // The uevent's HID_ID carries the vendor and product the tool matches against the model
        // table; an empty result from WriteText fails the case.
        ASSERT_FALSE(root.WriteText("sys/class/hidraw/hidraw3/device/uevent",
                                    std::string("DRIVER=hid-generic\nHID_ID=") + c.hidId + "\nHID_NAME=x\n")
                         .empty());
        // The descriptors come from an emulated Vq47 with every interface on; the test takes the
        // last one as the vendor interface and the first as the boot keyboard.
        if (c.interface != Interface::Unprobed) {
            emulator::SoftwareKeyboard keyboard(device::ModelKind::Vq47);
            keyboard.SetAllInterfaces(true);
            const std::vector<std::vector<std::uint8_t>> interfaces = keyboard.InterfaceDescriptors();
            ASSERT_TRUE(
                core::WriteFileAtomic(root / "sys/class/hidraw/hidraw3/device/report_descriptor",
                                      c.interface == Interface::Vendor ? interfaces.back() : interfaces.front()));
        }
        // An empty regular file plays an openable node, while a folder at that path cannot be
        // opened for reading and writing.
        if (c.node == Node::Openable) {
            ASSERT_FALSE(root.WriteText("dev/hidraw3", "").empty());
        } else if (c.node == Node::Unopenable) {
            fs::create_directories(root / "dev/hidraw3");
        }
        if (c.rule != Rule::None) {
            fs::create_directories(root / "usr/lib/udev/rules.d");
            ASSERT_FALSE(root.WriteText("usr/lib/udev/rules.d/70-fenwarde.rules",
                                        c.rule == Rule::Ours ? device::UdevRuleText() : "# an older rule\n")
                             .empty());
        }
        std::vector<std::string> environment = c.session;
        // HOME points inside the root so the tool reads nothing from the real home folder.
        environment.push_back("HOME=" + (root / "home").string());
        // --root makes the tool look for sys, dev and the udev folders under the made-up root.
        const fwtest::ProgramRun run = Doctor(environment, {"--root", root.Path().string()});
        // Both streams are printed on failure so the tool's own findings show beside the case
        // name.
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out << run.err;
        for (const std::string& line : c.lines) {
            EXPECT_NE((run.out + run.err).find(line), std::string::npos) << c.what << ": no \"" << line << "\" in\n"
                                                                         << run.out;
        }
    }
}

TEST(DoctorTool, RefusesUnknownWords)
{
    if (!fs::exists(kTool)) {
        GTEST_SKIP() << "fenwarde-tool is not built at " << kTool;
    }
    // An unknown word and a --root with no folder after it both give status 2, apart from the 1 of
    // a blocking finding.
    EXPECT_EQ(Doctor({}, {"--fix"}).status, 2);
    EXPECT_EQ(Doctor({}, {"--root"}).status, 2);
}

} // namespace

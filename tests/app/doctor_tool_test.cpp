// "fenwarde-tool doctor" over a made-up system root: keyboards in sysfs with their nodes, the udev rule
// folders, the display. It must name what blocks the program and exit non-zero exactly then.
#include "tests/support/temp_folder.h"

#include "device/udev_rule.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

const fs::path kTool = fs::path(FW_BINARY_DIR) / "tools" / "fenwarde-tool" / "fenwarde-tool";

struct DoctorRun
{
    int status = -1;
    std::string out;
};

DoctorRun Doctor(const std::string& environment, const std::string& words)
{
    DoctorRun run;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CONFIG_HOME " + environment + " '" +
                                kTool.string() + "' doctor " + words + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        run.out += buffer.data();
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

enum class Node
{
    Openable,
    Missing,
    Unopenable, // a folder in place of the node: no one can open it for reading and writing, root included
};

enum class Rule
{
    None,
    Ours,
    Other,
};

struct Case
{
    const char* what;
    const char* hidId;
    Node node;
    Rule rule;
    const char* session; // environment words that describe the display
    int status;
    std::vector<std::string> lines;
};

TEST(DoctorTool, NamesWhatBlocksTheProgram)
{
    if (!fs::exists(kTool)) {
        GTEST_SKIP() << "fenwarde-tool is not built at " << kTool;
    }
    const std::string wayland = "WAYLAND_DISPLAY=wayland-test";
    const Case cases[] = {
        {"an openable keyboard and our rule",
         "0003:0000062A:00008584",
         Node::Openable,
         Rule::Ours,
         wayland.c_str(),
         0,
         {"ok       Norvaltide Fenwarde gaming keyboard (062A:8584) at /dev/hidraw3", ": accessible",
          "ok       udev rule /usr/lib/udev/rules.d/70-fenwarde.rules"}},
        {"a missing node and no rule",
         "0003:0000062A:00008589",
         Node::Missing,
         Rule::None,
         wayland.c_str(),
         1,
         {"BLOCKS   Q2 Gaming Keyboard (062A:8589) at /dev/hidraw3: the node is missing",
          "BLOCKS   no udev rule 70-fenwarde.rules", "udevadm trigger"}},
        {"a node that cannot be opened and an outdated rule",
         "0003:0000062A:00008584",
         Node::Unopenable,
         Rule::Other,
         wayland.c_str(),
         1,
         {"BLOCKS   Norvaltide Fenwarde gaming keyboard", ": cannot be opened",
          "note     udev rule /usr/lib/udev/rules.d/70-fenwarde.rules differs"}},
        {"another maker's device only",
         "0003:0000046D:0000C52B",
         Node::Openable,
         Rule::None,
         wayland.c_str(),
         0,
         {"note     no keyboard of the model table is plugged in", "note     no udev rule"}},
        {"no display at all",
         "0003:0000062A:00008584",
         Node::Openable,
         Rule::Ours,
         "",
         1,
         {"BLOCKS   no display: DISPLAY is not set"}},
    };
    for (const Case& c : cases) {
        fwtest::TempFolder root("doctor");
        const fs::path sysfs = root / "sys/class/hidraw/hidraw3/device";
        fs::create_directories(sysfs);
        fs::create_directories(root / "dev");
        fs::create_directories(root / "home");
        ASSERT_FALSE(root.WriteText("sys/class/hidraw/hidraw3/device/uevent",
                                    std::string("DRIVER=hid-generic\nHID_ID=") + c.hidId + "\nHID_NAME=x\n")
                         .empty());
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
        const DoctorRun run = Doctor(std::string(c.session) + " HOME='" + (root / "home").string() + "'",
                                     "--root '" + root.Path().string() + "'");
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out;
        for (const std::string& line : c.lines) {
            EXPECT_NE(run.out.find(line), std::string::npos) << c.what << ": no \"" << line << "\" in\n" << run.out;
        }
    }
}

TEST(DoctorTool, RefusesUnknownWords)
{
    if (!fs::exists(kTool)) {
        GTEST_SKIP() << "fenwarde-tool is not built at " << kTool;
    }
    EXPECT_EQ(Doctor("", "--fix").status, 2);
    EXPECT_EQ(Doctor("", "--root").status, 2);
}

} // namespace

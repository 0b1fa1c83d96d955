// The udev rule opens each keyboard's vendor interface to the user and nothing else, through a probe that tells the
// vendor interface by its report descriptor; the probe over made-up sysfs trees of real devices' descriptors.
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "device/model_table.h"
#include "device/udev_rule.h"
#include "emulator/software_keyboard.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Splits text at each line feed and leaves the feeds out, so "a\nb\n" gives {"a", "b"} and an
// empty text gives no lines. Text whose last line lacks a line feed fails the test, and that tail
// is dropped.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "the last line ends with a line feed";
        if (end == std::string::npos) {
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(UdevRule, EachModelIsProbedAndOnlyItsVendorNodeIsTagged)
{
    // Every line that is not a "#" comment must match a hidraw node by vendor 062a and a product
    // id. Probe lines and uaccess lines are counted separately, and each count must equal the
    // number of models in the table.
    const std::string text = device::UdevRuleText(device::kModelTable, "/opt/fw/fenwarde-tool");
    std::size_t probes = 0;
    std::size_t tags = 0;
    for (const std::string& line : Lines(text)) {
        if (line.starts_with("#")) {
            continue;
        }
        EXPECT_TRUE(line.starts_with("KERNEL==\"hidraw*\", SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"062a\", "
                                     "ATTRS{idProduct}==\""))
            << line;
        // The arguments %S%p give the probe the sysfs mount point followed by the device path,
        // which is the node's sysfs directory.
        if (line.find("IMPORT{program}=\"/opt/fw/fenwarde-tool udev-probe %S%p\"") != std::string::npos) {
            ++probes;
        }
        if (line.find("uaccess") != std::string::npos) {
            // Never a tag without the probe's word for it.
            EXPECT_NE(line.find(", ENV{FENWARDE_VENDOR_INTERFACE}==\"1\", TAG+=\"uaccess\""), std::string::npos)
                << line;
            ++tags;
        }
    }
    EXPECT_EQ(probes, device::kModelTable.size());
    EXPECT_EQ(tags, device::kModelTable.size());
    // Product ids are written as lowercase four-digit hex, and the ENV match comes right after
    // them on the tagging line.
    EXPECT_NE(text.find("ATTRS{idProduct}==\"8584\", ENV{"), std::string::npos);
    EXPECT_NE(text.find("ATTRS{idProduct}==\"8589\", ENV{"), std::string::npos);
    // Called with no arguments, the rule is built from the built-in model table and calls the tool
    // under /usr/bin.
    EXPECT_NE(device::UdevRuleText().find("IMPORT{program}=\"/usr/bin/fenwarde-tool udev-probe"), std::string::npos);
}

TEST(UdevRule, FollowsTheTableItIsGiven)
{
    // With a one-entry table, 0x1D50 and 0x00AB become "1d50" and "00ab". The entry's description
    // becomes a "#" comment line, and the built-in vendor 062a appears nowhere.
    const std::array<device::ModelEntry, 1> table = {
        {{device::ModelKind::Vq47, 0x1D50, 0x00AB, "VQ99", "X", "Some keyboard", nullptr}}};
    const std::string text = device::UdevRuleText(table);
    EXPECT_NE(text.find("ATTRS{idVendor}==\"1d50\", ATTRS{idProduct}==\"00ab\", ENV{"), std::string::npos);
    EXPECT_NE(text.find("# Some keyboard\n"), std::string::npos);
    EXPECT_EQ(text.find("062a"), std::string::npos);
}

// A made-up /sys/class/hidraw/hidraw7 whose HID device holds the descriptor (none: no descriptor file).
fs::path HidrawNode(const fwtest::TempFolder& root, const std::optional<std::vector<std::uint8_t>>& descriptor)
{
    // Every call builds the same node path under the root, so successive cases in one test
    // overwrite a single tree.
    const fs::path node = root.Path() / "sys/class/hidraw/hidraw7";
    fs::create_directories(node / "device");
    // The previous call's descriptor is removed first, so a case without a descriptor does not see
    // a file left by the case before it.
    fs::remove(node / "device/report_descriptor");
    if (descriptor) {
        EXPECT_TRUE(core::WriteFileAtomic(node / "device/report_descriptor", *descriptor));
    }
    return node;
}

TEST(UdevProbe, FindsTheVendorInterfaceOfEachModelAndNoOtherInterface)
{
    fwtest::TempFolder root("udev-probe");
    for (const device::ModelEntry& model : device::kModelTable) {
        SCOPED_TRACE(model.name);
        emulator::SoftwareKeyboard keyboard(model.kind);
        keyboard.SetAllInterfaces(true);
        const std::vector<std::vector<std::uint8_t>> interfaces = keyboard.InterfaceDescriptors();
        // The assert ends the whole test at the first model that does not expose exactly three
        // descriptors.
        ASSERT_EQ(interfaces.size(), 3u);
        // The boot keyboard and consumer-control interfaces first, the vendor one last.
        EXPECT_EQ(device::ProbeHidrawNode(HidrawNode(root, interfaces[0])), device::ProbeResult::OtherInterface);
        EXPECT_EQ(device::ProbeHidrawNode(HidrawNode(root, interfaces[1])), device::ProbeResult::OtherInterface);
        EXPECT_EQ(device::ProbeHidrawNode(HidrawNode(root, interfaces[2])), device::ProbeResult::VendorInterface);
    }
}

TEST(UdevProbe, RealDevicesDescriptorsAreNoVendorInterface)
{
    // Every .bin file in this test-data folder is probed as a report descriptor, and none may pass
    // as the vendor interface. The test is skipped only when the folder itself is missing.
    const fs::path folder = fs::path(FW_TESTDATA_DIR) / "hid-descriptors";
    if (!fs::is_directory(folder)) {
        GTEST_SKIP() << "no descriptors in " << folder;
    }
    fwtest::TempFolder root("udev-probe");
    std::size_t probed = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".bin") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        const std::optional<std::vector<std::uint8_t>> bytes = core::ReadWholeFile(entry.path());
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(device::ProbeHidrawNode(HidrawNode(root, *bytes)), device::ProbeResult::OtherInterface);
        ++probed;
    }
    // This keeps a folder that holds no .bin files from passing silently.
    EXPECT_GT(probed, 0u) << "no descriptors in the test data";
}

TEST(UdevProbe, NodesWithoutAUsableDescriptor)
{
    fwtest::TempFolder root("udev-probe");
    const std::vector<std::uint8_t> vendor = emulator::SoftwareKeyboard(device::ModelKind::Vq47).ReportDescriptor();
    // The vendor descriptor is padded with zeros to 4097 bytes, one byte past 4096. Its length
    // alone is what makes it Unreadable.
    std::vector<std::uint8_t> oversized = vendor;
    oversized.resize(4097, 0);
    const struct
    {
        const char* name;
        std::optional<std::vector<std::uint8_t>> descriptor;
        device::ProbeResult expected;
    } cases[] = {
        {"no descriptor file", std::nullopt, device::ProbeResult::Unreadable},
        {"longer than HID allows", oversized, device::ProbeResult::Unreadable},
        {"empty", std::vector<std::uint8_t>{}, device::ProbeResult::OtherInterface},
        {"cut in the middle of the vendor collection",
         std::vector<std::uint8_t>(vendor.begin(), vendor.begin() + static_cast<std::ptrdiff_t>(vendor.size() / 2)),
         device::ProbeResult::OtherInterface},
    };
    // Only a missing file or an oversized one is Unreadable. An empty or truncated descriptor is
    // read but contains no vendor collection, so it counts as another interface.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device::ProbeHidrawNode(HidrawNode(root, c.descriptor)), c.expected);
    }
    // A node whose directory does not exist at all is also Unreadable.
    EXPECT_EQ(device::ProbeHidrawNode(root.Path() / "sys/class/hidraw/nothing"), device::ProbeResult::Unreadable);
}

} // namespace

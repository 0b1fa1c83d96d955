/*
 * Runs the built fenwarde-tool's "hex" command as a separate process on HEX files written into a
 * temporary folder, and checks its exit status, stdout, stderr and the binary it writes. Run puts
 * "hex" first, so each test passes only the input and output names. Success must print the image
 * sum and write a 64 KB image. Every refusal must leave a single stderr line and no output file.
 */
#include "tests/support/run_tool.h"
#include "tests/support/synthetic_firmware.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "device/firmware_image.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Outcome = fwtest::ProgramRun;

class HexCommand : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping rather than failing keeps the suite usable when the command-line tool was not
        // built.
        if (!std::filesystem::exists(fwtest::FenwardeTool())) {
            GTEST_SKIP() << "fenwarde-tool is not built";
        }
    }

    std::filesystem::path WriteText(const std::string& name, const std::string& text) const
    {
        return folder_.WriteText(name, text);
    }

    static Outcome Run(std::vector<std::string> words)
    {
        words.insert(words.begin(), "hex");
        return fwtest::RunFenwardeTool(words);
    }

    fwtest::TempFolder folder_{"fw-hex-command"};
};

TEST_F(HexCommand, WritesTheImageAndPrintsItsSum)
{
    const std::vector<std::uint8_t> data = fwtest::MakeBuiltInFirmware(device::kVq31Firmware);
    // Only the firmware from 0x8000 upwards goes into the HEX file, with each record at its own
    // address.
    const auto hex = WriteText("app.hex", fwtest::ToIntelHex(core::Bytes(data).subspan(0x8000), 0x8000));
    const std::filesystem::path bin = folder_ / "app.bin";

    const Outcome outcome = Run({hex.string(), bin.string()});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "68DB\n");
    EXPECT_EQ(outcome.err, "");
    const auto image = core::ReadWholeFile(bin);
    ASSERT_TRUE(image.has_value());
    ASSERT_EQ(image->size(), 0x10000u);
    // The output must match all of data from address 0, including the bytes below 0x8000 that the
    // HEX file leaves out, and must hold 0xFF from 0xF400 to the end.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), image->begin()));
    EXPECT_TRUE(std::all_of(image->begin() + 0xF400, image->end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST_F(HexCommand, RefusalsGiveOneLineAndNoImage)
{
    // The .Hex case is otherwise valid, so it shows that the extension is compared with its case.
    // The last case has a correct checksum and fails only because its second byte falls at
    // 0x10000.
    const struct
    {
        const char* what;
        std::string name;
        std::string text;
        const char* mention;
    } cases[] = {
        {"extension case", "app.Hex", ":01001000559A\n", "\"hex\""},
        {"empty line", "app.hex", ":01001000559A\n\n:00000001FF\n", "line 2"},
        {"bad checksum", "app.hex", ":01001000559B\n", "checksum"},
        {"data past the image", "app.hex", ":02FFFF00AABB9B\n", "64 KB"},
    };
    for (const auto& c : cases) {
        const auto hex = WriteText(c.name, c.text);
        const std::filesystem::path bin = folder_ / "refused.bin";
        const Outcome outcome = Run({hex.string(), bin.string()});
        // Every case uses the same output path, so a file left behind by one refusal would also
        // fail the next case.
        EXPECT_NE(outcome.status, 0) << c.what;
        EXPECT_EQ(outcome.out, "") << c.what;
        EXPECT_NE(outcome.err.find(c.mention), std::string::npos) << c.what << ": " << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(bin)) << c.what;
    }
}

TEST_F(HexCommand, NamesAreTakenFromTheCurrentFolder)
{
    const std::vector<std::uint8_t> data = fwtest::MakeBuiltInFirmware(device::kVq31Firmware);
    WriteText("app.hex", fwtest::ToIntelHex(core::Bytes(data).subspan(0x8000), 0x8000));
    // The temporary folder is the tool's working folder here, so the bare names must resolve
    // inside it.
    EXPECT_EQ(fwtest::RunFenwardeTool({"hex", "app.hex", "app.bin"}, folder_.Path()).status, 0);
    EXPECT_EQ(core::FileSize(folder_ / "app.bin"), 0x10000);
}

TEST_F(HexCommand, MissingFileAndWrongWords)
{
    const Outcome missing = Run({(folder_ / "none.hex").string(), (folder_ / "x.bin").string()});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos);

    const std::filesystem::path large = WriteText("large.hex", ":00000001FF\n");
    // The zero padding makes the file one byte over the limit. The size message is expected, so
    // the size must be refused before any line is parsed.
    std::filesystem::resize_file(large, device::kMaxHexFileSize + 1);
    const Outcome tooLarge = Run({large.string(), (folder_ / "x.bin").string()});
    EXPECT_NE(tooLarge.status, 0);
    EXPECT_NE(tooLarge.err.find("larger than 4 MiB"), std::string::npos) << tooLarge.err;

    const Outcome words = Run({"only-one.hex"});
    EXPECT_NE(words.status, 0);
    EXPECT_EQ(std::count(words.err.begin(), words.err.end(), '\n'), 1);
}

} // namespace

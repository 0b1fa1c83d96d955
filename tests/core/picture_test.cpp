/*
 * Tests reading picture files. ReadPicture picks a BMP or JPEG decoder from the file extension.
 * LoadPicture and LoadSkinPicture decode JPEG in best-quality and best-speed modes and cut the
 * result to a maximum size. Absent or damaged files give no picture, with a fixed reason. The
 * tool's picture command writes a 24-bit BMP. SetUp saves a smooth test picture as a BMP in the
 * fixture's scratch folder. When cjpeg is found, it also saves a quality-85 JPEG encoded from a
 * PPM copy, and the JPEG-only checks are skipped without it.
 */
#include "picture_fixtures.h"
#include "tests/support/run_tool.h"

#include "core/bmp_file.h"
#include "core/picture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using core::Bitmap24;

constexpr int kWidth = 40;
constexpr int kHeight = 30;

class PictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        picture_ = fixtures::SmoothPicture(kWidth, kHeight);
        // A failed ASSERT in SetUp stops the test before its body runs.
        ASSERT_TRUE(core::WriteBmp24(scratch_ / "picture.bmp", picture_));
        haveJpeg_ = fixtures::HaveProgram("cjpeg");
        if (haveJpeg_) {
            ASSERT_TRUE(fixtures::WritePpm(scratch_ / "picture.ppm", picture_));
            ASSERT_TRUE(
                fixtures::RunsCleanly("cjpeg", {"-quality", "85", "-outfile", (scratch_ / "picture.jpg").string(),
                                                (scratch_ / "picture.ppm").string()}));
            // The JPEG bytes are kept so cases can copy them under other names and decode them
            // directly.
            jpeg_ = fixtures::ReadBytes(scratch_ / "picture.jpg");
        }
    }

    // Uses EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    fs::path Copy(const std::vector<std::uint8_t>& bytes, const std::string& name)
    {
        const fs::path path = scratch_ / name;
        EXPECT_TRUE(fixtures::WriteBytes(path, bytes));
        return path;
    }

    fixtures::ScratchFolder scratch_;
    Bitmap24 picture_;
    bool haveJpeg_ = false;
    std::vector<std::uint8_t> jpeg_;
};

TEST_F(PictureTest, TheFileNameChoosesTheDecoder)
{
    if (!haveJpeg_) {
        GTEST_SKIP() << "cjpeg is not installed";
    }
    const std::vector<std::uint8_t> bmp = fixtures::ReadBytes(scratch_ / "picture.bmp");
    struct NameCase
    {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
        bool decodes;
    };
    // Only the last extension counts, in any case: jpg and jpeg mean JPEG, and anything else means
    // BMP, including jpe, dib and no extension. JPEG bytes under a BMP name therefore fail, and so
    // do BMP bytes under a JPEG name.
    const std::vector<NameCase> cases = {
        {"a.jpg", &jpeg_, true},   {"a.JPG", &jpeg_, true},    {"a.Jpeg", &jpeg_, true}, {"a.jpeg", &jpeg_, true},
        {"a.bmp", &jpeg_, false},  {"a.jpe", &jpeg_, false},   {"a", &jpeg_, false},     {"a.bmp", &bmp, true},
        {"a.BMP", &bmp, true},     {"a.dib", &bmp, true},      {"noext", &bmp, true},    {"a.jpg", &bmp, false},
        {"a.jpg.bmp", &bmp, true}, {"a.bmp.jpg", &bmp, false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        const std::optional<Bitmap24> loaded =
            core::ReadPicture(Copy(*c.bytes, c.name), core::JpegPerformance::BestQuality, &why);
        EXPECT_EQ(loaded.has_value(), c.decodes) << why;
        // The reason is set exactly when decoding fails.
        EXPECT_EQ(why.empty(), c.decodes);
    }
}

TEST_F(PictureTest, QualityAndSpeedAreTheTwoJpegModes)
{
    if (!haveJpeg_) {
        GTEST_SKIP() << "cjpeg is not installed";
    }
    const fs::path path = scratch_ / "picture.jpg";
    // A maximum of 0 by 0 means no cut. LoadPicture decodes with BestQuality and LoadSkinPicture
    // with BestSpeed, as the comparisons below check.
    const std::optional<Bitmap24> quality = core::LoadPicture(path, 0, 0);
    const std::optional<Bitmap24> speed = core::LoadSkinPicture(path, 0, 0);
    ASSERT_TRUE(quality.has_value());
    ASSERT_TRUE(speed.has_value());
    EXPECT_EQ(quality, core::DecodeJpeg(jpeg_, core::JpegPerformance::BestQuality));
    EXPECT_EQ(speed, core::DecodeJpeg(jpeg_, core::JpegPerformance::BestSpeed));
    EXPECT_NE(quality, speed); // smooth upsampling of the 4:2:0 colour planes differs
}

TEST_F(PictureTest, CutsToTheMaximumSize)
{
    struct CutCase
    {
        int maxWidth;
        int maxHeight;
        int width;
        int height;
    };
    // A maximum of zero or less leaves that side uncut. Otherwise each side becomes the smaller of
    // the maximum and the picture. For example, 10 by 0 gives 10x30.
    const std::vector<CutCase> cases = {
        {0, 0, kWidth, kHeight},     {10, 0, 10, kHeight},
        {0, 7, kWidth, 7},           {10, 7, 10, 7},
        {100, 100, kWidth, kHeight}, {kWidth, kHeight, kWidth, kHeight},
        {-5, 7, kWidth, 7},          {1, 1, 1, 1},
    };
    std::vector<fs::path> files = {scratch_ / "picture.bmp"};
    if (haveJpeg_) {
        files.push_back(scratch_ / "picture.jpg");
    }
    for (const fs::path& file : files) {
        const std::optional<Bitmap24> full = core::LoadPicture(file, 0, 0);
        ASSERT_TRUE(full.has_value());
        for (const CutCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << file.filename() << " " << c.maxWidth << "x" << c.maxHeight);
            // Both loaders must cut to the same size.
            for (const std::optional<Bitmap24>& cut : {core::LoadPicture(file, c.maxWidth, c.maxHeight),
                                                       core::LoadSkinPicture(file, c.maxWidth, c.maxHeight)}) {
                ASSERT_TRUE(cut.has_value());
                ASSERT_EQ(cut->Width(), c.width);
                ASSERT_EQ(cut->Height(), c.height);
            }
            // The right and bottom parts are dropped: what is left is the top-left corner.
            const std::optional<Bitmap24> cut = core::LoadPicture(file, c.maxWidth, c.maxHeight);
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    ASSERT_EQ(cut->PixelAt(x, y), full->PixelAt(x, y));
                }
            }
        }
    }
    // A BMP written and read back gives the exact same pixels.
    EXPECT_EQ(core::LoadPicture(scratch_ / "picture.bmp", 0, 0), picture_);
}

TEST_F(PictureTest, AbsentAndDamagedFilesGiveNone)
{
    std::vector<std::uint8_t> shortBmp = fixtures::ReadBytes(scratch_ / "picture.bmp");
    shortBmp.resize(shortBmp.size() / 2);
    // Each failure has its own fixed message. The scratch folder itself is an existing path that
    // cannot be read as a file.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {scratch_ / "missing.bmp", "no such file"},
        {scratch_ / "missing.jpg", "no such file"},
        {scratch_.Path(), "cannot read the file"},
        {Copy({}, "empty.bmp"), "not a BMP file"},
        {Copy(shortBmp, "short.bmp"), "truncated BMP pixel data"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.filename().string());
        std::string why;
        EXPECT_FALSE(core::ReadPicture(path, core::JpegPerformance::BestSpeed, &why).has_value());
        EXPECT_EQ(why, reason);
        EXPECT_FALSE(core::LoadPicture(path, 0, 0).has_value());
        EXPECT_FALSE(core::LoadSkinPicture(path, 0, 0).has_value());
    }
    if (haveJpeg_) {
        std::vector<std::uint8_t> shortJpeg = jpeg_;
        shortJpeg.resize(jpeg_.size() / 2);
        // A truncated JPEG must also fail. Its message is not checked.
        EXPECT_FALSE(core::LoadPicture(Copy(shortJpeg, "short.jpg"), 0, 0).has_value());
    }
}

// ---------------------------------------------------------------------------------------------------
// fenwarde-tool picture, run as a process.

fwtest::ProgramRun RunTool(std::vector<std::string> words)
{
    words.insert(words.begin(), "picture");
    return fwtest::RunFenwardeTool(words);
}

TEST_F(PictureTest, ToolWritesA24BitBmpOrRefusesInOneLine)
{
    if (!fs::exists(fwtest::FenwardeTool())) {
        GTEST_SKIP() << "fenwarde-tool is not built";
    }
    std::vector<std::string> inputs = {"picture.bmp"};
    if (haveJpeg_) {
        inputs.push_back("picture.jpg");
    }
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        const fs::path out = scratch_ / "out.bmp";
        // The tool takes an input path and an output path. On success it exits with 0 and writes
        // nothing to stderr.
        const fwtest::ProgramRun result = RunTool({(scratch_ / input).string(), out.string()});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        const std::optional<core::BmpFile> written = core::BmpFile::Read(out);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->BitsPerPixel(), 24);
        // The written file must decode to the same pixels as loading the input directly.
        EXPECT_EQ(written->ToBitmap24(), core::LoadPicture(scratch_ / input, 0, 0));
    }

    // The BMP signature followed by three bytes, far too short to decode.
    const fs::path garbage = Copy({'B', 'M', 1, 2, 3}, "garbage.bmp");
    const std::string never = (scratch_ / "never.bmp").string();
    // The failures are a garbage input, a missing input, and an output inside a folder that does
    // not exist.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {garbage.string(), never},
             {(scratch_ / "missing.bmp").string(), never},
             {(scratch_ / "picture.bmp").string(), (scratch_ / "no folder" / "never.bmp").string()}}) {
        SCOPED_TRACE(words[0]);
        const fwtest::ProgramRun result = RunTool(words);
        EXPECT_EQ(result.status, 1);
        // Each failure prints exactly one line, which starts with the command's prefix.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.rfind("fenwarde-tool picture: ", 0), 0u) << result.err;
    }
    // A failed run leaves no output file behind.
    EXPECT_FALSE(fs::exists(scratch_ / "never.bmp"));
    // A single argument exits with 2, which is distinct from the failure status 1.
    EXPECT_EQ(RunTool({garbage.string()}).status, 2);
}

} // namespace

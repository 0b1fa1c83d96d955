/*
 * Tests DecodeJpeg, which turns JPEG bytes into a 24-bit bitmap or gives nothing plus a reason.
 * Reference files are made from a smooth test picture in a scratch folder with cjpeg, djpeg and
 * ImageMagick convert, and tests that need a program that is not installed are skipped. For each
 * cjpeg variant, the decoder's pixels must equal djpeg's in both performance modes. Other tests
 * feed truncated, damaged, non-JPEG and crafted progressive files, and check that each is refused
 * with a reason and, when the allocation counter counts, within a memory bound.
 */
#include "picture_fixtures.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/crafted_pictures.h"

#include "core/jpeg_file.h"

#include <gtest/gtest.h>
#include <random>

namespace {

namespace fs = std::filesystem;
using core::DecodeJpeg;
using core::JpegPerformance;

constexpr int kWidth = 45; // not a multiple of any block size
constexpr int kHeight = 29;

// Both are needed because the variant tests encode with cjpeg and compare against djpeg.
bool HaveJpegPrograms()
{
    return fixtures::HaveProgram("cjpeg") && fixtures::HaveProgram("djpeg");
}

// A JPEG file written by cjpeg with the given options from the test picture.
std::vector<std::uint8_t> MakeJpeg(const fixtures::ScratchFolder& scratch, const std::string& options)
{
    // Writes the test picture as PPM, encodes it with the options split into words and returns the
    // bytes. Any failed step gives an empty vector, which callers assert against.
    const fs::path source = scratch / "source.ppm";
    const fs::path jpeg = scratch / "made.jpg";
    if (!fixtures::WritePpm(source, fixtures::SmoothPicture(kWidth, kHeight)) ||
        !fixtures::RunsCleanly(
            "cjpeg", fixtures::Joined(fixtures::Words(options), {"-outfile", jpeg.string(), source.string()}))) {
        return {};
    }
    return fixtures::ReadBytes(jpeg);
}

// djpeg's decode of the same bytes, with the given options.
std::optional<core::Bitmap24> DjpegDecode(const fixtures::ScratchFolder& scratch, const std::vector<std::uint8_t>& jpeg,
                                          const std::string& options)
{
    // Writes the bytes out, decodes them to PNM with the extra options and reads the result back.
    // Any failed step gives nullopt, which then fails the caller's equality check.
    const fs::path in = scratch / "in.jpg";
    const fs::path out = scratch / "out.pnm";
    if (!fixtures::WriteBytes(in, jpeg) ||
        !fixtures::RunsCleanly(
            "djpeg", fixtures::Joined(fixtures::Words("-pnm " + options), {"-outfile", out.string(), in.string()}))) {
        return std::nullopt;
    }
    return fixtures::ReadPnm(out);
}

// Offset of the first marker with the given code (0xFF code), or npos.
std::size_t FindMarker(const std::vector<std::uint8_t>& jpeg, std::uint8_t code, std::size_t from = 0)
{
    // Stops one byte short of the end so jpeg[i + 1] stays in range. A later search can start from
    // a found offset plus 2 to skip that marker.
    for (std::size_t i = from; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code) {
            return i;
        }
    }
    return std::string::npos;
}

struct JpegVariant
{
    const char* name;
    const char* cjpegOptions;
};

// Lets googletest print a variant by its name.
void PrintTo(const JpegVariant& variant, std::ostream* out)
{
    *out << variant.name;
}

class JpegVariantTest : public ::testing::TestWithParam<JpegVariant>
{
protected:
    void SetUp() override
    {
        if (!HaveJpegPrograms()) {
            GTEST_SKIP() << "cjpeg and djpeg are not installed";
        }
        // Each variant encodes the same picture with its own cjpeg options; an empty result fails
        // setup.
        jpeg_ = MakeJpeg(scratch_, GetParam().cjpegOptions);
        ASSERT_FALSE(jpeg_.empty());
    }

    fixtures::ScratchFolder scratch_;
    std::vector<std::uint8_t> jpeg_;
};

// Both modes use the same library as djpeg, so with djpeg's matching options the pixels are identical.
TEST_P(JpegVariantTest, QualityModeDecodesAsDjpeg)
{
    std::string why;
    const std::optional<core::Bitmap24> ours = DecodeJpeg(jpeg_, JpegPerformance::BestQuality, &why);
    ASSERT_TRUE(ours.has_value()) << why;
    // BestQuality must match djpeg's default decode pixel for pixel.
    EXPECT_EQ(ours, DjpegDecode(scratch_, jpeg_, ""));
}

TEST_P(JpegVariantTest, SpeedModeDecodesAsFastDjpeg)
{
    std::string why;
    const std::optional<core::Bitmap24> ours = DecodeJpeg(jpeg_, JpegPerformance::BestSpeed, &why);
    ASSERT_TRUE(ours.has_value()) << why;
    // BestSpeed must match djpeg with the fast DCT and no smoothing.
    EXPECT_EQ(ours, DjpegDecode(scratch_, jpeg_, "-dct fast -nosmooth"));
}

TEST_P(JpegVariantTest, TruncatedCopiesAreRefused)
{
    // Prefixes grow by 7 bytes from empty, and each lacks at least the file's last three bytes.
    // For a 1000-byte file the longest is 994 bytes. Every prefix must be refused with a reason.
    for (std::size_t length = 0; length + 2 < jpeg_.size(); length += 7) {
        const std::vector<std::uint8_t> cut(jpeg_.begin(), jpeg_.begin() + static_cast<std::ptrdiff_t>(length));
        std::string why;
        ASSERT_FALSE(DecodeJpeg(cut, JpegPerformance::BestSpeed, &why).has_value()) << "length " << length;
        ASSERT_FALSE(why.empty());
    }
}

// The last argument names each instantiated test after its variant.
INSTANTIATE_TEST_SUITE_P(
    Cjpeg, JpegVariantTest,
    ::testing::Values(JpegVariant{"baseline_420", "-quality 90"},
                      JpegVariant{"baseline_422", "-quality 90 -sample 2x1"},
                      JpegVariant{"baseline_444", "-quality 95 -sample 1x1"},
                      JpegVariant{"progressive", "-progressive"}, JpegVariant{"grey", "-grayscale"},
                      JpegVariant{"restart_markers", "-restart 1"}, JpegVariant{"arithmetic", "-arithmetic"},
                      JpegVariant{"optimised_huffman", "-optimize -quality 50"}),
    [](const ::testing::TestParamInfo<JpegVariant>& tested) { return std::string(tested.param.name); });

TEST(JpegFile, GreyPicturesComeOutGrey)
{
    if (!HaveJpegPrograms()) {
        GTEST_SKIP() << "cjpeg and djpeg are not installed";
    }
    fixtures::ScratchFolder scratch;
    const std::optional<core::Bitmap24> grey = DecodeJpeg(MakeJpeg(scratch, "-grayscale"), JpegPerformance::BestSpeed);
    ASSERT_TRUE(grey.has_value());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const core::Colour c = grey->PixelAt(x, y);
            // A grayscale JPEG must give equal red, green and blue at every pixel.
            ASSERT_TRUE(core::RedOf(c) == core::GreenOf(c) && core::GreenOf(c) == core::BlueOf(c));
        }
    }
}

TEST(JpegFile, CmykPicturesAreConverted)
{
    if (!fixtures::HaveProgram("convert")) {
        GTEST_SKIP() << "ImageMagick convert is not installed";
    }
    fixtures::ScratchFolder scratch;
    const fs::path source = scratch / "source.ppm";
    const fs::path cmyk = scratch / "cmyk.jpg";
    ASSERT_TRUE(fixtures::WritePpm(source, fixtures::SmoothPicture(kWidth, kHeight)));
    ASSERT_TRUE(
        fixtures::RunsCleanly("convert", {source.string(), "-colorspace", "CMYK", "-quality", "95", cmyk.string()}));
    const std::optional<core::Bitmap24> ours = DecodeJpeg(fixtures::ReadBytes(cmyk), JpegPerformance::BestQuality);
    ASSERT_TRUE(ours.has_value());
    const fs::path raw = scratch / "reference.rgb";
    ASSERT_TRUE(
        fixtures::RunsCleanly("convert", {cmyk.string(), "-colorspace", "sRGB", "-depth", "8", "rgb:" + raw.string()}));
    const std::optional<core::Bitmap24> reference = fixtures::ReadRgb(raw, kWidth, kHeight);
    ASSERT_TRUE(reference.has_value());
    // ImageMagick rounds its own way: allow one step per channel.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const core::Colour a = ours->PixelAt(x, y);
            const core::Colour b = reference->PixelAt(x, y);
            // Shifts 0, 8 and 16 pick the three 8-bit channels of a Colour, so each channel may
            // differ by at most 1.
            for (int shift : {0, 8, 16}) {
                ASSERT_LE(std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)), 1)
                    << "at " << x << "," << y;
            }
        }
    }
}

TEST(JpegFile, RefusesWhatIsNoJpeg)
{
    // Empty input, a lone byte, short byte runs, a header of another kind and 1000 bytes of 0xFF
    // must each be refused with a reason.
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {0xFF},
        {0xFF, 0xD8},
        {0xFF, 0xD8, 0xFF, 0xD9},
        {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0},
        std::vector<std::uint8_t>(1000, 0xFF),
    };
    for (const std::vector<std::uint8_t>& input : inputs) {
        std::string why;
        EXPECT_FALSE(DecodeJpeg(input, JpegPerformance::BestQuality, &why).has_value()) << input.size();
        EXPECT_FALSE(why.empty());
    }
}

TEST(JpegFile, RefusesAnAbsurdSizeBeforeAllocating)
{
    if (!HaveJpegPrograms()) {
        GTEST_SKIP() << "cjpeg is not installed";
    }
    fixtures::ScratchFolder scratch;
    std::vector<std::uint8_t> jpeg = MakeJpeg(scratch, "-quality 80");
    const std::size_t frame = FindMarker(jpeg, 0xC0);
    ASSERT_NE(frame, std::string::npos);
    // Both dimensions get the same large value. The exact reason checked below shows the size
    // check refused it, not a later decoding error.
    for (std::size_t i : {frame + 5, frame + 7}) { // height, width (big-endian)
        jpeg[i] = 0xEA;
        jpeg[i + 1] = 0x60;
    }
    std::string why;
    EXPECT_FALSE(DecodeJpeg(jpeg, JpegPerformance::BestSpeed, &why).has_value());
    EXPECT_EQ(why, "JPEG picture is too large");
}

TEST(JpegFile, RefusesEndlessScans)
{
    // Well-formed scans, far more than any picture needs.
    std::string why;
    EXPECT_FALSE(
        DecodeJpeg(crafted::MakeProgressiveJpeg(16, 16, 1200, true), JpegPerformance::BestSpeed, &why).has_value());
    EXPECT_EQ(why, "JPEG file has more than 1000 scans");
    // The crafted file is refused with 1200 scans but decodes with 999, so the scan limit lies
    // between.
    EXPECT_TRUE(DecodeJpeg(crafted::MakeProgressiveJpeg(16, 16, 999, true), JpegPerformance::BestSpeed).has_value());

    if (!HaveJpegPrograms()) {
        GTEST_SKIP() << "cjpeg is not installed";
    }
    fixtures::ScratchFolder scratch;
    const std::vector<std::uint8_t> jpeg = MakeJpeg(scratch, "-progressive");
    // Repeat the last scan until the file holds far more scans than any picture needs. Refining the same
    // bits again reads the data out of step, so the decoder stops at the first repeat.
    std::size_t lastScan = std::string::npos;
    // Each scan marker found is remembered, so the loop ends with lastScan at the last one; end is
    // the marker found after it.
    for (std::size_t at = FindMarker(jpeg, 0xDA); at != std::string::npos; at = FindMarker(jpeg, 0xDA, at + 2)) {
        lastScan = at;
    }
    const std::size_t end = FindMarker(jpeg, 0xD9, lastScan);
    ASSERT_NE(lastScan, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // endless keeps everything before end, then gets 1200 copies of the last scan from its marker
    // up to end, then the two closing bytes.
    std::vector<std::uint8_t> endless(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    for (int i = 0; i < 1200; ++i) {
        endless.insert(endless.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(lastScan),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    }
    endless.insert(endless.end(), {0xFF, 0xD9});
    EXPECT_FALSE(DecodeJpeg(endless, JpegPerformance::BestSpeed, &why).has_value());
    // Here the refusal is the decoder's corrupt-data error at the first repeat, not the scan
    // limit.
    EXPECT_TRUE(why.starts_with("Corrupt JPEG data")) << why;
    // The same file with its scans in normal number decodes.
    EXPECT_TRUE(DecodeJpeg(jpeg, JpegPerformance::BestSpeed).has_value());
}

TEST(JpegFile, SurvivesDamagedBytes)
{
    if (!HaveJpegPrograms()) {
        GTEST_SKIP() << "cjpeg is not installed";
    }
    fixtures::ScratchFolder scratch;
    for (const char* options : {"-quality 90", "-progressive"}) {
        const std::vector<std::uint8_t> jpeg = MakeJpeg(scratch, options);
        ASSERT_FALSE(jpeg.empty());
        // The fixed seed makes the 400 rounds reproducible. Each round sets three random positions
        // to random bytes, possibly the same position twice.
        std::mt19937 random(4321);
        for (int round = 0; round < 400; ++round) {
            std::vector<std::uint8_t> damaged = jpeg;
            for (int i = 0; i < 3; ++i) {
                damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
            }
            std::string why;
            const std::optional<core::Bitmap24> picture = DecodeJpeg(damaged, JpegPerformance::BestQuality, &why);
            // Damage may still decode; then the picture must not be empty, and otherwise a reason
            // must be given.
            if (picture) {
                EXPECT_FALSE(picture->IsEmpty());
            } else {
                EXPECT_FALSE(why.empty());
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Crafted files that once cost seconds and gigabytes.

TEST(JpegBudget, CraftedFilesAreRefusedWithoutLargeAllocations)
{
    const struct
    {
        const char* what;
        int size;
        int scans;
        bool withData;
        const char* reason;
        long long maxBytes;
    } cases[] = {
        // 10.7 KB declaring 8192 x 8192 with 1000 scans: refused from the header.
        {"larger than any picture", 8192, 1000, false, "JPEG picture is too large", 256 * 1024},
        // Within the budget, but the first scan has no data: refused there, not after 1000 scans.
        {"damaged from the first scan", 2048, 1000, false, "Corrupt JPEG data", 16 * 1024 * 1024},
        // Well-formed scans that each walk every block: refused once the work of any real picture is spent.
        {"endless scans of the largest picture", 2048, 999, true, "JPEG scans need more work than any picture",
         16 * 1024 * 1024},
    };
    // MakeProgressiveJpeg takes width, height, scan count and whether the scans carry data. Each
    // case must fail with a reason starting with its expected text and, when counted, stay below
    // its peak bound.
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> jpeg = crafted::MakeProgressiveJpeg(c.size, c.size, c.scans, c.withData);
        std::string why;
        const allocation_counter::PeakWatch watch;
        EXPECT_FALSE(DecodeJpeg(jpeg, JpegPerformance::BestSpeed, &why).has_value()) << c.what;
        if (allocation_counter::kCounting) {
            EXPECT_LT(watch.PeakBytes(), c.maxBytes) << c.what;
        }
        EXPECT_TRUE(why.starts_with(c.reason)) << c.what << ": " << why;
    }
}

TEST(JpegBudget, TheLargestPictureWithAFewScansDecodes)
{
    const std::vector<std::uint8_t> jpeg = crafted::MakeProgressiveJpeg(2048, 2048, 10, true);
    std::string why;
    const allocation_counter::PeakWatch watch;
    const std::optional<core::Bitmap24> picture = DecodeJpeg(jpeg, JpegPerformance::BestSpeed, &why);
    ASSERT_TRUE(picture.has_value()) << why;
    if (allocation_counter::kCounting) {
        // The picture (12 MB) and the coefficients of every block (8 MB).
        EXPECT_LT(watch.PeakBytes(), 32 * 1024 * 1024);
    }
    EXPECT_EQ(picture->Width(), 2048);
    // The crafted picture decodes to mid grey (128,128,128) at the checked pixel.
    EXPECT_EQ(picture->PixelAt(1000, 2000), core::MakeColour(128, 128, 128));
    // One pixel more than the budget is refused.
    EXPECT_FALSE(DecodeJpeg(crafted::MakeProgressiveJpeg(2048, 2049, 1, true), JpegPerformance::BestSpeed, &why));
    EXPECT_EQ(why, "JPEG picture is too large");
}

} // namespace

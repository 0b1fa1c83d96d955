/*
 * Runs the built fenwarde-tool on store and exchange files made by the test support builders and
 * checks its exit status, standard output and standard error. Each test writes bytes into the
 * fixture's temporary folder with Write, then hands that path to Run with the macro-store or the
 * macro command. When the tool binary is absent, SetUp skips each test instead of failing it.
 */
#include "macro_test_support.h"
#include "tests/support/run_tool.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace macro {
namespace {

using test::Bytes;
using test::RecordBytes;

using Outcome = fwtest::ProgramRun;

// Runs the built fenwarde-tool on files made from the reference layouts.
class MacroCommandTest : public test::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The base SetUp runs first so the temporary folder exists; the tool check comes after it.
        if (!std::filesystem::exists(fwtest::FenwardeTool())) {
            GTEST_SKIP() << "fenwarde-tool is not built";
        }
    }

    static Outcome Run(const std::string& command, const std::filesystem::path& file)
    {
        return fwtest::RunFenwardeTool({command, file.string()});
    }

    std::filesystem::path Write(const std::string& name, const Bytes& data) const
    {
        const std::filesystem::path path = folder_ / name;
        WriteFile(path, data);
        return path;
    }
};

TEST_F(MacroCommandTest, ListsTheStoreInOrder)
{
    const Bytes store = test::StoreFileBytes({
        RecordBytes({u"Attack", 3, 5, 20, 1, 0, 0, 8, 7, 3, {0x0004, 0xC014, 0x4004}}),
        RecordBytes({u"", 1, 5, 20, 0, 1, 0, 0x88, 7, 1, {0x2001, 0x6001}}),
        RecordBytes({u"Hold", 1, 5, 20, 0, 0, 1, 8, 7, 0, {}}),
    });
    // The listing is a count line, then one tab-separated line per slot: index, name, playback
    // text and the event words in upper-case hex. An empty name leaves an empty column, and an
    // empty event list still ends the line with a tab. Kind 0x88 reads until-press, while kind 8
    // with repeat 0 reads until-release.
    const Outcome outcome = Run("macro-store", Write("macro.lum", store));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "count 3\n"
                           "0\tAttack\ttimes 3\t0004 C014 4004\n"
                           "1\t\tuntil-press\t2001 6001\n"
                           "2\tHold\tuntil-release\t\n");
    EXPECT_EQ(outcome.err, "");
}

TEST_F(MacroCommandTest, ShowsAnExchangeFile)
{
    const Bytes file = test::ExchangeFileBytes(RecordBytes({u"K\u00e4si", 1, 5, 20, 1, 0, 0, 8, 7, 2, {0x10E2}}));
    const Outcome outcome = Run("macro", Write("hand.macro", file));
    EXPECT_EQ(outcome.status, 0);
    // The UTF-16 name is printed as UTF-8, so ä becomes the two bytes C3 A4. The file's single
    // record is listed as index 0.
    EXPECT_EQ(outcome.out, "0\tK\xC3\xA4si\ttimes 2\t10E2\n");
}

TEST_F(MacroCommandTest, RefusedFilesSayWhyOnOneLine)
{
    Bytes store = test::StoreFileBytes({RecordBytes({u"A"})});
    Bytes badSum = store;
    // Byte 30003 is the second byte of the trailing sum, so only the sum disagrees with the
    // content.
    badSum[30003] = static_cast<std::uint8_t>(badSum[30003] + 1);
    Bytes count101 = store;
    test::PutU16(count101, 0, 101);
    // The sum over the first 30002 bytes is recomputed after writing count 101, so the file fails
    // on its count and not on a stale sum.
    test::PutU16(count101, 30002, test::Sum16(0xDBDB, count101, 30002));
    Bytes exchange = test::ExchangeFileBytes(RecordBytes({u"A"}));
    Bytes exchangeBadSum = exchange;
    // This byte lies after the record in the 302-byte exchange layout, so the exchange sum no
    // longer matches.
    exchangeBadSum[300] = static_cast<std::uint8_t>(exchangeBadSum[300] + 1);

    // The cases are a file one byte short, a wrong sum, an out-of-range count, and each command
    // given the other command's layout.
    const std::vector<std::tuple<std::string, std::string, Bytes>> cases = {
        {"macro-store", "short.lum", Bytes(store.begin(), store.end() - 1)},
        {"macro-store", "sum.lum", badSum},
        {"macro-store", "count.lum", count101},
        {"macro-store", "exchange.lum", exchange},
        {"macro", "short.macro", Bytes(exchange.begin(), exchange.end() - 1)},
        {"macro", "sum.macro", exchangeBadSum},
        {"macro", "store.macro", store},
    };
    for (const auto& [command, name, data] : cases) {
        const Outcome outcome = Run(command, Write(name, data));
        EXPECT_NE(outcome.status, 0) << name;
        EXPECT_EQ(outcome.out, "") << name;
        ASSERT_FALSE(outcome.err.empty()) << name;
        // The only newline must be the last character, so each refusal is exactly one terminated
        // line.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << name << ": " << outcome.err;
    }
    // This path was never written: the tool must fail and report something, though the line count
    // is not checked here.
    const Outcome missing = Run("macro", folder_ / "missing.macro");
    EXPECT_NE(missing.status, 0);
    EXPECT_FALSE(missing.err.empty());
    // The tool only reads: a damaged store stays as it was.
    EXPECT_EQ(ReadFile(folder_ / "sum.lum"), badSum);
}

} // namespace
} // namespace macro

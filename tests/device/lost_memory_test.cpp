#include "tests/support/model_bench.h"
#include "tests/support/report_log.h"

#include "core/bytes.h"
#include "device/protocol.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A keyboard whose settings memory did not keep over a sleep or a replug gets the active profile back; one that
// kept its memory is only read.
namespace device {
namespace {

using namespace std::chrono_literals;

enum class Return
{
    Resume,
    Replug,
};

struct Case
{
    ModelKind kind;
    Return way;
};

std::string CaseName(const testing::TestParamInfo<Case>& tested)
{
    return std::string(tested.param.kind == ModelKind::Vq31 ? "Vq31" : "Vq47") +
           (tested.param.way == Return::Resume ? "AfterResume" : "AfterReplug");
}

class LostMemoryTest : public testing::TestWithParam<Case>
{
protected:
    // The keyboard comes back from the sleep or the replug, having lost its memory when lose is set.
    void ComeBack(bool lose)
    {
        if (GetParam().way == Return::Replug) {
            ASSERT_TRUE(bench.controller.Unplug(*bench.keyboard));
            bench.services.Drain();
        }
        if (lose) {
            bench.keyboard->LoseMemory();
        }
        bench.keyboard->ClearLog();
        if (GetParam().way == Return::Replug) {
            bench.Attach();
        } else {
            bench.Model().CheckAfterSleep();
        }
        bench.RunFor(2s);
    }

    // The blocks of the profile as the keyboard holds them, checksums included.
    std::vector<std::vector<std::uint8_t>> Blocks() const
    {
        std::vector<std::vector<std::uint8_t>> blocks;
        const core::Bytes memory = bench.keyboard->Memory();
        for (const fwtest::BlockAt& block : fwtest::MemoryLayoutOf(GetParam().kind).blocks) {
            const core::Bytes bytes = memory.subspan(block.address, block.size);
            blocks.emplace_back(bytes.begin(), bytes.end());
        }
        return blocks;
    }

    fwtest::ModelBench bench{GetParam().kind};
};

TEST_P(LostMemoryTest, ALostMemoryIsRewrittenFromTheActiveProfile)
{
    bench.AttachInStep();
    const auto kept = Blocks();
    ComeBack(true);
    EXPECT_EQ(Blocks(), kept);
    EXPECT_FALSE(fwtest::ReportLog(*bench.keyboard).Sets(protocol::Feature::Memory).empty());
    EXPECT_TRUE(bench.keyboard->RefusedReports().empty());
}

TEST_P(LostMemoryTest, AKeptMemoryIsReadAndNotWritten)
{
    bench.AttachInStep();
    const auto kept = Blocks();
    ComeBack(false);
    EXPECT_EQ(Blocks(), kept);
    EXPECT_FALSE(fwtest::ReportLog(*bench.keyboard).Gets(protocol::Feature::Memory).empty());
    EXPECT_TRUE(fwtest::ReportLog(*bench.keyboard).Sets(protocol::Feature::Memory).empty());
}

TEST(LostMemory, AResumeBeforeAnyKeyboardCameAsksNothing)
{
    fwtest::ModelBench bench(ModelKind::Vq47);
    bench.Create();
    bench.Model().CheckAfterSleep();
    bench.RunFor(2s);
    EXPECT_TRUE(bench.keyboard->Log().empty());
}

INSTANTIATE_TEST_SUITE_P(Models, LostMemoryTest,
                         testing::Values(Case{ModelKind::Vq47, Return::Resume}, Case{ModelKind::Vq31, Return::Resume},
                                         Case{ModelKind::Vq47, Return::Replug}, Case{ModelKind::Vq31, Return::Replug}),
                         CaseName);

} // namespace
} // namespace device

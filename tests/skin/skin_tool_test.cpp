/*
 * Runs the built fenwarde-tool with its "skin" command on a skin description written into a
 * scratch folder, then checks what it prints. The tool writes one tab-separated line per element,
 * in the order the section lists them, and on a description that does not load it writes nothing
 * to standard output, a single line to standard error and exits with a non-zero status. Every test
 * is skipped when the tool binary is absent.
 */
#include "skin_fixtures.h"
#include "tests/support/run_tool.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace skin_fixtures;

// Passes the "skin" command and the description's path as the tool's only two arguments.
fwtest::ProgramRun RunTool(const std::filesystem::path& description)
{
    return fwtest::RunFenwardeTool({"skin", description.string()});
}

class SkinToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A missing binary skips the test instead of failing it, so this suite can run before the
        // tool is built.
        if (!std::filesystem::exists(fwtest::FenwardeTool())) {
            GTEST_SKIP() << "fenwarde-tool is not built at " << fwtest::FenwardeTool();
        }
    }

    // Each test gets its own folder, so the description files that tests write never meet.
    fixtures::ScratchFolder folder;
};

TEST_F(SkinToolTest, PrintsEveryElementInSectionOrder)
{
    SkinDraft draft = StandardSkin();
    draft.screenLines = {"OffsetX=2"};
    // The "none" entry yields no output line, so three lines are expected for four entries.
    draft.elements = {"Btn,10,20,30,40", "Key,ONCE,100,50,40,20,10", "none", "Edge,190,0,20,10,192,1,5,5"};
    WriteSkin(folder.Path(), "skin.ini", draft);
    const fwtest::ProgramRun run = RunTool(folder / "skin.ini");
    EXPECT_EQ(run.status, 0);
    // With OffsetX=2 the first entry 10,20,30,40 becomes 12,20,42,60: left 10 + 2, right 12 + 30,
    // bottom 20 + 40. The last element's right edge is cut back to 199.
    EXPECT_EQ(run.out, "Btn\t12,20,42,60\t12,20,42,60\tslant=0,0\tonce=0\n"
                       "Key\t102,50,142,70\t112,50,142,70\tslant=10,10\tonce=1\n"
                       "Edge\t192,0,199,10\t192,1,197,6\tslant=0,0\tonce=0\n");
}

TEST_F(SkinToolTest, DescriptionThatDoesNotLoadGivesOneErrorLine)
{
    const fwtest::ProgramRun run = RunTool(folder / "missing.ini");
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.out.empty());
    EXPECT_FALSE(run.err.empty());
    // Counting newlines checks that the failure is reported as exactly one line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

} // namespace

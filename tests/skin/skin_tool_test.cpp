#include "skin_fixtures.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace skin_fixtures;

std::filesystem::path Tool()
{
    return std::filesystem::path(FW_BINARY_DIR) / "tools" / "fenwarde-tool" / "fenwarde-tool";
}

struct ToolRun
{
    int status = -1;
    std::string out;
};

// Runs "fenwarde-tool skin" with standard error sent to the given file.
ToolRun RunTool(const std::string& arguments, const std::filesystem::path& errors)
{
    ToolRun run;
    const std::string command = fixtures::Quoted(Tool()) + " skin " + arguments + " 2>" + fixtures::Quoted(errors);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        run.out += buffer.data();
    }
    run.status = ::pclose(pipe);
    return run;
}

class SkinToolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(Tool())) {
            GTEST_SKIP() << "fenwarde-tool is not built at " << Tool();
        }
    }

    fixtures::ScratchFolder folder;
};

TEST_F(SkinToolTest, PrintsEveryElementInSectionOrder)
{
    SkinDraft draft = StandardSkin();
    draft.screenLines = {"OffsetX=2"};
    draft.elements = {"Btn,10,20,30,40", "Key,ONCE,100,50,40,20,10", "none", "Edge,190,0,20,10,192,1,5,5"};
    WriteSkin(folder.Path(), "skin.ini", draft);
    const ToolRun run = RunTool(fixtures::Quoted(folder / "skin.ini"), folder / "errors.txt");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Btn\t12,20,42,60\t12,20,42,60\tslant=0,0\tonce=0\n"
                       "Key\t102,50,142,70\t112,50,142,70\tslant=10,10\tonce=1\n"
                       "Edge\t192,0,199,10\t192,1,197,6\tslant=0,0\tonce=0\n");
}

TEST_F(SkinToolTest, DescriptionThatDoesNotLoadGivesOneErrorLine)
{
    const ToolRun run = RunTool(fixtures::Quoted(folder / "missing.ini"), folder / "errors.txt");
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.out.empty());
    const std::vector<std::uint8_t> errors = fixtures::ReadBytes(folder / "errors.txt");
    const std::string text(errors.begin(), errors.end());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

} // namespace

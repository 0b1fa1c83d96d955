#include "core/file_io.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("fw_file_io_" + std::to_string(std::random_device()()));
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code error;
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(folder_, error);
    }

    static core::Bytes AsBytes(const std::string& text)
    {
        return core::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    static std::string Content(const fs::path& file)
    {
        const auto data = core::ReadWholeFile(file);
        return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path folder_;
};

TEST_F(FileIoTest, WritesAndReplacesWithoutLeavingTemporaryFiles)
{
    const fs::path file = folder_ / "profile.bin";
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("first content")));
    EXPECT_EQ(Content(file), "first content");
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("2nd")));
    EXPECT_EQ(Content(file), "2nd");
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("")));
    EXPECT_EQ(Content(file), "");
    EXPECT_EQ(core::FileSize(file), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"profile.bin"});
}

TEST_F(FileIoTest, AFailedWriteKeepsTheOldContent)
{
    // Something at the path that a file cannot replace.
    const fs::path folderInTheWay = folder_ / "taken";
    fs::create_directory(folderInTheWay);
    std::ofstream(folderInTheWay / "inside") << "keep";
    EXPECT_FALSE(core::WriteFileAtomic(folderInTheWay, AsBytes("new")));
    EXPECT_EQ(Content(folderInTheWay / "inside"), "keep");
    EXPECT_EQ(Names(), std::vector<std::string>{"taken"});

    EXPECT_FALSE(core::WriteFileAtomic(folder_ / "missing" / "file.bin", AsBytes("new")));
    EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
}

TEST_F(FileIoTest, AReadOnlyFolderKeepsTheOldContent)
{
    const fs::path file = folder_ / "settings.ini";
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes("old")));
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(folder_.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user may write into read-only folders (root)";
    }
    EXPECT_FALSE(core::WriteFileAtomic(file, AsBytes("new")));
    EXPECT_EQ(Content(file), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"settings.ini"});
}

TEST_F(FileIoTest, ReadsAndMeasuresFiles)
{
    const fs::path file = folder_ / "data.bin";
    const std::string bytes("\x00\xFF\x10\n\r", 5);
    ASSERT_TRUE(core::WriteFileAtomic(file, AsBytes(bytes)));
    EXPECT_EQ(Content(file), bytes);
    EXPECT_EQ(core::FileSize(file), 5);
    EXPECT_FALSE(core::ReadWholeFile(folder_ / "missing").has_value());
    EXPECT_EQ(core::FileSize(folder_ / "missing"), -1);
    EXPECT_EQ(core::FileSize(folder_), -1);
}

} // namespace

// A software keyboard keeps its memory in a file across runs: what it kept comes back whole, and a file that is
// not whole is kept aside while the keyboard starts as it left the factory.

#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "emulator/kept_keyboard.h"
#include "emulator/software_keyboard.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using device::ModelKind;
using emulator::KeptKeyboard;
using emulator::SoftwareKeyboard;

class KeptKeyboardTest : public testing::TestWithParam<ModelKind>
{
protected:
    std::shared_ptr<SoftwareKeyboard> Fresh() const { return std::make_shared<SoftwareKeyboard>(GetParam()); }
    std::filesystem::path File(const SoftwareKeyboard& keyboard) const
    {
        return emulator::KeptStatePath(folder_.Path(), keyboard);
    }

    fwtest::TempFolder folder_{"kept-keyboard"};
};

INSTANTIATE_TEST_SUITE_P(Models, KeptKeyboardTest, testing::Values(ModelKind::Vq47, ModelKind::Vq31),
                         [](const auto& param) { return param.param == ModelKind::Vq47 ? "VQ47" : "VQ31"; });

// Settings changed on the keyboard, the version it reports and a boot loader it was left in all come back in the
// next run; the file is the user's alone.
TEST_P(KeptKeyboardTest, WhatTheKeyboardKeptComesBackInTheNextRun)
{
    std::vector<std::uint8_t> memory;
    {
        const auto keyboard = Fresh();
        const KeptKeyboard kept(keyboard, File(*keyboard));
        EXPECT_EQ(kept.FoundAs(), core::FileStatus::Missing);
        keyboard->ChangeOnKeyboard([](core::MutableBytes bytes) { bytes[0] ^= 0x21; });
        memory.assign(keyboard->Memory().begin(), keyboard->Memory().end());
        // Saved at once, not only when the run ends.
        const auto early = Fresh();
        ASSERT_TRUE(emulator::DecodeKeptState(*core::ReadWholeFile(File(*keyboard)), *early));
        EXPECT_TRUE(std::ranges::equal(early->Memory(), memory));

        std::vector<std::uint8_t> flash(keyboard->Boot().Flash().begin(), keyboard->Boot().Flash().end());
        flash[0x9000] = 0x12; // a half-written application
        ASSERT_TRUE(keyboard->PowerUp(keyboard->Memory(), flash, 0x0102, true));
    }
    const auto next = Fresh();
    const KeptKeyboard kept(next, File(*next));
    ASSERT_TRUE(kept.Loaded());
    EXPECT_TRUE(std::ranges::equal(next->Memory(), memory));
    EXPECT_EQ(next->VersionNumber(), 0x0102);
    EXPECT_TRUE(next->Boot().Running());
    EXPECT_EQ(next->Boot().Flash()[0x9000], 0x12);
    const auto mode = std::filesystem::status(File(*next)).permissions();
    EXPECT_EQ(mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST_P(KeptKeyboardTest, AFileThatIsNotWholeIsKeptAsideAndTheKeyboardStartsFromTheFactory)
{
    const auto original = Fresh();
    original->ChangeOnKeyboard([](core::MutableBytes bytes) { bytes[0] ^= 0x21; });
    const std::vector<std::uint8_t> good = emulator::EncodeKeptState(*original);
    const auto other =
        std::make_shared<SoftwareKeyboard>(GetParam() == ModelKind::Vq47 ? ModelKind::Vq31 : ModelKind::Vq47);
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a flipped byte",
         [&] {
             auto bytes = good;
             bytes[bytes.size() / 2] ^= 0x01;
             return bytes;
         }()},
        {"truncated",
         std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3))},
        {"longer",
         [&] {
             auto bytes = good;
             bytes.push_back(0);
             return bytes;
         }()},
        {"only a header", std::vector<std::uint8_t>(good.begin(), good.begin() + emulator::kept::kHeaderSize)},
        {"the other model's", emulator::EncodeKeptState(*other)},
        {"another format",
         [&] {
             auto bytes = good;
             bytes[emulator::kept::kFormatOffset] = 2;
             return bytes;
         }()},
    };
    const std::vector<std::uint8_t> factory = emulator::FactoryMemory(GetParam());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto keyboard = Fresh();
        const std::filesystem::path file = File(*keyboard);
        std::filesystem::remove(file);
        std::filesystem::remove(file.string() + ".damaged");
        ASSERT_TRUE(core::WriteFileAtomic(file, c.bytes));
        {
            const KeptKeyboard kept(keyboard, file);
            EXPECT_FALSE(kept.Loaded());
            EXPECT_TRUE(std::ranges::equal(keyboard->Memory(), factory));
            EXPECT_FALSE(keyboard->Boot().Running());
        }
        EXPECT_EQ(core::ReadWholeFile(file.string() + ".damaged"), c.bytes);
        // The file now holds the keyboard as it is.
        const auto next = Fresh();
        EXPECT_TRUE(emulator::DecodeKeptState(*core::ReadWholeFile(file), *next));
    }
}

// Without a settings folder nothing is read or written.
TEST_P(KeptKeyboardTest, NoSettingsFolderKeepsNothing)
{
    const auto keyboard = Fresh();
    {
        const KeptKeyboard kept(keyboard, emulator::KeptStatePath({}, *keyboard));
        keyboard->ChangeOnKeyboard([](core::MutableBytes bytes) { bytes[0] ^= 0x21; });
    }
    EXPECT_FALSE(std::filesystem::exists(emulator::KeptStatePath({}, *keyboard)));
}

} // namespace

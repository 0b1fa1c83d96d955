/*
 * Checks three settings files (a profile, the macro store and the light sync file) against three
 * kinds of damage. After a first load writes defaults, the test damages the file, reloads, and
 * expects the damaged bytes moved to ".damaged" and then ".damaged2", defaults written back, and
 * one notice per damaged file naming both paths. A second test takes every kept name first and
 * expects the damaged file to stay as it was.
 */
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "core/light_sync.h"
#include "device/model/profile_store.h"
#include "device/vq47/vq47_description.h"
#include "macro/macro_store.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A settings file that is read but damaged (a byte flipped, cut short, grown) gets defaults, but only after the
// damaged file has been moved aside beside itself, never over an earlier copy; the program is told where it went.
enum class Kind
{
    Profile,
    MacroStore,
    LightSync,
};

enum class Damage
{
    FlippedByte,
    Truncated,
    Longer,
};

struct Case
{
    Kind kind;
    Damage damage;
};

// Indexes by enum value, so both arrays must follow the enum declaration order.
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    static const char* const kKinds[] = {"Profile", "MacroStore", "LightSync"};
    static const char* const kDamages[] = {"FlippedByte", "Truncated", "Longer"};
    return std::string(kKinds[static_cast<int>(info.param.kind)]) + kDamages[static_cast<int>(info.param.damage)];
}

class DamagedFilesTest : public testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        // The hook captures this, so TearDown clears it before the fixture is destroyed.
        core::SetDamagedFileNotice(
            [this](const fs::path& file, const fs::path& kept) { notices.emplace_back(file, kept); });
    }
    void TearDown() override { core::SetDamagedFileNotice(nullptr); }

    fs::path File() const
    {
        // LightSync leaves the switch and uses the return that follows it.
        switch (GetParam().kind) {
        case Kind::Profile:
            return device::ProfileStore(device::kVq47Description, folder.Path()).ProfileFileName(2);
        case Kind::MacroStore:
            return folder.Path() / "macro.lum";
        case Kind::LightSync:
            break;
        }
        return folder.Path() / core::kLightSyncFileName;
    }

    // Reads the file as the program does at start, which writes defaults where it finds none.
    void Load() const
    {
        switch (GetParam().kind) {
        case Kind::Profile: {
            device::ProfileStore store(device::kVq47Description, folder.Path());
            store.Load(-1);
            break;
        }
        case Kind::MacroStore: {
            macro::MacroStore store(File());
            (void)store.LoadMacroStore(false);
            break;
        }
        case Kind::LightSync:
            (void)core::LoadLightSyncFile(File());
            break;
        }
    }

    // A flipped byte changes the middle byte with XOR 0x10; for a 100-byte file that is byte 50.
    // Truncation assumes a non-empty file, which the test asserts before damaging.
    std::vector<std::uint8_t> Damaged(std::vector<std::uint8_t> bytes) const
    {
        switch (GetParam().damage) {
        case Damage::FlippedByte:
            bytes[bytes.size() / 2] ^= 0x10;
            break;
        case Damage::Truncated:
            bytes.resize(bytes.size() - 1);
            break;
        case Damage::Longer:
            bytes.push_back(0);
            break;
        }
        return bytes;
    }

    static std::vector<std::uint8_t> Read(const fs::path& file)
    {
        // A missing file reads as empty.
        return core::ReadWholeFile(file).value_or(std::vector<std::uint8_t>{});
    }

    fwtest::TempFolder folder{"fw-damaged"};
    std::vector<std::pair<fs::path, fs::path>> notices;
};

TEST_P(DamagedFilesTest, TheDamagedFileIsKeptAsideBeforeDefaultsReplaceIt)
{
    // The first load finds no file and writes defaults, which must not count as damage.
    Load();
    const std::vector<std::uint8_t> defaults = Read(File());
    ASSERT_FALSE(defaults.empty()) << "defaults were written at the first start";
    ASSERT_TRUE(notices.empty());

    // Twice: the second copy goes beside the first, which stays as it was.
    std::vector<std::vector<std::uint8_t>> damaged;
    // Each round damages the defaults again, so the second kept copy must go beside the first
    // rather than over it.
    for (const char* suffix : {".damaged", ".damaged2"}) {
        SCOPED_TRACE(suffix);
        damaged.push_back(Damaged(defaults));
        ASSERT_TRUE(core::WriteFileAtomic(File(), damaged.back()));
        Load();
        const fs::path kept = fs::path(File().string() + suffix);
        EXPECT_EQ(Read(kept), damaged.back()) << "the damaged file is kept byte for byte";
        EXPECT_EQ(Read(File()), defaults) << "defaults replace it";
        ASSERT_EQ(notices.size(), damaged.size()) << "told once";
        EXPECT_EQ(notices.back(), std::make_pair(File(), kept));
    }
    // The first kept copy is still exactly the first damaged bytes.
    EXPECT_EQ(Read(fs::path(File().string() + ".damaged")), damaged.front());

    // A whole file is not touched again.
    Load();
    EXPECT_EQ(notices.size(), 2u);
}

// Every kind paired with every damage, nine cases.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFilesTest, testing::ValuesIn([] {
                             std::vector<Case> cases;
                             for (Kind kind : {Kind::Profile, Kind::MacroStore, Kind::LightSync}) {
                                 for (Damage damage : {Damage::FlippedByte, Damage::Truncated, Damage::Longer}) {
                                     cases.push_back({kind, damage});
                                 }
                             }
                             return cases;
                         }()),
                         CaseName);

// When no copy can be made beside it (every name taken), the damaged file stays and nothing is written over it.
TEST(DamagedFileKeeping, AFileThatCannotBeMovedAsideIsNotWrittenOver)
{
    fwtest::TempFolder folder{"fw-damaged-full"};
    const fs::path file = folder.Path() / core::kLightSyncFileName;
    const std::vector<std::uint8_t> damaged(5, 0xAB);
    ASSERT_TRUE(core::WriteFileAtomic(file, damaged));
    // Takes every kept name: copy 1 is ".damaged" and copy n above 1 is ".damaged<n>", for example
    // ".damaged3".
    for (int copy = 1; copy <= core::kMostDamagedCopies; ++copy) {
        const fs::path taken = file.string() + ".damaged" + (copy > 1 ? std::to_string(copy) : "");
        ASSERT_TRUE(core::WriteFileAtomic(taken, damaged));
    }
    (void)core::LoadLightSyncFile(file);
    EXPECT_EQ(core::ReadWholeFile(file).value_or(std::vector<std::uint8_t>{}), damaged);
    // A missing file and a relative path both give no kept copy.
    EXPECT_FALSE(core::KeepDamagedFile(folder.Path() / "missing.bin").has_value());
    EXPECT_FALSE(core::KeepDamagedFile("relative.bin").has_value());
}

} // namespace

/*
 * Tests the model registry, which builds one device model per factory and answers lookups by
 * index. It also tests what acts on those models: the light sync dialog control, its broadcast by
 * kind, and deleting all settings files. Each test builds FakeModel objects through FakeFactory
 * and marks some as present with SetDemo(true) or the demo flag of CreateModels. It then reads
 * back what each fake recorded in lightSyncCalls or deleteCalls. The light sync tests share a
 * fixture whose temporary folder holds the record file. A control there is read before it is
 * edited, and afterwards the file is compared with Saved.
 */
#include "fake_models.h"
#include "tests/support/temp_folder.h"

#include "app/light_sync_control.h"
#include "app/model_registry.h"
#include "app/settings_cleanup.h"
#include "core/file_io.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app::LightSyncControl;
using app::ModelRegistry;
using fakes::FakeModel;

// Captures category and lightSync by value, so each call of the returned factory builds a fresh
// FakeModel. With lightSync false, PresentDeviceMask and Broadcast pass over the model even when
// it is present.
ModelRegistry::Factory FakeFactory(std::uint32_t category, bool lightSync = true)
{
    return [=](device::DeviceServices& services) { return std::make_unique<FakeModel>(services, category, lightSync); };
}

FakeModel& Fake(const ModelRegistry& models, int index)
{
    // The cast holds because every factory here builds a FakeModel. The index must be in range,
    // since At gives null outside it.
    return *static_cast<FakeModel*>(models.At(index));
}

TEST(ModelRegistryTest, CreatesOneObjectPerFactoryInOrder)
{
    fakes::FakeDeviceServices services;
    ModelRegistry models;
    const std::vector<ModelRegistry::Factory> factories = {FakeFactory(1), FakeFactory(2)};
    // The last argument is the demo flag; with false, no model counts as present.
    ASSERT_EQ(models.CreateModels(factories, services, false), ModelRegistry::CreateResult::Ok);
    EXPECT_EQ(models.Count(), 2);
    EXPECT_EQ(models.At(0)->DeviceCategory(), 1u);
    EXPECT_EQ(models.At(1)->DeviceCategory(), 2u);
    // At checks both ends, giving null past the end and for negative indices.
    EXPECT_EQ(models.At(2), nullptr);
    EXPECT_EQ(models.At(-1), nullptr);
    EXPECT_EQ(models.IndexOf(models.At(1)), 1);
    EXPECT_EQ(models.IndexOf(nullptr), -1);
    EXPECT_FALSE(models.At(0)->IsDemo());
    EXPECT_FALSE(models.AnyPresent());

    // A second CreateModels replaces the table rather than adding to it, so the count stays 2.
    // With demo on, every model is present but none is open.
    ASSERT_EQ(models.CreateModels(factories, services, true), ModelRegistry::CreateResult::Ok);
    EXPECT_EQ(models.Count(), 2);
    EXPECT_TRUE(models.At(0)->IsDemo());
    EXPECT_TRUE(models.At(1)->IsDemo());
    EXPECT_TRUE(models.AnyPresent());
    EXPECT_FALSE(models.AnyOpen());
}

// One failing call of CreateModels: how many factories to pass, whether the second yields no
// object, and the result and message lines expected.
struct CreateFailCase
{
    const char* what;
    std::size_t factories;
    bool nullInMiddle;
    ModelRegistry::CreateResult result;
    std::vector<std::string> messages;
};

class ModelRegistryFailTest : public ::testing::TestWithParam<CreateFailCase>
{
};

TEST_P(ModelRegistryFailTest, FailuresLeaveAnEmptyTableAndNameTheirMessages)
{
    const CreateFailCase& c = GetParam();
    fakes::FakeDeviceServices services;
    ModelRegistry models;
    // Builds c.factories copies of one factory. nullInMiddle replaces index 1, so that case needs
    // at least two factories; it uses three.
    std::vector<ModelRegistry::Factory> factories(c.factories, FakeFactory(1));
    if (c.nullInMiddle) {
        factories[1] = [](device::DeviceServices&) { return std::unique_ptr<device::TClassDevice>(); };
    }
    EXPECT_EQ(models.CreateModels(factories, services, false), c.result) << c.what;
    // Every failure leaves Count at 0, including a null object that follows a good one.
    EXPECT_EQ(models.Count(), 0) << c.what;
    // The messages come from the result alone. A count error puts its own line before the general
    // creation line, while an empty object gives only the general line.
    const auto messages = app::CreateFailureMessages(c.result);
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.end()), c.messages) << c.what;
}

// Together with ThirtyTwoModelsFit, these cases bound the count: 0 is too small, 32 fits and 33 is
// too large.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelRegistryFailTest,
    ::testing::Values(
        CreateFailCase{"none",
                       0,
                       false,
                       ModelRegistry::CreateResult::CountTooSmall,
                       {"deviceMaxCount <= 0", "CreateClassDevice...Fail!!"}},
        CreateFailCase{"33",
                       33,
                       false,
                       ModelRegistry::CreateResult::CountTooLarge,
                       {"deviceMaxCount > DEVICE_MAX_COUNT!!", "CreateClassDevice...Fail!!"}},
        CreateFailCase{
            "no object", 3, true, ModelRegistry::CreateResult::CreateFailed, {"CreateClassDevice...Fail!!"}}));

TEST(ModelRegistryTest, ThirtyTwoModelsFit)
{
    fakes::FakeDeviceServices services;
    ModelRegistry models;
    const std::vector<ModelRegistry::Factory> factories(32, FakeFactory(1));
    EXPECT_EQ(models.CreateModels(factories, services, false), ModelRegistry::CreateResult::Ok);
    EXPECT_EQ(models.Count(), 32);
    // Ok maps to no message lines.
    EXPECT_TRUE(app::CreateFailureMessages(ModelRegistry::CreateResult::Ok).empty());
}

TEST(ModelRegistryTest, PresentDeviceMaskCountsPresentLightSyncModelsOnly)
{
    fakes::FakeDeviceServices services;
    ModelRegistry models;
    const std::vector<ModelRegistry::Factory> factories = {FakeFactory(1), FakeFactory(2), FakeFactory(4, false),
                                                           FakeFactory(8)};
    ASSERT_EQ(models.CreateModels(factories, services, false), ModelRegistry::CreateResult::Ok);
    // No model is present yet, so the mask is 0 whatever the categories.
    EXPECT_EQ(models.PresentDeviceMask(), 0u);
    models.At(0)->SetDemo(true);
    models.At(2)->SetDemo(true);
    models.At(3)->SetDemo(true);
    // Models 0, 2 and 3 are present, with categories 1, 4 and 8. Model 2 has light sync off, so
    // the mask ORs 1 and 8 into 9. Model 1, category 2, is absent.
    EXPECT_EQ(models.PresentDeviceMask(), 1u | 8u);
}

class LightSyncControlTest : public ::testing::Test
{
protected:
    // Two keyboard models (category 1), both present; a third one absent.
    void MakeKeyboards()
    {
        const std::vector<ModelRegistry::Factory> factories = {FakeFactory(1), FakeFactory(1), FakeFactory(1)};
        // An ASSERT in a void helper returns only from the helper, and the test body carries on.
        ASSERT_EQ(models_.CreateModels(factories, services_, false), ModelRegistry::CreateResult::Ok);
        models_.At(0)->SetDemo(true);
        models_.At(1)->SetDemo(true);
    }
    std::vector<std::uint8_t> FileBytes() const
    {
        // A missing or unreadable file reads as no bytes, so comparing after a cancel works even
        // when nothing was written.
        return core::ReadWholeFile(folder_ / core::kLightSyncFileName).value_or(std::vector<std::uint8_t>{});
    }

    // temp_ is declared before folder_, so folder_ is taken from a folder that already exists.
    fwtest::TempFolder temp_{"fw-light-sync-control"};
    const fs::path folder_ = temp_.Path();
    fakes::FakeDeviceServices services_;
    ModelRegistry models_;
};

TEST_F(LightSyncControlTest, ConfirmedDialogSavesWritesAndAddressesTheChosenKinds)
{
    struct Case
    {
        std::uint32_t mask;
        bool getsRecord;
    };
    // Mask 1 and mask 3 both hold bit 1, the keyboards' category, so the keyboards get the saved
    // record. Mask 2 leaves them out, but each still gets one call, without a record.
    for (const Case c : {Case{1, true}, Case{2, false}, Case{3, true}}) {
        // Runs on each pass and replaces the models, so every case starts with empty call lists.
        MakeKeyboards();
        LightSyncControl control(folder_ / core::kLightSyncFileName);
        control.Read();
        // Edit gives the callback a working copy. Returning 1 confirms: Edit returns true, keeps
        // the copy as Saved, writes the file and addresses the present models.
        const bool confirmed = control.Edit(
            [&](core::LightSyncRecord& working) {
                working.SetDeviceMask(c.mask);
                working.SetEffect(2);
                return 1;
            },
            models_);
        ASSERT_TRUE(confirmed);
        EXPECT_EQ(control.Saved().DeviceMask(), c.mask);
        // The file on disk parses back to exactly the saved record.
        EXPECT_EQ(core::ParseLightSyncFile(FileBytes()), control.Saved());
        for (int i : {0, 1}) {
            const auto& calls = Fake(models_, i).lightSyncCalls;
            ASSERT_EQ(calls.size(), 1u) << "mask " << c.mask;
            EXPECT_EQ(calls[0].record.has_value(), c.getsRecord) << "mask " << c.mask;
            // The final mark follows whether a record is sent, and a confirmed dialog is never a
            // preview.
            EXPECT_EQ(calls[0].final, c.getsRecord);
            EXPECT_FALSE(calls[0].preview);
            if (c.getsRecord) {
                EXPECT_EQ(*calls[0].record,
                          std::vector<std::uint8_t>(control.Saved().Bytes().begin(), control.Saved().Bytes().end()));
            }
        }
        // Model 2 never got SetDemo, so it is absent.
        EXPECT_TRUE(Fake(models_, 2).lightSyncCalls.empty()) << "an absent model is left alone";
    }
}

TEST_F(LightSyncControlTest, CancelledDialogLeavesFileAndSavedCopy)
{
    MakeKeyboards();
    LightSyncControl control(folder_ / core::kLightSyncFileName);
    control.Read();
    const auto before = FileBytes();
    const core::LightSyncRecord saved = control.Saved();
    // Returning 2 cancels: Edit returns false and drops the changed effect.
    EXPECT_FALSE(control.Edit(
        [](core::LightSyncRecord& working) {
            working.SetEffect(0);
            return 2;
        },
        models_));
    EXPECT_EQ(control.Saved(), saved);
    EXPECT_EQ(FileBytes(), before);
    EXPECT_TRUE(Fake(models_, 0).lightSyncCalls.empty());
    // The next opening starts from the saved copy again.
    control.Edit(
        [&](core::LightSyncRecord& working) {
            EXPECT_EQ(working, saved);
            return 2;
        },
        models_);
}

TEST_F(LightSyncControlTest, BroadcastAddressesModelsByKind)
{
    const std::vector<ModelRegistry::Factory> factories = {FakeFactory(1), FakeFactory(2), FakeFactory(0),
                                                           FakeFactory(1, false)};
    // The demo flag makes all four models present.
    ASSERT_EQ(models_.CreateModels(factories, services_, true), ModelRegistry::CreateResult::Ok);
    core::LightSyncRecord record;
    record.SetDeviceMask(1);

    struct Case
    {
        const core::LightSyncRecord* record;
        int kind;
        std::vector<int> withRecord; // models that get the record
        std::vector<int> withNone;   // models that get none
    };
    // The record's mask is 1. Kind -1 reaches every kind: model 0 (category 1) gets the record,
    // and model 1 (category 2, outside the mask) gets none. Kind 0 reaches only model 0 and kind 1
    // only model 1. Kind 40 reaches nobody. A null record sends none to models 0 and 1. Model 2
    // (category 0) and model 3 (light sync off) get nothing in any case.
    for (const Case& c : {Case{&record, -1, {0}, {1}}, Case{&record, 1, {}, {1}}, Case{&record, 0, {0}, {}},
                          Case{nullptr, -1, {}, {0, 1}}, Case{&record, 40, {}, {}}}) {
        for (int i = 0; i < 4; ++i) {
            // Clears the calls of the previous case so each count starts from zero.
            Fake(models_, i).lightSyncCalls.clear();
        }
        LightSyncControl::Broadcast(models_, c.record, false, true, c.kind);
        for (int i = 0; i < 4; ++i) {
            const auto& calls = Fake(models_, i).lightSyncCalls;
            const bool withRecord = std::find(c.withRecord.begin(), c.withRecord.end(), i) != c.withRecord.end();
            const bool withNone = std::find(c.withNone.begin(), c.withNone.end(), i) != c.withNone.end();
            ASSERT_EQ(calls.size(), withRecord || withNone ? 1u : 0u) << "kind " << c.kind << " model " << i;
            if (!calls.empty()) {
                EXPECT_EQ(calls[0].record.has_value(), withRecord) << "kind " << c.kind << " model " << i;
                // The marks go with a record or a broadcast of none; a model left out by the mask gets none.
                EXPECT_EQ(calls[0].preview, c.record == nullptr || withRecord);
            }
        }
    }
}

TEST_F(LightSyncControlTest, DeleteAllSettingsRemovesTheFilesAndTheEmptyFolder)
{
    const std::vector<ModelRegistry::Factory> factories = {FakeFactory(1), FakeFactory(1)};
    ASSERT_EQ(models_.CreateModels(factories, services_, false), ModelRegistry::CreateResult::Ok);
    // Four names are the application's own files. config_A.ini and DefaultA1.X belong to the
    // models through settingsFiles.
    const std::vector<std::string> names = {"config_main.ini", "lightSyncData.bin", "customDefineColor.txt",
                                            "macro.lum",       "config_A.ini",      "DefaultA1.X"};
    for (const auto& name : names) {
        std::ofstream(folder_ / name) << "x";
    }
    Fake(models_, 0).settingsFiles = {folder_ / "config_A.ini"};
    Fake(models_, 1).settingsFiles = {folder_ / "DefaultA1.X"};

    // Each model is asked once to delete its settings. With every file gone, the folder is removed
    // too.
    app::DeleteAllSettings(folder_, models_);
    EXPECT_EQ(Fake(models_, 0).deleteCalls, 1);
    EXPECT_EQ(Fake(models_, 1).deleteCalls, 1);
    EXPECT_FALSE(fs::exists(folder_));

    // A file that is not ours keeps the folder.
    fs::create_directories(folder_);
    std::ofstream(folder_ / "macro.lum") << "x";
    std::ofstream(folder_ / "notes.txt") << "x";
    app::DeleteAllSettings(folder_, models_);
    // macro.lum still counts as ours and is deleted, while the unknown notes.txt is kept.
    EXPECT_FALSE(fs::exists(folder_ / "macro.lum"));
    EXPECT_TRUE(fs::exists(folder_ / "notes.txt"));
}

TEST_F(LightSyncControlTest, DeleteAllSettingsWithoutAConfigurationFolderDeletesNothing)
{
    // Without a folder the names must not be taken from the current folder.
    fs::create_directories(folder_);
    std::ofstream(folder_ / "macro.lum") << "x";
    std::ofstream(folder_ / "config_main.ini") << "x";
    const fs::path before = fs::current_path();
    // Moves into the folder so that relative names, if resolved against the current folder, would
    // hit these files.
    fs::current_path(folder_);
    // Both an empty path and "." count as having no configuration folder.
    app::DeleteAllSettings(fs::path(), models_);
    app::DeleteAllSettings(fs::path("."), models_);
    // Restores the working folder before the checks, so no failure leaves the process inside the
    // temporary folder.
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(folder_ / "macro.lum"));
    EXPECT_TRUE(fs::exists(folder_ / "config_main.ini"));
}

} // namespace

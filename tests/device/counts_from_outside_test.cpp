/*
 * Feeds macro actions with bad count bytes or unknown words through four ways a key record enters
 * the program: a profile file import, a macro file, a macro store image, and the keyboard's own
 * memory when it attaches. Each path must hold only the cleaned event list, with the count byte
 * equal to its length and the kind, name row and repeat unchanged. Dirts defines the damage and
 * the expected result, each Source returns the action as the program holds it after reading, and
 * Cases pairs every source with every dirt for the parameterised test.
 */
#include "tests/support/fake_device_services.h"
#include "tests/support/model_bench.h"
#include "tests/support/temp_folder.h"

#include "core/file_io.h"
#include "device/key_action.h"
#include "device/model/keyboard_model.h"
#include "device/model/model_factories.h"
#include "device/model/profile_store.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"
#include "macro/macro_files.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace device {
namespace {

// The key index used both for the key record and for the key-action block entry.
constexpr int kKey = 5;
constexpr MacroEvent kPress = KeyEvent(false, 0, 0x04);
constexpr MacroEvent kRelease = KeyEvent(true, 0, 0x04);
// Two words of no known kind: the unused kind, and the release of a device function.
constexpr MacroEvent kUnusedKind = 0x8004;
constexpr MacroEvent kFunctionRelease = 0x7080;

// A macro action whose count byte and words are set as they stand, not as SetEvents would allow.
KeyAction Action(int countByte, const std::vector<MacroEvent>& words)
{
    KeyAction action(ActionKind::Macro, 7, 1, {});
    for (std::size_t i = 0; i < words.size(); ++i) {
        action.SetWord(static_cast<int>(i), words[i]);
    }
    action.MutableBytes()[KeyAction::kCountOffset] = static_cast<std::uint8_t>(countByte);
    return action;
}

std::vector<MacroEvent> Repeated(MacroEvent word, int times)
{
    return std::vector<MacroEvent>(static_cast<std::size_t>(times), word);
}

struct Dirt
{
    std::string name;
    KeyAction action;
    std::vector<MacroEvent> cleanEvents;
};

// For counts above kMaxEvents the clean list is kMaxEvents events. Unknown words are dropped and
// the rest keep their order, so {press, unused, function release, release} cleans to {press,
// release}.
std::vector<Dirt> Dirts()
{
    std::vector<MacroEvent> withUnknown = Repeated(kPress, KeyAction::kMaxEvents);
    // One unknown word among kMaxEvents presses, so the cleaned list has kMaxEvents - 1 presses.
    withUnknown[10] = kUnusedKind;
    return {
        {"CountAbove125", Action(200, Repeated(kPress, KeyAction::kMaxEvents)),
         Repeated(kPress, KeyAction::kMaxEvents)},
        {"CountOf255", Action(255, Repeated(kRelease, KeyAction::kMaxEvents)),
         Repeated(kRelease, KeyAction::kMaxEvents)},
        {"UnknownWordsLeave", Action(4, {kPress, kUnusedKind, kFunctionRelease, kRelease}), {kPress, kRelease}},
        {"CountAbove125AndAnUnknownWord", Action(130, withUnknown), Repeated(kPress, KeyAction::kMaxEvents - 1)},
    };
}

// Where a key record comes from outside: the action as the program holds it after reading it from there.
struct Source
{
    std::string name;
    std::function<KeyAction(const KeyAction& dirty, const std::filesystem::path& folder)> read;
};

ButtonRecord RecordWith(const KeyAction& action)
{
    ButtonRecord record;
    record.SetName("Dirty");
    record.SetAction(action);
    return record;
}

// A factory profile whose key holds the action in its record and in the key-action block.
ModelProfile ProfileWith(const ModelDescription& model, const KeyAction& action)
{
    ModelProfile profile = ModelProfile::Factory(model, 0);
    profile.SetKeyRecord(kKey, RecordWith(action));
    profile.CopyActionsToBlock();
    profile.UpdateBlockChecksums();
    profile.UpdateChecksum();
    return profile;
}

KeyAction ReadFromProfileFile(const KeyAction& dirty, const std::filesystem::path& folder)
{
    const ModelDescription& model = DescriptionOf(ModelKind::Vq47);
    const std::filesystem::path file = folder / "imported.NFW";
    EXPECT_TRUE(core::WriteFileAtomic(file, ProfileWith(model, dirty).Bytes()));
    ProfileStore store(model, folder);
    // Imports into profile 1. The imported profile must still pass its checksum after cleaning.
    EXPECT_TRUE(store.Import(1, file));
    const ModelProfile& profile = *store.Profile(1);
    EXPECT_TRUE(profile.HasValidChecksum());
    // The block entry for the key must match the record's action, so the cleaned action is what
    // the keyboard would receive.
    EXPECT_EQ(*KeyAction::FromBytes(profile.KeyActionEntry(kKey)), profile.KeyRecord(kKey)->Action())
        << "the block the keyboard is sent holds the same cleaned action";
    return profile.KeyRecord(kKey)->Action();
}

KeyAction ReadFromMacroFile(const KeyAction& dirty, const std::filesystem::path&)
{
    // Round trip through serialise and parse. A failed parse gives a default action so the
    // remaining expectations still run.
    const auto record = macro::ParseMacroFile(macro::SerialiseMacroFile(RecordWith(dirty)));
    EXPECT_TRUE(record.has_value());
    return record ? record->Action() : KeyAction{};
}

KeyAction ReadFromMacroStore(const KeyAction& dirty, const std::filesystem::path&)
{
    macro::MacroStoreImage image;
    // Only slot 0 is in use.
    image.count = 1;
    image.slots[0] = RecordWith(dirty);
    const auto read = macro::ParseMacroStore(macro::SerialiseMacroStore(image));
    EXPECT_TRUE(read.has_value());
    return read ? read->slots[0].Action() : KeyAction{};
}

// The keyboard's memory holds the action for the key: attaching adopts it cleaned and writes it back cleaned.
KeyAction ReadFromKeyboard(const KeyAction& dirty, const std::filesystem::path& folder)
{
    fake::FakeDeviceServices services;
    services.configFolder = folder;
    // The emulated controller runs on the fake services' loop. The model is registered with both
    // the services and the event table before the keyboard is plugged in.
    emulator::EmulatedHidController controller(services.Loop());
    services.SetHid(&controller);
    const auto owner = FactoryFor(ModelKind::Vq47)(services);
    auto& model = dynamic_cast<TKeyboardModel&>(*owner);
    services.SetModels({&model});
    fake::ModelTableEvents events({&model});
    controller.SetEvents(&events);

    const ModelDescription& description = model.Description();
    const MemoryMap memory = MakeMemoryMap(description.Protocol());
    auto keyboard = std::make_shared<emulator::SoftwareKeyboard>(ModelKind::Vq47);
    EXPECT_TRUE(keyboard->SetMemory(fwtest::MemoryOf(ProfileWith(description, dirty))));
    controller.Plug(keyboard);
    // Drain runs the queued attach work, so the model is open and has written back by the time the
    // checks run.
    services.Drain();
    EXPECT_TRUE(model.IsOpen());

    // Address of this key's entry: the key-action base plus kKey strides.
    const std::size_t entry = memory.keyActions.address + kKey * protocol::kKeyActionStride;
    const KeyAction sent = *KeyAction::FromBytes(keyboard->Memory().subspan(entry));
    const KeyAction adopted = model.Profiles().Active().KeyRecord(kKey)->Action();
    EXPECT_EQ(sent, adopted) << "the keyboard was sent the cleaned action";
    return adopted;
}

struct Case
{
    Source source;
    Dirt dirt;
};

// Each test gets its own temporary folder for the sources that write files.
class CountsFromOutsideTest : public testing::TestWithParam<Case>
{
protected:
    fwtest::TempFolder folder{"fw-outside"};
};

TEST_P(CountsFromOutsideTest, AKeyRecordIsCleanedBeforeItIsKept)
{
    const Dirt& dirt = GetParam().dirt;
    const KeyAction held = GetParam().source.read(dirt.action, folder.Path());
    EXPECT_EQ(held.CountByte(), dirt.cleanEvents.size());
    EXPECT_EQ(held.Events(), dirt.cleanEvents);
    EXPECT_EQ(held.Kind(), dirt.action.Kind());
    EXPECT_EQ(held.NameRow(), dirt.action.NameRow());
    EXPECT_EQ(held.Repeat(), dirt.action.Repeat());
    // Slots from the cleaned count up to the lesser of the old count and 125 must be zero, so
    // dropped words do not linger behind the new count.
    for (int slot = static_cast<int>(dirt.cleanEvents.size()); slot < std::min<int>(dirt.action.CountByte(), 125);
         ++slot) {
        EXPECT_EQ(held.Word(slot), 0) << "slot " << slot << " the cleaned list left";
    }
}

// Every source is paired with every dirt.
std::vector<Case> Cases()
{
    const std::vector<Source> sources = {
        {"ProfileFile", ReadFromProfileFile},
        {"MacroFile", ReadFromMacroFile},
        {"MacroStore", ReadFromMacroStore},
        {"Keyboard", ReadFromKeyboard},
    };
    std::vector<Case> cases;
    for (const Source& source : sources) {
        for (const Dirt& dirt : Dirts()) {
            cases.push_back({source, dirt});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sources, CountsFromOutsideTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& tested) {
                             // The test name joins source and dirt names, for example
                             // ProfileFileCountOf255.
                             return tested.param.source.name + tested.param.dirt.name;
                         });

TEST(CountsFromOutsideTest, ACleanActionIsLeftAsItIs)
{
    // Count 3 covers exactly the three valid events. The unknown word in slot 3 lies past the
    // count.
    KeyAction action = Action(3, {kPress, DelayEvent(20), kRelease});
    action.SetWord(3, kUnusedKind);
    const KeyAction before = action;
    // Clean returns false and changes nothing, because words past the count are not inspected.
    EXPECT_FALSE(action.Clean());
    EXPECT_EQ(action, before);
}

} // namespace
} // namespace device

/*
 * Holds the macro library in memory as one MacroStoreImage bound to a file path. LoadMacroStore
 * and SaveMacroStore move the image to and from that file. The slot functions only touch the first
 * count slots, and Remove shifts later slots down, so the used slots stay packed at the front. The
 * Adopt functions take a key's macro action, match it to a library macro by events or by name, or
 * else append it under a free name and save. Both Adopt functions end by telling every reload
 * listener.
 */
#include "macro/macro_store.h"

#include "core/file_io.h"
#include "core/text.h"
#include "device/assign_menu.h"

#include <algorithm>
#include <system_error>

namespace macro {

namespace {

// RecordFlags of a new macro: delays recorded, new recordings go after the selected event.
constexpr std::uint8_t kNewRecordFlags = ButtonRecord::kRecordDelays | ButtonRecord::kInsertAfter;
constexpr std::int32_t kNewFixedDelay = 20;
// Adoption keeps the hot-key dialog's bytes (41..45) of the key record and resets the rest of the header.
constexpr std::size_t kAdoptResetEnd = ButtonRecord::kHotKeyNoneOffset;

bool SameCountedWords(const KeyAction& a, const KeyAction& b)
{
    // Different count bytes mean different macros. Only the counted words are compared, so bytes
    // after the last event never matter.
    if (a.CountByte() != b.CountByte()) {
        return false;
    }
    // Each event word takes two bytes.
    const std::size_t length = 2 * static_cast<std::size_t>(a.EventCount());
    const core::Bytes x = a.Bytes().subspan(KeyAction::kEventsOffset, length);
    const core::Bytes y = b.Bytes().subspan(KeyAction::kEventsOffset, length);
    return std::equal(x.begin(), x.end(), y.begin());
}

std::string AdoptedName(int number)
{
    return core::FormatText("[%05d]", number);
}

} // namespace

ButtonRecord NewMacroRecord()
{
    ButtonRecord record;
    record.SetRepeatTimes(1);
    record.SetRecordFlags(kNewRecordFlags);
    record.SetFixedDelay(kNewFixedDelay);
    record.SetByte(ButtonRecord::kRepeatModeTimesOffset, 1);
    record.SetAction(device::DefaultMacroAction());
    return record;
}

std::string SuffixedName(std::string_view base, int number)
{
    // Lengths are measured in UTF-16 units, the unit kNameChars is compared against; suffix "#12"
    // is 3 units, so the base is cut to kNameChars - 3.
    const std::u16string suffix = core::Utf8ToUtf16(core::FormatText("#%d", number));
    const std::u16string wide = core::Utf8ToUtf16(base);
    // A suffix at least as long as the name field leaves no room for the base.
    const std::size_t room = suffix.size() < ButtonRecord::kNameChars ? ButtonRecord::kNameChars - suffix.size() : 0;
    return core::Utf16ToUtf8(std::u16string(device::CutUtf16(wide, room)) + suffix);
}

MacroStore::MacroStore(std::filesystem::path file) : file_(std::move(file)) {}

const ButtonRecord* MacroStore::Macro(int index) const
{
    // Slots at or past the count are never handed out.
    if (index < 0 || index >= image_.count) {
        return nullptr;
    }
    return &image_.slots[static_cast<std::size_t>(index)];
}

std::vector<std::string> MacroStore::Names() const
{
    std::vector<std::string> names;
    for (int i = 0; i < image_.count; ++i) {
        names.push_back(image_.slots[static_cast<std::size_t>(i)].Name());
    }
    return names;
}

bool MacroStore::LoadMacroStore(bool forList)
{
    std::optional<MacroStoreImage> image;
    // Anything but the exact length is damaged; no need to read a longer file at all.
    const core::FileRead file = core::ReadFile(file_, store_file::kSize);
    if (file.status == core::FileStatus::Read) {
        image = ParseMacroStore(file.bytes);
    }
    if (!image) {
        image_ = MacroStoreImage{};
        // A store that is there but cannot be read, or is damaged and cannot be moved aside, is left as it is; the
        // empty one lives in memory only.
        if (core::MayReplaceWithDefaults(file_, file.status)) {
            (void)SaveMacroStore();
        }
        // Returns false also when the empty default was written to the file.
        return false;
    }
    image_ = *image;
    if (forList) {
        // In list mode the last two name bytes of each used macro are zeroed in the in-memory
        // image.
        for (int i = 0; i < image_.count; ++i) {
            ButtonRecord& record = image_.slots[static_cast<std::size_t>(i)];
            record.SetByte(ButtonRecord::kNameBytes - 2, 0);
            record.SetByte(ButtonRecord::kNameBytes - 1, 0);
        }
    }
    return true;
}

bool MacroStore::SaveMacroStore() const
{
    if (file_.has_parent_path()) {
        // The parent folders are created first so that a first save into a new folder can succeed.
        core::CreatePrivateFolders(file_.parent_path());
    }
    return core::WriteFileAtomic(file_, SerialiseMacroStore(image_));
}

int MacroStore::FindMacroByName(std::string_view name) const
{
    for (int i = 0; i < image_.count; ++i) {
        // Names must match exactly; the empty name finds the first unnamed macro.
        if (image_.slots[static_cast<std::size_t>(i)].Name() == name) {
            return i;
        }
    }
    return -1;
}

int MacroStore::FindMacroByEvents(const KeyAction& action, int from) const
{
    // A negative from is treated as 0.
    for (int i = std::max(from, 0); i < image_.count; ++i) {
        if (SameCountedWords(image_.slots[static_cast<std::size_t>(i)].Action(), action)) {
            return i;
        }
    }
    return -1;
}

std::optional<std::string> MacroStore::FirstFreeName(const std::function<std::string(int)>& nameOf, int first,
                                                     int last) const
{
    // Tries first..last inclusive; none when every name in that range is taken.
    for (int number = first; number <= last; ++number) {
        std::string name = nameOf(number);
        if (FindMacroByName(name) < 0) {
            return name;
        }
    }
    return std::nullopt;
}

int MacroStore::Append(const ButtonRecord& record)
{
    if (IsFull()) {
        return -1;
    }
    image_.slots[static_cast<std::size_t>(image_.count)] = record;
    // Returns the old count as the new index, then increments it, so slots stay packed.
    return image_.count++;
}

bool MacroStore::Replace(int index, const ButtonRecord& record)
{
    if (Macro(index) == nullptr) {
        return false;
    }
    image_.slots[static_cast<std::size_t>(index)] = record;
    return true;
}

bool MacroStore::SetName(int index, std::string_view name)
{
    if (Macro(index) == nullptr) {
        return false;
    }
    image_.slots[static_cast<std::size_t>(index)].SetName(name);
    return true;
}

bool MacroStore::Remove(int index)
{
    if (Macro(index) == nullptr) {
        return false;
    }
    const auto begin = image_.slots.begin();
    // Later slots move down one place and keep their order; the freed last slot is zeroed, like
    // the zero slots in the file.
    std::move(begin + index + 1, begin + image_.count, begin + index);
    --image_.count;
    image_.slots[static_cast<std::size_t>(image_.count)] = ButtonRecord{};
    return true;
}

void MacroStore::AdoptUnnamedMacro(ButtonRecord& keyRecord)
{
    KeyAction action = keyRecord.Action();
    // An action without events has nothing to adopt.
    if (action.CountByte() == 0) {
        return;
    }
    // Reloading first means the match and the append work on the file's current contents; if the
    // load fails, the image is the empty library.
    LoadMacroStore(false);
    ButtonRecord reset;
    // Bytes 0 up to kHotKeyNoneOffset are reset, the name included.
    keyRecord.CopyRangeFrom(reset, 0, kAdoptResetEnd);
    keyRecord.SetRecordFlags(kNewRecordFlags);
    keyRecord.SetFixedDelay(kNewFixedDelay);
    // A repeat of 0 (while held) still stores 1 as the times value.
    keyRecord.SetRepeatTimes(action.Repeat() != 0 ? action.Repeat() : 1);
    // The mode bytes are rebuilt from the action, in the same order of precedence as
    // ApplyPlaybackMode.
    if (action.UntilPress()) {
        keyRecord.SetByte(ButtonRecord::kRepeatModeUntilPressOffset, 1);
    } else if (action.Repeat() != 0) {
        keyRecord.SetByte(ButtonRecord::kRepeatModeTimesOffset, 1);
    } else {
        keyRecord.SetByte(ButtonRecord::kRepeatModeUntilReleaseOffset, 1);
    }

    // Matching is by events only; the first macro with the same counted words lends its name.
    const int found = FindMacroByEvents(action, 0);
    if (found >= 0) {
        keyRecord.CopyNameFrom(*Macro(found));
    } else if (const std::optional<std::string> name = FirstFreeName(AdoptedName, 0, kMaxMacros - 1);
               name && !IsFull()) {
        ButtonRecord added = NewMacroRecord();
        added.SetName(*name);
        added.SetAction(action);
        // Cannot fail here, since IsFull was checked just above.
        Append(added);
        keyRecord.CopyNameFrom(added);
        (void)SaveMacroStore();
    }
    // Listeners are told even when nothing was added or renamed.
    NotifyReload();
}

void MacroStore::AdoptNamedMacro(ButtonRecord& keyRecord)
{
    if (keyRecord.Action().CountByte() == 0) {
        return;
    }
    LoadMacroStore(false);
    MatchOrAddNamed(keyRecord);
    NotifyReload();
}

void MacroStore::MatchOrAddNamed(ButtonRecord& keyRecord)
{
    const KeyAction action = keyRecord.Action();
    const std::string name = keyRecord.Name();
    const int byName = FindMacroByName(name);
    if (byName < 0) {
        // A free name means the key's record goes into the library as it is, under that name.
        AddAdopted(keyRecord, name);
        return;
    }
    const int byEvents = FindMacroByEvents(action, byName);
    // The search starts at byName, so a result equal to byName means the macro of that name
    // already has these events and nothing changes.
    if (byEvents == byName) {
        return;
    }
    // If "Fire" holds other events and "Fire#1" holds these, the key is renamed "Fire#1"; the
    // first free suffix before any such match gets a new macro.
    for (int number = 1; number <= kMaxMacros; ++number) {
        const std::string candidate = SuffixedName(name, number);
        const int index = FindMacroByName(candidate);
        if (index < 0) {
            AddAdopted(keyRecord, candidate);
            return;
        }
        if (index == byEvents) {
            keyRecord.CopyNameFrom(*Macro(index));
            return;
        }
    }
    // When all 100 suffixed names are taken by other macros, the key takes the name of the events
    // match, if there is one; byEvents -1 gives null here.
    if (const ButtonRecord* same = Macro(byEvents)) {
        keyRecord.CopyNameFrom(*same);
    }
}

void MacroStore::AddAdopted(ButtonRecord& keyRecord, std::string_view name)
{
    if (IsFull()) {
        return;
    }
    // The name is set on the key record before appending, so the key and the new macro share it.
    keyRecord.SetName(name);
    // The key's header (its name and dialog state) and its action become the new macro.
    Append(keyRecord);
    (void)SaveMacroStore();
}

int MacroStore::AddReloadListener(ReloadListener listener)
{
    // Ids count up from nextListenerId_ and are not reused after removal.
    const int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void MacroStore::RemoveReloadListener(int id)
{
    // An unknown id removes nothing.
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void MacroStore::NotifyReload() const
{
    // A listener may remove itself while being told.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) {
        if (listener) {
            listener();
        }
    }
}

} // namespace macro

#pragma once

#include "device/key_action.h"
#include "macro/macro_files.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace macro {

using device::KeyAction;

// A new macro: no name, repeated once, delays recorded, new recordings after the selected event, 20 ms
// fixed delay, and the default macro action.
ButtonRecord NewMacroRecord();

constexpr int kMaxNameChars = static_cast<int>(ButtonRecord::kNameChars);

// A clashing name with "#n" appended, its base cut so that the whole stays within 15 characters.
std::string SuffixedName(std::string_view base, int number);

// The library of up to 100 named macros, in memory exactly as in its file. One object of the program holds
// it; the macro manager, the device layer and the main window work on that one object.
class MacroStore
{
public:
    explicit MacroStore(std::filesystem::path file);

    const std::filesystem::path& File() const { return file_; }
    int Count() const { return image_.count; }
    bool IsFull() const { return image_.count >= kMaxMacros; }
    // Null outside 0..Count()-1.
    const ButtonRecord* Macro(int index) const;
    std::vector<std::string> Names() const;

    // Reads the file. A missing or damaged file (wrong length, count above 100, wrong sum) empties the
    // library and writes the empty one at once; returns whether the file was good. For the manager's list
    // the last name word of every macro is cleared, whatever the file held there.
    bool LoadMacroStore(bool forList);
    // Creates the folder when missing; a failure to write changes nothing on disk and is only reported.
    [[nodiscard]] bool SaveMacroStore() const;

    // First macro of exactly this name; the empty name finds the first unnamed macro. -1 when none.
    int FindMacroByName(std::string_view name) const;
    // First macro at or after from (negative: 0) with the same event count and the same counted words.
    int FindMacroByEvents(const KeyAction& action, int from) const;
    bool NameInUse(std::string_view name) const { return !name.empty() && FindMacroByName(name) >= 0; }
    // The first of the names nameOf(first..last) that no macro carries.
    std::optional<std::string> FirstFreeName(const std::function<std::string(int)>& nameOf, int first, int last) const;

    // Adds a record at the end; -1 when the library is full.
    int Append(const ButtonRecord& record);
    [[nodiscard]] bool Replace(int index, const ButtonRecord& record);
    // Clears the 32 name bytes and stores at most 15 characters.
    [[nodiscard]] bool SetName(int index, std::string_view name);
    // Moves the following macros down; the freed last slot becomes zero.
    [[nodiscard]] bool Remove(int index);

    // Key records that come from a keyboard or a profile file: make sure the macro on the key is in the
    // library, under the name the key record carries (or give the key the library's name for it).
    void AdoptUnnamedMacro(ButtonRecord& keyRecord);
    void AdoptNamedMacro(ButtonRecord& keyRecord);

    // An open macro window is told after an adoption has reloaded (and perhaps extended) the library, so it
    // can reload and reselect its macro by name (a hidden window waits until it is shown).
    using ReloadListener = std::function<void()>;
    int AddReloadListener(ReloadListener listener);
    void RemoveReloadListener(int id);

private:
    void NotifyReload() const;
    void MatchOrAddNamed(ButtonRecord& keyRecord);
    void AddAdopted(ButtonRecord& keyRecord, std::string_view name);

    std::filesystem::path file_;
    MacroStoreImage image_;
    std::vector<std::pair<int, ReloadListener>> listeners_;
    int nextListenerId_ = 1;
};

} // namespace macro

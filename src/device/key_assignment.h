#pragma once

#include "core/bytes.h"
#include "device/assign_menu.h"
#include "device/key_action.h"
#include "device/text_lookup.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace device {

// The parts of one profile that hold what its keys do, each an array by key index 0..103.
struct KeyAssignmentAreas
{
    core::MutableBytes buttonRecords; // 104 x ButtonRecord
    core::MutableBytes launchPaths;   // 104 x kKeyTextAreaSize
    core::MutableBytes keyStrings;    // 104 x kKeyTextAreaSize
    core::MutableBytes customKeys;    // kCustomKeyTableSize

    // A model has as many key indices as its profile has records (at most 104); every area must hold them all.
    int KeyCount() const;
    bool IsValid() const;
    bool HasKey(int keyIndex) const;
    std::optional<ButtonRecord> Record(int keyIndex) const;
    [[nodiscard]] bool StoreRecord(int keyIndex, const ButtonRecord& record);
    std::string LaunchPath(int keyIndex) const;
    std::string KeyString(int keyIndex) const;
    std::uint16_t CustomKey(int keyIndex) const;
};

enum class AssignResult
{
    Assigned,     // the key's action changed
    CustomKeySet, // the key's custom code changed; its action did not
    NeedsDialog,  // the item's dialog makes the record: DialogWorkingCopy, then CommitDialogRecord
    Unchanged,    // bad key index, separator, submenu, or an empty launch path or text
};

// Assigns a menu item to a key. Launch and text items take the text the user entered (at most 520
// characters are kept).
AssignResult AssignAction(KeyAssignmentAreas& areas, int keyIndex, const AssignMenuItem& item,
                          std::string_view enteredText = {});

// The 300-byte record a key dialog edits: the key's whole record for the hot-key and macro dialogs, only its
// action for the repeat dialogs; the item's action replaces it when it is of another function.
std::optional<ButtonRecord> DialogWorkingCopy(const KeyAssignmentAreas& areas, int keyIndex,
                                              const AssignMenuItem& item);
[[nodiscard]] bool CommitDialogRecord(KeyAssignmentAreas& areas, int keyIndex, const ButtonRecord& record);

// Keys 0..103 only.
[[nodiscard]] bool SetCustomKey(KeyAssignmentAreas& areas, int keyIndex, std::uint16_t code);

// Summary text of the hot-key and repeat dialogs (modes 0, 1, 2) for a key record.
using DialogSummary = std::function<std::string(const ButtonRecord& record, int mode)>;

struct ActionCaptionText
{
    std::string text;
    int nameRow = -1;
};
ActionCaptionText ActionCaption(const KeyAssignmentAreas& areas, int keyIndex, const TextLookup& texts,
                                const DialogSummary& summary);
// What the assignment page shows for a key: its action's caption, or for a key without an assignment its
// custom key ("Custom keys: F1"), or nothing.
std::string AssignmentPageCaption(const KeyAssignmentAreas& areas, int keyIndex, const TextLookup& texts,
                                  const DialogSummary& summary);

// The first menu item (children before their item, in menu order) whose action is the same function.
const AssignMenuItem* FindMenuAction(const KeyAction& action);
// Gives an action read back from a keyboard its menu name, or makes an unknown one "Button off".
bool NormaliseReadBackAction(KeyAction& action);

} // namespace device

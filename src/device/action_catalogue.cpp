/*
 * Holds the fixed data behind the assignment menu: every built-in key action, built once into a
 * static vector of menu item and record pairs, and the seven user key usage groups whose entries
 * name plain key usages. Make packs a kind, a name row, a repeat count and event words into a
 * KeyAction, and can write one extra word after the events. BuiltInAction finds an action by
 * linear search in catalogue order. UserKeyEntryCaption turns a user key entry into display text
 * from its row, its fixed caption or the key tables' name for its usage.
 */
#include "device/action_catalogue.h"

#include "device/key_tables.h"

#include <initializer_list>

namespace device {

namespace {

// Dialog-made actions start from a record with no events; the firmware's own tables leave a 10 ms delay
// word in the first slot, and the keyboard compares whole records, so it stays.
constexpr MacroEvent kLeftoverDelay = 0xC00A;

// The leftover word goes into the slot right after the last event, so with an empty event list it
// lands in slot 0. A leftover of 0 writes nothing, which is why 0 serves as "none" here.
KeyAction Make(ActionKind kind, std::uint8_t nameRow, std::uint8_t repeat, std::initializer_list<MacroEvent> events,
               MacroEvent leftover = 0)
{
    KeyAction action(kind, nameRow, repeat, std::span<const MacroEvent>(events.begin(), events.size()));
    if (leftover != 0) {
        action.SetWord(static_cast<int>(events.size()), leftover);
    }
    return action;
}

// The second Make argument is the text row of the action's name and the third is passed to
// KeyAction as its repeat count. MacroManagement and MacroSelect build identical records and
// differ only in the menu item that offers them. BuiltInAction returns the first entry whose item
// matches, so a repeated item name would hide any later entry with that name.
std::vector<CatalogueAction> BuildCatalogue()
{
    using K = ActionKind;
    return {
        {"MacroManagement", Make(K::Macro, 7, 1, {}, kLeftoverDelay)},
        {"MacroSelect", Make(K::Macro, 7, 1, {}, kLeftoverDelay)},
        {"KeyboardRepeat", Make(K::KeyRepeat, 17, 0, {}, kLeftoverDelay)},
        {"MouseBtnRepeat", Make(K::MouseRepeat, 18, 0, {}, kLeftoverDelay)},
        {"HotKey", Make(K::HotKey, 19, 0, {}, kLeftoverDelay)},
        {"MouseBtnLeft", Make(K::Mouse, 13, 0, {0x2001})},
        {"MouseBtnRight", Make(K::Mouse, 14, 0, {0x2002})},
        {"MouseBtnMid", Make(K::Mouse, 15, 0, {0x2004})},
        {"MouseBtn4B", Make(K::Mouse, 20, 0, {0x2008})},
        {"MouseBtn5F", Make(K::Mouse, 21, 0, {0x2010})},
        {"MouseBtnLDBClick", Make(K::Mouse, 16, 2, {0x2001, 0xC014, 0x6001, 0xC014})},
        {"TiltLeft", Make(K::Mouse, 57, 0, {0x2080})},
        {"TiltRight", Make(K::Mouse, 58, 0, {0x2040})},
        {"FireButton", Make(K::Mouse, 61, 0, {0x2001, 0x6001})},
        {"ScrollUp", Make(K::Mouse, 59, 1, {0x2100})},
        {"ScrollDown", Make(K::Mouse, 60, 1, {0x2F00})},
        {"MediaCenter", Make(K::Multimedia, 22, 0, {0x1183})},
        {"PreviousTrack", Make(K::Multimedia, 23, 0, {0x10B6})},
        {"NextTrack", Make(K::Multimedia, 24, 0, {0x10B5})},
        {"PlayPause", Make(K::Multimedia, 25, 0, {0x10CD})},
        {"Stop", Make(K::Multimedia, 26, 0, {0x10B7})},
        {"Mute", Make(K::Multimedia, 27, 0, {0x10E2})},
        {"VolInc", Make(K::Multimedia, 28, 0, {0x10E9})},
        {"VolDec", Make(K::Multimedia, 29, 0, {0x10EA})},
        {"Copy", Make(K::Editing, 36, 0, {0x0100, 0x0006})},
        {"Cut", Make(K::Editing, 37, 0, {0x0100, 0x001B})},
        {"New", Make(K::Editing, 38, 0, {0x0100, 0x0011})},
        {"Open", Make(K::Editing, 39, 0, {0x0100, 0x0012})},
        {"Paste", Make(K::Editing, 40, 0, {0x0100, 0x0019})},
        {"Print", Make(K::Editing, 41, 0, {0x0100, 0x0013})},
        {"Repeat", Make(K::Editing, 42, 0, {0x0100, 0x001C})},
        {"Save", Make(K::Editing, 43, 0, {0x0100, 0x0016})},
        {"SelectAll", Make(K::Editing, 44, 0, {0x0100, 0x0004})},
        {"Cancel", Make(K::Editing, 45, 0, {0x0100, 0x001D})},
        {"Search", Make(K::System, 49, 0, {0x0100, 0x0009})},
        {"MyComputer", Make(K::System, 46, 0, {0x1194})},
        {"ACHome", Make(K::System, 47, 0, {0x1223})},
        {"CloseWindow", Make(K::System, 48, 1, {0x0400, 0x003D, 0xC00A, 0x403D, 0x4400})},
        {"Max", Make(K::System, 50, 1, {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x001B, 0xC00A, 0x401B})},
        {"Min", Make(K::System, 51, 1, {0x0400, 0x002C, 0xC00A, 0x402C, 0x4400, 0xC00A, 0x0011, 0xC00A, 0x4011})},
        {"Desktop", Make(K::System, 52, 0, {0x0800, 0x0007})},
        {"Execute", Make(K::System, 53, 0, {0x0800, 0x0015})},
        {"Calculator", Make(K::System, 63, 0, {0x1192})},
        {"Email", Make(K::System, 64, 0, {0x118A})},
        {"Favorites", Make(K::System, 65, 0, {0x122A})},
        {"WebForward", Make(K::System, 66, 0, {0x1225})},
        {"WebBackward", Make(K::System, 67, 0, {0x1224})},
        {"WebStop", Make(K::System, 68, 0, {0x1226})},
        {"WebRefresh", Make(K::System, 69, 0, {0x1227})},
        {"WebSearch", Make(K::System, 70, 0, {0x1221})},
        {"DpiCycle", Make(K::Device, 30, 1, {0x3004})},
        {"DpiInc", Make(K::Device, 31, 1, {0x3005})},
        {"DpiDec", Make(K::Device, 32, 1, {0x3006})},
        {"ReportRateCycle", Make(K::Device, 33, 1, {0x3001})},
        {"ReportRateInc", Make(K::Device, 34, 1, {0x3002})},
        {"ReportRateDec", Make(K::Device, 35, 1, {0x3003})},
        {"Shift", Make(K::Device, 56, 1, {0x3007})},
        {"KeyDisabled", Make(K::System, 77, 1, {})},
        {"WindowsKey", Make(K::System, 62, 0, {0x0800})},
        {"OpenDriver", Make(K::Device, 71, 1, {0x30F0})},
        {"ProfileCycle", Make(K::Device, 73, 1, {0x30F1})},
        {"ProfileUp", Make(K::Device, 74, 1, {0x30F2})},
        {"ProfileDown", Make(K::Device, 75, 1, {0x30F3})},
        {"AssignLaunch", Make(K::Device, 76, 1, {0x3080})},
        {"AssignString", Make(K::Device, 101, 1, {0x30C0})},
    };
}

// IsSeparator recognises exactly this all-default entry (row -1, code 0, no caption), so a real
// entry must never be left all default. Inside a group's list it marks a divider.
constexpr UserKeyEntry kSeparator{};

// These entries carry text rows, so UserKeyEntryCaption shows the language text instead of a
// key-table name. Their codes are the same words that the Multimedia and System catalogue actions
// use.
constexpr UserKeyEntry kMultimediaKeys[] = {
    {22, 0x1183}, {23, 0x10B6}, {24, 0x10B5}, {25, 0x10CD}, {26, 0x10B7}, {27, 0x10E2}, {28, 0x10E9},
    {29, 0x10EA}, kSeparator,   {46, 0x1194}, {63, 0x1192}, {64, 0x118A}, kSeparator,   {47, 0x1223},
    {65, 0x122A}, {66, 0x1225}, {67, 0x1224}, {68, 0x1226}, {69, 0x1227}, {70, 0x1221},
};

// Entries with row -1 have no text row and no fixed caption, so their caption comes from
// KeyNameOfUsage of the code.
constexpr UserKeyEntry kFunctionKeys[] = {
    {-1, 0x003A}, {-1, 0x003B}, {-1, 0x003C}, {-1, 0x003D}, {-1, 0x003E}, {-1, 0x003F},
    {-1, 0x0040}, {-1, 0x0041}, {-1, 0x0042}, {-1, 0x0043}, {-1, 0x0044}, {-1, 0x0045},
};

constexpr UserKeyEntry kControlKeys[] = {
    {-1, 0x0028}, {-1, 0x0029}, {-1, 0x002A}, {-1, 0x002B}, {-1, 0x0046}, {-1, 0x0049}, {-1, 0x004C}, {-1, 0x0048},
    {-1, 0x0065}, {-1, 0x0039}, {-1, 0x0047}, kSeparator,   {-1, 0x0052}, {-1, 0x0051}, {-1, 0x0050}, {-1, 0x004F},
    {-1, 0x004A}, {-1, 0x004D}, {-1, 0x004B}, {-1, 0x004E}, kSeparator,   {-1, 0x00E0}, {-1, 0x00E1}, {-1, 0x00E2},
    {-1, 0x00E3}, {-1, 0x00E4}, {-1, 0x00E5}, {-1, 0x00E6}, {-1, 0x00E7},
};

constexpr UserKeyEntry kNumberKeys[] = {
    {-1, 0x001E}, {-1, 0x001F}, {-1, 0x0020}, {-1, 0x0021}, {-1, 0x0022}, {-1, 0x0023}, {-1, 0x0024},
    {-1, 0x0025}, {-1, 0x0026}, {-1, 0x0027}, kSeparator,   {-1, 0x0053}, {-1, 0x0059}, {-1, 0x005A},
    {-1, 0x005B}, {-1, 0x005C}, {-1, 0x005D}, {-1, 0x005E}, {-1, 0x005F}, {-1, 0x0060}, {-1, 0x0061},
    {-1, 0x0062}, {-1, 0x0063}, {-1, 0x0057}, {-1, 0x0056}, {-1, 0x0055}, {-1, 0x0054}, {-1, 0x0058},
};

constexpr UserKeyEntry kBasicKeys[] = {
    {-1, 0x0004}, {-1, 0x0005}, {-1, 0x0006}, {-1, 0x0007}, {-1, 0x0008}, {-1, 0x0009}, {-1, 0x000A},
    {-1, 0x000B}, {-1, 0x000C}, {-1, 0x000D}, {-1, 0x000E}, {-1, 0x000F}, {-1, 0x0010}, {-1, 0x0011},
    {-1, 0x0012}, {-1, 0x0013}, {-1, 0x0014}, {-1, 0x0015}, {-1, 0x0016}, {-1, 0x0017}, {-1, 0x0018},
    {-1, 0x0019}, {-1, 0x001A}, {-1, 0x001B}, {-1, 0x001C}, {-1, 0x001D}, {-1, 0x002C},
};

// The last two entries carry fixed captions, which UserKeyEntryCaption prefers over the key-table
// name. They sit after the separator, out of code order.
constexpr UserKeyEntry kSymbolKeys[] = {
    {-1, 0x002D},
    {-1, 0x002E},
    {-1, 0x002F},
    {-1, 0x0030},
    {-1, 0x0031},
    {-1, 0x0033},
    {-1, 0x0034},
    {-1, 0x0035},
    {-1, 0x0036},
    {-1, 0x0037},
    {-1, 0x0038},
    kSeparator,
    {-1, 0x0032, "Non-US # and ~"},
    {-1, 0x0064, "Non-US \\ and |"},
};

} // namespace

// This order is both the submenu order and the order in which UsageCaption searches, so a code
// listed in two groups gets the earlier group's caption. The last group has no entries and keeps
// the default code 0, which is what EntryCode returns when that group is chosen.
const std::array<UserKeyGroup, kUserKeyGroupCount> kUserKeyGroups = {{
    {288, kMultimediaKeys},
    {289, kFunctionKeys},
    {290, kControlKeys},
    {291, kNumberKeys},
    {292, kBasicKeys},
    {293, kSymbolKeys},
    {294, {}},
}};

// The function-local static is built on the first call, and the language guarantees that this
// happens only once. It is never modified afterwards, so the returned reference and the pointers
// BuiltInAction hands out stay valid for the life of the program.
const std::vector<CatalogueAction>& BuiltInActions()
{
    static const std::vector<CatalogueAction> catalogue = BuildCatalogue();
    return catalogue;
}

// Searches linearly in catalogue order and returns a pointer into the static catalogue, so the
// first entry whose item matches wins.
const KeyAction* BuiltInAction(std::string_view item)
{
    for (const CatalogueAction& entry : BuiltInActions()) {
        if (entry.item == item) {
            return &entry.action;
        }
    }
    return nullptr;
}

// Codes without kCustomKeyConsumerFlag pass through unchanged. Flagged codes lose that flag and
// gain kConsumerUsageFlag instead.
std::uint16_t UsageOfCustomKey(std::uint16_t code)
{
    if ((code & kCustomKeyConsumerFlag) != 0) {
        return static_cast<std::uint16_t>((code & ~kCustomKeyConsumerFlag) | kConsumerUsageFlag);
    }
    return code;
}

std::string UserKeyEntryCaption(const UserKeyEntry& entry, const TextLookup& texts)
{
    if (entry.IsSeparator()) {
        return {};
    }
    if (entry.row >= 0) {
        // A row of 0 or more always wins: if no text lookup is set, the result is empty and does
        // not fall back to the fixed caption or the key name.
        return texts ? texts(entry.row) : std::string();
    }
    if (!entry.caption.empty()) {
        return std::string(entry.caption);
    }
    return KeyNameOfUsage(UsageOfCustomKey(entry.code));
}

} // namespace device

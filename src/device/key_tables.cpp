/*
 * Holds the program's fixed key tables (key-id names, one row per virtual-key code, and three name
 * cells per scan code) and translates between key ids, matrix positions, key indices, scan codes,
 * virtual keys and usages. Lookups from a usage to a scan code go through reverse indexes, which
 * are built once from the scan-code table on first use. Naming by scan code first asks the
 * replaceable name source set by SetKeyNameSource and falls back to the table only when that gives
 * nothing. Naming by virtual key maps the code to a scan code and back, so the name follows the
 * physical key and the extended flag. A few small text formatters for key combinations, menu
 * captions and version numbers sit at the end.
 */
#include "device/key_tables.h"

#include "core/text.h"

#include <utility>

namespace device {

// The position in this array is the key id read by KeyIdName and KeyIdOf, so inserting or
// reordering a name shifts every later id. std::array accepts fewer initialisers than kKeyIdCount
// and leaves empty names at the end.
const std::array<std::string_view, kKeyIdCount> kKeyIdNames = {
    "KEY_ESC",
    "KEY_F1",
    "KEY_F2",
    "KEY_F3",
    "KEY_F4",
    "KEY_F5",
    "KEY_F6",
    "KEY_F7",
    "KEY_F8",
    "KEY_F9",
    "KEY_F10",
    "KEY_F11",
    "KEY_F12",
    "KEY_PRINTSCREEN",
    "KEY_SCROLLLOCK",
    "KEY_PAUSEBREAK",
    "KEY_GRAVE_ACCENT",
    "KEY_1",
    "KEY_2",
    "KEY_3",
    "KEY_4",
    "KEY_5",
    "KEY_6",
    "KEY_7",
    "KEY_8",
    "KEY_9",
    "KEY_0",
    "KEY_DASH",
    "KEY_EQU",
    "KEY_BACKSPACE",
    "KEY_INSERT",
    "KEY_HOME",
    "KEY_PAGEUP",
    "KEY_NUMLOCK",
    "KEY_NDIV",
    "KEY_NMUL",
    "KEY_NSUB",
    "KEY_TAB",
    "KEY_Q",
    "KEY_W",
    "KEY_E",
    "KEY_R",
    "KEY_T",
    "KEY_Y",
    "KEY_U",
    "KEY_I",
    "KEY_O",
    "KEY_P",
    "KEY_LBRACKETS",
    "KEY_RBRACKETS",
    "KEY_BACK_OBLIQUELINE",
    "KEY_DELETE",
    "KEY_END",
    "KEY_PAGEDOWN",
    "KEY_N7",
    "KEY_N8",
    "KEY_N9",
    "KEY_NADD",
    "KEY_CAPSLOCK",
    "KEY_A",
    "KEY_S",
    "KEY_D",
    "KEY_F",
    "KEY_G",
    "KEY_H",
    "KEY_J",
    "KEY_K",
    "KEY_L",
    "KEY_SEMICOLON",
    "KEY_QUOTATION_MARK",
    "KEY_ENTER",
    "KEY_N4",
    "KEY_N5",
    "KEY_N6",
    "KEY_LSHIFT",
    "KEY_Z",
    "KEY_X",
    "KEY_C",
    "KEY_V",
    "KEY_B",
    "KEY_N",
    "KEY_M",
    "KEY_COMMA",
    "KEY_DOT",
    "KEY_OBLIQUELINE",
    "KEY_RSHIFT",
    "KEY_UP",
    "KEY_N1",
    "KEY_N2",
    "KEY_N3",
    "KEY_NENTER",
    "KEY_LCTRL",
    "KEY_LWIN",
    "KEY_LALT",
    "KEY_SPACE",
    "KEY_RALT",
    "KEY_FN",
    "KEY_APP",
    "KEY_RWIN",
    "KEY_RCTRL",
    "KEY_LEFT",
    "KEY_DOWN",
    "KEY_RIGHT",
    "KEY_N0",
    "KEY_NDOT",
    "KEY_NONUS_BACK_OBLIQUELINE",
    "KEY_BACK_OBLIQUELINE1",
    "KEY_WIN_LOCK",
    "KEY_KEY_LOCK",
    "KEY_MUTE",
    "KEY_BACK_NONUS_PRIME",
    "KEY_K56",
    "KEY_G1",
    "KEY_G2",
    "KEY_G3",
    "KEY_G4",
    "KEY_G5",
    "KEY_G6",
    "KEY_G7",
    "KEY_G8",
    "KEY_G9",
    "KEY_G10",
    "KEY_SCROLL_FUNC",
    "KEY_PREV_TRACK",
    "KEY_PLAY_PAUSE",
    "KEY_NEXT_TRACK",
};

// These are the last nine names of kKeyIdNames, in the same order; no function in this file reads
// this array.
const std::array<std::string_view, 9> kDisplayOnlyKeyNames = {
    "KEY_G6",          "KEY_G7",         "KEY_G8",         "KEY_G9",         "KEY_G10",
    "KEY_SCROLL_FUNC", "KEY_PREV_TRACK", "KEY_PLAY_PAUSE", "KEY_NEXT_TRACK",
};

// No function in this file reads this array.
const std::array<std::string_view, 5> kStateIndicatorNames = {
    "STATE_LED_WIN_LOCK", "STATE_LED_NUM_LOCK", "STATE_LED_CAPS_LOCK", "STATE_LED_SCROLL_LOCK", "STATE_LED_BTL",
};

// Indexed by virtual-key code; the comment gives the code in decimal.
const std::array<KeyName, 256> kVirtualKeyNames = {{
    {"0x00", 0x0000},                             // 0
    {"VK_LBUTTON", 0x0000},                       // 1
    {"VK_RBUTTON", 0x0000},                       // 2
    {"VK_CANCEL", 0x0000},                        // 3
    {"VK_MBUTTON", 0x0000},                       // 4
    {"VK_XBUTTON1", 0x0000},                      // 5
    {"VK_XBUTTON2", 0x0000},                      // 6
    {"0x07", 0x0000},                             // 7
    {"Backspace", 0x002A},                        // 8
    {"TAB", 0x002B},                              // 9
    {"0x0A", 0x0000},                             // 10
    {"0x0B", 0x0000},                             // 11
    {"VK_CLEAR", 0x0000},                         // 12
    {"Enter", 0x0028},                            // 13
    {"0x0E", 0x0000},                             // 14
    {"0x0F", 0x0000},                             // 15
    {"VK_SHIFT", 0x0000},                         // 16
    {"VK_CONTROL", 0x0000},                       // 17
    {"VK_MENU", 0x0000},                          // 18
    {"Pause", 0x0048},                            // 19
    {"CapsLock", 0x0039},                         // 20
    {"KANA/HANGUL", 0x0090},                      // 21
    {"0x16", 0x0000},                             // 22
    {"VK_JUNJA", 0x0000},                         // 23
    {"VK_FINAL", 0x0000},                         // 24
    {"HANJA/KANJI", 0x0091},                      // 25
    {"0x1A", 0x0000},                             // 26
    {"Esc", 0x0029},                              // 27
    {"Conver", 0x008A},                           // 28
    {"NonConvert", 0x008B},                       // 29
    {"VK_ACCEPT", 0x0000},                        // 30
    {"VK_MODECHANGE", 0x0000},                    // 31
    {"Spacebar", 0x002C},                         // 32
    {"PageUp", 0x004B},                           // 33
    {"PageDown", 0x004E},                         // 34
    {"End", 0x004D},                              // 35
    {"Home", 0x004A},                             // 36
    {"Left", 0x0050},                             // 37
    {"Up", 0x0052},                               // 38
    {"Right", 0x004F},                            // 39
    {"Down", 0x0051},                             // 40
    {"VK_SELECT", 0x0000},                        // 41
    {"VK_PRINT", 0x0000},                         // 42
    {"VK_EXECUTE", 0x0000},                       // 43
    {"PrintScreen", 0x0046},                      // 44
    {"Insert", 0x0049},                           // 45
    {"Delete", 0x004C},                           // 46
    {"VK_HELP", 0x0000},                          // 47
    {"0", 0x0027},                                // 48
    {"1", 0x001E},                                // 49
    {"2", 0x001F},                                // 50
    {"3", 0x0020},                                // 51
    {"4", 0x0021},                                // 52
    {"5", 0x0022},                                // 53
    {"6", 0x0023},                                // 54
    {"7", 0x0024},                                // 55
    {"8", 0x0025},                                // 56
    {"9", 0x0026},                                // 57
    {"0x3A", 0x0000},                             // 58
    {"0x3B", 0x0000},                             // 59
    {"0x3C", 0x0000},                             // 60
    {"0x3D", 0x0000},                             // 61
    {"0x3E", 0x0000},                             // 62
    {"0x3F", 0x0000},                             // 63
    {"0x40", 0x0000},                             // 64
    {"A", 0x0004},                                // 65
    {"B", 0x0005},                                // 66
    {"C", 0x0006},                                // 67
    {"D", 0x0007},                                // 68
    {"E", 0x0008},                                // 69
    {"F", 0x0009},                                // 70
    {"G", 0x000A},                                // 71
    {"H", 0x000B},                                // 72
    {"I", 0x000C},                                // 73
    {"J", 0x000D},                                // 74
    {"K", 0x000E},                                // 75
    {"L", 0x000F},                                // 76
    {"M", 0x0010},                                // 77
    {"N", 0x0011},                                // 78
    {"O", 0x0012},                                // 79
    {"P", 0x0013},                                // 80
    {"Q", 0x0014},                                // 81
    {"R", 0x0015},                                // 82
    {"S", 0x0016},                                // 83
    {"T", 0x0017},                                // 84
    {"U", 0x0018},                                // 85
    {"V", 0x0019},                                // 86
    {"W", 0x001A},                                // 87
    {"X", 0x001B},                                // 88
    {"Y", 0x001C},                                // 89
    {"Z", 0x001D},                                // 90
    {"L-WIN", 0x00E3},                            // 91
    {"R-WIN", 0x00E7},                            // 92
    {"Menu", 0x0065},                             // 93
    {"0x5E", 0x0000},                             // 94
    {"VK_SLEEP", 0x0000},                         // 95
    {"NPAD 0", 0x0062},                           // 96
    {"NPAD 1", 0x0059},                           // 97
    {"NPAD 2", 0x005A},                           // 98
    {"NPAD 3", 0x005B},                           // 99
    {"NPAD 4", 0x005C},                           // 100
    {"NPAD 5", 0x005D},                           // 101
    {"NPAD 6", 0x005E},                           // 102
    {"NPAD 7", 0x005F},                           // 103
    {"NPAD 8", 0x0060},                           // 104
    {"NPAD 9", 0x0061},                           // 105
    {"NPAD *", 0x0055},                           // 106
    {"NPAD +", 0x0057},                           // 107
    {"VK_SEPARATOR", 0x0000},                     // 108
    {"NPAD -", 0x0056},                           // 109
    {"NPAD .", 0x0063},                           // 110
    {"NPAD /", 0x0054},                           // 111
    {"F1", 0x003A},                               // 112
    {"F2", 0x003B},                               // 113
    {"F3", 0x003C},                               // 114
    {"F4", 0x003D},                               // 115
    {"F5", 0x003E},                               // 116
    {"F6", 0x003F},                               // 117
    {"F7", 0x0040},                               // 118
    {"F8", 0x0041},                               // 119
    {"F9", 0x0042},                               // 120
    {"F10", 0x0043},                              // 121
    {"F11", 0x0044},                              // 122
    {"F12", 0x0045},                              // 123
    {"F13", 0x0068},                              // 124
    {"F14", 0x0069},                              // 125
    {"F15", 0x006A},                              // 126
    {"F16", 0x006B},                              // 127
    {"F17", 0x006C},                              // 128
    {"F18", 0x006D},                              // 129
    {"F19", 0x006E},                              // 130
    {"F20", 0x006F},                              // 131
    {"F21", 0x0070},                              // 132
    {"F22", 0x0071},                              // 133
    {"F23", 0x0072},                              // 134
    {"F24", 0x0073},                              // 135
    {"0x88", 0x0000},                             // 136
    {"0x89", 0x0000},                             // 137
    {"0x8A", 0x0000},                             // 138
    {"0x8B", 0x0000},                             // 139
    {"0x8C", 0x0000},                             // 140
    {"0x8D", 0x0000},                             // 141
    {"0x8E", 0x0000},                             // 142
    {"0x8F", 0x0000},                             // 143
    {"NumLock", 0x0053},                          // 144
    {"ScrollLock", 0x0047},                       // 145
    {"VK_OEM_NEC_EQUAL/VK_OEM_FJ_JISHO", 0x0000}, // 146
    {"VK_OEM_FJ_MASSHOU", 0x0000},                // 147
    {"VK_OEM_FJ_TOUROKU", 0x0000},                // 148
    {"VK_OEM_FJ_LOYA", 0x0000},                   // 149
    {"VK_OEM_FJ_ROYA", 0x0000},                   // 150
    {"0x97", 0x0000},                             // 151
    {"0x98", 0x0000},                             // 152
    {"0x99", 0x0000},                             // 153
    {"0x9A", 0x0000},                             // 154
    {"0x9B", 0x0000},                             // 155
    {"0x9C", 0x0000},                             // 156
    {"0x9D", 0x0000},                             // 157
    {"0x9E", 0x0000},                             // 158
    {"0x9F", 0x0000},                             // 159
    {"L-SHIFT", 0x00E1},                          // 160
    {"R-SHIFT", 0x00E5},                          // 161
    {"L-CTRL", 0x00E0},                           // 162
    {"R-CTRL", 0x00E4},                           // 163
    {"L-ALT", 0x00E2},                            // 164
    {"R-ALT", 0x00E6},                            // 165
    {"WWW Back", 0x8224},                         // 166
    {"WWW Forward", 0x8225},                      // 167
    {"WWW Refresh", 0x8227},                      // 168
    {"WWW Stop", 0x8226},                         // 169
    {"WWW Search", 0x8221},                       // 170
    {"WWW Favorites", 0x822A},                    // 171
    {"WWW Home", 0x8223},                         // 172
    {"Mute", 0x80E2},                             // 173
    {"Volume-", 0x80EA},                          // 174
    {"Volume+", 0x80E9},                          // 175
    {"Next Track", 0x80B5},                       // 176
    {"Prev Track", 0x80B6},                       // 177
    {"Stop", 0x80B7},                             // 178
    {"Play/Pause", 0x80CD},                       // 179
    {"E-Mail", 0x818A},                           // 180
    {"MediaSelect", 0x8183},                      // 181
    {"MyComputer", 0x8194},                       // 182
    {"Calculator", 0x8192},                       // 183
    {"0xB8", 0x0000},                             // 184
    {"0xB9", 0x0000},                             // 185
    {";:", 0x0033},                               // 186
    {"=+", 0x002E},                               // 187
    {",<", 0x0036},                               // 188
    {"-_", 0x002D},                               // 189
    {".>", 0x0037},                               // 190
    {"/?", 0x0038},                               // 191
    {"`~", 0x0035},                               // 192
    {"0xC1", 0x0000},                             // 193
    {"0xC2", 0x0000},                             // 194
    {"0xC3", 0x0000},                             // 195
    {"0xC4", 0x0000},                             // 196
    {"0xC5", 0x0000},                             // 197
    {"0xC6", 0x0000},                             // 198
    {"0xC7", 0x0000},                             // 199
    {"0xC8", 0x0000},                             // 200
    {"0xC9", 0x0000},                             // 201
    {"0xCA", 0x0000},                             // 202
    {"0xCB", 0x0000},                             // 203
    {"0xCC", 0x0000},                             // 204
    {"0xCD", 0x0000},                             // 205
    {"0xCE", 0x0000},                             // 206
    {"0xCF", 0x0000},                             // 207
    {"0xD0", 0x0000},                             // 208
    {"0xD1", 0x0000},                             // 209
    {"0xD2", 0x0000},                             // 210
    {"0xD3", 0x0000},                             // 211
    {"0xD4", 0x0000},                             // 212
    {"0xD5", 0x0000},                             // 213
    {"0xD6", 0x0000},                             // 214
    {"0xD7", 0x0000},                             // 215
    {"0xD8", 0x0000},                             // 216
    {"0xD9", 0x0000},                             // 217
    {"0xDA", 0x0000},                             // 218
    {"[{", 0x002F},                               // 219
    {"\\|", 0x0031},                              // 220
    {"]}", 0x0030},                               // 221
    {"'\"", 0x0034},                              // 222
    {"VK_OEM_8", 0x0000},                         // 223
    {"0xE0", 0x0000},                             // 224
    {"VK_OEM_AX", 0x0000},                        // 225
    {"\\|", 0x0064},                              // 226
    {"VK_ICO_HELP", 0x0000},                      // 227
    {"VK_ICO_00", 0x0000},                        // 228
    {"VK_PROCESSKEY", 0x0000},                    // 229
    {"VK_ICO_CLEAR", 0x0000},                     // 230
    {"VK_PACKET", 0x0000},                        // 231
    {"0xE8", 0x0000},                             // 232
    {"VK_OEM_RESET", 0x0000},                     // 233
    {"VK_OEM_JUMP", 0x0000},                      // 234
    {"VK_OEM_PA1", 0x0000},                       // 235
    {"VK_OEM_PA2", 0x0000},                       // 236
    {"VK_OEM_PA3", 0x0000},                       // 237
    {"VK_OEM_WSCTRL", 0x0000},                    // 238
    {"VK_OEM_CUSEL", 0x0000},                     // 239
    {"VK_OEM_ATTN", 0x0000},                      // 240
    {"VK_OEM_FINISH", 0x0000},                    // 241
    {"VK_OEM_COPY", 0x0000},                      // 242
    {"VK_OEM_AUTO", 0x0000},                      // 243
    {"VK_OEM_ENLW", 0x0000},                      // 244
    {"VK_OEM_BACKTAB", 0x0000},                   // 245
    {"VK_ATTN", 0x0000},                          // 246
    {"VK_CRSEL", 0x0000},                         // 247
    {"VK_EXSEL", 0x0000},                         // 248
    {"VK_EREOF", 0x0000},                         // 249
    {"VK_PLAY", 0x0000},                          // 250
    {"VK_ZOOM", 0x0000},                          // 251
    {"VK_NONAME", 0x0000},                        // 252
    {"VK_PA1", 0x0000},                           // 253
    {"VK_OEM_CLEAR", 0x0000},                     // 254
    {"0xFF", 0x0000},                             // 255
}};

// Indexed by scan code: plain, E0-extended and consumer variant.
const std::array<std::array<KeyName, 3>, 128> kScanCodeNames = {{
    {{{}, {}, {}}},                                      // 0x00
    {{{"Esc", 0x0029}, {}, {}}},                         // 0x01
    {{{"1", 0x001E}, {}, {}}},                           // 0x02
    {{{"2", 0x001F}, {}, {}}},                           // 0x03
    {{{"3", 0x0020}, {}, {}}},                           // 0x04
    {{{"4", 0x0021}, {}, {}}},                           // 0x05
    {{{"5", 0x0022}, {}, {}}},                           // 0x06
    {{{"6", 0x0023}, {}, {}}},                           // 0x07
    {{{"7", 0x0024}, {}, {}}},                           // 0x08
    {{{"8", 0x0025}, {}, {}}},                           // 0x09
    {{{"9", 0x0026}, {}, {}}},                           // 0x0A
    {{{"0", 0x0027}, {}, {}}},                           // 0x0B
    {{{"-_", 0x002D}, {}, {}}},                          // 0x0C
    {{{"=+", 0x002E}, {}, {}}},                          // 0x0D
    {{{"Backspace", 0x002A}, {}, {}}},                   // 0x0E
    {{{"TAB", 0x002B}, {}, {}}},                         // 0x0F
    {{{"Q", 0x0014}, {}, {"Prev Track", 0x80B6}}},       // 0x10
    {{{"W", 0x001A}, {}, {}}},                           // 0x11
    {{{"E", 0x0008}, {}, {}}},                           // 0x12
    {{{"R", 0x0015}, {}, {}}},                           // 0x13
    {{{"T", 0x0017}, {}, {}}},                           // 0x14
    {{{"Y", 0x001C}, {}, {}}},                           // 0x15
    {{{"U", 0x0018}, {}, {}}},                           // 0x16
    {{{"I", 0x000C}, {}, {}}},                           // 0x17
    {{{"O", 0x0012}, {}, {}}},                           // 0x18
    {{{"P", 0x0013}, {}, {"Next Track", 0x80B5}}},       // 0x19
    {{{"[{", 0x002F}, {}, {}}},                          // 0x1A
    {{{"]}", 0x0030}, {}, {}}},                          // 0x1B
    {{{"Enter", 0x0028}, {"NPAD Enter", 0x0058}, {}}},   // 0x1C
    {{{"L-CTRL", 0x00E0}, {"R-CTRL", 0x00E4}, {}}},      // 0x1D
    {{{"A", 0x0004}, {}, {}}},                           // 0x1E
    {{{"S", 0x0016}, {}, {}}},                           // 0x1F
    {{{"D", 0x0007}, {}, {"Mute", 0x80E2}}},             // 0x20
    {{{"F", 0x0009}, {}, {"Calculator", 0x8192}}},       // 0x21
    {{{"G", 0x000A}, {}, {"Play/Pause", 0x80CD}}},       // 0x22
    {{{"H", 0x000B}, {}, {}}},                           // 0x23
    {{{"J", 0x000D}, {}, {"Stop", 0x80B7}}},             // 0x24
    {{{"K", 0x000E}, {}, {}}},                           // 0x25
    {{{"L", 0x000F}, {}, {}}},                           // 0x26
    {{{";:", 0x0033}, {}, {}}},                          // 0x27
    {{{"'\"", 0x0034}, {}, {}}},                         // 0x28
    {{{"`~", 0x0035}, {}, {}}},                          // 0x29
    {{{"L-SHIFT", 0x00E1}, {}, {}}},                     // 0x2A
    {{{"\\|", 0x0031}, {}, {}}},                         // 0x2B
    {{{"Z", 0x001D}, {}, {}}},                           // 0x2C
    {{{"X", 0x001B}, {}, {}}},                           // 0x2D
    {{{"C", 0x0006}, {}, {"Volume-", 0x80EA}}},          // 0x2E
    {{{"V", 0x0019}, {}, {}}},                           // 0x2F
    {{{"B", 0x0005}, {}, {"Volume+", 0x80E9}}},          // 0x30
    {{{"N", 0x0011}, {}, {}}},                           // 0x31
    {{{"M", 0x0010}, {}, {"WWW Home", 0x8223}}},         // 0x32
    {{{",<", 0x0036}, {}, {}}},                          // 0x33
    {{{".>", 0x0037}, {}, {}}},                          // 0x34
    {{{"/?", 0x0038}, {"NPAD /", 0x0054}, {}}},          // 0x35
    {{{"R-SHIFT", 0x00E5}, {}, {}}},                     // 0x36
    {{{"NPAD *", 0x0055}, {"PrintScreen", 0x0046}, {}}}, // 0x37
    {{{"L-ALT", 0x00E2}, {"R-ALT", 0x00E6}, {}}},        // 0x38
    {{{"Spacebar", 0x002C}, {}, {}}},                    // 0x39
    {{{"CapsLock", 0x0039}, {}, {}}},                    // 0x3A
    {{{"F1", 0x003A}, {}, {}}},                          // 0x3B
    {{{"F2", 0x003B}, {}, {}}},                          // 0x3C
    {{{"F3", 0x003C}, {}, {}}},                          // 0x3D
    {{{"F4", 0x003D}, {}, {}}},                          // 0x3E
    {{{"F5", 0x003E}, {}, {}}},                          // 0x3F
    {{{"F6", 0x003F}, {}, {}}},                          // 0x40
    {{{"F7", 0x0040}, {}, {}}},                          // 0x41
    {{{"F8", 0x0041}, {}, {}}},                          // 0x42
    {{{"F9", 0x0042}, {}, {}}},                          // 0x43
    {{{"F10", 0x0043}, {}, {}}},                         // 0x44
    {{{"Pause", 0x0048}, {"NumLock", 0x0053}, {}}},      // 0x45
    {{{"ScrollLock", 0x0047}, {}, {}}},                  // 0x46
    {{{"NPAD 7", 0x005F}, {"Home", 0x004A}, {}}},        // 0x47
    {{{"NPAD 8", 0x0060}, {"Up", 0x0052}, {}}},          // 0x48
    {{{"NPAD 9", 0x0061}, {"PageUp", 0x004B}, {}}},      // 0x49
    {{{"NPAD -", 0x0056}, {}, {}}},                      // 0x4A
    {{{"NPAD 4", 0x005C}, {"Left", 0x0050}, {}}},        // 0x4B
    {{{"NPAD 5", 0x005D}, {}, {}}},                      // 0x4C
    {{{"NPAD 6", 0x005E}, {"Right", 0x004F}, {}}},       // 0x4D
    {{{"NPAD +", 0x0057}, {}, {}}},                      // 0x4E
    {{{"NPAD 1", 0x0059}, {"End", 0x004D}, {}}},         // 0x4F
    {{{"NPAD 2", 0x005A}, {"Down", 0x0051}, {}}},        // 0x50
    {{{"NPAD 3", 0x005B}, {"PageDown", 0x004E}, {}}},    // 0x51
    {{{"NPAD 0", 0x0062}, {"Insert", 0x0049}, {}}},      // 0x52
    {{{"NPAD .", 0x0063}, {"Delete", 0x004C}, {}}},      // 0x53
    {{{}, {}, {}}},                                      // 0x54
    {{{}, {}, {}}},                                      // 0x55
    {{{"\\|", 0x0064}, {}, {}}},                         // 0x56
    {{{"F11", 0x0044}, {}, {}}},                         // 0x57
    {{{"F12", 0x0045}, {}, {}}},                         // 0x58
    {{{}, {}, {}}},                                      // 0x59
    {{{}, {}, {}}},                                      // 0x5A
    {{{}, {"L-WIN", 0x00E3}, {}}},                       // 0x5B
    {{{}, {"R-WIN", 0x00E7}, {}}},                       // 0x5C
    {{{}, {"Menu", 0x0065}, {}}},                        // 0x5D
    {{{}, {}, {}}},                                      // 0x5E
    {{{}, {}, {}}},                                      // 0x5F
    {{{}, {}, {}}},                                      // 0x60
    {{{}, {}, {}}},                                      // 0x61
    {{{}, {}, {}}},                                      // 0x62
    {{{}, {}, {}}},                                      // 0x63
    {{{"F13", 0x0068}, {}, {}}},                         // 0x64
    {{{"F14", 0x0069}, {}, {"WWW Search", 0x8221}}},     // 0x65
    {{{"F15", 0x006A}, {}, {"WWW Favorites", 0x822A}}},  // 0x66
    {{{"F16", 0x006B}, {}, {"WWW Refresh", 0x8227}}},    // 0x67
    {{{"F17", 0x006C}, {}, {"WWW Stop", 0x8226}}},       // 0x68
    {{{"F18", 0x006D}, {}, {"WWW Forward", 0x8225}}},    // 0x69
    {{{"F19", 0x006E}, {}, {"WWW Back", 0x8224}}},       // 0x6A
    {{{"F20", 0x006F}, {}, {"MyComputer", 0x8194}}},     // 0x6B
    {{{"F21", 0x0070}, {}, {"E-Mail", 0x818A}}},         // 0x6C
    {{{"F22", 0x0071}, {}, {"MediaSelect", 0x8183}}},    // 0x6D
    {{{"F23", 0x0072}, {}, {}}},                         // 0x6E
    {{{}, {}, {}}},                                      // 0x6F
    {{{"KANA", 0x0088}, {}, {}}},                        // 0x70
    {{{"HANJA/KANJI", 0x0091}, {}, {}}},                 // 0x71
    {{{"KANA/HANGUL", 0x0090}, {}, {}}},                 // 0x72
    {{{"\\", 0x0087}, {}, {}}},                          // 0x73
    {{{}, {}, {}}},                                      // 0x74
    {{{}, {}, {}}},                                      // 0x75
    {{{"F24", 0x0073}, {}, {}}},                         // 0x76
    {{{}, {}, {}}},                                      // 0x77
    {{{}, {}, {}}},                                      // 0x78
    {{{"Convert", 0x008A}, {}, {}}},                     // 0x79
    {{{}, {}, {}}},                                      // 0x7A
    {{{"NonConvert", 0x008B}, {}, {}}},                  // 0x7B
    {{{}, {}, {}}},                                      // 0x7C
    {{{"Yen", 0x0089}, {}, {}}},                         // 0x7D
    {{{}, {}, {}}},                                      // 0x7E
    {{{}, {}, {}}},                                      // 0x7F
}};

namespace {

// Function-local static, so the source exists before any caller uses it, whatever the order of
// static initialisation; it stays empty until SetKeyNameSource is called.
KeyNameSource& NameSource()
{
    static KeyNameSource source;
    return source;
}

// A consumer usage whose value is still this large or larger after the flag is stripped is left
// out of the index, so ScanCodeOfConsumerUsage reports none for it.
constexpr std::size_t kConsumerIndexSize = 1024;

// Reverse lookups from a usage to the first scan-code cell that carries it; a slot stays empty
// when no cell has that usage.
struct ReverseIndexes
{
    // Indexed by keyboard usage 0..255.
    std::array<std::optional<ScanCodeRef>, 256> keyboard;
    // Indexed by consumer usage with kConsumerUsageFlag cleared.
    std::array<std::optional<ScanCodeRef>, kConsumerIndexSize> consumer;
};

const ReverseIndexes& Indexes()
{
    // Built on first call; the language runs the initialiser of a function-local static only once,
    // even when calls overlap. The scan is in ascending scan code and, within each code, the
    // Plain, Extended and consumer columns, so the earliest cell wins a usage.
    static const ReverseIndexes indexes = [] {
        ReverseIndexes built;
        for (std::size_t scan = 0; scan < kScanCodeNames.size(); ++scan) {
            // The loop casts 0, 1, 2 to ScanVariant, so the enum's first three values must match
            // the table's three columns in order.
            for (int v = 0; v < 3; ++v) {
                const KeyName& cell = kScanCodeNames[scan][static_cast<std::size_t>(v)];
                const ScanCodeRef ref{static_cast<std::uint8_t>(scan), static_cast<ScanVariant>(v)};
                // Cells written as {} and cells with usage 0 stand for no key and are left out of
                // both indexes.
                if (cell.usage == 0) {
                    continue;
                }
                if ((cell.usage & kConsumerUsageFlag) != 0) {
                    const std::size_t consumer = cell.usage & ~kConsumerUsageFlag;
                    // A later cell with a consumer usage already indexed is ignored, and so is any
                    // usage too large for the consumer index.
                    if (consumer < kConsumerIndexSize && !built.consumer[consumer]) {
                        built.consumer[consumer] = ref;
                    }
                } else if (cell.usage < 256 && !built.keyboard[cell.usage]) {
                    // Example: usage 0x50 appears only in the extended cell of scan 0x4B, so
                    // keyboard[0x50] = {0x4B, Extended}.
                    built.keyboard[cell.usage] = ref;
                }
            }
        }
        return built;
    }();
    return indexes;
}

// No range check: ref.scanCode must be below 128 and ref.variant one of the three columns. Refs
// from the indexes always meet this, and callers that build refs themselves check the scan code
// first.
const KeyName& ScanCell(ScanCodeRef ref)
{
    return kScanCodeNames[ref.scanCode][static_cast<std::size_t>(ref.variant)];
}

// Both Enter keys report virtual key 13; only the extended flag, and usage 0x58 here, set the
// keypad Enter apart.
constexpr std::uint8_t kVkReturn = 13;
constexpr std::uint16_t kUsageKeypadEnter = 0x58;

// The generic modifier codes and Clear have no usage of their own but a scan code of the left-hand key.
std::optional<std::uint8_t> ScanCodeOfVirtualKey(int vk)
{
    switch (vk) {
    case 12:
        return 0x4C;
    case 16:
        return 0x2A;
    case 17:
        return 0x1D;
    case 18:
        return 0x38;
    default:
        break;
    }
    // vk must be 0..255; the only caller, KeyNameOfVirtualKey, checks that first. Example: vk 37
    // has usage 0x50, the index gives {0x4B, Extended}, and 0x4B is returned. The variant is
    // dropped, because the caller chooses the column from its own extended flag.
    const std::uint16_t usage = kVirtualKeyNames[static_cast<std::size_t>(vk)].usage;
    // Rows with no usage and rows with a consumer usage (such as 0x80E2) have no keyboard scan
    // code.
    if (usage == 0 || usage >= 256) {
        return std::nullopt;
    }
    const std::optional<ScanCodeRef> ref = ScanCodeOfKeyboardUsage(usage);
    if (!ref) {
        return std::nullopt;
    }
    return ref->scanCode;
}

// Without the extended flag the navigation keys are the keypad's own keys with Num Lock off.
int KeypadTwinOf(int vk)
{
    // Each pair maps a navigation code to the keypad code on the same key, for example 33 (PageUp)
    // to 105 (NPAD 9) and 12 (Clear) to 101 (NPAD 5).
    constexpr std::pair<int, int> kTwins[] = {
        {12, 101}, {33, 105}, {34, 99}, {35, 97}, {36, 103}, {37, 100},
        {38, 104}, {39, 102}, {40, 98}, {45, 96}, {46, 110},
    };
    for (const auto& [from, to] : kTwins) {
        if (from == vk) {
            return to;
        }
    }
    // Any code not in the list is returned as it is.
    return vk;
}

// The UTF-16 code units that KeyNameOfScanCode compares against and writes for the JIS backslash
// key.
constexpr char16_t kFullWidthBackslash = 0xFF3C;
constexpr char16_t kFullWidthYen = 0xFFE5;
// In the scan-code table this code's plain cell is named "\\", the same as the ordinary backslash
// at 0x2B.
constexpr int kScanCodeBackslashJis = 0x73;
// This scan code's extended cell in the table is empty.
constexpr int kScanCodeRightShift = 0x36;

} // namespace

std::string_view KeyIdName(int keyId)
{
    // An id out of range gives an empty view, not an error.
    if (keyId < 0 || keyId >= kKeyIdCount) {
        return {};
    }
    return kKeyIdNames[static_cast<std::size_t>(keyId)];
}

int KeyIdOf(std::string_view name)
{
    // Linear, exact and case-sensitive match; the first id with that name is returned, and -1 if
    // there is none.
    for (int id = 0; id < kKeyIdCount; ++id) {
        if (kKeyIdNames[static_cast<std::size_t>(id)] == name) {
            return id;
        }
    }
    return -1;
}

std::string SideLightElementName(int light, int part)
{
    // Lights are numbered from 1 and parts from 0; anything outside these ranges gives an empty
    // string.
    if (light < 1 || light > kSideLightCount || part < 0 || part >= kSideLightParts) {
        return {};
    }
    // Part 0 names the whole light: light 3 gives "SIDE_LED3", while light 3 part 2 gives
    // "SIDE_LED3-2".
    if (part == 0) {
        return core::FormatText("SIDE_LED%d", light);
    }
    return core::FormatText("SIDE_LED%d-%d", light, part);
}

std::optional<MatrixPosition> MatrixOf(const KeyboardMatrix& matrix, int keyId)
{
    // The id must fall inside both the fixed key-map size and the map this matrix actually holds.
    if (keyId < 0 || keyId >= kKeyMapSize || static_cast<std::size_t>(keyId) >= matrix.keyMap.size()) {
        return std::nullopt;
    }
    const int value = matrix.keyMap[static_cast<std::size_t>(keyId)];
    // 0 is "no such key"; 255 would be matrix code 254, which no keyboard uses.
    if (value == 0 || value == 255) {
        return std::nullopt;
    }
    // The map stores the matrix code plus one. The low three bits of the code are the column and
    // the rest is the row: a value of 19 is code 18, which is column 2, row 2.
    const int code = value - 1;
    const MatrixPosition position{code % 8, code / 8};
    // A position outside the matrix's declared columns and rows is rejected, even when the code
    // itself decodes.
    if (position.column >= matrix.columns || position.row >= matrix.rows) {
        return std::nullopt;
    }
    return position;
}

// Turns a key id into the index used by the per-key profile arrays, or -1 when the key has none.
int KeyIndexOf(const KeyboardMatrix& matrix, int keyId)
{
    if (keyId < 0 || keyId >= kKeyMapSize || static_cast<std::size_t>(keyId) >= matrix.keyMap.size()) {
        return -1;
    }
    const int value = matrix.keyMap[static_cast<std::size_t>(keyId)];
    // A key mapped to kUnassignableMatrixCode still has a matrix position through MatrixOf, but it
    // gets no key index.
    if (value == 0 || value == kUnassignableMatrixCode + 1) {
        return -1;
    }
    const std::optional<MatrixPosition> position = MatrixOf(matrix, keyId);
    if (!position) {
        return -1;
    }
    // Indices run column by column: with 6 rows, column 2, row 2 gives 6 * 2 + 2 = 14.
    const int index = matrix.rows * position->column + position->row;
    // Positions whose index would reach kKeyIndexCount have no index, so a larger matrix than the
    // profile arrays cannot write past them.
    return index < kKeyIndexCount ? index : -1;
}

std::optional<ScanCodeRef> ScanCodeOfKeyboardUsage(std::uint16_t usage)
{
    // Rejects 0 and any value of 256 or more, which includes every consumer usage written in the
    // tables.
    if (usage == 0 || usage >= 256) {
        return std::nullopt;
    }
    return Indexes().keyboard[usage];
}

std::optional<ScanCodeRef> ScanCodeOfConsumerUsage(std::uint16_t usage)
{
    // The flag is cleared whether or not it was set, and the rest is used as the index.
    const std::size_t consumer = usage & ~kConsumerUsageFlag;
    // Zero or a value past the index size gives none instead of reading outside the array.
    if (consumer == 0 || consumer >= kConsumerIndexSize) {
        return std::nullopt;
    }
    return Indexes().consumer[consumer];
}

std::optional<VirtualKey> UsageToVirtualKey(std::uint16_t usage)
{
    if (usage == 0) {
        return std::nullopt;
    }
    // No virtual-key row carries 0x58, so the keypad Enter is returned as Enter (13) with the
    // extended flag set.
    if (usage == kUsageKeypadEnter) {
        return VirtualKey{kVkReturn, true};
    }
    // Linear search in which the first row with the usage wins: 0x0031 gives 220 and 0x0064 gives
    // 226. A usage that only the scan table has, such as 0x0088, gives none.
    for (std::size_t vk = 0; vk < kVirtualKeyNames.size(); ++vk) {
        if (kVirtualKeyNames[vk].usage == usage) {
            // Insert, Home, PageUp, Delete, End, PageDown and the arrows sit outside the keypad.
            const bool extended = usage >= 0x49 && usage <= 0x52;
            // Example: usage 0x50 (Left) gives virtual key 37 with the extended flag set, while
            // 0x5C (NPAD 4) gives 100 without it.
            return VirtualKey{static_cast<std::uint8_t>(vk), extended};
        }
    }
    return std::nullopt;
}

void SetKeyNameSource(KeyNameSource source)
{
    // Later naming calls use the new source; an empty source makes every scan-code name come from
    // the table alone.
    NameSource() = std::move(source);
}

std::string KeyNameOfScanCode(int scanCode, bool extended, bool distinguishSides)
{
    // Only scan codes 0..127 have table rows; anything else gives an empty name without asking the
    // source.
    if (scanCode < 0 || scanCode >= static_cast<int>(kScanCodeNames.size())) {
        return {};
    }
    const auto scan = static_cast<std::uint8_t>(scanCode);
    const KeyNameSource& source = NameSource();
    // The right Shift reported with the extended bit has no name of its own: it goes by the plain key's name.
    const bool extendedRightShift = extended && scanCode == kScanCodeRightShift;
    // The source is asked first, with the caller's flags as given; an empty answer means it has no
    // name for that key.
    std::string name = source ? source(scan, extended, distinguishSides) : std::string();
    // For the extended right Shift, the source is asked once more as the plain key before the
    // table is used.
    if (name.empty() && extendedRightShift && source) {
        name = source(scan, false, distinguishSides);
    }
    if (name.empty()) {
        // The extended right Shift uses the plain column, so with no source it reads "R-SHIFT" and
        // not the empty extended cell.
        const bool tableExtended = extended && !extendedRightShift;
        name = ScanCell({scan, tableExtended ? ScanVariant::Extended : ScanVariant::Plain}).name;
    }
    // The JIS backslash key must not read like the ordinary backslash (or a yen sign) in a list of keys.
    if (scanCode == kScanCodeBackslashJis && !extended) {
        // The comparison is done in UTF-16 so that the one-code-unit full-width yen can be
        // matched. Example: with no source, plain scan 0x73 reads "\\" from the table and is
        // replaced by the full-width backslash.
        const std::u16string wide = core::Utf8ToUtf16(name);
        if (wide == u"\\" || wide == std::u16string(1, kFullWidthYen)) {
            name = core::Utf16ToUtf8(std::u16string(1, kFullWidthBackslash));
        }
    }
    // May be empty when neither the source nor the table has a name.
    return name;
}

std::string KeyNameOfUsage(std::uint16_t usage)
{
    // Usages carrying the consumer flag are named only from the table's consumer column; the name
    // source is never asked for them.
    if ((usage & kConsumerUsageFlag) != 0) {
        const std::optional<ScanCodeRef> ref = ScanCodeOfConsumerUsage(usage);
        return ref ? std::string(ScanCell(*ref).name) : std::string();
    }
    // A keyboard usage with no scan cell (such as 0x0058 here, which is in the table) would give
    // an empty name; only usages that appear in the scan table get one.
    const std::optional<ScanCodeRef> ref = ScanCodeOfKeyboardUsage(usage);
    if (!ref) {
        return {};
    }
    // Names are produced with the two sides told apart: usage 0x50 resolves to scan 0x4B extended
    // and reads as the source's name or "Left".
    return KeyNameOfScanCode(ref->scanCode, ref->variant == ScanVariant::Extended, true);
}

VirtualKeyName KeyNameOfVirtualKey(int vk, bool extended)
{
    // A code outside 0..255 gives an empty name and usage.
    if (vk < 0 || vk >= static_cast<int>(kVirtualKeyNames.size())) {
        return {};
    }
    // The extended Enter is the keypad Enter: its name comes from scan 0x1C's extended cell ("NPAD
    // Enter") and its usage is 0x58.
    if (vk == kVkReturn && extended) {
        return {std::string(ScanCell({0x1C, ScanVariant::Extended}).name), kUsageKeypadEnter};
    }
    // Codes 21, 25 and 160..183 skip the round trip and keep the name and usage of their own row.
    const bool roundTrip = vk != 21 && vk != 25 && !(vk >= 160 && vk <= 183);
    int code = vk;
    if (roundTrip) {
        // The code is mapped to a scan code, the cell for the extended flag is read, and its usage
        // is turned back into a virtual key. Example: vk 37 without the flag reads the plain cell
        // of 0x4B, "NPAD 4" with usage 0x5C, and becomes vk 100. With the flag it stays "Left". vk
        // 17 with the flag becomes R-CTRL (163).
        if (const std::optional<std::uint8_t> scan = ScanCodeOfVirtualKey(vk)) {
            const KeyName& cell = ScanCell({*scan, extended ? ScanVariant::Extended : ScanVariant::Plain});
            // When the chosen cell is empty or its usage has no virtual-key row, the code stays as
            // given: vk 65 with the flag set still reads "A".
            if (const std::optional<VirtualKey> back = UsageToVirtualKey(cell.usage)) {
                code = back->code;
            }
        }
        // Without the extended flag, a navigation code left over from the round trip is named as
        // its keypad twin.
        if (!extended) {
            code = KeypadTwinOf(code);
        }
    }
    // The code is always 0..255 here: it is either the checked vk, a row index returned by
    // UsageToVirtualKey, or a value from KeypadTwinOf.
    const KeyName& row = kVirtualKeyNames[static_cast<std::size_t>(code)];
    return {std::string(row.name), row.usage};
}

std::string CombinationText(std::uint8_t modifiers, std::string_view keyName)
{
    // Modifiers always come out in this order, whatever order the bits are in: Ctrl|Alt with "Del"
    // gives "Ctrl+Alt+Del".
    constexpr std::pair<std::uint8_t, std::string_view> kNames[] = {
        {kModifierCtrl, "Ctrl"}, {kModifierShift, "Shift"}, {kModifierAlt, "Alt"}, {kModifierWin, "Win"}};
    std::string text;
    // A '+' is put only between parts, so with no modifiers and an empty key name the result is
    // "".
    const auto append = [&text](std::string_view part) {
        if (!text.empty()) {
            text += '+';
        }
        text += part;
    };
    for (const auto& [bit, name] : kNames) {
        if ((modifiers & bit) != 0) {
            append(name);
        }
    }
    if (!keyName.empty()) {
        append(keyName);
    }
    return text;
}

std::string MenuCaption(std::string_view text)
{
    // A lone dash gets a trailing '&', so the caption is never the bare "-".
    if (text == "-") {
        return "-&";
    }
    std::string caption;
    caption.reserve(text.size());
    for (char c : text) {
        caption += c;
        // Each '&' is doubled so the menu shows it as a literal character and not as a marker for
        // the next one: "R&D" becomes "R&&D".
        if (c == '&') {
            caption += '&';
        }
    }
    return caption;
}

std::string VersionText(std::uint16_t version)
{
    // A nonzero top nibble is printed directly before the next one: 0x1203 gives "12.03". The low
    // byte is always two hex digits, so 0x010A gives "1.0A".
    if ((version >> 12) != 0) {
        return core::FormatText("%X%X.%02X", version >> 12, (version >> 8) & 0x0F, version & 0xFF);
    }
    // When the top nibble is zero it is left out: 0x0105 gives "1.05".
    return core::FormatText("%X.%02X", (version >> 8) & 0x0F, version & 0xFF);
}

} // namespace device

#include "device/vq31/layout.h"

#include <array>

namespace device {

namespace {

// In key id order. Matrix codes run through the keys in that order, except that Fn sits at its fixed code.
constexpr std::array<PhysicalKey, 88> kKeys = {{
    {0, 0, {0.0f, 0.0f, 1.0f, 1.0f}},      // KEY_ESC
    {1, 1, {2.0f, 0.0f, 1.0f, 1.0f}},      // KEY_F1
    {2, 2, {3.0f, 0.0f, 1.0f, 1.0f}},      // KEY_F2
    {3, 3, {4.0f, 0.0f, 1.0f, 1.0f}},      // KEY_F3
    {4, 4, {5.0f, 0.0f, 1.0f, 1.0f}},      // KEY_F4
    {5, 5, {6.5f, 0.0f, 1.0f, 1.0f}},      // KEY_F5
    {6, 6, {7.5f, 0.0f, 1.0f, 1.0f}},      // KEY_F6
    {7, 7, {8.5f, 0.0f, 1.0f, 1.0f}},      // KEY_F7
    {8, 8, {9.5f, 0.0f, 1.0f, 1.0f}},      // KEY_F8
    {9, 9, {11.0f, 0.0f, 1.0f, 1.0f}},     // KEY_F9
    {10, 10, {12.0f, 0.0f, 1.0f, 1.0f}},   // KEY_F10
    {11, 11, {13.0f, 0.0f, 1.0f, 1.0f}},   // KEY_F11
    {12, 12, {14.0f, 0.0f, 1.0f, 1.0f}},   // KEY_F12
    {13, 13, {15.25f, 0.0f, 1.0f, 1.0f}},  // KEY_PRINTSCREEN
    {14, 14, {16.25f, 0.0f, 1.0f, 1.0f}},  // KEY_SCROLLLOCK
    {15, 15, {17.25f, 0.0f, 1.0f, 1.0f}},  // KEY_PAUSEBREAK
    {16, 16, {0.0f, 1.5f, 1.0f, 1.0f}},    // KEY_GRAVE_ACCENT
    {17, 17, {1.0f, 1.5f, 1.0f, 1.0f}},    // KEY_1
    {18, 18, {2.0f, 1.5f, 1.0f, 1.0f}},    // KEY_2
    {19, 19, {3.0f, 1.5f, 1.0f, 1.0f}},    // KEY_3
    {20, 20, {4.0f, 1.5f, 1.0f, 1.0f}},    // KEY_4
    {21, 21, {5.0f, 1.5f, 1.0f, 1.0f}},    // KEY_5
    {22, 22, {6.0f, 1.5f, 1.0f, 1.0f}},    // KEY_6
    {23, 23, {7.0f, 1.5f, 1.0f, 1.0f}},    // KEY_7
    {24, 24, {8.0f, 1.5f, 1.0f, 1.0f}},    // KEY_8
    {25, 25, {9.0f, 1.5f, 1.0f, 1.0f}},    // KEY_9
    {26, 26, {10.0f, 1.5f, 1.0f, 1.0f}},   // KEY_0
    {27, 27, {11.0f, 1.5f, 1.0f, 1.0f}},   // KEY_DASH
    {28, 28, {12.0f, 1.5f, 1.0f, 1.0f}},   // KEY_EQU
    {29, 29, {13.0f, 1.5f, 2.0f, 1.0f}},   // KEY_BACKSPACE
    {30, 30, {15.25f, 1.5f, 1.0f, 1.0f}},  // KEY_INSERT
    {31, 31, {16.25f, 1.5f, 1.0f, 1.0f}},  // KEY_HOME
    {32, 32, {17.25f, 1.5f, 1.0f, 1.0f}},  // KEY_PAGEUP
    {37, 33, {0.0f, 2.5f, 1.5f, 1.0f}},    // KEY_TAB
    {38, 34, {1.5f, 2.5f, 1.0f, 1.0f}},    // KEY_Q
    {39, 35, {2.5f, 2.5f, 1.0f, 1.0f}},    // KEY_W
    {40, 36, {3.5f, 2.5f, 1.0f, 1.0f}},    // KEY_E
    {41, 37, {4.5f, 2.5f, 1.0f, 1.0f}},    // KEY_R
    {42, 38, {5.5f, 2.5f, 1.0f, 1.0f}},    // KEY_T
    {43, 39, {6.5f, 2.5f, 1.0f, 1.0f}},    // KEY_Y
    {44, 40, {7.5f, 2.5f, 1.0f, 1.0f}},    // KEY_U
    {45, 41, {8.5f, 2.5f, 1.0f, 1.0f}},    // KEY_I
    {46, 42, {9.5f, 2.5f, 1.0f, 1.0f}},    // KEY_O
    {47, 43, {10.5f, 2.5f, 1.0f, 1.0f}},   // KEY_P
    {48, 44, {11.5f, 2.5f, 1.0f, 1.0f}},   // KEY_LBRACKETS
    {49, 45, {12.5f, 2.5f, 1.0f, 1.0f}},   // KEY_RBRACKETS
    {50, 46, {13.5f, 2.5f, 1.5f, 1.0f}},   // KEY_BACK_OBLIQUELINE
    {51, 47, {15.25f, 2.5f, 1.0f, 1.0f}},  // KEY_DELETE
    {52, 48, {16.25f, 2.5f, 1.0f, 1.0f}},  // KEY_END
    {53, 49, {17.25f, 2.5f, 1.0f, 1.0f}},  // KEY_PAGEDOWN
    {58, 50, {0.0f, 3.5f, 1.75f, 1.0f}},   // KEY_CAPSLOCK
    {59, 51, {1.75f, 3.5f, 1.0f, 1.0f}},   // KEY_A
    {60, 52, {2.75f, 3.5f, 1.0f, 1.0f}},   // KEY_S
    {61, 53, {3.75f, 3.5f, 1.0f, 1.0f}},   // KEY_D
    {62, 54, {4.75f, 3.5f, 1.0f, 1.0f}},   // KEY_F
    {63, 55, {5.75f, 3.5f, 1.0f, 1.0f}},   // KEY_G
    {64, 81, {6.75f, 3.5f, 1.0f, 1.0f}},   // KEY_H
    {65, 57, {7.75f, 3.5f, 1.0f, 1.0f}},   // KEY_J
    {66, 58, {8.75f, 3.5f, 1.0f, 1.0f}},   // KEY_K
    {67, 59, {9.75f, 3.5f, 1.0f, 1.0f}},   // KEY_L
    {68, 60, {10.75f, 3.5f, 1.0f, 1.0f}},  // KEY_SEMICOLON
    {69, 61, {11.75f, 3.5f, 1.0f, 1.0f}},  // KEY_QUOTATION_MARK
    {70, 62, {12.75f, 3.5f, 2.25f, 1.0f}}, // KEY_ENTER
    {74, 63, {0.0f, 4.5f, 2.25f, 1.0f}},   // KEY_LSHIFT
    {75, 64, {2.25f, 4.5f, 1.0f, 1.0f}},   // KEY_Z
    {76, 65, {3.25f, 4.5f, 1.0f, 1.0f}},   // KEY_X
    {77, 66, {4.25f, 4.5f, 1.0f, 1.0f}},   // KEY_C
    {78, 67, {5.25f, 4.5f, 1.0f, 1.0f}},   // KEY_V
    {79, 68, {6.25f, 4.5f, 1.0f, 1.0f}},   // KEY_B
    {80, 69, {7.25f, 4.5f, 1.0f, 1.0f}},   // KEY_N
    {81, 70, {8.25f, 4.5f, 1.0f, 1.0f}},   // KEY_M
    {82, 71, {9.25f, 4.5f, 1.0f, 1.0f}},   // KEY_COMMA
    {83, 72, {10.25f, 4.5f, 1.0f, 1.0f}},  // KEY_DOT
    {84, 73, {11.25f, 4.5f, 1.0f, 1.0f}},  // KEY_OBLIQUELINE
    {85, 74, {12.25f, 4.5f, 2.75f, 1.0f}}, // KEY_RSHIFT
    {86, 75, {16.25f, 4.5f, 1.0f, 1.0f}},  // KEY_UP
    {91, 76, {0.0f, 5.5f, 1.25f, 1.0f}},   // KEY_LCTRL
    {92, 77, {1.25f, 5.5f, 1.25f, 1.0f}},  // KEY_LWIN
    {93, 78, {2.5f, 5.5f, 1.25f, 1.0f}},   // KEY_LALT
    {94, 79, {3.75f, 5.5f, 6.25f, 1.0f}},  // KEY_SPACE
    {95, 80, {10.0f, 5.5f, 1.0f, 1.0f}},   // KEY_RALT
    {96, 56, {12.0f, 5.5f, 1.0f, 1.0f}},   // KEY_FN
    {97, 82, {13.0f, 5.5f, 1.0f, 1.0f}},   // KEY_APP
    {98, 83, {11.0f, 5.5f, 1.0f, 1.0f}},   // KEY_RWIN
    {99, 84, {14.0f, 5.5f, 1.0f, 1.0f}},   // KEY_RCTRL
    {100, 85, {15.25f, 5.5f, 1.0f, 1.0f}}, // KEY_LEFT
    {101, 86, {16.25f, 5.5f, 1.0f, 1.0f}}, // KEY_DOWN
    {102, 87, {17.25f, 5.5f, 1.0f, 1.0f}}, // KEY_RIGHT
}};

constexpr PhysicalLayout kLayout{8, 11, kKeys};

} // namespace

const PhysicalLayout& Vq31Layout()
{
    return kLayout;
}

} // namespace device

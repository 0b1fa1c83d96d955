#pragma once

#include "device/keyboard_layout.h"

namespace device {

// The VQ47: a full-size ANSI board: 104 keys, Fn in place of the right Windows key, on a matrix of 8 rows and 13
// columns.
const PhysicalLayout& Vq47Layout();

} // namespace device

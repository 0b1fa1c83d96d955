#pragma once

#include "device/keyboard_layout.h"

namespace device {

// The VQ31: a tenkeyless ANSI board: 87 keys and Fn, on a matrix of 8 rows and 11 columns, every cell used.
const PhysicalLayout& Vq31Layout();

} // namespace device

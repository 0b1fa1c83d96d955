#pragma once

#include "device/model_table.h"

#include <span>
#include <string>

namespace device {

// The udev rule that lets the user at the seat open the hidraw nodes of the supported keyboards
// (TAG+="uaccess"), one line per model of the table.
std::string UdevRuleText(std::span<const ModelEntry> models = kModelTable);

} // namespace device

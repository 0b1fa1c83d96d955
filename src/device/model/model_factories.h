#pragma once

#include "device/model_table.h"

namespace device {

// The factory of each supported model's class: the one place that binds a model of the table to its class.
ModelFactory FactoryFor(ModelKind kind);

} // namespace device

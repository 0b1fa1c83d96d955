#pragma once

#include "device/model/model_description.h"
#include "device/model_table.h"

namespace device {

// The one place that binds a model of the table to its description and its class. Every kind has both.
const ModelDescription& DescriptionOf(ModelKind kind);
ModelFactory FactoryFor(ModelKind kind);

} // namespace device

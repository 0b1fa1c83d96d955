#pragma once

#include "device/protocol.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace device {

class DeviceServices;
class TClassDevice;

// Creates the model object of one supported model.
using ModelFactory = std::unique_ptr<TClassDevice> (*)(DeviceServices& services);

// The supported keyboards. This is the only place that names their USB ids; the program's model table,
// the software keyboards and the udev rule are all made from it.
enum class ModelKind
{
    Vq31,
    Vq47,
};

struct ModelEntry
{
    ModelKind kind;
    std::uint16_t vendorId;
    std::uint16_t productId;
    std::string_view code;        // the model's code, as the command line names it
    std::string_view name;        // the model's short name
    std::string_view productName; // the USB product string
    const protocol::ModelProtocol* protocol;
};

inline constexpr std::uint16_t kVendorId = 0x062A;

// In the order of the program's model table: index 0 the VQ31, index 1 the VQ47.
inline constexpr std::array<ModelEntry, 2> kModelTable = {{
    {ModelKind::Vq31, kVendorId, 0x8589, "VQ31", "Q2", "Q2 Gaming Keyboard", &protocol::kVq31Protocol},
    {ModelKind::Vq47, kVendorId, 0x8584, "VQ47", "Fenwarde", "Norvaltide Fenwarde gaming keyboard",
     &protocol::kVq47Protocol},
}};

// The table's row of a model; every kind has one (checked below).
constexpr const ModelEntry& ModelOf(ModelKind kind)
{
    for (const ModelEntry& entry : kModelTable) {
        if (entry.kind == kind) {
            return entry;
        }
    }
    return kModelTable.front();
}

static_assert(ModelOf(ModelKind::Vq31).kind == ModelKind::Vq31 && ModelOf(ModelKind::Vq47).kind == ModelKind::Vq47);

} // namespace device

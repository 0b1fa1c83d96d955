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
    std::string_view name;        // the model's short name
    std::string_view productName; // the USB product string
    const protocol::ModelProtocol* protocol;
    // Set by the models' library once the model class exists; null until then.
    ModelFactory factory;
};

inline constexpr std::uint16_t kVendorId = 0x062A;

// In the order of the program's model table: index 0 the VQ31, index 1 the VQ47.
inline constexpr std::array<ModelEntry, 2> kModelTable = {{
    {ModelKind::Vq31, kVendorId, 0x8589, "Q2", "Q2 Gaming Keyboard", &protocol::kVq31Protocol, nullptr},
    {ModelKind::Vq47, kVendorId, 0x8584, "Fenwarde", "Norvaltide Fenwarde gaming keyboard", &protocol::kVq47Protocol,
     nullptr},
}};

constexpr const ModelEntry& ModelOf(ModelKind kind)
{
    return kind == ModelKind::Vq31 ? kModelTable[0] : kModelTable[1];
}

} // namespace device

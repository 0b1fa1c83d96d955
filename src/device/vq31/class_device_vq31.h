#pragma once

#include "device/device_services.h"
#include "device/model/keyboard_model.h"

#include <memory>

namespace device {

// The VQ31 keyboard: the keyboard model of the line with the VQ31's description.
class TClassDeviceVQ31_1 : public TKeyboardModel
{
public:
    explicit TClassDeviceVQ31_1(DeviceServices& services);
};

// The model table's factory for the VQ31.
std::unique_ptr<TClassDevice> CreateVq31Model(DeviceServices& services);

} // namespace device

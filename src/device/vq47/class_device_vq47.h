#pragma once

#include "device/device_services.h"
#include "device/model/keyboard_model.h"

#include <memory>

namespace device {

// The VQ47 keyboard: the keyboard model of the line with the VQ47's description.
class TClassDeviceVQ47_1 : public TKeyboardModel
{
public:
    explicit TClassDeviceVQ47_1(DeviceServices& services);
};

// The model table's factory for the VQ47.
std::unique_ptr<TClassDevice> CreateVq47Model(DeviceServices& services);

} // namespace device

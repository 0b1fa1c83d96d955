/*
 * The VQ31 model class hands the shared keyboard model the VQ31 description, and its factory
 * returns it as a TClassDevice.
 */
#include "device/vq31/class_device_vq31.h"

#include "device/vq31/vq31_description.h"

namespace device {

TClassDeviceVQ31_1::TClassDeviceVQ31_1(DeviceServices& deviceServices)
    : TKeyboardModel(deviceServices, kVq31Description)
{}

std::unique_ptr<TClassDevice> CreateVq31Model(DeviceServices& services)
{
    return std::make_unique<TClassDeviceVQ31_1>(services);
}

} // namespace device

/*
 * The VQ47 model class hands the shared keyboard model the VQ47 description, and its factory
 * returns it as a TClassDevice.
 */
#include "device/vq47/class_device_vq47.h"

#include "device/vq47/vq47_description.h"

namespace device {

TClassDeviceVQ47_1::TClassDeviceVQ47_1(DeviceServices& deviceServices)
    : TKeyboardModel(deviceServices, kVq47Description)
{}

std::unique_ptr<TClassDevice> CreateVq47Model(DeviceServices& services)
{
    return std::make_unique<TClassDeviceVQ47_1>(services);
}

} // namespace device

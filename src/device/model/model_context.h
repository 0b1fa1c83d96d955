#pragma once

#include "device/class_device.h"
#include "device/device_services.h"
#include "device/model/model_description.h"
#include "device/model/model_view.h"
#include "device/model/profile_layout.h"

#include <string_view>

namespace device {

// What the parts of a keyboard model ask of the model object that composes them: the device state only the
// model object may change, and the steps that belong to another part.
class ModelHost
{
public:
    virtual void SetActiveProfileIndex(int n) = 0;
    virtual void ClearKeySelection() = 0;
    // Gives the desktop key repeat values (made permanent or only felt).
    virtual void ApplyRepeatToWindows(int delay, int rate, bool permanent) = 0;
    virtual void RefreshLedSnapshot(bool readFromKeyboard) = 0;
    virtual void RefreshPages(int which) = 0;

protected:
    ~ModelHost() = default;
};

// What every part of a keyboard model works with: the device it talks through, the program's services, the
// model's description with the layouts derived from it, the pages that show it and the model object.
struct ModelContext
{
    ModelContext(TClassDevice& withDevice, DeviceServices& withServices, const ModelDescription& ofModel,
                 ModelHost& withHost)
        : device(withDevice), services(withServices), model(ofModel), layout(MakeProfileLayout(ofModel)),
          memory(MakeMemoryMap(ofModel.Protocol())), host(withHost)
    {}

    TClassDevice& device;
    DeviceServices& services;
    const ModelDescription& model;
    const ProfileLayout layout;
    const MemoryMap memory;
    ModelHost& host;
    // None while no pages show the model: nothing is painted then.
    ModelView* view = nullptr;
};

} // namespace device

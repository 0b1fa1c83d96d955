#include "device/model/model_factories.h"

#include "device/vq31/class_device_vq31.h"
#include "device/vq47/class_device_vq47.h"

namespace device {

ModelFactory FactoryFor(ModelKind kind)
{
    switch (kind) {
    case ModelKind::Vq31:
        return CreateVq31Model;
    case ModelKind::Vq47:
        return CreateVq47Model;
    }
    return nullptr;
}

} // namespace device

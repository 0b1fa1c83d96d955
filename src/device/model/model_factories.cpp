/*
 * Binds each model kind to its description and creation function through one fixed table. Lookup
 * is a linear scan on the kind stored in each description's table entry. Both public lookups go
 * through BindingOf, so a description and its factory always come from the same row.
 */
#include "device/model/model_factories.h"

#include "device/vq31/class_device_vq31.h"
#include "device/vq31/vq31_description.h"
#include "device/vq47/class_device_vq47.h"
#include "device/vq47/vq47_description.h"

#include <array>

namespace device {

namespace {

struct ModelBinding
{
    const ModelDescription* description;
    ModelFactory factory;
};

constexpr std::array<ModelBinding, kModelTable.size()> kBindings = {{
    {&kVq31Description, CreateVq31Model},
    {&kVq47Description, CreateVq47Model},
}};

const ModelBinding& BindingOf(ModelKind kind)
{
    for (const ModelBinding& binding : kBindings) {
        if (binding.description->entry->kind == kind) {
            return binding;
        }
    }
    // A kind that is not in the table falls back to the first binding instead of failing.
    return kBindings.front();
}

} // namespace

const ModelDescription& DescriptionOf(ModelKind kind)
{
    return *BindingOf(kind).description;
}

ModelFactory FactoryFor(ModelKind kind)
{
    return BindingOf(kind).factory;
}

} // namespace device

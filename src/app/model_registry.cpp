/*
 * Owns up to kMaxCount device models in a fixed array, filled from index 0, with count_ as the
 * used length. CreateModels is all-or-nothing: any failure destroys every model made so far. The
 * queries go through ForEach, which visits indexes below count_ in order. CreateFailureMessages
 * turns a failed result into message lines.
 */
#include "app/model_registry.h"

namespace app {

namespace {

constexpr const char* kCreateFail = "CreateClassDevice...Fail!!";
constexpr std::array<const char*, 2> kTooSmall = {"deviceMaxCount <= 0", kCreateFail};
constexpr std::array<const char*, 2> kTooLarge = {"deviceMaxCount > DEVICE_MAX_COUNT!!", kCreateFail};
constexpr std::array<const char*, 1> kFailed = {kCreateFail};

} // namespace

ModelRegistry::CreateResult ModelRegistry::CreateModels(std::span<const Factory> factories,
                                                        device::DeviceServices& services, bool demo)
{
    // Old models are dropped first, so a failed call also leaves the registry empty.
    DestroyModels();
    if (factories.empty()) {
        return CreateResult::CountTooSmall;
    }
    if (factories.size() > static_cast<std::size_t>(kMaxCount)) {
        return CreateResult::CountTooLarge;
    }
    for (const Factory& factory : factories) {
        // An empty factory counts as a failed creation.
        std::unique_ptr<device::TClassDevice> model = factory ? factory(services) : nullptr;
        if (!model) {
            DestroyModels();
            return CreateResult::CreateFailed;
        }
        models_[static_cast<std::size_t>(count_++)] = std::move(model);
    }
    if (demo) {
        ForEach([](int, device::TClassDevice& model) { model.SetDemo(true); });
    }
    return CreateResult::Ok;
}

void ModelRegistry::DestroyModels()
{
    for (auto& model : models_) {
        model.reset();
    }
    count_ = 0;
}

device::TClassDevice* ModelRegistry::At(int index) const
{
    // Out-of-range indexes, including negative ones, give null.
    return index >= 0 && index < count_ ? models_[static_cast<std::size_t>(index)].get() : nullptr;
}

int ModelRegistry::IndexOf(const device::TClassDevice* model) const
{
    for (int i = 0; i < count_; ++i) {
        // A null model is never found and gives -1.
        if (model != nullptr && models_[static_cast<std::size_t>(i)].get() == model) {
            return i;
        }
    }
    return -1;
}

void ModelRegistry::ForEach(const std::function<void(int, device::TClassDevice&)>& f) const
{
    for (int i = 0; i < count_; ++i) {
        if (device::TClassDevice* model = At(i)) {
            f(i, *model);
        }
    }
}

bool ModelRegistry::AnyOpen() const
{
    bool any = false;
    // Keeps visiting after a hit, but short-circuiting stops calling IsOpen once any is true.
    ForEach([&](int, device::TClassDevice& model) { any = any || model.IsOpen(); });
    return any;
}

bool ModelRegistry::AnyPresent() const
{
    bool any = false;
    ForEach([&](int, device::TClassDevice& model) { any = any || model.IsReady(false); });
    return any;
}

bool ModelRegistry::AnyReady() const
{
    return ReadyCount() > 0;
}

int ModelRegistry::ReadyCount() const
{
    int ready = 0;
    ForEach([&](int, device::TClassDevice& model) { ready += model.IsReady(true) ? 1 : 0; });
    return ready;
}

std::uint32_t ModelRegistry::PresentDeviceMask() const
{
    std::uint32_t mask = 0;
    ForEach([&](int, device::TClassDevice& model) {
        // ORs the category bits of models that are present (IsReady(false)) and support light
        // sync; with none, the mask is 0.
        if (model.IsReady(false) && model.SupportsLightSync()) {
            mask |= model.DeviceCategory();
        }
    });
    return mask;
}

std::span<const char* const> CreateFailureMessages(ModelRegistry::CreateResult result)
{
    switch (result) {
    case ModelRegistry::CreateResult::CountTooSmall:
        return kTooSmall;
    case ModelRegistry::CreateResult::CountTooLarge:
        return kTooLarge;
    case ModelRegistry::CreateResult::CreateFailed:
        return kFailed;
    case ModelRegistry::CreateResult::Ok:
        break;
    }
    // Ok has no messages and gets an empty span.
    return {};
}

} // namespace app

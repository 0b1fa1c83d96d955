#pragma once

#include "device/class_device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace app {

// The program's table of model objects: one per supported model, created at start whether or not such
// a keyboard is plugged in, and the index of the model whose pages the main window shows.
class ModelRegistry
{
public:
    static constexpr int kMaxCount = 32;

    using Factory = std::function<std::unique_ptr<device::TClassDevice>(device::DeviceServices&)>;

    enum class CreateResult
    {
        Ok,
        CountTooSmall, // no model to create
        CountTooLarge, // more models than the table holds
        CreateFailed,  // a factory gave no object
    };

    // Destroys what exists, then makes one object per factory, in order; in demo mode every object is
    // switched into demo mode. On failure the table is left empty.
    CreateResult CreateModels(std::span<const Factory> factories, device::DeviceServices& services, bool demo);
    void DestroyModels();

    int Count() const { return count_; }
    // Null when the index is outside the table.
    device::TClassDevice* At(int index) const;
    int IndexOf(const device::TClassDevice* model) const;
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int index) { current_ = index; }
    device::TClassDevice* Current() const { return At(current_); }

    // The attachment states: open (a real keyboard is checked out), present (open, demo
    // or being updated), ready (present and loaded, or being updated).
    bool AnyOpen() const;
    bool AnyPresent() const;
    bool AnyReady() const;
    int ReadyCount() const;

    // Calls f(index, model) for every model object in table order.
    void ForEach(const std::function<void(int, device::TClassDevice&)>& f) const;

    // The OR of the categories of every present model that takes part in light sync.
    std::uint32_t PresentDeviceMask() const;

private:
    std::array<std::unique_ptr<device::TClassDevice>, kMaxCount> models_;
    int count_ = 0;
    int current_ = 0;
};

// The start-up messages of a failed model table, in the order they are shown; empty for Ok.
std::span<const char* const> CreateFailureMessages(ModelRegistry::CreateResult result);

} // namespace app

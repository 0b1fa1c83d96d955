#pragma once

// The firmware update's two outlets as the tests see them: the marks the main window keeps (published to the
// fake services as the main window publishes them), and the presentation, recorded.

#include "tests/support/fake_device_services.h"

#include "device/firmware_update.h"

#include <functional>
#include <string>
#include <vector>

namespace fwtest {

class ServiceMarks final : public device::FirmwareUpdateMarks
{
public:
    explicit ServiceMarks(fake::FakeDeviceServices& services) : services_(services) {}

    void Begin(const device::TClassDevice& target) override
    {
        flags_.Begin(target);
        Publish("begin");
    }
    void ReleaseInterface() override
    {
        flags_.ReleaseInterface();
        Publish("release");
        if (onRelease) {
            onRelease();
        }
    }
    void End() override
    {
        flags_.End();
        Publish("end");
    }

    std::vector<std::string> steps;
    std::function<void()> onRelease;

private:
    void Publish(const char* step)
    {
        services_.SetFirmwareUpdate(flags_.IsRunning(), flags_.Target(), flags_.OwnsInterface());
        steps.emplace_back(step);
    }

    fake::FakeDeviceServices& services_;
    device::FirmwareUpdateFlags flags_;
};

// Records progress ("range N", positions, "max") and state rows; Base is the presenter interface to implement.
template <class Base> class RecordingPresentation : public Base
{
public:
    void SetProgressRange(int maximum) override { progress.push_back("range " + std::to_string(maximum)); }
    void SetProgressPosition(int position) override { progress.push_back(std::to_string(position)); }
    void SetProgressToMaximum() override { progress.emplace_back("max"); }
    void ShowState(int textRow) override
    {
        states.push_back(textRow);
        if (onState) {
            onState(textRow);
        }
    }

    std::vector<int> states;
    std::vector<std::string> progress;
    std::function<void(int)> onState;
};

using RecordingPresenter = RecordingPresentation<device::FirmwareUpdatePresenter>;

} // namespace fwtest

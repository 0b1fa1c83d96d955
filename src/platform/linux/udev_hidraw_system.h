#pragma once

#include "platform/linux/hidraw_system.h"

struct udev;
struct udev_monitor;

namespace platform {

// hidraw nodes through libudev (enumeration, attributes, the sysfs report descriptor, hot-plug) and
// hidapi (I/O).
class UdevHidrawSystem final : public HidrawSystem
{
public:
    UdevHidrawSystem();
    ~UdevHidrawSystem() override;
    UdevHidrawSystem(const UdevHidrawSystem&) = delete;
    UdevHidrawSystem& operator=(const UdevHidrawSystem&) = delete;

    std::vector<HidrawNode> Scan() override;
    std::unique_ptr<HidrawHandle> Open(const HidrawNode& node, OpenError& error) override;
    int MonitorFd() override;
    bool ReceiveMonitorEvents() override;

private:
    struct udev* udev_ = nullptr;
    struct udev_monitor* monitor_ = nullptr;
    bool hidapiReady_ = false;
};

} // namespace platform

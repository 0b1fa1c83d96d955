#include "platform/linux/udev_hidraw_system.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <hidapi.h>
#include <iterator>
#include <libudev.h>
#include <unistd.h>

namespace platform {

namespace {

class HidapiHandle final : public HidrawHandle
{
public:
    explicit HidapiHandle(hid_device* device) : device_(device) {}
    ~HidapiHandle() override { hid_close(device_); }
    HidapiHandle(const HidapiHandle&) = delete;
    HidapiHandle& operator=(const HidapiHandle&) = delete;

    int Write(core::Bytes report) override { return hid_write(device_, report.data(), report.size()); }
    int GetFeature(core::MutableBytes report) override
    {
        return hid_get_feature_report(device_, report.data(), report.size());
    }
    int SendFeature(core::Bytes report) override
    {
        return hid_send_feature_report(device_, report.data(), report.size());
    }
    int Read(core::MutableBytes report, int timeoutMs) override
    {
        // hidapi turns an interrupted poll into a failure; errno still tells it apart from a lost device.
        errno = 0;
        const int read = hid_read_timeout(device_, report.data(), report.size(), timeoutMs);
        if (read < 0 && (errno == EINTR || errno == EAGAIN)) {
            return kReadInterrupted;
        }
        return read;
    }

private:
    hid_device* device_;
};

std::string Attribute(struct udev_device* device, const char* name)
{
    const char* value = device != nullptr ? udev_device_get_sysattr_value(device, name) : nullptr;
    return value != nullptr ? value : "";
}

std::vector<std::uint8_t> ReadDescriptor(const char* hidSysPath)
{
    std::ifstream file(std::string(hidSysPath) + "/report_descriptor", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::optional<HidrawNode> NodeOf(struct udev* udev, const char* sysPath)
{
    struct udev_device* raw = udev_device_new_from_syspath(udev, sysPath);
    if (raw == nullptr) {
        return std::nullopt;
    }
    std::optional<HidrawNode> result;
    // Parents belong to their child and are freed with it.
    struct udev_device* hid = udev_device_get_parent_with_subsystem_devtype(raw, "hid", nullptr);
    const char* devNode = udev_device_get_devnode(raw);
    const char* hidId = hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    const auto ids = hidId != nullptr ? ParseHidId(hidId) : std::nullopt;
    if (devNode != nullptr && ids) {
        HidrawNode node;
        node.devNode = devNode;
        node.sysPath = sysPath;
        node.vendorId = ids->vendorId;
        node.productId = ids->productId;
        struct udev_device* usb = udev_device_get_parent_with_subsystem_devtype(raw, "usb", "usb_device");
        node.versionNumber = ParseHex16(Attribute(usb, "bcdDevice")).value_or(0);
        node.productName = Attribute(usb, "product");
        const char* port = usb != nullptr ? udev_device_get_sysname(usb) : nullptr;
        node.location = port != nullptr ? std::string("usb:") + port : std::string();
        if (node.productName.empty()) {
            const char* name = udev_device_get_property_value(hid, "HID_NAME");
            node.productName = name != nullptr ? name : "";
        }
        node.reportDescriptor = ReadDescriptor(udev_device_get_syspath(hid));
        result = std::move(node);
    }
    udev_device_unref(raw);
    return result;
}

} // namespace

UdevHidrawSystem::UdevHidrawSystem() : udev_(udev_new()), hidapiReady_(hid_init() == 0) {}

UdevHidrawSystem::~UdevHidrawSystem()
{
    if (monitor_ != nullptr) {
        udev_monitor_unref(monitor_);
    }
    if (udev_ != nullptr) {
        udev_unref(udev_);
    }
    if (hidapiReady_) {
        hid_exit();
    }
}

std::vector<HidrawNode> UdevHidrawSystem::Scan()
{
    std::vector<HidrawNode> nodes;
    if (udev_ == nullptr) {
        return nodes;
    }
    struct udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (enumerate == nullptr) {
        return nodes;
    }
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    struct udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        if (auto node = NodeOf(udev_, udev_list_entry_get_name(entry))) {
            nodes.push_back(std::move(*node));
        }
    }
    udev_enumerate_unref(enumerate);
    return nodes;
}

std::unique_ptr<HidrawHandle> UdevHidrawSystem::Open(const HidrawNode& node, OpenError& error)
{
    error = OpenError::Other;
    if (!hidapiReady_) {
        return nullptr;
    }
    hid_device* device = hid_open_path(node.devNode.c_str());
    if (device == nullptr) {
        // hidapi keeps no errno; ask the node itself why.
        if (access(node.devNode.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
            error = OpenError::Permission;
        }
        return nullptr;
    }
    error = OpenError::None;
    return std::make_unique<HidapiHandle>(device);
}

int UdevHidrawSystem::MonitorFd()
{
    if (monitor_ == nullptr && udev_ != nullptr) {
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (monitor_ != nullptr && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
                                    udev_monitor_enable_receiving(monitor_) < 0)) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
    return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1;
}

bool UdevHidrawSystem::ReceiveMonitorEvents()
{
    if (monitor_ == nullptr) {
        return false;
    }
    bool changed = false;
    // The monitor's descriptor does not block: read until it is empty.
    while (struct udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        if (action != nullptr && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0)) {
            changed = true;
        }
        udev_device_unref(device);
    }
    return changed;
}

} // namespace platform

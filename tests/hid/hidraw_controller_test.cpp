/*
 * Exercises HidrawController with its real reader threads over a FakeSystem whose nodes are set by
 * each test. The FakeSystem hands out FakeHandles, and every handle for the same sysPath shares
 * one FakeNodeIo, so a report pushed there reaches every handle opened by then. Each test calls
 * Enumerate (or a monitor event), checks devices out and in, and pumps the QueueEventLoop to run
 * what the reader threads posted to the GUI thread. The last cases check the sysfs text parsers
 * ParseHidId and ParseHex16.
 */
#include "tests/support/poll.h"

#include "device/model_table.h"
#include "emulator/report_descriptor.h"
#include "platform/event_loop.h"
#include "platform/hid.h"
#include "platform/linux/hidraw_controller.h"
#include "platform/linux/hidraw_system.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The real backend without a keyboard: the controller runs with its real threads over a system whose
// hidraw nodes are made up here.
namespace {

using namespace std::chrono_literals;

using platform::HidrawNode;
using Bytes = std::vector<std::uint8_t>;

// One made-up node's side of the kernel: every open file gets its own copy of each input report.
class FakeNodeIo
{
public:
    // One open file's pending input reports, shared between the node and its handle; closed makes
    // every later read on it fail.
    struct Queue
    {
        std::deque<Bytes> reports;
        bool closed = false;
    };

    // A queue opened after Remove starts closed, so a handle made for a removed node fails its
    // first read; the queue stays in queues so later Push and Remove calls reach it.
    std::shared_ptr<Queue> Open()
    {
        std::lock_guard lock(mutex);
        auto queue = std::make_shared<Queue>();
        queue->closed = gone;
        queues.push_back(queue);
        return queue;
    }
    // Copies the report into every queue open at this moment; a handle opened afterwards never
    // sees it.
    void Push(const Bytes& report)
    {
        {
            std::lock_guard lock(mutex);
            for (const auto& queue : queues) {
                queue->reports.push_back(report);
            }
        }
        // Notifies after the lock is released; arrived is shared by Read and GetFeature, so
        // notify_all wakes both kinds of waiters.
        arrived.notify_all();
    }
    // Pulls the plug: every read fails from now on.
    void Remove()
    {
        {
            std::lock_guard lock(mutex);
            gone = true;
            for (const auto& queue : queues) {
                queue->closed = true;
            }
        }
        arrived.notify_all();
    }

    // Guards every field below; tests that set interruptions, readsFail or holdFeatures directly
    // take this lock first, as the handles do.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::shared_ptr<Queue>> queues;
    bool gone = false;
    // Reads cut short (EINTR, EAGAIN) before the next one waits, and reads that fail while the node stays.
    int interruptions = 0;
    bool readsFail = false;
    // Feature reads block (as in the kernel) until this is cleared.
    bool holdFeatures = false;
    // Every written output report and sent feature report, in order, for the tests to compare.
    std::vector<Bytes> written;
    std::vector<Bytes> featuresSent;
    // Handed to every GetFeature, cut to the caller's buffer size.
    Bytes featureAnswer;
};

class FakeHandle final : public platform::HidrawHandle
{
public:
    // Each handle opens its own queue when it is made, so it receives only reports pushed from
    // then on.
    explicit FakeHandle(std::shared_ptr<FakeNodeIo> io) : io_(std::move(io)), queue_(io_->Open()) {}

    int Write(core::Bytes report) override
    {
        std::lock_guard lock(io_->mutex);
        io_->written.emplace_back(report.begin(), report.end());
        return static_cast<int>(report.size());
    }
    // Waits up to ten seconds for holdFeatures to clear and then answers either way. It returns
    // min(buffer, answer) bytes: a 12-byte buffer against an 8-byte answer returns 8, which the
    // controller counts as a failure.
    int GetFeature(core::MutableBytes report) override
    {
        std::unique_lock lock(io_->mutex);
        io_->arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !io_->holdFeatures; });
        const std::size_t n = std::min(report.size(), io_->featureAnswer.size());
        std::copy_n(io_->featureAnswer.begin(), n, report.begin());
        return static_cast<int>(n);
    }
    int SendFeature(core::Bytes report) override
    {
        std::lock_guard lock(io_->mutex);
        io_->featuresSent.emplace_back(report.begin(), report.end());
        return static_cast<int>(report.size());
    }
    // The checks run in a fixed order. A pending interruption is spent first and returns
    // kReadInterrupted without waiting. Then readsFail returns -1 at once. Otherwise the read
    // waits up to timeoutMs: a closed queue returns -1 even when reports are pending, a timeout
    // with nothing returns 0, and otherwise one report is returned.
    int Read(core::MutableBytes report, int timeoutMs) override
    {
        std::unique_lock lock(io_->mutex);
        if (io_->interruptions > 0) {
            --io_->interruptions;
            return platform::kReadInterrupted;
        }
        if (io_->readsFail) {
            return -1;
        }
        io_->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return queue_->closed || !queue_->reports.empty(); });
        if (queue_->closed) {
            return -1;
        }
        if (queue_->reports.empty()) {
            return 0;
        }
        // Takes exactly one report per call, so two pushes need two reads.
        const Bytes next = std::move(queue_->reports.front());
        queue_->reports.pop_front();
        std::copy(next.begin(), next.end(), report.begin());
        return static_cast<int>(next.size());
    }

private:
    std::shared_ptr<FakeNodeIo> io_;
    std::shared_ptr<FakeNodeIo::Queue> queue_;
};

// Counts scans and opens; Scan returns a copy of nodes, so tests change nodes between scans
// without touching what the controller holds.
class FakeSystem final : public platform::HidrawSystem
{
public:
    std::vector<HidrawNode> Scan() override
    {
        ++scans;
        return nodes;
    }
    std::unique_ptr<platform::HidrawHandle> Open(const HidrawNode& node, platform::OpenError& error) override
    {
        ++opens;
        // A denied sysPath fails with OpenError::Permission and no handle, which is what the
        // permission test relies on.
        if (denied.count(node.sysPath) != 0) {
            error = platform::OpenError::Permission;
            return nullptr;
        }
        error = platform::OpenError::None;
        // The handle shares the node's FakeNodeIo keyed by sysPath; a replugged node with a new
        // sysPath gets a fresh one.
        return std::make_unique<FakeHandle>(Io(node.sysPath));
    }
    // No monitor descriptor to watch; monitor changes come only through monitorSaysChanged.
    int MonitorFd() override { return -1; }
    // Reports a change once and clears the flag, so one set flag gives one rescan.
    bool ReceiveMonitorEvents() override { return std::exchange(monitorSaysChanged, false); }

    std::shared_ptr<FakeNodeIo> Io(const std::string& sysPath)
    {
        // Created on first use, so a test can fetch a node's io before or after the controller
        // opens it and still get the same object.
        auto& io = ios[sysPath];
        if (!io) {
            io = std::make_shared<FakeNodeIo>();
        }
        return io;
    }

    std::vector<HidrawNode> nodes;
    std::set<std::string> denied;
    std::map<std::string, std::shared_ptr<FakeNodeIo>> ios;
    bool monitorSaysChanged = false;
    int scans = 0;
    int opens = 0;
};

class RecordingEvents final : public platform::HidEvents
{
public:
    void OnDeviceChange() override { ++changes; }
    // Records the report before calling onData, so a handler that checks the device in still
    // leaves its report counted.
    void OnDeviceData(platform::HidDevice& device, std::uint8_t reportId, core::Bytes data) override
    {
        reports.push_back({device.Identity(), reportId, Bytes(data.begin(), data.end())});
        if (onData) {
            onData(device);
        }
    }

    struct Report
    {
        platform::HidIdentity from;
        std::uint8_t id;
        Bytes data;
    };
    // Collected in order; the permission test expects it to equal the controller's messages.
    void OnAccessDenied(const std::string& reasonAndFix) override { denied.push_back(reasonAndFix); }

    int changes = 0;
    std::vector<Report> reports;
    std::vector<std::string> denied;
    std::function<void(platform::HidDevice&)> onData;
};

// The name sets both the devNode and the sysPath, so distinct names give distinct nodes; ids and
// product name come from the model table, and 0x0105 is the version that
// InterfaceIsDescribedFromSysfs expects back.
HidrawNode KeyboardNode(const std::string& name, device::ModelKind kind = device::ModelKind::Vq47)
{
    const auto& model = device::ModelOf(kind);
    HidrawNode node;
    node.devNode = "/dev/" + name;
    node.sysPath = "/sys/devices/usb1/1-2/" + name;
    node.vendorId = model.vendorId;
    node.productId = model.productId;
    node.versionNumber = 0x0105;
    node.productName = std::string(model.productName);
    node.reportDescriptor = emulator::KeyboardReportDescriptor(*model.protocol, {8, 13, 1, 8});
    return node;
}

// A receiver interface with two collections: reports 0x10 (7 bytes) and 0x11 (20 bytes).
HidrawNode TwoCollectionNode()
{
    HidrawNode node;
    node.devNode = "/dev/hidraw9";
    node.sysPath = "/sys/devices/usb1/1-3/hidraw9";
    node.vendorId = 0x046D;
    node.productId = 0xC52B;
    node.reportDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x10, 0x75, 0x08, 0x95, 0x06, 0x15,
                             0x00, 0x26, 0xFF, 0x00, 0x09, 0x01, 0x81, 0x00, 0x09, 0x01, 0x91, 0x00, 0xC0, 0x06,
                             0x00, 0xFF, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x11, 0x75, 0x08, 0x95, 0x13, 0x15, 0x00,
                             0x26, 0xFF, 0x00, 0x09, 0x02, 0x81, 0x00, 0x09, 0x02, 0x91, 0x00, 0xC0};
    return node;
}

class HidrawControllerTest : public testing::Test
{
protected:
    HidrawControllerTest()
    {
        // The raw pointer is kept before ownership moves into the controller and stays valid as
        // long as the controller lives.
        auto owned = std::make_unique<FakeSystem>();
        system = owned.get();
        controller = std::make_unique<platform::HidrawController>(std::move(owned), loop, 5);
        controller->SetEvents(&events);
        // Every message the controller emits lands here, in order.
        controller->SetMessageSink([this](const std::string& message) { messages.push_back(message); });
    }

    // Returns the first device with that product id, or nullptr when none can be checked out.
    platform::HidDevice* CheckOut(std::uint16_t productId)
    {
        return controller->CheckOutByCallback(
            [productId](platform::HidDevice& device) { return device.ProductId() == productId; });
    }
    // Runs the GUI thread until a reader thread posted something and it ran.
    void PumpOnce() { loop.ProcessEvents(std::chrono::seconds(10)); }

    platform::QueueEventLoop loop;
    FakeSystem* system = nullptr;
    std::unique_ptr<platform::HidrawController> controller;
    RecordingEvents events;
    std::vector<std::string> messages;
};

TEST_F(HidrawControllerTest, ScansBecomeDeviceChanges)
{
    // The first scan finds one node and gives one change event; an identical rescan gives none; an
    // added or a removed node each give one more.
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    EXPECT_EQ(events.changes, 1);
    EXPECT_EQ(controller->DeviceCount(), 1u);
    // Nothing new: no event.
    controller->Enumerate();
    EXPECT_EQ(events.changes, 1);

    system->nodes.push_back(KeyboardNode("hidraw2", device::ModelKind::Vq31));
    controller->Enumerate();
    EXPECT_EQ(events.changes, 2);
    EXPECT_EQ(controller->DeviceCount(), 2u);

    system->nodes.erase(system->nodes.begin());
    controller->Enumerate();
    EXPECT_EQ(events.changes, 3);
    EXPECT_EQ(controller->DeviceCount(), 1u);
}

TEST_F(HidrawControllerTest, MonitorEventsScanOnlyWhenANodeCameOrWent)
{
    system->nodes = {KeyboardNode("hidraw1")};
    // Without monitorSaysChanged the monitor event must not scan at all; once set, one event gives
    // one scan and one change.
    controller->HandleMonitorEvent();
    EXPECT_EQ(system->scans, 0);
    system->monitorSaysChanged = true;
    controller->HandleMonitorEvent();
    EXPECT_EQ(system->scans, 1);
    EXPECT_EQ(events.changes, 1);
}

TEST_F(HidrawControllerTest, InterfaceIsDescribedFromSysfs)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    // 0x8584 is the product id the default Vq47 node carries, as the vendor and name checks below
    // confirm.
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->VendorId(), 0x062A);
    EXPECT_EQ(device->VersionNumber(), 0x0105);
    EXPECT_EQ(device->GetProductName(), "Norvaltide Fenwarde gaming keyboard");
    const auto caps = device->GetCaps();
    EXPECT_EQ(caps.usagePage, 0xFF19);
    EXPECT_EQ(caps.inputReportByteLength, 64);
    EXPECT_EQ(caps.outputReportByteLength, 64);
    const auto values = device->GetValueCaps(platform::HidReportType::Output);
    ASSERT_TRUE(values.has_value());
    ASSERT_EQ(values->size(), 1u);
    // The single output value cap carries report id 8, the id the write in
    // WritesAndFeaturesReachTheNode uses.
    EXPECT_EQ((*values)[0].reportId, 8);
    controller->CheckIn(device);
}

TEST_F(HidrawControllerTest, IdentityStaysWhileTheNodeStaysAndIsNewAfterAReplug)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    const auto first = device->Identity();
    controller->Enumerate();
    EXPECT_EQ(device->Identity(), first);
    EXPECT_TRUE(device->IsPluggedIn());

    // Replugged: the kernel gives the interface a new sysfs path (and maybe the same node name).
    HidrawNode again = KeyboardNode("hidraw1");
    // A new sysPath counts as a new interface: the old device object stays valid but unplugged
    // until its check-in, and the new one gets a different identity.
    again.sysPath += ".2";
    system->nodes = {again};
    controller->Enumerate();
    EXPECT_FALSE(device->IsPluggedIn());
    controller->CheckIn(device);
    platform::HidDevice* replugged = CheckOut(0x8584);
    ASSERT_NE(replugged, nullptr);
    EXPECT_NE(replugged->Identity(), first);
    controller->CheckIn(replugged);
}

TEST_F(HidrawControllerTest, PermissionProblemIsToldOnceAndTheInterfaceDoesNotMatch)
{
    system->nodes = {KeyboardNode("hidraw1"), KeyboardNode("hidraw2")};
    // Only the first node is denied, so its Open fails with Permission while the second opens.
    system->denied = {system->nodes[0].sysPath};
    // The product string comes from the device: its control characters do not reach the message.
    system->nodes[0].productName = "Keyboard\n\x1b[2J";
    controller->Enumerate();
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    // The second keyboard of the model is served; the first cannot be opened.
    EXPECT_EQ(device->Identity(), 2u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("/dev/hidraw1"), std::string::npos);
    EXPECT_NE(messages[0].find("Keyboard??[2J"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("70-fenwarde.rules"), std::string::npos);
    EXPECT_NE(messages[0].find("udevadm"), std::string::npos);

    EXPECT_EQ(events.denied, messages) << "the window hears it too, to show it where the user looks";

    // Later check-outs find nothing to match and add no second message or denial event.
    EXPECT_EQ(CheckOut(0x8584), nullptr);
    EXPECT_EQ(CheckOut(0x8584), nullptr);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(events.denied.size(), 1u);
    controller->CheckIn(device);
}

TEST_F(HidrawControllerTest, WritesAndFeaturesReachTheNode)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    auto io = system->Io(system->nodes[0].sysPath);

    // Report id 8 first; the fake echoes the byte count, so 5 comes back.
    const Bytes command = {8, 1, 0, 0, 0};
    EXPECT_EQ(device->WriteFile(command), 5);
    EXPECT_TRUE(device->SetFeature(Bytes{25, 1}));
    io->featureAnswer = {16, 0, 0, 8, 13, 1, 8, 0};
    Bytes description(8, 0);
    description[0] = 16;
    EXPECT_TRUE(device->GetFeature(description));
    EXPECT_EQ(description, io->featureAnswer);
    // A short answer is a failed read.
    Bytes longer(12, 0);
    longer[0] = 16;
    // The fake answers 8 bytes into a 12-byte buffer, and the controller treats the short count as
    // failure.
    EXPECT_FALSE(device->GetFeature(longer));
    EXPECT_EQ(io->written, std::vector<Bytes>{command});
    EXPECT_EQ(io->featuresSent, (std::vector<Bytes>{{25, 1}}));
    controller->CheckIn(device);
}

TEST_F(HidrawControllerTest, ATransferThatBlocksInTheKernelLetsTheGuiThreadRun)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    auto io = system->Io(system->nodes[0].sysPath);
    {
        std::lock_guard lock(io->mutex);
        // With holdFeatures set, the feature read stays blocked in the fake until someone clears
        // it.
        io->holdFeatures = true;
        io->featureAnswer = {22, 1};
    }
    // Only a task on the GUI thread lets the read end.
    bool ran = false;
    loop.Post([&] {
        ran = true;
        {
            std::lock_guard lock(io->mutex);
            io->holdFeatures = false;
        }
        io->arrived.notify_all();
    });
    Bytes status = {22, 0};
    // This can only succeed with ran set if the controller runs the loop while GetFeature waits;
    // otherwise only the fake's ten-second timeout would end the read, with ran still false.
    EXPECT_TRUE(device->GetFeature(status));
    EXPECT_TRUE(ran);
    EXPECT_EQ(status, (Bytes{22, 1}));
    controller->CheckIn(device);
}

TEST_F(HidrawControllerTest, AReleasedInterfaceLeavesAndItsNodeIsOfferedAnew)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    const int changes = events.changes;
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    const auto first = device->Identity();
    // Release unplugs the device but leaves it checked out; the change event reaches the GUI
    // thread only when the loop is pumped.
    controller->Release(*device);
    EXPECT_FALSE(device->IsPluggedIn());
    EXPECT_TRUE(device->IsCheckedOut());
    PumpOnce();
    EXPECT_EQ(events.changes, changes + 1);
    controller->CheckIn(device);
    platform::HidDevice* again = CheckOut(0x8584);
    ASSERT_NE(again, nullptr);
    // The same node, offered anew, is a new interface with a new identity.
    EXPECT_NE(again->Identity(), first);
    controller->CheckIn(again);
}

TEST_F(HidrawControllerTest, ReaderHandsOneReportAtATimeToTheGuiThread)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    auto io = system->Io(system->nodes[0].sysPath);
    // Two reports are queued at once, yet each pump delivers only one: the first byte becomes the
    // report id, so {8, 1, 2, 3} arrives as id 8 with data {1, 2, 3}.
    io->Push({8, 1, 2, 3});
    io->Push({8, 4});
    PumpOnce();
    ASSERT_EQ(events.reports.size(), 1u);
    EXPECT_EQ(events.reports[0].from, device->Identity());
    EXPECT_EQ(events.reports[0].id, 8);
    EXPECT_EQ(events.reports[0].data, (Bytes{1, 2, 3}));
    PumpOnce();
    ASSERT_EQ(events.reports.size(), 2u);
    EXPECT_EQ(events.reports[1].data, Bytes{4});
    controller->CheckIn(device);
}

TEST_F(HidrawControllerTest, EachCollectionGetsItsOwnReports)
{
    system->nodes = {TwoCollectionNode()};
    controller->Enumerate();
    // One node whose descriptor has two collections becomes two devices.
    EXPECT_EQ(controller->DeviceCount(), 2u);
    platform::HidDevice* longReports = controller->CheckOutByCallback(
        [](platform::HidDevice& device) { return device.GetCaps().inputReportByteLength == 20; });
    ASSERT_NE(longReports, nullptr);
    auto io = system->Io(system->nodes[0].sysPath);
    // The 0x10 report belongs to the collection not checked out, so only the 0x11 report is
    // delivered.
    io->Push({0x10, 1, 2, 3, 4, 5, 6});
    io->Push({0x11, 9});
    PumpOnce();
    ASSERT_EQ(events.reports.size(), 1u);
    EXPECT_EQ(events.reports[0].id, 0x11);
    controller->CheckIn(longReports);
}

TEST_F(HidrawControllerTest, CheckInWhileTheReaderWaitsForTheGuiThreadDoesNotHang)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    system->Io(system->nodes[0].sysPath)->Push({8, 1});
    // The reader posts the report and waits for the GUI thread, which does not run it before the check-in.
    ASSERT_TRUE(fwtest::PollUntil([&] { return loop.PendingCount() > 0; }, 10s, 1ms));
    controller->CheckIn(device);
    // CheckIn clears the caller's pointer.
    EXPECT_EQ(device, nullptr);
    // The stale delivery still runs after the check-in but must reach no handler.
    loop.RunPending();
    EXPECT_TRUE(events.reports.empty());
}

TEST_F(HidrawControllerTest, CheckInFromInsideTheInputHandler)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    // The handler checks the device in during its own delivery; the report is still counted once
    // and the pointer is cleared.
    events.onData = [&](platform::HidDevice&) { controller->CheckIn(device); };
    system->Io(system->nodes[0].sysPath)->Push({8, 1});
    PumpOnce();
    EXPECT_EQ(events.reports.size(), 1u);
    EXPECT_EQ(device, nullptr);
}

TEST_F(HidrawControllerTest, EndingTheControllerWhileAReaderWaitsDoesNotHang)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    ASSERT_NE(CheckOut(0x8584), nullptr);
    system->Io(system->nodes[0].sysPath)->Push({8, 1});
    ASSERT_TRUE(fwtest::PollUntil([&] { return loop.PendingCount() > 0; }, 10s, 1ms));
    // Destroying the controller while its reader waits on the loop must return, and the leftover
    // task must deliver nothing.
    controller.reset();
    loop.RunPending();
    EXPECT_TRUE(events.reports.empty());
}

TEST_F(HidrawControllerTest, AFailingReadMakesTheControllerLookAgain)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    const int changes = events.changes;
    system->nodes.clear();
    // Remove closes the open queue, so the reader's read returns -1 and the controller rescans;
    // with nodes cleared the rescan finds nothing.
    system->Io(KeyboardNode("hidraw1").sysPath)->Remove();
    PumpOnce();
    EXPECT_FALSE(device->IsPluggedIn());
    EXPECT_EQ(events.changes, changes + 1);
    controller->CheckIn(device);
    // The unplugged device is dropped only once it is checked in.
    EXPECT_EQ(controller->DeviceCount(), 0u);
}

TEST_F(HidrawControllerTest, InterruptedReadsAreReadAgain)
{
    system->nodes = {KeyboardNode("hidraw1")};
    controller->Enumerate();
    auto io = system->Io(system->nodes[0].sysPath);
    {
        std::lock_guard lock(io->mutex);
        // Set before check-out, so the reader meets five interrupted reads before its first real
        // wait; none of them unplugs the device or logs a message.
        io->interruptions = 5;
    }
    platform::HidDevice* device = CheckOut(0x8584);
    ASSERT_NE(device, nullptr);
    io->Push({8, 7});
    PumpOnce();
    ASSERT_EQ(events.reports.size(), 1u);
    EXPECT_EQ(events.reports[0].data, Bytes{7});
    EXPECT_TRUE(device->IsPluggedIn());
    EXPECT_TRUE(messages.empty());
    controller->CheckIn(device);
}

TEST_F(HidrawControllerTest, AFailedReadOnANodeStillThereReleasesItsInterfacesAndOffersThemAnew)
{
    system->nodes = {TwoCollectionNode()};
    controller->Enumerate();
    const int changes = events.changes;
    platform::HidDevice* device = controller->CheckOutByCallback(
        [](platform::HidDevice& candidate) { return candidate.GetCaps().inputReportByteLength == 20; });
    ASSERT_NE(device, nullptr);
    const auto first = device->Identity();
    auto io = system->Io(system->nodes[0].sysPath);
    {
        std::lock_guard lock(io->mutex);
        // Reads now fail at once while the node still shows up in scans, so the controller reports
        // it once and offers its collections again.
        io->readsFail = true;
    }
    // Pumped until unplugged, because how many posted tasks it takes is not fixed.
    while (device->IsPluggedIn()) {
        PumpOnce();
    }
    EXPECT_EQ(events.changes, changes + 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("/dev/hidraw9"), std::string::npos);
    // Both collections of the node come back as new interfaces; the old one waits for its check-in.
    EXPECT_EQ(controller->DeviceCount(), 3u);
    controller->CheckIn(device);
    EXPECT_EQ(controller->DeviceCount(), 2u);

    {
        std::lock_guard lock(io->mutex);
        io->readsFail = false;
    }
    platform::HidDevice* again = controller->CheckOutByCallback(
        [](platform::HidDevice& candidate) { return candidate.GetCaps().inputReportByteLength == 20; });
    ASSERT_NE(again, nullptr);
    // The re-offered interface gets a larger identity than the one it replaces.
    EXPECT_GT(again->Identity(), first);
    // With reads working again, the new device's reader delivers the report under the new
    // identity.
    io->Push({0x11, 4});
    PumpOnce();
    ASSERT_EQ(events.reports.size(), 1u);
    EXPECT_EQ(events.reports[0].from, again->Identity());
    controller->CheckIn(again);
}

TEST(HidrawControllerRescan, WithoutAMonitorAKeyboardPluggedInLaterIsFoundByTheTimer)
{
    platform::QueueEventLoop loop;
    auto owned = std::make_unique<FakeSystem>();
    FakeSystem* system = owned.get();
    // Monitoring starts with no nodes; FakeSystem has no monitor descriptor, so only the timer's
    // rescans can find the node added afterwards.
    platform::HidrawController controller(std::move(owned), loop, 5, 5);
    RecordingEvents events;
    controller.SetEvents(&events);
    controller.StartMonitoring();
    system->nodes = {KeyboardNode("hidraw1")};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Runs the loop in 5 ms slices until the device appears or ten seconds pass.
    while (controller.DeviceCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        loop.ProcessEvents(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(controller.DeviceCount(), 1u);
    EXPECT_EQ(events.changes, 1);
}

TEST_F(HidrawControllerTest, NodesWithBrokenDescriptorsAreLeftAlone)
{
    HidrawNode broken = KeyboardNode("hidraw3");
    // A three-byte descriptor that cannot be parsed; scanning it twice must give no change event,
    // even on the repeated scan.
    broken.reportDescriptor = {0x05, 0x01, 0x09};
    system->nodes = {broken};
    controller->Enumerate();
    controller->Enumerate();
    EXPECT_EQ(events.changes, 0);
    EXPECT_EQ(controller->DeviceCount(), 0u);
}

// When valid is false, vendor and product are not checked.
struct HidIdCase
{
    const char* text;
    bool valid;
    std::uint16_t vendor;
    std::uint16_t product;
};

class HidIdText : public testing::TestWithParam<HidIdCase>
{
};

TEST_P(HidIdText, Parses)
{
    const auto id = platform::ParseHidId(GetParam().text);
    ASSERT_EQ(id.has_value(), GetParam().valid);
    if (id) {
        EXPECT_EQ(id->vendorId, GetParam().vendor);
        EXPECT_EQ(id->productId, GetParam().product);
    }
}

// Upper- and lower-case hex and a trailing newline are accepted; a different first field together
// with a vendor field wider than 16 bits, a missing field, empty text and a non-hex digit are
// rejected.
INSTANTIATE_TEST_SUITE_P(Cases, HidIdText,
                         testing::Values(HidIdCase{"0003:0000062A:00008584", true, 0x062A, 0x8584},
                                         HidIdCase{"0003:0000062a:00008589\n", true, 0x062A, 0x8589},
                                         HidIdCase{"0005:0001062A:00008584", false, 0, 0},
                                         HidIdCase{"0003:062A", false, 0, 0}, HidIdCase{"", false, 0, 0},
                                         HidIdCase{"0003:0000062G:00008584", false, 0, 0}));

TEST(HidrawText, DeviceReleaseNumber)
{
    // A trailing newline and fewer than four digits are accepted; 0x10000 does not fit 16 bits,
    // and empty or non-hex text is rejected.
    EXPECT_EQ(platform::ParseHex16("0154\n"), 0x0154);
    EXPECT_EQ(platform::ParseHex16("99"), 0x99);
    EXPECT_FALSE(platform::ParseHex16("10000").has_value());
    EXPECT_FALSE(platform::ParseHex16("").has_value());
    EXPECT_FALSE(platform::ParseHex16("x1").has_value());
}

} // namespace

/*
 * Tests EmulatedHidController, which exposes SoftwareKeyboard objects as HID interfaces and
 * reports through a QueueEventLoop instead of calling back at once. The fixture connects the
 * controller to a RecordingEvents on construction. A test plugs keyboards, runs loop turns to
 * deliver plug changes and input reports, and checks out an interface before it can transfer. It
 * then unplugs and checks in. The tests pin down the lifetime rules: an interface that is checked
 * out outlives its unplug until CheckIn, identities are never reused, and nothing is delivered
 * after the controller is gone.
 */
#include "device/protocol.h"
#include "emulator/emulated_hid.h"
#include "emulator/software_keyboard.h"
#include "platform/event_loop.h"
#include "platform/hid.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

namespace proto = device::protocol;
using emulator::EmulatedHidController;
using emulator::SoftwareKeyboard;
using Bytes = std::vector<std::uint8_t>;

// Counts device-change callbacks and keeps every input report in arrival order with the sending
// interface's identity; access-denied callbacks are ignored.
class RecordingEvents final : public platform::HidEvents
{
public:
    void OnDeviceChange() override { ++changes; }
    void OnDeviceData(platform::HidDevice& device, std::uint8_t reportId, core::Bytes data) override
    {
        // The record keeps its own vector copy of the payload rather than holding on to the
        // callback's argument.
        reports.push_back({device.Identity(), reportId, Bytes(data.begin(), data.end())});
    }
    void OnAccessDenied(const std::string&) override {}

    struct Report
    {
        platform::HidIdentity from;
        std::uint8_t id;
        Bytes data;
    };
    int changes = 0;
    std::vector<Report> reports;
};

class EmulatedHidTest : public testing::Test
{
protected:
    // Events are set in the constructor body, so every test sees callbacks from its first Plug on.
    EmulatedHidTest() { controller.SetEvents(&events); }

    platform::HidDevice* CheckOutFirst()
    {
        // Accepts the first candidate offered, so it checks out the earliest-attached free
        // interface, or returns null when none is free.
        return controller.CheckOutByCallback([](platform::HidDevice&) { return true; });
    }

    platform::QueueEventLoop loop{[](std::chrono::microseconds) {}};
    // Members initialise in declaration order, so the loop must stay declared above the controller
    // that takes it.
    EmulatedHidController controller{loop};
    RecordingEvents events;
    std::shared_ptr<SoftwareKeyboard> vq47 = std::make_shared<SoftwareKeyboard>(device::ModelKind::Vq47);
    std::shared_ptr<SoftwareKeyboard> vq31 = std::make_shared<SoftwareKeyboard>(device::ModelKind::Vq31);
};

TEST_F(EmulatedHidTest, PlugAndUnplugAreReportedOnALaterTurnOfTheLoop)
{
    controller.Plug(vq47);
    // Plug only posts the change; the count moves when the loop runs.
    EXPECT_EQ(events.changes, 0);
    loop.RunPending();
    EXPECT_EQ(events.changes, 1);
    EXPECT_TRUE(controller.Unplug(*vq47));
    // Unplugging a keyboard that is no longer plugged returns false and posts no change, which is
    // why the count below is 2 and not 3.
    EXPECT_FALSE(controller.Unplug(*vq47));
    loop.RunPending();
    EXPECT_EQ(events.changes, 2);
    // Nothing was checked out, so the unplugged interface is removed at once.
    EXPECT_EQ(controller.DeviceCount(), 0u);
}

TEST_F(EmulatedHidTest, InterfaceShowsTheKeyboardsIdentity)
{
    vq31->SetVersionNumber(0x0042);
    controller.Plug(vq31);
    platform::HidDevice* device = CheckOutFirst();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->VendorId(), 0x062A);
    EXPECT_EQ(device->ProductId(), 0x8589);
    // The interface reports the version set on the keyboard before it was plugged.
    EXPECT_EQ(device->VersionNumber(), 0x0042);
    EXPECT_EQ(device->GetProductName(), vq31->ProductName());
    EXPECT_EQ(device->GetCaps().usagePage, proto::kUsagePage);
    const auto values = device->GetValueCaps(platform::HidReportType::Feature);
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->size(), 13u);
    // CheckOutFirst leaves the returned interface checked out.
    EXPECT_TRUE(device->IsCheckedOut());
}

TEST_F(EmulatedHidTest, CheckOutOffersFreeInterfacesInAttachOrder)
{
    const auto first = controller.Plug(vq47);
    const auto second = controller.Plug(vq31);
    std::vector<platform::HidIdentity> offered;
    // Candidates come in attach order and the search stops at the first true: the first is
    // rejected and the second accepted, so both were offered.
    platform::HidDevice* device = controller.CheckOutByCallback([&](platform::HidDevice& candidate) {
        offered.push_back(candidate.Identity());
        return candidate.ProductId() == 0x8589;
    });
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Identity(), second);
    EXPECT_EQ(offered, (std::vector<platform::HidIdentity>{first, second}));

    // The checked-out interface is not offered again.
    offered.clear();
    EXPECT_EQ(controller.CheckOutByCallback([&](platform::HidDevice& candidate) {
        offered.push_back(candidate.Identity());
        return false;
    }),
              nullptr);
    // Only the free first interface is offered, and rejecting every candidate yields null.
    EXPECT_EQ(offered, std::vector<platform::HidIdentity>{first});
}

TEST_F(EmulatedHidTest, InputReportsArriveThroughTheLoopOnePerTurnAndOnlyWhenCheckedOut)
{
    controller.Plug(vq47);
    loop.RunPending();
    vq47->SendReport({8, 1});
    loop.RunPending();
    // A report sent while nothing is checked out is dropped, not held until checkout.
    EXPECT_TRUE(events.reports.empty());

    platform::HidDevice* device = CheckOutFirst();
    ASSERT_NE(device, nullptr);
    vq47->SendReport({8, 2});
    vq47->SendReport({8, 3});
    // Reports wait for a loop turn, like plug changes.
    EXPECT_TRUE(events.reports.empty());
    loop.RunPending();
    // Each RunPending delivers one report, so two queued reports need two turns.
    ASSERT_EQ(events.reports.size(), 1u);
    loop.RunPending();
    ASSERT_EQ(events.reports.size(), 2u);
    EXPECT_EQ(events.reports[0].id, 8);
    EXPECT_EQ(events.reports[0].data.size(), proto::kInputDataLength);
    // The first byte given to SendReport becomes the report id and the rest starts the payload:
    // {8, 2} arrives as id 8 with data[0] == 2, and the payload is kInputDataLength long.
    EXPECT_EQ(events.reports[0].data[0], 2);
    EXPECT_EQ(events.reports[1].data[0], 3);
    EXPECT_EQ(events.reports[1].from, device->Identity());
}

TEST_F(EmulatedHidTest, ACheckedOutInterfaceStaysUntilCheckedIn)
{
    controller.Plug(vq47);
    platform::HidDevice* device = CheckOutFirst();
    ASSERT_NE(device, nullptr);
    vq47->SendReport({8, 1});
    controller.Unplug(*vq47);
    // An unplugged interface that is checked out is still counted until it is checked in.
    EXPECT_EQ(controller.DeviceCount(), 1u);
    EXPECT_FALSE(device->IsPluggedIn());
    // Transfers on an unplugged interface fail: WriteFile returns -1 and GetFeature false.
    EXPECT_EQ(device->WriteFile(Bytes(proto::kReportLength, 8)), -1);
    Bytes feature(2, proto::Id(proto::Feature::MemoryStatus));
    EXPECT_FALSE(device->GetFeature(feature));
    // A report read before the unplug is not delivered from a removed interface.
    loop.RunPending();
    EXPECT_TRUE(events.reports.empty());

    controller.CheckIn(device);
    // CheckIn takes the pointer by reference and nulls it, and only then is the removed interface
    // dropped from the count.
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(controller.DeviceCount(), 0u);
}

TEST_F(EmulatedHidTest, OnlyACheckedOutInterfaceTransfers)
{
    controller.Plug(vq47);
    loop.RunPending();
    // DeviceOf reaches the interface without checking it out, which is how this test gets a free
    // one.
    emulator::EmulatedHidDevice* device = controller.DeviceOf(*vq47);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->WriteFile(Bytes(proto::kReportLength, 8)), -1);
    // The refused write never reaches the keyboard's log.
    EXPECT_TRUE(vq47->Log().empty());
}

TEST_F(EmulatedHidTest, IdentitiesAreNeverReused)
{
    const auto first = controller.Plug(vq47);
    controller.Unplug(*vq47);
    const auto second = controller.Plug(vq47);
    EXPECT_NE(first, second);
    EXPECT_NE(second, 0u);
    // A keyboard is plugged in once at a time.
    EXPECT_EQ(controller.Plug(vq47), 0u);
}

TEST_F(EmulatedHidTest, UnplugInTheMiddleOfATransfer)
{
    controller.Plug(vq47);
    platform::HidDevice* device = CheckOutFirst();
    ASSERT_NE(device, nullptr);
    // The keyboard answers the first transfer and unplugs during the second, so one GetFeature
    // succeeds and the next fails.
    vq47->UnplugDuringTransfer(2);
    Bytes status = {proto::Id(proto::Feature::MemoryStatus), 0};
    EXPECT_TRUE(device->GetFeature(status));
    EXPECT_FALSE(device->GetFeature(status));
    EXPECT_FALSE(device->IsPluggedIn());
    loop.RunPending();
    // One change for the plug and one for the unplug during the transfer.
    EXPECT_EQ(events.changes, 2);
    controller.CheckIn(device);
}

TEST_F(EmulatedHidTest, PendingEventsOutliveNoController)
{
    auto keyboard = std::make_shared<SoftwareKeyboard>(device::ModelKind::Vq47);
    {
        EmulatedHidController shortLived(loop);
        shortLived.SetEvents(&events);
        shortLived.Plug(keyboard);
        keyboard->SendReport({8, 1});
    }
    // Events that a controller queued before it was destroyed deliver nothing.
    loop.RunPending();
    EXPECT_EQ(events.changes, 0);
    // The keyboard no longer reports to the controller that is gone.
    keyboard->SendReport({8, 1});
    // The keyboard was detached when the controller went away, so a new report queues nothing at
    // all.
    EXPECT_EQ(loop.PendingCount(), 0u);
}

} // namespace

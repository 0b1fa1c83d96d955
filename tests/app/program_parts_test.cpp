#include "app/main/program_parts.h"
#include "device/model_table.h"
#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// "Simulate" plugs one software keyboard for every row of the model table, whatever the table holds.
TEST(ProgramPartsTest, SimulatePlugsOneSoftwareKeyboardPerModelRow)
{
    platform::QueueEventLoop loop;
    const auto hid = app::MakeHidBackend(true)(loop, {});
    ASSERT_NE(hid, nullptr);
    hid->Enumerate();
    std::multiset<std::uint16_t> products;
    while (platform::HidDevice* device = hid->CheckOutByCallback([](platform::HidDevice&) { return true; })) {
        products.insert(device->ProductId());
    }
    std::multiset<std::uint16_t> rows;
    for (const device::ModelEntry& entry : device::kModelTable) {
        rows.insert(entry.productId);
    }
    EXPECT_EQ(products, rows);
    EXPECT_EQ(app::SupportedModels().size(), std::size(device::kModelTable));
}

} // namespace

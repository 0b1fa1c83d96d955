/*
 * Checks that each row of the model table has a factory whose model reports that row's vendor and
 * product identifiers and is a TKeyboardModel bound to the description for that kind. It also
 * checks that the description and ModelOf both point back to that same row.
 */
#include "tests/support/fake_device_services.h"

#include "device/class_device.h"
#include "device/model/keyboard_model.h"
#include "device/model/model_factories.h"
#include "device/model_table.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelFactoriesTest, EveryModelOfTheTableMakesItsOwnClass)
{
    fake::FakeDeviceServices services;
    for (const device::ModelEntry& entry : device::kModelTable) {
        const device::ModelFactory factory = device::FactoryFor(entry.kind);
        ASSERT_NE(factory, nullptr) << entry.name;
        const auto model = factory(services);
        ASSERT_NE(model, nullptr) << entry.name;
        EXPECT_EQ(model->VendorId(), entry.vendorId) << entry.name;
        EXPECT_EQ(model->ProductId(), entry.productId) << entry.name;
        const device::ModelDescription& description = device::DescriptionOf(entry.kind);
        // Addresses are compared, so a copy of the row with equal fields would fail here.
        EXPECT_EQ(description.entry, &entry) << entry.name;
        // Casting to a reference throws std::bad_cast if the factory built some other class, and
        // GoogleTest reports that as a failure.
        EXPECT_EQ(&dynamic_cast<const device::TKeyboardModel&>(*model).Description(), &description) << entry.name;
    }
}

TEST(ModelFactoriesTest, ModelOfFindsEveryRowOfTheTable)
{
    for (const device::ModelEntry& entry : device::kModelTable) {
        EXPECT_EQ(&device::ModelOf(entry.kind), &entry) << entry.name;
    }
}

} // namespace

#include "device/model_table.h"
#include "device/udev_rule.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace {

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(UdevRule, OneUaccessLinePerModel)
{
    const std::string text = device::UdevRuleText();
    EXPECT_EQ(Count(text, "TAG+=\"uaccess\""), device::kModelTable.size());
    EXPECT_NE(text.find("SUBSYSTEM==\"hidraw\", ATTRS{idVendor}==\"062a\", ATTRS{idProduct}==\"8584\", "
                        "TAG+=\"uaccess\"\n"),
              std::string::npos);
    EXPECT_NE(text.find("ATTRS{idVendor}==\"062a\", ATTRS{idProduct}==\"8589\""), std::string::npos);
    // Every other line is a comment.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "the last line ends with a line feed";
        const std::string line = text.substr(start, end - start);
        EXPECT_TRUE(line.starts_with("#") || line.starts_with("KERNEL==\"hidraw*\"")) << line;
        start = end + 1;
    }
}

TEST(UdevRule, FollowsTheTableItIsGiven)
{
    const std::array<device::ModelEntry, 1> table = {
        {{device::ModelKind::Vq47, 0x1D50, 0x00AB, "VQ99", "X", "Some keyboard", nullptr}}};
    const std::string text = device::UdevRuleText(table);
    EXPECT_EQ(Count(text, "uaccess"), 1u);
    EXPECT_NE(text.find("ATTRS{idVendor}==\"1d50\", ATTRS{idProduct}==\"00ab\""), std::string::npos);
    EXPECT_NE(text.find("# Some keyboard\n"), std::string::npos);
}

} // namespace

/*
 * Parses the hexadecimal text of sysfs and uevent attributes and builds the message shown when a
 * hidraw node may not be opened. Both parsers trim trailing newlines, spaces and carriage returns
 * and reject any other character.
 */
#include "platform/linux/hidraw_system.h"

#include "core/text.h"

namespace platform {

namespace {

// Takes one to maxDigits hex digits of either case, with no sign or prefix; the callers allow at
// most eight, which always fits in 32 bits.
std::optional<std::uint32_t> ParseHexField(std::string_view text, std::size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<HidId> ParseHidId(std::string_view text)
{
    text = Trimmed(text);
    const std::size_t first = text.find(':');
    // The second colon is searched for only after the first, so a missing first colon also ends as
    // npos.
    const std::size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    // The bus takes at most four digits, vendor and product up to eight but must fit 16 bits:
    // "0003:00001234:00005678" gives bus 3, vendor 0x1234 and product 0x5678, while a third colon
    // leaves a ':' in the product and fails.
    const auto bus = ParseHexField(text.substr(0, first), 4);
    const auto vendor = ParseHexField(text.substr(first + 1, second - first - 1), 8);
    const auto product = ParseHexField(text.substr(second + 1), 8);
    if (!bus || !vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) {
        return std::nullopt;
    }
    return HidId{static_cast<std::uint16_t>(*bus), static_cast<std::uint16_t>(*vendor),
                 static_cast<std::uint16_t>(*product)};
}

std::optional<std::uint16_t> ParseHex16(std::string_view text)
{
    // Five digits such as "12345" fail rather than being cut to 16 bits.
    const auto value = ParseHexField(Trimmed(text), 4);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(*value);
}

std::string PermissionMessage(const HidrawNode& node)
{
    // The product name is appended after a comma only when there is one, passed through
    // PrintableText.
    return core::FormatText(
        "fenwarde: no permission to open %s (USB device %04x:%04x%s%s). The keyboards' hidraw nodes belong to "
        "root unless the udev rule 70-fenwarde.rules is installed: run `cmake --install` (it installs the rule to "
        "lib/udev/rules.d), then `sudo udevadm control --reload && sudo udevadm trigger`, and plug the keyboard "
        "in again. Until then this keyboard is not used.",
        node.devNode.c_str(), node.vendorId, node.productId, node.productName.empty() ? "" : ", ",
        core::PrintableText(node.productName).c_str());
}

} // namespace platform

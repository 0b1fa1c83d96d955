// Intel HEX firmware files.
#include "device/intel_hex.h"
#include "device/protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> image(device::protocol::kImageSize);
    const device::HexParseResult result = device::ParseIntelHex(text, image, 0xFF);
    // Ok must be true exactly when line is zero, so every failure names a line; the error value,
    // Ok or not, must also have a non-empty description.
    if (result.Ok() != (result.line == 0) || device::DescribeHexError(result.error).empty()) {
        std::abort();
    }
    return 0;
}

// Firmware files chosen by the user: the file name (version and image sum) and the header inside the image.
#include "core/bytes.h"
#include "device/firmware_image.h"
#include "device/protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

namespace {

namespace protocol = device::protocol;

// The application area after the header: the fuzzer's bytes land where the header is read.
void CheckImage(const std::string& name, const std::vector<std::uint8_t>& header, bool fixSum,
                const device::FirmwareModel& model)
{
    const std::optional<device::FirmwareFileName> parsed = device::ParseFirmwareFileName(name, model.nameFormat);
    std::vector<std::uint8_t> data(device::kBuiltInImageSize, device::kFirmwareFillByte);
    std::copy_n(header.begin(), std::min(header.size(), data.size() - protocol::kHeaderSumOffset),
                data.begin() + protocol::kHeaderSumOffset);
    if (fixSum) {
        // A header sum that holds, so that the rules after it are reached.
        if (const std::optional<std::uint16_t> end = device::FirmwareEndAddress(data)) {
            std::uint32_t sum = 0;
            for (std::size_t address = protocol::kHeaderEndOffset; address <= *end; ++address) {
                sum += data[address];
            }
            core::WriteU32(data, protocol::kHeaderSumOffset, sum);
        }
    }
    std::optional<device::FirmwareImage> image = device::LoadFirmwareFromMemory(data);
    if (!image) {
        std::abort();
    }
    (void)device::CheckFirmwareImage(image->bytes, model.projectName, parsed ? parsed->version : 0);
    const std::optional<device::ValidatedFirmware> valid = device::ValidateFirmware(*image, name, model);
    if (valid && (!parsed || parsed->sum != image->sum)) {
        std::abort();
    }
    (void)device::CheckBuiltInFirmware(data, model, 0, 0xFFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool fixSum = input.ConsumeBool();
    const std::string name = input.ConsumeRandomLengthString(300);
    const std::vector<std::uint8_t> header = input.ConsumeRemainingBytes<std::uint8_t>();
    (void)device::HasFirmwareFileExtension(name);
    (void)device::LoadFirmwareFromMemory(header);
    for (const device::FirmwareModel* model : {&device::kVq31Firmware, &device::kVq47Firmware}) {
        CheckImage(name, header, fixSum, *model);
    }
    return 0;
}

#pragma once

// Reference layouts of the macro files, written byte by byte from the field offsets, so that what the
// program writes can be compared with an independent picture of the format.

#include "tests/support/byte_sums.h"
#include "tests/support/temp_folder.h"

#include "core/bytes.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace macro::test {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(Bytes& data, std::size_t offset, std::uint16_t value)
{
    data[offset] = static_cast<std::uint8_t>(value & 0xFF);
    data[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint16_t Sum16(std::uint16_t start, const Bytes& data, std::size_t length)
{
    return fwtest::Sum16(start, core::Bytes(data).first(length));
}

// What a macro record holds, field by field.
struct RecordFields
{
    std::u16string name{};
    std::uint8_t repeatTimes = 1;
    std::uint8_t recordFlags = 5;
    std::uint32_t fixedDelay = 20;
    std::uint8_t modeTimes = 1;
    std::uint8_t modeUntilPress = 0;
    std::uint8_t modeUntilRelease = 0;
    std::uint8_t kind = 8;
    std::uint8_t nameRow = 7;
    std::uint8_t repeat = 1;
    std::vector<std::uint16_t> events{};
    std::vector<std::uint16_t> uncounted{0xC00A};
};

inline Bytes RecordBytes(const RecordFields& f)
{
    Bytes data(300, 0);
    for (std::size_t i = 0; i < f.name.size() && i < 15; ++i) {
        PutU16(data, 2 * i, static_cast<std::uint16_t>(f.name[i]));
    }
    data[32] = f.repeatTimes;
    data[33] = f.recordFlags;
    for (int i = 0; i < 4; ++i) {
        data[34 + i] = static_cast<std::uint8_t>(f.fixedDelay >> (8 * i));
    }
    data[38] = f.modeTimes;
    data[39] = f.modeUntilPress;
    data[40] = f.modeUntilRelease;
    data[46] = f.kind;
    data[47] = f.nameRow;
    data[48] = f.repeat;
    data[49] = static_cast<std::uint8_t>(f.events.size());
    std::size_t offset = 50;
    for (std::uint16_t word : f.events) {
        PutU16(data, offset, word);
        offset += 2;
    }
    for (std::uint16_t word : f.uncounted) {
        PutU16(data, offset, word);
        offset += 2;
    }
    return data;
}

// A record with no zero byte anywhere (the name and dialog bytes counting up from seed, 125 delay events), so
// that a sum over it that leaves out any byte comes out different.
inline Bytes NonZeroRecordBytes(std::size_t seed)
{
    Bytes data(300);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(1 + (seed + i) % 255);
    }
    data[46] = 8;
    data[49] = 125;
    for (std::size_t event = 0; event < 125; ++event) {
        PutU16(data, 50 + 2 * event, static_cast<std::uint16_t>(0xC000 | (1 + (seed + event) % 255)));
    }
    return data;
}

inline Bytes StoreFileBytes(const std::vector<Bytes>& records)
{
    Bytes data(30004, 0);
    PutU16(data, 0, static_cast<std::uint16_t>(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::copy(records[i].begin(), records[i].end(), data.begin() + 2 + static_cast<std::ptrdiff_t>(300 * i));
    }
    PutU16(data, 30002, Sum16(0xDBDB, data, 30002));
    return data;
}

inline Bytes ExchangeFileBytes(const Bytes& record)
{
    Bytes data(record);
    data.resize(302);
    PutU16(data, 300, Sum16(0x9999, data, 300));
    return data;
}

// A folder of its own for each test, removed afterwards.
class TempFolderTest : public ::testing::Test
{
protected:
    static void WriteFile(const std::filesystem::path& path, const Bytes& data)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    static Bytes ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fwtest::TempFolder temp_{"fw-macro"};
    const std::filesystem::path folder_ = temp_.Path();
};

} // namespace macro::test

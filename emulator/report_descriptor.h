#pragma once

#include "device/protocol.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emulator {

// The size of a software keyboard's switch matrix and of its second map (feature 18).
struct KeyboardGeometry
{
    std::size_t rows;
    std::size_t columns;
    std::size_t secondRows;
    std::size_t secondColumns;
};

// One feature report the keyboard knows and its length without the id byte.
struct FeatureReportSize
{
    std::uint8_t id;
    std::size_t length;
};

// Every feature report a keyboard of this protocol and geometry offers, in ascending id order.
std::vector<FeatureReportSize> FeatureReports(const device::protocol::ModelProtocol& protocol,
                                              const KeyboardGeometry& geometry);

// The keyboard's report descriptor: one vendor collection (usage page and usage 0xFF19) with input and
// output report 8 of 63 bytes and every feature report above, all as byte values.
std::vector<std::uint8_t> KeyboardReportDescriptor(const device::protocol::ModelProtocol& protocol,
                                                   const KeyboardGeometry& geometry);

// The other interfaces a keyboard of this kind presents beside its vendor collection, each its own USB
// interface: the boot keyboard (8 modifier bits, a reserved byte, six key codes; five LED bits out) and
// consumer control (report 1: one 16-bit consumer usage).
std::vector<std::uint8_t> BootKeyboardReportDescriptor();
std::vector<std::uint8_t> ConsumerControlReportDescriptor();

} // namespace emulator

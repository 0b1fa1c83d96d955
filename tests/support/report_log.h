#pragma once

#include "core/bytes.h"
#include "device/protocol.h"
#include "emulator/software_keyboard.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Questions tests ask of what a software keyboard received: its log, filtered and counted.
namespace fwtest {

using Report = std::vector<std::uint8_t>;
using emulator::LoggedReport;

class ReportLog
{
public:
    explicit ReportLog(const emulator::SoftwareKeyboard& keyboard) : log_(keyboard.Log()) {}

    // The command number of every output report, in order.
    std::vector<std::uint8_t> Commands() const
    {
        std::vector<std::uint8_t> commands;
        for (const LoggedReport& report : log_) {
            if (report.kind == LoggedReport::Kind::Output && report.bytes.size() > device::protocol::kCommandOffset) {
                commands.push_back(report.bytes[device::protocol::kCommandOffset]);
            }
        }
        return commands;
    }
    // Every report of one kind with one id, whole (the id first), in order.
    std::vector<Report> Of(LoggedReport::Kind kind, std::uint8_t id) const
    {
        std::vector<Report> reports;
        for (const LoggedReport& report : log_) {
            if (report.kind == kind && !report.bytes.empty() && report.bytes[0] == id) {
                reports.push_back(report.bytes);
            }
        }
        return reports;
    }
    std::vector<Report> Sets(device::protocol::Feature feature) const
    {
        return Of(LoggedReport::Kind::SetFeature, device::protocol::Id(feature));
    }
    std::vector<Report> Gets(device::protocol::Feature feature) const
    {
        return Of(LoggedReport::Kind::GetFeature, device::protocol::Id(feature));
    }
    std::size_t Count(LoggedReport::Kind kind, std::uint8_t id) const { return Of(kind, id).size(); }
    // The address of every memory chunk written, in order.
    std::vector<std::uint16_t> WrittenAddresses() const
    {
        std::vector<std::uint16_t> addresses;
        for (const Report& report : Sets(device::protocol::Feature::Memory)) {
            addresses.push_back(core::ReadU16(report, 1 + device::protocol::kMemoryAddressOffset));
        }
        return addresses;
    }
    // The kind of every report in order: 'O' a command (with its number), 'S' a feature set, 'G' a feature get
    // (with the report id).
    std::vector<std::pair<char, int>> Sequence() const
    {
        std::vector<std::pair<char, int>> sequence;
        for (const LoggedReport& report : log_) {
            if (report.bytes.empty()) {
                continue;
            }
            switch (report.kind) {
            case LoggedReport::Kind::Output:
                sequence.emplace_back('O', report.bytes.size() > device::protocol::kCommandOffset
                                               ? report.bytes[device::protocol::kCommandOffset]
                                               : -1);
                break;
            case LoggedReport::Kind::SetFeature:
                sequence.emplace_back('S', report.bytes[0]);
                break;
            case LoggedReport::Kind::GetFeature:
                sequence.emplace_back('G', report.bytes[0]);
                break;
            }
        }
        return sequence;
    }

private:
    const std::vector<LoggedReport>& log_;
};

} // namespace fwtest

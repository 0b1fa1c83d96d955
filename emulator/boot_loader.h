#pragma once

#include "core/bytes.h"
#include "device/protocol.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace emulator {

// The boot loader of a software keyboard: armed by the boot-entry sequence (feature 6), it runs after
// the enter command and erases, writes and verifies the application area of its 64 KB program memory
// through 135-byte firmware reports (feature 5), each answered with status and checksum. Like flash
// memory, a 128-byte block takes a write only when it was erased since the boot loader was entered, and
// a verify of a block that was not fails. The finish command restarts the keyboard with the application
// it now holds.
class BootLoader
{
public:
    explicit BootLoader(std::uint16_t version);

    // One 8-byte boot-entry report; false when refused.
    bool BootEntry(core::Bytes report);
    // One firmware request; false when refused (wrong length or id).
    bool Request(core::Bytes report);
    // Fills a 135-byte buffer with the answer to the last request.
    void Answer(core::MutableBytes report) const;

    // The entry sequence was received whole and in order.
    bool Armed() const { return entryStep_ == kEntryReports; }
    // The enter command was accepted: the keyboard's application is not running.
    bool Running() const { return running_; }
    // True once after the finish command was received.
    bool TakeFinished();
    core::Bytes Flash() const { return flash_; }
    // Power comes back with this program memory (64 KB); inBootLoader: the keyboard was in its boot loader
    // when power went, which it leaves only by a finished update. False, changing nothing, for another size.
    [[nodiscard]] bool PowerUp(core::Bytes flash, bool inBootLoader);
    // The version the application in the program memory names in its header, if it names one.
    std::optional<std::uint16_t> ApplicationVersion() const;

    // ---- Faults ----
    // Answers are never ready: they keep the inverted command in byte 1.
    void SetNeverReady(bool on) { neverReady_ = on; }
    // The next answer to this command reports this status instead of success.
    void FailNext(device::protocol::FirmwareCommand command, std::uint8_t status);
    // Verify answers come back with one byte changed at this address.
    void CorruptVerifyAt(std::optional<std::uint16_t> address) { corruptVerify_ = address; }
    // Answers carry a wrong checksum byte.
    void SetBadAnswerChecksum(bool on) { badAnswerChecksum_ = on; }

    // Status values of the answers.
    static constexpr std::uint8_t kStatusBadChecksum = 0x01;
    static constexpr std::uint8_t kStatusNotRunning = 0x02;
    static constexpr std::uint8_t kStatusBadAddress = 0x03;
    static constexpr std::uint8_t kStatusUnknownCommand = 0x04;
    static constexpr std::uint8_t kStatusNotErased = 0x05;

private:
    static constexpr int kEntryReports = 9;

    std::uint8_t Run(std::uint8_t command, std::uint16_t address, core::Bytes data);
    // Every block of the application area that [address, address + length) touches was erased.
    bool Erased(std::uint16_t address, std::size_t length) const;

    std::vector<std::uint8_t> flash_;
    int entryStep_ = 0;
    bool running_ = false;
    // Per block of the application area: erased since the enter command.
    std::vector<bool> erased_;
    bool finished_ = false;
    std::array<std::uint8_t, device::protocol::kFirmwareReportLength> answer_{};
    bool answered_ = false;
    bool neverReady_ = false;
    std::optional<std::uint8_t> failCommand_;
    std::uint8_t failStatus_ = 0;
    std::optional<std::uint16_t> corruptVerify_;
    bool badAnswerChecksum_ = false;
};

// The checksum byte of a firmware report: the sum of bytes 0..133 modulo 256.
std::uint8_t FirmwareReportChecksum(core::Bytes report);

} // namespace emulator

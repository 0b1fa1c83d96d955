/*
 * Emulates a keyboard's boot loader over a flat program memory. A boot-entry sequence arms it, the
 * enter command starts it, and firmware requests then erase, write and verify the application area
 * block by block. Request checks each report, passes valid commands to Run and builds one answer,
 * which Answer later copies out; the fault switches alter that answer after it is built. Erase
 * sets marks in erased_ that Write and Verify consult through Erased, and each enter or power-up
 * clears them.
 */
#include "emulator/boot_loader.h"

#include <algorithm>

namespace emulator {

namespace proto = device::protocol;

namespace {

constexpr std::size_t kMaxNameLength = 64;
// Number of flash blocks from the application start to the end of the image; erased_ holds one
// flag per block, and an erase count is clamped to this number.
constexpr std::size_t kApplicationBlocks = (proto::kImageSize - proto::kApplicationStart) / proto::kFlashBlock;

// The application a keyboard leaves the factory with: only its header matters here, naming the version.
void WriteFactoryApplication(std::vector<std::uint8_t>& flash, std::uint16_t version)
{
    std::copy(proto::kHeaderTag.begin(), proto::kHeaderTag.end(), flash.begin() + proto::kHeaderTagOffset);
    // The header holds an empty name, the version mark, then the version as text. Each nibble
    // becomes 0x30 plus its value, so 0x0105 is written as "01.05" and a zero, which is the form
    // ApplicationVersion parses.
    std::size_t pos = proto::kHeaderNameOffset;
    flash[pos++] = 0; // no project name
    flash[pos++] = proto::kHeaderVersionMark;
    const auto digit = [&](int shift) { return static_cast<std::uint8_t>(0x30 + ((version >> shift) & 0x0F)); };
    for (const std::uint8_t c : {digit(12), digit(8), std::uint8_t{'.'}, digit(4), digit(0), std::uint8_t{0}}) {
        flash[pos++] = c;
    }
    // end is the index of the terminating zero; the stored sum covers every byte from the end
    // field up to and including that zero, the end field just written among them.
    const std::uint16_t end = static_cast<std::uint16_t>(pos - 1);
    core::WriteU16(flash, proto::kHeaderEndOffset, end);
    std::uint32_t sum = 0;
    for (std::size_t a = proto::kHeaderEndOffset; a <= end; ++a) {
        sum += flash[a];
    }
    core::WriteU32(flash, proto::kHeaderSumOffset, sum);
}

} // namespace

std::uint8_t FirmwareReportChecksum(core::Bytes report)
{
    std::uint8_t sum = 0;
    // Bytes before the checksum offset are added with 8-bit wrap-around; a report shorter than
    // that offset is summed over the bytes it has.
    for (std::size_t i = 0; i < proto::kFwChecksumOffset && i < report.size(); ++i) {
        sum = static_cast<std::uint8_t>(sum + report[i]);
    }
    return sum;
}

// Program memory starts as all 0xFF with the factory header over it; no block counts as erased
// before an enter and an erase.
BootLoader::BootLoader(std::uint16_t version) : flash_(proto::kImageSize, 0xFF), erased_(kApplicationBlocks, false)
{
    WriteFactoryApplication(flash_, version);
}

bool BootLoader::PowerUp(core::Bytes flash, bool inBootLoader)
{
    if (flash.size() != flash_.size()) {
        return false;
    }
    flash_.assign(flash.begin(), flash.end());
    // Power resets the entry sequence, the erase marks and any pending answer or finish; running_
    // keeps only whether the keyboard was in its boot loader.
    running_ = inBootLoader;
    entryStep_ = 0;
    // Flash blocks take writes only after an erase since this start.
    erased_.assign(kApplicationBlocks, false);
    finished_ = false;
    answered_ = false;
    return true;
}

bool BootLoader::BootEntry(core::Bytes report)
{
    if (report.size() != proto::kBootEntryLength || report[0] != proto::Id(proto::Feature::BootEntry)) {
        return false;
    }
    const core::Bytes payload = report.subspan(1);
    const auto matches = [&](const auto& expected) {
        return std::equal(payload.begin(), payload.end(), expected.begin());
    };
    // The first pattern restarts the sequence at step 1 from any step, and each later report must
    // match the pattern for its step. After nine in order the sequence is armed, and any further
    // report other than the first pattern disarms it.
    if (matches(proto::kBootEntryFirst)) {
        entryStep_ = 1;
    } else if (entryStep_ >= 1 && entryStep_ < kEntryReports &&
               matches(proto::kBootEntryFollowing[static_cast<std::size_t>(entryStep_ - 1)])) {
        ++entryStep_;
    } else {
        // A report out of order starts the sequence over.
        entryStep_ = 0;
    }
    // A report of the right length and id is accepted even when it breaks the sequence.
    return true;
}

bool BootLoader::Request(core::Bytes report)
{
    if (report.size() != proto::kFirmwareReportLength || report[0] != proto::Id(proto::Feature::Firmware)) {
        return false;
    }
    const std::uint8_t command = report[proto::kFwCommandOffset];
    const std::uint16_t address = core::ReadU16(report, proto::kFwAddressOffset);
    const std::uint8_t length = report[proto::kFwLengthOffset];
    // The data view never exceeds the maximum data size even when the length byte claims more;
    // such a length is answered with the bad-address status.
    const core::Bytes data = report.subspan(proto::kFwDataOffset, std::min<std::size_t>(length, proto::kFwMaxData));

    std::uint8_t status = 0;
    // The checksum is checked before the command, so a finish command with a bad checksum is
    // answered and does not restart the keyboard.
    if (FirmwareReportChecksum(report) != report[proto::kFwChecksumOffset]) {
        status = kStatusBadChecksum;
    } else if (command == static_cast<std::uint8_t>(proto::FirmwareCommand::Finish)) {
        // The finish command is not answered: the keyboard restarts.
        if (running_ && report[proto::kFwStatusOffset] == proto::kFinishStatus) {
            // Only a finish sent while running, with the expected status byte, does this. Clearing
            // answered_ makes Answer leave the reader's buffer as it was, and TakeFinished reports
            // the restart once.
            running_ = false;
            entryStep_ = 0;
            finished_ = true;
            answered_ = false;
        }
        return true;
    } else if (length > proto::kFwMaxData) {
        status = kStatusBadAddress;
    } else {
        status = Run(command, address, data);
    }
    // An injected failure replaces the status of the next answer to that command, whatever the
    // real result, and is then used up.
    if (failCommand_ && *failCommand_ == command) {
        status = failStatus_;
        failCommand_.reset();
    }

    answer_.fill(0);
    answer_[0] = proto::Id(proto::Feature::Firmware);
    answer_[proto::kFwCommandOffset] = command;
    answer_[proto::kFwStatusOffset] = status;
    core::WriteU16(answer_, proto::kFwAddressOffset, address);
    answer_[proto::kFwLengthOffset] = length;
    const bool verify = command == static_cast<std::uint8_t>(proto::FirmwareCommand::Verify);
    if (verify && status == 0) {
        std::copy_n(flash_.begin() + address, data.size(), answer_.begin() + proto::kFwDataOffset);
        // Only the copy in the answer changes, and only inside the verified range: a verify at A
        // with corruption at A + 4 flips the fifth data byte.
        if (corruptVerify_ && *corruptVerify_ >= address && *corruptVerify_ < address + data.size()) {
            answer_[proto::kFwDataOffset + (*corruptVerify_ - address)] ^= 0x5A;
        }
    } else {
        std::copy(data.begin(), data.end(), answer_.begin() + proto::kFwDataOffset);
    }
    // The checksum is taken after any corruption, so a corrupted verify still carries a matching
    // checksum unless the bad-checksum fault inverts it.
    answer_[proto::kFwChecksumOffset] = FirmwareReportChecksum(answer_);
    if (badAnswerChecksum_) {
        answer_[proto::kFwChecksumOffset] ^= 0xFF;
    }
    answered_ = true;
    return true;
}

std::uint8_t BootLoader::Run(std::uint8_t command, std::uint16_t address, core::Bytes data)
{
    using proto::FirmwareCommand;
    // Enter needs a completed entry sequence or an already running boot loader. It clears every
    // erase mark, so each entry must erase again before it writes.
    if (command == static_cast<std::uint8_t>(FirmwareCommand::Enter)) {
        if (!Armed() && !running_) {
            return kStatusNotRunning;
        }
        running_ = true;
        erased_.assign(kApplicationBlocks, false);
        return 0;
    }
    if (!running_) {
        return kStatusNotRunning;
    }
    const bool inApplication = address >= proto::kApplicationStart && address + data.size() <= proto::kImageSize;
    switch (static_cast<FirmwareCommand>(command)) {
    case FirmwareCommand::Erase: {
        // Erase always starts at the application start, and its first data byte is the block
        // count: 3 erases and marks the first three blocks.
        if (address != proto::kApplicationStart || data.empty()) {
            return kStatusBadAddress;
        }
        const std::size_t blocks = std::min<std::size_t>(data[0], kApplicationBlocks);
        std::fill_n(flash_.begin() + proto::kApplicationStart, blocks * proto::kFlashBlock, std::uint8_t{0xFF});
        std::fill_n(erased_.begin(), blocks, true);
        return 0;
    }
    case FirmwareCommand::Write:
        if (!inApplication) {
            return kStatusBadAddress;
        }
        if (!Erased(address, data.size())) {
            return kStatusNotErased;
        }
        std::copy(data.begin(), data.end(), flash_.begin() + address);
        return 0;
    case FirmwareCommand::Verify:
        if (!inApplication) {
            return kStatusBadAddress;
        }
        // Verify only checks the range and the erase marks here; Request copies the bytes from
        // program memory into the answer.
        return Erased(address, data.size()) ? 0 : kStatusNotErased;
    default:
        return kStatusUnknownCommand;
    }
}

bool BootLoader::Erased(std::uint16_t address, std::size_t length) const
{
    // Works in whole blocks: with 128-byte blocks, offset 100 and length 60 touch blocks 0 and 1,
    // and both must be marked.
    const std::size_t offset = address - proto::kApplicationStart;
    for (std::size_t block = offset / proto::kFlashBlock; block * proto::kFlashBlock < offset + length; ++block) {
        if (!erased_[block]) {
            return false;
        }
    }
    return true;
}

void BootLoader::Answer(core::MutableBytes report) const
{
    if (report.empty()) {
        return;
    }
    report[0] = proto::Id(proto::Feature::Firmware);
    // Not ready: the buffer keeps what the reader put there (the inverted command in byte 1).
    if (neverReady_ || !answered_) {
        return;
    }
    // At most the answer's length is copied, so a shorter buffer gets only its first bytes.
    std::copy_n(answer_.begin(), std::min(report.size(), answer_.size()), report.begin());
}

bool BootLoader::TakeFinished()
{
    // Read and clear: a second call returns false until another finish.
    const bool finished = finished_;
    finished_ = false;
    return finished;
}

void BootLoader::FailNext(device::protocol::FirmwareCommand command, std::uint8_t status)
{
    failCommand_ = static_cast<std::uint8_t>(command);
    failStatus_ = status;
}

std::optional<std::uint16_t> BootLoader::ApplicationVersion() const
{
    // The name may run up to 64 bytes before its zero, and the version mark must follow it. Then
    // comes text such as "01.05" with a zero at index 5.
    std::size_t pos = proto::kHeaderNameOffset;
    const std::size_t nameEnd = pos + kMaxNameLength;
    while (pos < nameEnd && flash_[pos] != 0) {
        ++pos;
    }
    if (pos == nameEnd || flash_[pos + 1] != proto::kHeaderVersionMark) {
        return std::nullopt;
    }
    const core::Bytes text(flash_.data() + pos + 2, proto::kHeaderVersionTextLength);
    if (text[2] != '.' || text[5] != 0) {
        return std::nullopt;
    }
    std::uint16_t version = 0;
    for (const std::size_t i : {0u, 1u, 3u, 4u}) {
        // Each digit must lie from 0x30 to 0x3F, so "01.05" gives the nibbles 0, 1, 0, 5 and the
        // version 0x0105.
        const int nibble = text[i] - 0x30;
        if (nibble < 0 || nibble > 0x0F) {
            return std::nullopt;
        }
        version = static_cast<std::uint16_t>((version << 4) | nibble);
    }
    return version;
}

} // namespace emulator

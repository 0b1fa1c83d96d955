/*
 * Updates one keyboard's firmware through HID feature reports and keeps the marks that tell the
 * program an update holds the keyboard. Run checks its arguments, sets the marks and enters the
 * boot loader once. It then makes up to kMaxAttempts attempts to erase, write and verify the
 * application area through Transaction, which builds one checksummed request, writes it with
 * retries and reads the matching answer. Finish sends the restart, releases the interface and
 * waits for the keyboard to leave and return with a new identity. Every wait pumps events through
 * the model's services and gives up when the program terminates.
 */
#include "device/firmware_update.h"

#include "core/bytes.h"
#include "device/class_device.h"
#include "platform/hid.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>

namespace device {

namespace {

using protocol::FirmwareCommand;
using Report = std::array<std::uint8_t, protocol::kFirmwareReportLength>;

// Checks for the keyboard's comings and goings at least this often while a wait pumps events.
constexpr std::uint32_t kWaitSliceMs = 100;

// An 8-bit wrapping sum of every byte before the checksum byte, report id included; requests carry
// it and answers are checked against it.
std::uint8_t ReportSum(const Report& report)
{
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < protocol::kFwChecksumOffset; ++i) {
        sum = static_cast<std::uint8_t>(sum + report[i]);
    }
    return sum;
}

} // namespace

void FirmwareUpdateFlags::Begin(const TClassDevice& target)
{
    running_ = true;
    ownsInterface_ = true;
    target_ = &target;
}

void FirmwareUpdateFlags::ReleaseInterface()
{
    // The target stays set until End; OwnsInterface is false from here on because both flags are
    // cleared.
    running_ = false;
    ownsInterface_ = false;
}

void FirmwareUpdateFlags::End()
{
    running_ = false;
    ownsInterface_ = false;
    target_ = nullptr;
}

FirmwareUpdater::FirmwareUpdater(TClassDevice& model, FirmwareUpdateMarks& marks, FirmwareUpdatePresenter& presenter)
    : model_(model), marks_(marks), presenter_(presenter)
{}

FirmwareUpdateResult FirmwareUpdater::Run(core::Bytes image, std::uint16_t endAddress)
{
    // Counters restart with each run, and image_ is kept for Transaction's verify comparison, also
    // for calls made after Run returns.
    result_ = {};
    image_ = image;
    endAddress_ = endAddress;
    // Arguments outside these rules return an empty result with no attempt counted and no state
    // shown.
    if (model_.FirmwareProtocol() != kFirmwareProtocol || image.size() != protocol::kImageSize ||
        endAddress <= protocol::kApplicationStart || endAddress >= protocol::kApplicationEndLimit) {
        return result_;
    }
    // A feature report shorter than a firmware report cannot carry a transaction, so the run ends
    // before the marks are set.
    if (!Present() || model_.HidDevice()->GetCaps().featureReportByteLength < protocol::kFirmwareReportLength) {
        ShowState(FirmwareUpdateText::InitialFailed);
        return result_;
    }
    // The marks are set before the first report and cleared after the loop on every way out of it.
    marks_.Begin(model_);
    bool inBootLoader = false;
    // The loop also stops when the program terminates or the keyboard closes; succeeded then stays
    // false and lastText keeps the last state shown.
    for (int attempt = 0; attempt < kMaxAttempts && !Stopped(); ++attempt) {
        ++result_.attempts;
        // Boot entry happens once; an attempt after a write or verify failure starts again from
        // the erase.
        if (!inBootLoader) {
            ShowState(FirmwareUpdateText::Initialising);
            if (!BootEntry()) {
                ShowState(FirmwareUpdateText::InitialFailed);
                continue;
            }
            inBootLoader = true;
        }
        ShowState(FirmwareUpdateText::Writing);
        if (!Erase() || !TransferBlocks(FirmwareCommand::Write)) {
            ShowState(FirmwareUpdateText::WriteFailed);
            continue;
        }
        ShowState(FirmwareUpdateText::Verifying);
        if (!TransferBlocks(FirmwareCommand::Verify)) {
            ShowState(FirmwareUpdateText::VerifyFailed);
            continue;
        }
        ShowState(FirmwareUpdateText::Rebooting);
        result_.succeeded = Finish();
        // The loop ends after the restart whatever its outcome, so a failed restart is never
        // retried as a new attempt.
        ShowState(result_.succeeded ? FirmwareUpdateText::Succeeded : FirmwareUpdateText::RestartFailed);
        break;
    }
    marks_.End();
    return result_;
}

int FirmwareUpdater::Transaction(FirmwareCommand command, std::uint16_t address, core::Bytes data)
{
    ++result_.transactions;
    // Data longer than kFwMaxData would not fit the request and is refused before anything is
    // sent, though the transaction is still counted.
    if (!Present() || data.size() > protocol::kFwMaxData) {
        return -1;
    }
    const std::uint8_t reportId = model_.FirmwareReportId();
    const auto code = static_cast<std::uint8_t>(command);
    Report request{};
    request[0] = reportId;
    request[protocol::kFwCommandOffset] = code;
    // Only the restart command carries kFinishStatus in the status byte; every other request sends
    // 0.
    request[protocol::kFwStatusOffset] = command == FirmwareCommand::Finish ? protocol::kFinishStatus : 0;
    core::WriteU16(request, protocol::kFwAddressOffset, address);
    request[protocol::kFwLengthOffset] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), request.begin() + protocol::kFwDataOffset);
    // The checksum is written last, over the fully built request.
    request[protocol::kFwChecksumOffset] = ReportSum(request);

    bool written = false;
    // Up to kMaxTransferTries writes, each retry after kRetryWaitMs; a pause cut short by
    // termination or by the keyboard leaving gives -1.
    for (int attempt = 0; attempt < kMaxTransferTries && !written; ++attempt) {
        if ((attempt > 0 && !Pause(kRetryWaitMs, true)) || !Present()) {
            return -1;
        }
        written = WriteReport(request);
    }
    if (!written) {
        return -1;
    }
    // The keyboard restarts on this command and answers nothing.
    if (command == FirmwareCommand::Finish) {
        return 0;
    }

    Report answer{};
    bool answered = false;
    for (int attempt = 0; attempt < kMaxTransferTries && !answered; ++attempt) {
        if ((attempt > 0 && !Pause(kRetryWaitMs, true)) || !Present()) {
            return -1;
        }
        // The inverted command in the buffer tells a stale buffer from the keyboard's answer.
        answer.fill(0);
        answer[0] = reportId;
        answer[protocol::kFwCommandOffset] = static_cast<std::uint8_t>(~code);
        ++result_.featureReads;
        answered = model_.HidDevice()->GetFeature(answer) && answer[0] == reportId &&
                   answer[protocol::kFwCommandOffset] == code;
    }
    if (!answered) {
        return -1;
    }
    // The answer must pass its checksum and echo the request's address and length; an answer of
    // the right command that fails here is not read again but gives -1.
    if (answer[protocol::kFwChecksumOffset] != ReportSum(answer) ||
        core::ReadU16(answer, protocol::kFwAddressOffset) != address ||
        answer[protocol::kFwLengthOffset] != data.size()) {
        return -1;
    }
    // Only verify answers are compared byte for byte with the image at the same address; a range
    // outside image_ skips the comparison and leaves the status to decide.
    if (command == FirmwareCommand::Verify && core::FitsIn(image_.size(), address, data.size()) &&
        !std::equal(answer.begin() + protocol::kFwDataOffset,
                    answer.begin() + protocol::kFwDataOffset + static_cast<std::ptrdiff_t>(data.size()),
                    image_.begin() + address)) {
        return kVerifyMismatch;
    }
    return answer[protocol::kFwStatusOffset];
}

bool FirmwareUpdater::BootEntry()
{
    const std::uint8_t reportId = model_.BootEntryReportId();
    std::array<std::uint8_t, protocol::kBootEntryLength> report{};
    report[0] = reportId;
    std::copy(protocol::kBootEntryFirst.begin(), protocol::kBootEntryFirst.end(), report.begin() + 1);
    // A keyboard already in its boot loader may refuse the first report; the enter command still follows.
    if (WriteReport(report)) {
        // The following reports go out only after the first was accepted, and any refusal among
        // them ends boot entry.
        for (const auto& payload : protocol::kBootEntryFollowing) {
            std::copy(payload.begin(), payload.end(), report.begin() + 1);
            if (!WriteReport(report)) {
                return false;
            }
        }
    }
    // The keyboard counts as being in its boot loader only when Enter answers kFirmwareStatusOk.
    return Transaction(FirmwareCommand::Enter, 0, {}) == protocol::kFirmwareStatusOk;
}

bool FirmwareUpdater::Erase()
{
    // The number of 128-byte blocks the application occupies, a partly used last block included, so
    // that every block written has been erased.
    const std::size_t length = endAddress_ - protocol::kApplicationStart + 1u;
    // Rounded up to whole kFwMaxData blocks: an end of kApplicationStart + 0x100 gives a length of
    // 257 and (257 + 127) / 128 = 3 blocks.
    const std::uint8_t blocks[] = {
        static_cast<std::uint8_t>((length + protocol::kFwMaxData - 1) / protocol::kFwMaxData)};
    return Transaction(FirmwareCommand::Erase, protocol::kApplicationStart, blocks) == protocol::kFirmwareStatusOk;
}

bool FirmwareUpdater::TransferBlocks(FirmwareCommand command)
{
    // Same length as Erase, so 257 bytes go out as blocks of 128, 128 and 1 at kApplicationStart,
    // +128 and +256.
    const std::size_t length = endAddress_ - protocol::kApplicationStart + 1u;
    presenter_.SetProgressRange(static_cast<int>(length));
    std::size_t sent = 0;
    std::size_t nextMark = kProgressStep;
    bool ok = true;
    while (sent < length) {
        const std::size_t block = std::min(protocol::kFwMaxData, length - sent);
        const std::size_t address = protocol::kApplicationStart + sent;
        if (Transaction(command, static_cast<std::uint16_t>(address), image_.subspan(address, block)) !=
            protocol::kFirmwareStatusOk) {
            ok = false;
            break;
        }
        sent += block;
        // Progress moves only after each further kProgressStep bytes: with 128-byte blocks, sent
        // reaches 1024 after eight blocks, the bar is set there and nextMark becomes 2048.
        if (sent >= nextMark) {
            presenter_.SetProgressPosition(static_cast<int>(sent));
            nextMark = (sent / kProgressStep + 1) * kProgressStep;
        }
    }
    // The bar is filled even after a failed block.
    presenter_.SetProgressToMaximum();
    return ok;
}

bool FirmwareUpdater::Finish()
{
    // The keyboard must show an identity different from this one after the restart; it is 0 when
    // the keyboard is already gone.
    const platform::HidIdentity identity = Present() ? model_.HidDevice()->Identity() : 0;
    for (int attempt = 0; attempt < kMaxFinishTries; ++attempt) {
        // These pauses do not require the keyboard to stay present, since it may leave while
        // restarting.
        if (!Pause(kFinishPauseMs, false)) {
            return false;
        }
        // Any non-negative result means the restart report was written; after kMaxFinishTries
        // failures the waits still follow.
        if (Transaction(FirmwareCommand::Finish, 0, {}) >= 0) {
            break;
        }
    }
    // No command follows: the keyboard is the model's again, restarted or not.
    marks_.ReleaseInterface();

    // Each wait has its own kRestartWaitMs limit from its own start and pumps events in slices of
    // at most kWaitSliceMs, never past that limit; termination ends it with false.
    const auto waitFor = [this](const std::function<bool()>& done) {
        const DeviceClock& clock = model_.Services().Clock();
        const std::uint32_t start = clock.Ticks();
        while (!done()) {
            const std::uint32_t elapsed = core::TicksSince(start, clock.Ticks());
            if (model_.Services().IsTerminating() || elapsed >= kRestartWaitMs) {
                return false;
            }
            model_.Services().PumpEvents(std::chrono::milliseconds(std::min(kWaitSliceMs, kRestartWaitMs - elapsed)));
        }
        return true;
    };
    const auto newIdentity = [this, identity] { return model_.HidDevice()->Identity() != identity; };
    // First the old device must go away or already show a new identity, then a device with a new
    // identity must be open; only both together count as success.
    return waitFor([&] { return !Present() || newIdentity(); }) && waitFor([&] { return Present() && newIdentity(); });
}

bool FirmwareUpdater::Present() const
{
    return model_.IsOpen();
}

bool FirmwareUpdater::Stopped() const
{
    // A closed keyboard stops the attempt loop just as termination does.
    return model_.Services().IsTerminating() || !Present();
}

bool FirmwareUpdater::Pause(std::uint32_t ms, bool whileKeyboardPresent)
{
    const DeviceClock& clock = model_.Services().Clock();
    // The first pump, with no wait, handles pending events before the first check.
    const std::uint64_t start = clock.Microseconds();
    const std::uint64_t wait = static_cast<std::uint64_t>(ms) * 1000;
    model_.Services().PumpEvents(std::chrono::microseconds(0));
    while (true) {
        // With whileKeyboardPresent false, only termination cuts the pause short.
        if (model_.Services().IsTerminating() || (whileKeyboardPresent && !Present())) {
            return false;
        }
        const std::uint64_t elapsed = clock.Microseconds() - start;
        if (elapsed >= wait) {
            return true;
        }
        // Each pump is given only the time still left.
        model_.Services().PumpEvents(std::chrono::microseconds(wait - elapsed));
    }
}

void FirmwareUpdater::ShowState(FirmwareUpdateText text)
{
    // The row shown last is also the result's lastText.
    result_.lastText = static_cast<int>(text);
    presenter_.ShowState(result_.lastText);
}

bool FirmwareUpdater::WriteReport(core::Bytes report)
{
    if (!Present()) {
        return false;
    }
    // Only writes tried while the keyboard is open are counted.
    ++result_.featureWrites;
    return model_.HidDevice()->SetFeature(report);
}

} // namespace device

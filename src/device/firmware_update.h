#pragma once

#include "core/bytes.h"
#include "device/firmware_image.h"
#include "device/protocol.h"

#include <cstdint>

namespace device {

class TClassDevice;

// State texts of an update, as rows of the language tables.
enum class FirmwareUpdateText : int
{
    Initialising = 222,  // "Device initial…"
    InitialFailed = 223, // "Device initial failed!"
    Writing = 224,       // "Data written in ..."
    WriteFailed = 225,   // "Data write failed!"
    Verifying = 226,     // "Data Verification ..."
    VerifyFailed = 227,  // "Data validation failed!"
    Rebooting = 228,     // "Device reboot…"
    RestartFailed = 229, // "Device restart failed, please manually insert the device!"
    Succeeded = 230,     // "Firmware update is successful."
};

// How the window that runs an update shows its progress and state.
class FirmwareUpdatePresenter
{
public:
    virtual ~FirmwareUpdatePresenter() = default;
    virtual void SetProgressRange(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void SetProgressToMaximum() = 0;
    virtual void ShowState(int textRow) = 0;
};

// The marks of a running update, kept by the main window, which answers the DeviceServices questions
// (IsFirmwareUpdateRunning, FirmwareUpdateTarget, FirmwareUpdateOwnsInterface) from them: while they
// are set, the model being updated keeps its own transfers away from the keyboard.
class FirmwareUpdateMarks
{
public:
    virtual ~FirmwareUpdateMarks() = default;
    // The update runs on this model's keyboard and holds its interface.
    virtual void Begin(const TClassDevice& target) = 0;
    // The keyboard restarts into its application: the update no longer holds it and is no longer running.
    virtual void ReleaseInterface() = 0;
    // The update is over; no model is the target any more.
    virtual void End() = 0;
};

// The marks as plain state, for a main window to keep and answer from.
class FirmwareUpdateFlags final : public FirmwareUpdateMarks
{
public:
    bool IsRunning() const { return running_; }
    const TClassDevice* Target() const { return target_; }
    bool OwnsInterface() const { return running_ && ownsInterface_; }

    void Begin(const TClassDevice& target) override;
    void ReleaseInterface() override;
    void End() override;

private:
    bool running_ = false;
    bool ownsInterface_ = false;
    const TClassDevice* target_ = nullptr;
};

// What an update run did, for the caller and for measurements.
struct FirmwareUpdateResult
{
    bool succeeded = false;
    int lastText = 0;      // the last state text row shown, 0 when none
    int attempts = 0;      // erase-write-verify attempts begun
    int transactions = 0;  // 135-byte command transactions begun
    int featureWrites = 0; // feature reports written, boot entry included, retries counted
    int featureReads = 0;  // feature reports read, retries counted
};

// Replaces a keyboard's application firmware over its HID interface: boot entry, then erase, write and
// verify of the application area (0x8000 up to the image's end address) in 128-byte blocks, at most five
// attempts, then the restart and the wait for the keyboard to come back as a new device. Every wait pumps
// the event loop through the model's services, whose clock times it.
class FirmwareUpdater
{
public:
    static constexpr int kMaxAttempts = 5;
    static constexpr int kMaxTransferTries = 101;
    static constexpr int kMaxFinishTries = 5;
    static constexpr std::uint32_t kRetryWaitMs = 1;
    static constexpr std::uint32_t kFinishPauseMs = 10;
    static constexpr std::uint32_t kRestartWaitMs = 60000;
    static constexpr std::size_t kProgressStep = 1024;
    // The transaction result of a verify answer that differs from the image.
    static constexpr int kVerifyMismatch = 3;

    FirmwareUpdater(TClassDevice& model, FirmwareUpdateMarks& marks, FirmwareUpdatePresenter& presenter);

    // Runs the whole update with a checked image (64 KB, application up to endAddress). Only models whose
    // update protocol is 3 are updated; an image of another size or an end address outside the application
    // area is not written at all (no state is shown: the caller validates first).
    FirmwareUpdateResult Run(core::Bytes image, std::uint16_t endAddress);
    FirmwareUpdateResult Run(const ValidatedFirmware& firmware)
    {
        return Run(firmware.image.bytes, firmware.endAddress);
    }

    // One 135-byte command transaction: -1 when the keyboard is absent or does not answer properly,
    // kVerifyMismatch for a verify answer that differs from the image, else the answer's status (0: done).
    // A verify answer is compared with the image of the last Run.
    int Transaction(protocol::FirmwareCommand command, std::uint16_t address, core::Bytes data);

    const FirmwareUpdateResult& Counters() const { return result_; }

private:
    bool BootEntry();
    bool Erase();
    // Writes or verifies the application area block by block, with progress.
    bool TransferBlocks(protocol::FirmwareCommand command);
    // Sends the restart command and waits for the keyboard to leave and come back with a new identity.
    bool Finish();
    bool Present() const;
    bool Stopped() const;
    // Pumps events for ms milliseconds; false when the program ends or the keyboard goes meanwhile.
    bool Pause(std::uint32_t ms, bool whileKeyboardPresent);
    void ShowState(FirmwareUpdateText text);
    [[nodiscard]] bool WriteReport(core::Bytes report);

    TClassDevice& model_;
    FirmwareUpdateMarks& marks_;
    FirmwareUpdatePresenter& presenter_;
    core::Bytes image_;
    std::uint16_t endAddress_ = 0;
    FirmwareUpdateResult result_;
};

} // namespace device

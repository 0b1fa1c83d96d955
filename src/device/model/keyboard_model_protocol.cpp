/*
 * Drives the keyboard over HID feature reports: one-byte commands, polling of a memory status
 * report, chunked reads and writes of settings memory, and reading of the description (matrix
 * sizes, key map, LED snapshot, second map). keyboardImage_ mirrors what the keyboard is believed
 * to hold. ReadSettingsMemory fills it, ValidateAndAdopt copies it into the active profile, and
 * when adoption returns false the callers rewrite the keyboard with FullWrite. Live editing
 * gathers pending parts in livePending_ and sends them between BeginLive and EndLive. Input
 * reports feed the keyboard's state back into the current profile, or mark it for resending while
 * writeDepth_ shows a write in progress. A timer-driven preview redraws the LED picture from fresh
 * snapshots.
 */
#include "core/checksum.h"
#include "device/key_assignment.h"
#include "device/model/keyboard_model.h"

#include <algorithm>
#include <chrono>

namespace device {

namespace {

// Number of greetings tried on attach; the first success ends the loop.
constexpr int kGreetTries = 3;
// Pause after a failed status read, in microseconds, spent pumping events.
constexpr std::uint64_t kStatusRetryMicros = 1000;
// However many tries are left, a status wait ends after this long: a keyboard whose every read takes the
// USB time-out would otherwise hold one operation for minutes.
constexpr std::uint64_t kStatusDeadlineMicros = 5'000'000;
// Longest wait for a command that is outstanding further down the stack; it cannot end before this wait
// returns, so the wait is bounded by the command's own time-out.
constexpr std::uint64_t kBusyWaitMicros = 5'000'000;
// Caps the second-map bytes requested; with both sizes clamped to the matrix maxima the product
// already stays within it.
constexpr std::size_t kSecondMapMax = static_cast<std::size_t>(kMaxMatrixRows * kMaxMatrixColumns);

// Every feature report is addressed by the one-byte id protocol::Id gives for its feature.
std::uint8_t FeatureId(protocol::Feature feature)
{
    return protocol::Id(feature);
}

} // namespace

// ---- Commands and status ---------------------------------------------------------------------------------------

bool TKeyboardModel::Command(protocol::Command command, core::Bytes data)
{
    // These commands end or drop any live session, so the flags PaintKey gathered for EndLive
    // start again from zero.
    if (command == protocol::Command::EndWrite || command == protocol::Command::DiscardLive ||
        command == protocol::Command::FactoryReset) {
        liveFlags_ = 0;
    }
    // The command byte goes out with a zero second argument; the result is only what SendCommand
    // reports.
    return SendCommand(static_cast<std::uint8_t>(command), 0, data);
}

bool TKeyboardModel::Greet()
{
    return Command(protocol::Command::Greet);
}

// Succeeds when the first byte of the MemoryStatus report is nonzero. It fails after tries reads,
// after the deadline, on termination or when the device closes. With every read failing, three
// tries cost about three one-millisecond pauses.
bool TKeyboardModel::StatusWait(int tries)
{
    const DeviceClock& clock = services.Clock();
    const std::uint64_t begun = clock.Microseconds();
    for (int i = 0; i < tries && clock.Microseconds() - begun < kStatusDeadlineMicros; ++i) {
        std::array<std::uint8_t, protocol::kMemoryStatusLength> status{};
        if (GetFeatureReport(FeatureId(protocol::Feature::MemoryStatus), status)) {
            if (status[0] != 0) {
                return true;
            }
            // A read that works but shows zero means not ready yet; the next try follows at once,
            // without the pause.
            continue;
        }
        if (services.IsTerminating() || !IsOpen()) {
            return false;
        }
        const std::uint64_t start = clock.Microseconds();
        std::uint64_t elapsed = 0;
        // Elapsed time is measured again after each pump because PumpEvents may return before the
        // full wait.
        while (elapsed < kStatusRetryMicros && !services.IsTerminating() && IsOpen()) {
            services.PumpEvents(std::chrono::microseconds(kStatusRetryMicros - elapsed));
            elapsed = clock.Microseconds() - start;
        }
    }
    return false;
}

// ---- Settings memory -------------------------------------------------------------------------------------------

bool TKeyboardModel::ReadMemory(std::uint16_t address, std::size_t length, core::MutableBytes data)
{
    // The 0x10000 bound keeps every chunk's 16-bit address from wrapping: address 0xFFF0 with
    // length 0x20 is refused. A length of zero succeeds with no traffic.
    if (!firmwareSupported || hardwareFault || data.size() < length ||
        static_cast<std::size_t>(address) + length > 0x10000) {
        return false;
    }
    std::size_t done = 0;
    while (done < length) {
        // With a chunk size of 32, for example, length 70 is fetched as 32, 32 and 6 bytes at
        // address, address+32 and address+64.
        const std::size_t n = std::min(length - done, protocol::kMemoryChunk);
        std::array<std::uint8_t, protocol::kMemoryRequestLength> request{};
        core::WriteU16(request, protocol::kMemoryAddressOffset, static_cast<std::uint16_t>(address + done));
        core::WriteU16(request, protocol::kMemoryLengthOffset, static_cast<std::uint16_t>(n));
        // Each chunk takes three steps: a request report, a status wait until the keyboard has the
        // data, then a read of the Memory report.
        if (!SetFeatureReport(FeatureId(protocol::Feature::MemoryReadRequest), request) ||
            !StatusWait(kRequestStatusTries)) {
            return false;
        }
        // The answer repeats address and length; the keyboard's word for them is not checked.
        std::array<std::uint8_t, protocol::kMemoryTransferLength> answer{};
        if (!GetFeatureReport(FeatureId(protocol::Feature::Memory), answer)) {
            return false;
        }
        // Only the n requested bytes are taken from the answer.
        std::copy_n(answer.begin() + protocol::kMemoryDataOffset, n, data.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
    }
    return true;
}

// Each chunk goes out in one Memory report followed by a status wait. A failure stops the loop and
// leaves the earlier chunks written on the keyboard.
bool TKeyboardModel::WriteMemory(std::uint16_t address, std::size_t length, core::Bytes data)
{
    if (!firmwareSupported || hardwareFault || data.size() < length ||
        static_cast<std::size_t>(address) + length > 0x10000) {
        return false;
    }
    // One buffer for all chunks: past the chunk's length it keeps what the previous chunk left there.
    std::array<std::uint8_t, protocol::kMemoryTransferLength> chunk{};
    std::size_t done = 0;
    while (done < length) {
        const std::size_t n = std::min(length - done, protocol::kMemoryChunk);
        core::WriteU16(chunk, protocol::kMemoryAddressOffset, static_cast<std::uint16_t>(address + done));
        core::WriteU16(chunk, protocol::kMemoryLengthOffset, static_cast<std::uint16_t>(n));
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), n, chunk.begin() + protocol::kMemoryDataOffset);
        if (!SetFeatureReport(FeatureId(protocol::Feature::Memory), chunk) || !StatusWait(kChunkStatusTries)) {
            return false;
        }
        done += n;
    }
    return true;
}

// ---- Description ---------------------------------------------------------------------------------------------------

void TKeyboardModel::ClearDescription()
{
    // With the description zeroed, Matrix reports zero rows and columns; the second map is filled
    // with 0xFF rather than zero.
    description_.fill(0);
    keyMap_.fill(0);
    std::fill(secondMap_.begin(), secondMap_.end(), 0xFF);
    std::fill(snapshot_.begin(), snapshot_.end(), 0);
    // While this is false, RefreshLedSnapshot draws nothing.
    descriptionValid_ = false;
}

KeyboardMatrix TKeyboardModel::Matrix() const
{
    // Uses the clamped row and column counts and the key map as read.
    return {description_[protocol::kDescRowsOffset], description_[protocol::kDescColumnsOffset], keyMap_};
}

bool TKeyboardModel::ReadDescription()
{
    // Clearing first, and again on every failure, means no partly read description survives.
    ClearDescription();
    const auto fail = [this] {
        ClearDescription();
        return false;
    };
    if (!GetFeatureReport(FeatureId(protocol::Feature::Description), description_)) {
        return fail();
    }
    // A reported count above the maximum is replaced by the maximum, so the sizes derived from it
    // fit the buffers.
    auto clamp = [this](std::size_t offset, int most) {
        description_[offset] = static_cast<std::uint8_t>(std::min<int>(description_[offset], most));
    };
    clamp(protocol::kDescSecondRowsOffset, kMaxMatrixRows);
    clamp(protocol::kDescRowsOffset, kMaxMatrixRows);
    clamp(protocol::kDescSecondColumnsOffset, kMaxMatrixColumns);
    clamp(protocol::kDescColumnsOffset, kMaxMatrixColumns);
    const std::size_t rows = description_[protocol::kDescRowsOffset];
    const std::size_t columns = description_[protocol::kDescColumnsOffset];
    const std::size_t secondRows = description_[protocol::kDescSecondRowsOffset];
    const std::size_t secondColumns = description_[protocol::kDescSecondColumnsOffset];
    // Any zero count makes the description unusable.
    if (rows == 0 || columns == 0 || secondRows == 0 || secondColumns == 0) {
        return fail();
    }
    // Only as many snapshot bytes as the protocol gives for the visible matrix are requested.
    const std::size_t snapshotLength = model_.Protocol().SnapshotLength(rows, columns);
    if (!GetFeatureReport(FeatureId(protocol::Feature::KeyMap), keyMap_) ||
        !GetFeatureReport(FeatureId(protocol::Feature::LedSnapshot),
                          core::MutableBytes(snapshot_).first(snapshotLength)) ||
        !GetFeatureReport(FeatureId(protocol::Feature::SecondMap),
                          core::MutableBytes(secondMap_).first(std::min(secondRows * secondColumns, kSecondMapMax)))) {
        return fail();
    }
    descriptionValid_ = true;
    return true;
}

// ---- Reading and adopting the keyboard's memory -------------------------------------------------------------------

bool TKeyboardModel::ReadSettingsMemory()
{
    // Stored profiles are reloaded first, even when the read then fails.
    LoadProfiles(activeProfile);
    // The keyboard must answer a greeting before its memory is read.
    if (!firmwareSupported || !Greet()) {
        return false;
    }
    const core::MutableBytes image(keyboardImage_);
    for (const MemoryBlock& block :
         {memory_.state, memory_.palettes, memory_.customKeys, memory_.colourMaps, memory_.keyActions}) {
        // Each block lands in keyboardImage_ at its profile offset less layout_.state, so the
        // image lines up with the profile image that starts at the state block. The first failing
        // block ends the read and leaves the image partly updated.
        if (!ReadMemory(block.address, block.size, image.subspan(block.profileOffset - layout_.state, block.size))) {
            return false;
        }
    }
    return true;
}

bool TKeyboardModel::ValidateAndAdopt()
{
    // An image whose checksums fail is not adopted. The false result makes callers rewrite the
    // keyboard from the stored profile.
    if (!firmwareSupported || !ImageChecksumsValid(model_, keyboardImage_)) {
        return false;
    }
    // The whole image replaces the active profile's image before any key is examined.
    ModelProfile& active = *store_.Profile(activeProfile);
    std::copy(keyboardImage_.begin(), keyboardImage_.end(), active.Image().begin());

    bool normalised = false;
    // Entries that do not parse as a KeyAction are kept as read.
    for (int key = 0; key < static_cast<int>(layout_.keyCount); ++key) {
        const core::MutableBytes entry = active.KeyActionEntry(key);
        std::optional<KeyAction> action = KeyAction::FromBytes(entry);
        if (!action) {
            continue;
        }
        // A normalised action is written back into the entry and marks the result false, so
        // callers send the corrected actions with a full write.
        if (NormaliseReadBackAction(*action)) {
            normalised = true;
            std::copy(action->Bytes().begin(), action->Bytes().end(), entry.begin());
        }
        // A key record is changed only when its action differs from the one read; a differing
        // macro is handed to the services to adopt.
        std::optional<ButtonRecord> record = active.KeyRecord(key);
        if (record && record->Action() != *action) {
            record->SetAction(*action);
            if (action->Is(ActionKind::Macro)) {
                services.AdoptReadBackMacro(*record);
            }
            active.SetKeyRecord(key, *record);
        }
    }
    // The checksum is recomputed after the entries are edited, then the profiles are saved.
    active.UpdateChecksum();
    SaveProfiles(activeProfile);
    // True only when the image was taken exactly as the keyboard held it.
    return !normalised;
}

// ---- Attach and detach ----------------------------------------------------------------------------------------------

std::uint8_t TKeyboardModel::OnAttached()
{
    // No live session, write or fault state from an earlier attachment applies to this one.
    liveFlags_ = 0;
    liveActive_ = false;
    livePending_ = 0;
    writeDepth_ = 0;
    resendState_ = false;
    hardwareFault = false;
    ClearDescription();
    LoadProfiles(activeProfile);

    if (firmwareSupported) {
        bool greeted = false;
        // Up to kGreetTries greetings, then one more must also succeed before the description is
        // read.
        for (int i = 0; i < kGreetTries && !greeted; ++i) {
            greeted = Greet();
        }
        if (greeted && Greet()) {
            descriptionValid_ = ReadDescription();
            // A keyboard that reports a hardware fault is neither read nor written.
            hardwareFault = protocol::IsHardwareFault(description_[protocol::kDescFlagsOffset]);
            // FullWrite(false) runs only when discarding live changes and reading memory both
            // worked and adoption returned false.
            if (!hardwareFault && Command(protocol::Command::DiscardLive) && ReadSettingsMemory() &&
                !ValidateAndAdopt()) {
                FullWrite(false);
            }
            // Repeat values come from the active profile whether or not the memory read worked,
            // and are handed to the desktop permanently.
            const ModelProfile& active = *store_.Profile(activeProfile);
            savedRepeat_ = RepeatValues{active.RepeatDelay(), active.RepeatRate()};
            ApplyRepeatToWindows(active.RepeatDelay(), active.RepeatRate(), true);
        }
    }
    // Derived again here for the paths that skip the block above; with the description cleared,
    // the flags byte is zero.
    hardwareFault = protocol::IsHardwareFault(description_[protocol::kDescFlagsOffset]);
    dataLoaded = true;
    // The result is 1 on every path.
    return 1;
}

void TKeyboardModel::OnDetached()
{
    if (model_.detachStopsPreview) {
        StopPreview();
    }
    // The description is cleared and the retry and resync timers are stopped, so neither runs
    // against a detached keyboard.
    ClearDescription();
    liveFlags_ = 0;
    livePending_ = 0;
    liveActive_ = false;
    liveRetryTimer_->Stop();
    resyncTimer_->Stop();
}

// ---- Input reports -------------------------------------------------------------------------------------------------

bool TKeyboardModel::HandleInputReport(std::uint8_t reportId, core::Bytes data)
{
    // Reports with another id or length are not handled here.
    if (reportId != protocol::kCommandReportId || data.size() != protocol::kInputDataLength) {
        return false;
    }
    switch (data[0]) {
    case protocol::kStateReport: {
        // The state data follows the kind byte.
        const core::Bytes reported = data.subspan(1, protocol::kStateDataSize);
        const core::MutableBytes state = Current().StateBlock().first(protocol::kStateDataSize);
        // Tells whether a state edit is still queued for SendLive.
        const bool stateEditPending = (livePending_ & (1u << static_cast<unsigned>(LivePart::State))) != 0;
        // Outside a write the reported state is adopted, under the conditions below. During a
        // write (writeDepth_ > 0) a report that differs from the profile sets resendState_, and
        // FullWrite then writes the state block again.
        if (writeDepth_ == 0) {
            // An edit of the state that still waits to be sent is not replaced by what the keyboard shows.
            if ((currentProfile == activeProfile || services.MainWindow().visible) && !stateEditPending) {
                std::copy(reported.begin(), reported.end(), state.begin());
                if (view_ != nullptr) {
                    view_->RefreshPages(-1);
                }
            }
        } else if (!std::equal(reported.begin(), reported.end(), state.begin())) {
            resendState_ = true;
        }
        break;
    }
    case protocol::kLaunchRequest: {
        const int index = services.ModelIndexOf(this);
        if (index >= 0) {
            // Packs data[1] into bits 0–7, the model index into bits 8–15 and data[2] from bit 16.
            // For example, 5, index 2 and 1 give 5 + 512 + 65536 = 66053.
            const std::uintptr_t wParam = static_cast<std::uintptr_t>(data[1]) +
                                          static_cast<std::uintptr_t>(index) * 256 +
                                          static_cast<std::uintptr_t>(data[2]) * 65536;
            services.PostToMainWindow(kMsgKeyAction, wParam, services.MainWindowHandle());
        }
        break;
    }
    case protocol::kSettingsChanged:
        // A change made on the keyboard is read back after kResyncMs through Resync; a new report
        // restarts the wait.
        resyncTimer_->Start(kResyncMs);
        break;
    default:
        break;
    }
    // Any command report counts as handled, even of an unknown kind.
    return true;
}

// ---- Full write
// -------------------------------------------------------------------------------------------------------

bool TKeyboardModel::ImageDiffers(std::size_t offset, std::size_t size) const
{
    // Compares the current profile image with keyboardImage_ at the same offset; both must cover
    // offset + size.
    const core::Bytes mine = Current().Image().subspan(offset, size);
    return !std::equal(mine.begin(), mine.end(), keyboardImage_.begin() + static_cast<std::ptrdiff_t>(offset));
}

bool TKeyboardModel::WriteImagePart(std::uint16_t address, std::size_t offset, std::size_t size)
{
    // A part that has not changed is skipped and counts as written.
    return !ImageDiffers(offset, size) || WriteMemory(address, size, Current().Image().subspan(offset, size));
}

void TKeyboardModel::WriteChangedBlocks()
{
    const auto offsetOf = [this](const MemoryBlock& block) { return block.profileOffset - layout_.state; };
    // Blocks go out in order: state, palettes, custom keys, each colour map, then each key action.
    // The first failure ends the rest.
    if (!WriteImagePart(memory_.state.address, offsetOf(memory_.state), memory_.state.size) ||
        !WriteImagePart(memory_.palettes.address, offsetOf(memory_.palettes), memory_.palettes.size) ||
        !WriteImagePart(memory_.customKeys.address, offsetOf(memory_.customKeys), memory_.customKeys.size)) {
        return;
    }
    // Colour maps and key actions are compared and written one at a time, so only the changed ones
    // go out. Map 2, for example, goes to colourMaps.address + 2 * colourMapBlockSize.
    for (std::size_t map = 0; map < layout_.colourMapCount; ++map) {
        const std::size_t size = layout_.colourMapBlockSize;
        const auto address = static_cast<std::uint16_t>(memory_.colourMaps.address + map * size);
        if (!WriteImagePart(address, offsetOf(memory_.colourMaps) + map * size, size)) {
            return;
        }
    }
    for (std::size_t key = 0; key < layout_.keyCount; ++key) {
        const std::size_t size = protocol::kKeyActionStride;
        const auto address = static_cast<std::uint16_t>(memory_.keyActions.address + key * size);
        if (!WriteImagePart(address, offsetOf(memory_.keyActions) + key * size, size)) {
            return;
        }
    }
}

void TKeyboardModel::FullWrite(bool setActive)
{
    // The greeting is answered with the keyboard's state; counted as part of the write, it cannot replace
    // the state about to be written.
    ++writeDepth_;
    // Only the outermost of nested full writes sends the opening greeting.
    if (writeDepth_ == 1) {
        Greet();
    }
    // Selection, timers and the user interface are held still for the whole write.
    ClearKeySelection();
    liveRetryTimer_->Stop();
    resyncTimer_->Stop();
    services.LockUserInterface();

    if (setActive) {
        SetActiveProfile(currentProfile);
    }
    // What is sent is what the keys show; a colour-map index a live update left in a checksum word goes.
    for (int p = 0; p < kProfileCount; ++p) {
        ModelProfile& profile = *store_.Profile(p);
        profile.CopyActionsToBlock();
        profile.UpdateBlockChecksums();
    }
    const ModelProfile& current = Current();
    savedRepeat_ = RepeatValues{current.RepeatDelay(), current.RepeatRate()};
    ApplyRepeatToWindows(current.RepeatDelay(), current.RepeatRate(), true);

    // If BeginWrite fails nothing is sent and keyboardImage_ stays as it was.
    if (firmwareSupported && Command(protocol::Command::BeginWrite)) {
        resendState_ = false;
        WriteChangedBlocks();
        const std::size_t stateOffset = memory_.state.profileOffset - layout_.state;
        // Runs while a differing state report has arrived. Each pass clears the flag, writes the
        // state block and stops on success. After a failed write it goes round again only if
        // another differing report comes in during the pump.
        while (resendState_) {
            resendState_ = false;
            if (services.IsTerminating()) {
                break;
            }
            if (WriteMemory(memory_.state.address, memory_.state.size,
                            Current().Image().subspan(stateOffset, memory_.state.size))) {
                break;
            }
            services.PumpEvents(std::chrono::microseconds(0));
        }
        // EndWrite follows every successful BeginWrite, and through Command it also clears
        // liveFlags_.
        Command(protocol::Command::EndWrite);
        RefreshLedSnapshot(true);
        // From here on ImageDiffers compares against the current profile.
        const core::Bytes image = Current().Image();
        std::copy(image.begin(), image.end(), keyboardImage_.begin());
    }

    // The guard keeps the depth from going below zero.
    if (writeDepth_ > 0) {
        --writeDepth_;
    }
    // The closing greeting, like the opening one, is sent only by the outermost write.
    if (writeDepth_ == 0) {
        Greet();
    }
    SaveProfiles(-1);
    // A full write ends any live session and drops all queued parts.
    liveActive_ = false;
    livePending_ = 0;
    services.UnlockUserInterface();
}

// ---- Live editing ---------------------------------------------------------------------------------------------------

void TKeyboardModel::SendLive(LivePart part)
{
    // Nothing is sent or queued without supported firmware.
    if (!firmwareSupported) {
        return;
    }
    // During a firmware update the part is not queued; the retry timer later sends State together
    // with whatever else is pending.
    if (services.IsFirmwareUpdateRunning()) {
        liveRetryTimer_->Start(kLiveRetryMs);
        return;
    }
    // The part stays queued in livePending_ until a BeginLive succeeds, so a busy device or a
    // failed BeginLive loses no edit.
    livePending_ = static_cast<std::uint8_t>(livePending_ | (1u << static_cast<unsigned>(part)));
    if (busy) {
        liveRetryTimer_->Start(kLiveRetryMs);
        return;
    }
    // Clears the part's bit and reports whether it was set, so every pending part is sent once per
    // session.
    const auto take = [this](LivePart bit) {
        const auto mask = static_cast<std::uint8_t>(1u << static_cast<unsigned>(bit));
        if ((livePending_ & mask) == 0) {
            return false;
        }
        livePending_ = static_cast<std::uint8_t>(livePending_ & ~mask);
        return true;
    };
    if (Command(protocol::Command::BeginLive)) {
        ModelProfile& current = Current();
        if (take(LivePart::State)) {
            (void)SetFeatureReport(FeatureId(protocol::Feature::LiveState), current.StateBlock());
            (void)StatusWait(kRequestStatusTries);
        }
        if (take(LivePart::ColourMap)) {
            // The colour map sent is the one the state selects as the user map.
            const int map = current.State(state_byte::kUserMap);
            const core::MutableBytes planes = current.ColourMap(map);
            // The keyboard learns which map it is from the checksum word; a full write puts the sum back.
            if (!planes.empty()) {
                core::WriteU16(planes, layout_.colourMapDataSize, static_cast<std::uint16_t>(map));
                (void)SetFeatureReport(FeatureId(protocol::Feature::LiveColourMap), planes);
                (void)StatusWait(kRequestStatusTries);
            }
        }
        if (take(LivePart::Palettes)) {
            (void)SetFeatureReport(FeatureId(protocol::Feature::LivePalette), current.PaletteBlock());
            (void)StatusWait(kRequestStatusTries);
        }
    }
    // EndLive is sent even when BeginLive failed. It carries the live flags and 1 when the shown
    // profile is not the active one, otherwise 0.
    const std::array<std::uint8_t, 2> end{liveFlags_, static_cast<std::uint8_t>(currentProfile != activeProfile)};
    Command(protocol::Command::EndLive, end);
    RefreshLedSnapshot(true);
    liveActive_ = true;
}

void TKeyboardModel::OnLiveRetryTimer()
{
    liveRetryTimer_->Stop();
    // Every pending part goes along with State, since SendLive sends all queued parts.
    SendLive(LivePart::State);
}

void TKeyboardModel::WaitWhileBusy()
{
    const DeviceClock& clock = services.Clock();
    const std::uint64_t start = clock.Microseconds();
    // Pumps events in one-millisecond steps for at most kBusyWaitMicros.
    while (busy && IsOpen() && !services.IsTerminating() && clock.Microseconds() - start < kBusyWaitMicros) {
        services.PumpEvents(std::chrono::milliseconds(1));
    }
}

void TKeyboardModel::DiscardLive(bool noLock)
{
    // Without a live session there is nothing to discard.
    if (!liveActive_) {
        return;
    }
    if (!noLock) {
        services.LockUserInterface();
    }
    WaitWhileBusy();
    const bool discarded = Command(protocol::Command::DiscardLive);
    livePending_ = 0;
    // With noLock the interface is left alone and no reread happens; otherwise a reread follows
    // only for models that ask for it.
    if (discarded && !noLock && model_.rereadAfterDiscard && ReadSettingsMemory() && !ValidateAndAdopt()) {
        FullWrite(false);
    }
    if (!noLock) {
        services.UnlockUserInterface();
    }
}

void TKeyboardModel::ResetKeyboard()
{
    services.LockUserInterface();
    WaitWhileBusy();
    // After a factory reset the keyboard's memory is read back and adopted; FullWrite runs when
    // adoption returns false.
    if (Command(protocol::Command::FactoryReset) && ReadSettingsMemory() && !ValidateAndAdopt()) {
        FullWrite(false);
    }
    services.UnlockUserInterface();
}

void TKeyboardModel::Resync()
{
    resyncTimer_->Stop();
    // While busy or updating firmware, the resync is put off by another kResyncMs.
    if (busy || services.IsFirmwareUpdateRunning()) {
        resyncTimer_->Start(kResyncMs);
        return;
    }
    if (ReadSettingsMemory() && !ValidateAndAdopt()) {
        FullWrite(false);
    }
    RefreshPages(-1);
}

// ---- The keyboard picture
// -----------------------------------------------------------------------------------------------

void TKeyboardModel::RefreshLedSnapshot(bool readFromKeyboard)
{
    if (view_ == nullptr || !view_->HasKeyboardPicture() || !descriptionValid_) {
        return;
    }
    // The preview is stopped during the read and restarted only if it was running.
    const bool wasRunning = previewOn_;
    StopPreview();
    const int rows = description_[protocol::kDescRowsOffset];
    const int columns = description_[protocol::kDescColumnsOffset];
    const std::size_t length =
        model_.Protocol().SnapshotLength(static_cast<std::size_t>(rows), static_cast<std::size_t>(columns));
    // With readFromKeyboard false the picture is rebuilt from the snapshot already held.
    if (readFromKeyboard) {
        // On failure the cells keep their colours.
        std::vector<std::uint8_t> answer(length);
        if (GetFeatureReport(FeatureId(protocol::Feature::LedSnapshot), answer)) {
            std::copy(answer.begin(), answer.end(), snapshot_.begin());
        }
    }
    const ModelProfile& current = Current();
    // The picture uses only the snapshot bytes that the matrix size gives, plus the current key
    // and side brightness.
    ledPicture_ = BuildLedPicture(model_, rows, columns, keyMap_, core::Bytes(snapshot_).first(length),
                                  current.State(state_byte::kBrightness), current.State(state_byte::kSideBrightness));
    view_->ShowLedPicture(ledPicture_);
    if (wasRunning) {
        StartPreview();
    }
}

bool TKeyboardModel::PreviewMayRun() const
{
    const MainWindowState window = services.MainWindow();
    // The preview refreshes only when every one of these holds; a single failing condition skips
    // the tick.
    return !services.IsTerminating() && !services.IsFirmwareUpdateRunning() && view_ != nullptr &&
           view_->PagesShown() && services.CurrentModel() == this && view_->HasKeyboardPicture() && window.visible &&
           !window.minimised && !window.maximised && window.foreground && !busy && !services.IsPopupMenuShowing() &&
           !services.IsSkinHandlerRunning() && !services.IsUserInterfaceLocked() && !view_->IsLeftButtonDown();
}

bool TKeyboardModel::PreviewTimerActive() const
{
    return previewOn_;
}

bool TKeyboardModel::PreviewTimerTicking() const
{
    return previewTimer_->IsActive();
}

// Without a view or with the main window out of sight no condition of the preview can come true before the
// application calls RestartTimers, so the timer sleeps instead of waking the program every 50 ms.
bool TKeyboardModel::PreviewCanWake() const
{
    const MainWindowState window = services.MainWindow();
    return view_ != nullptr && window.visible && !window.minimised;
}

void TKeyboardModel::StartPreview()
{
    previewOn_ = true;
    // previewOn_ stays true even when the timer is stopped, so PreviewTimerActive can be true
    // while PreviewTimerTicking is false.
    if (PreviewCanWake()) {
        previewTimer_->Start(kPreviewMs);
    } else {
        previewTimer_->Stop();
    }
}

void TKeyboardModel::StopPreview()
{
    previewOn_ = false;
    previewTimer_->Stop();
}

void TKeyboardModel::OnPreviewTimer()
{
    if (PreviewMayRun()) {
        RefreshLedSnapshot(true);
    } else {
        // Decides again whether the timer should keep ticking or sleep until RestartTimers.
        StartPreview();
    }
}

void TKeyboardModel::RefreshPages(int which)
{
    // Reads a fresh snapshot before the pages are redrawn.
    RefreshLedSnapshot(true);
    if (view_ != nullptr) {
        view_->RefreshPages(which);
    }
    const ModelProfile& current = Current();
    // Repeat settings from the page are applied for now, not permanently.
    ApplyRepeatToWindows(current.RepeatDelay(), current.RepeatRate(), false);
}

} // namespace device

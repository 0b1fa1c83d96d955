/*
 * Exchanges settings with the keyboard through feature reports and keeps keyboardImage_ as the
 * copy of what the keyboard's settings memory is taken to hold. Attach greets the keyboard, reads
 * its description and reads the memory blocks into that image. ValidateAndAdopt then copies the
 * image into the active profile and saves it, and a full write follows when the read had bad
 * checksums or needed cleaning. FullWrite compares the current profile's image with keyboardImage_
 * and sends only the parts that differ, between BeginWrite and EndWrite. Live edits send the
 * state, a colour map or the palettes between BeginLive and EndLive. Each operation holds a
 * TransactionSequencer::Scope, and writeDepth_, readingBack_ and livePending_ tell the report
 * handler and the live sender what is under way.
 */
#include "device/model/settings_link.h"

#include "core/checksum.h"
#include "core/log.h"
#include "core/text.h"
#include "device/key_assignment.h"
#include "device/model/profile_front.h"

#include <algorithm>
#include <chrono>

namespace device {

namespace {

// Attach makes up to this many attempts to get one greeting answered, then needs one more.
constexpr int kGreetTries = 3;
// The pause after a failed status read before the next try.
constexpr std::uint64_t kStatusRetryMicros = 1000;
// However many tries are left, a status wait ends after this long: a keyboard whose every read takes the
// USB time-out would otherwise hold one operation for minutes.
constexpr std::uint64_t kStatusDeadlineMicros = 5'000'000;
// Buffer size for the largest second map, so any clamped description fits; 0xFF fills cells that
// are not read.
constexpr std::size_t kSecondMapMax = static_cast<std::size_t>(kMaxMatrixRows * kMaxMatrixColumns);

std::uint8_t FeatureId(protocol::Feature feature)
{
    return protocol::Id(feature);
}

std::uint8_t Bit(LivePart part)
{
    // Part n becomes bit 1 << n in livePending_, so every part must number below 8 to fit the
    // byte.
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(part));
}

} // namespace

// The snapshot buffer is sized for the largest matrix, so a read sized from any clamped
// description fits in it.
SettingsLink::SettingsLink(ModelContext& context, ProfileFront& profiles)
    : context_(context), device_(context.device), services_(context.services), profiles_(profiles),
      keyboardImage_(context.layout.ImageSize(), 0), secondMap_(kSecondMapMax, 0xFF),
      snapshot_(context.model.Protocol().SnapshotLength(kMaxMatrixRows, kMaxMatrixColumns), 0)
{
    // Both timers are made once here and call back into this object.
    liveRetryTimer_ = services_.CreateTimer([this] { OnLiveRetryTimer(); });
    resyncTimer_ = services_.CreateTimer([this] { Resync(); });
}

SettingsLink::~SettingsLink() = default;

std::size_t SettingsLink::ImageOffset(const MemoryBlock& block) const
{
    // Converts a block's record offset into an offset in the image, which begins at layout.state;
    // for example, a block at record offset 277241 with state at 249020 lies at 28221 in the
    // image.
    return block.profileOffset - context_.layout.state;
}

// ---- Commands and status ---------------------------------------------------------------------------------------

bool SettingsLink::Command(protocol::Command command, core::Bytes data)
{
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // These three commands end any live session, so the live flags are cleared before sending,
    // whether or not the send succeeds.
    if (command == protocol::Command::EndWrite || command == protocol::Command::DiscardLive ||
        command == protocol::Command::FactoryReset) {
        liveFlags_ = 0;
    }
    return device_.SendCommand(static_cast<std::uint8_t>(command), 0, data);
}

bool SettingsLink::Greet()
{
    return Command(protocol::Command::Greet);
}

bool SettingsLink::StatusWait(int tries)
{
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    const DeviceClock& clock = services_.Clock();
    const std::uint64_t begun = clock.Microseconds();
    // The loop stops after the given number of tries or after the overall deadline, whichever
    // comes first.
    for (int i = 0; i < tries && clock.Microseconds() - begun < kStatusDeadlineMicros; ++i) {
        std::array<std::uint8_t, protocol::kMemoryStatusLength> status{};
        // A nonzero first status byte means ready; a zero answer uses up a try and polls again at
        // once, without the pause.
        if (device_.GetFeatureReport(FeatureId(protocol::Feature::MemoryStatus), status)) {
            if (status[0] != 0) {
                return true;
            }
            continue;
        }
        // Stops early when the program is closing or the device has gone, rather than waiting out
        // the remaining tries.
        if (services_.IsTerminating() || !device_.IsOpen()) {
            return false;
        }
        const std::uint64_t start = clock.Microseconds();
        std::uint64_t elapsed = 0;
        // Events keep being handled during the pause; elapsed is measured again after each call
        // because PumpEvents may return early.
        while (elapsed < kStatusRetryMicros && !services_.IsTerminating() && device_.IsOpen()) {
            services_.PumpEvents(std::chrono::microseconds(kStatusRetryMicros - elapsed));
            elapsed = clock.Microseconds() - start;
        }
    }
    return false;
}

// ---- Settings memory -------------------------------------------------------------------------------------------

bool SettingsLink::ReadMemory(std::uint16_t address, std::size_t length, core::MutableBytes data)
{
    // Refuses a read that would pass the 16-bit address space; for example, address 0xFF00 with
    // length 0x200 reaches 0x10100 and is refused, as is a destination shorter than length.
    if (!device_.FirmwareSupported() || DescribesHardwareFault() || data.size() < length ||
        static_cast<std::size_t>(address) + length > 0x10000) {
        return false;
    }
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // Filled only after the last chunk, so that the caller's bytes are not written across a wait.
    std::vector<std::uint8_t> read(length);
    std::size_t done = 0;
    while (done < length) {
        // Each chunk carries its own address and length; only the last chunk can be shorter than
        // kMemoryChunk.
        const std::size_t n = std::min(length - done, protocol::kMemoryChunk);
        std::array<std::uint8_t, protocol::kMemoryRequestLength> request{};
        core::WriteU16(request, protocol::kMemoryAddressOffset, static_cast<std::uint16_t>(address + done));
        core::WriteU16(request, protocol::kMemoryLengthOffset, static_cast<std::uint16_t>(n));
        // Each chunk is a request, then a status wait, then the answer; any failure abandons the
        // whole read and leaves the caller's bytes as they were.
        if (!device_.SetFeatureReport(FeatureId(protocol::Feature::MemoryReadRequest), request) ||
            !StatusWait(kRequestStatusTries)) {
            return false;
        }
        // The answer repeats address and length; the keyboard's word for them is not checked.
        std::array<std::uint8_t, protocol::kMemoryTransferLength> answer{};
        if (!device_.GetFeatureReport(FeatureId(protocol::Feature::Memory), answer)) {
            return false;
        }
        // Only the chunk's n data bytes are taken from the answer, starting at the data offset.
        std::copy_n(answer.begin() + protocol::kMemoryDataOffset, n, read.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
    }
    std::copy(read.begin(), read.end(), data.begin());
    return true;
}

bool SettingsLink::WriteMemory(std::uint16_t address, std::size_t length, core::Bytes data)
{
    if (!device_.FirmwareSupported() || DescribesHardwareFault() || data.size() < length ||
        static_cast<std::size_t>(address) + length > 0x10000) {
        return false;
    }
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // A copy: the caller's bytes may be replaced while a chunk waits for the keyboard.
    const std::vector<std::uint8_t> bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length));
    // One buffer for all chunks: past the chunk's length it keeps what the previous chunk left there.
    std::array<std::uint8_t, protocol::kMemoryTransferLength> chunk{};
    std::size_t done = 0;
    while (done < length) {
        const std::size_t n = std::min(length - done, protocol::kMemoryChunk);
        core::WriteU16(chunk, protocol::kMemoryAddressOffset, static_cast<std::uint16_t>(address + done));
        core::WriteU16(chunk, protocol::kMemoryLengthOffset, static_cast<std::uint16_t>(n));
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n, chunk.begin() + protocol::kMemoryDataOffset);
        // Each chunk must be confirmed before the next; a failure stops the write part-way, and
        // the chunks already sent stay written.
        if (!device_.SetFeatureReport(FeatureId(protocol::Feature::Memory), chunk) || !StatusWait(kChunkStatusTries)) {
            return false;
        }
        done += n;
    }
    return true;
}

// ---- Description ---------------------------------------------------------------------------------------------------

void SettingsLink::ClearDescription()
{
    description_.fill(0);
    keyMap_.fill(0);
    // 0xFF marks second-map cells as empty, matching the constructor's fill.
    std::fill(secondMap_.begin(), secondMap_.end(), 0xFF);
    std::fill(snapshot_.begin(), snapshot_.end(), 0);
    descriptionValid_ = false;
}

bool SettingsLink::DescribesHardwareFault() const
{
    return protocol::IsHardwareFault(description_[protocol::kDescFlagsOffset]);
}

KeyboardMatrix SettingsLink::Matrix() const
{
    // The row and column counts come from the description, so both are 0 after ClearDescription.
    return {description_[protocol::kDescRowsOffset], description_[protocol::kDescColumnsOffset], keyMap_};
}

bool SettingsLink::ReadDescription()
{
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // The description is cleared first, and fail clears it again because a failed report may leave
    // its buffer partly filled.
    ClearDescription();
    const auto fail = [this] {
        ClearDescription();
        return false;
    };
    if (!device_.GetFeatureReport(FeatureId(protocol::Feature::Description), description_)) {
        return fail();
    }
    // Dimensions the keyboard reports above the maxima are cut down to them, so the reads below
    // never exceed their buffers.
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
    // A zero dimension in either map makes the whole description invalid.
    if (rows == 0 || columns == 0 || secondRows == 0 || secondColumns == 0) {
        return fail();
    }
    const std::size_t snapshotLength = context_.model.Protocol().SnapshotLength(rows, columns);
    // The snapshot length follows the clamped main rows and columns; the second-map read is
    // limited to secondRows × secondColumns and to the buffer.
    if (!device_.GetFeatureReport(FeatureId(protocol::Feature::KeyMap), keyMap_) ||
        !device_.GetFeatureReport(FeatureId(protocol::Feature::LedSnapshot),
                                  core::MutableBytes(snapshot_).first(snapshotLength)) ||
        !device_.GetFeatureReport(
            FeatureId(protocol::Feature::SecondMap),
            core::MutableBytes(secondMap_).first(std::min(secondRows * secondColumns, kSecondMapMax)))) {
        return fail();
    }
    descriptionValid_ = true;
    return true;
}

void SettingsLink::ReadLedSnapshot()
{
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // The length comes from the current description, so it is whatever the last successful
    // ReadDescription left, or 0 after a clear.
    const std::size_t length = context_.model.Protocol().SnapshotLength(description_[protocol::kDescRowsOffset],
                                                                        description_[protocol::kDescColumnsOffset]);
    // On failure the cells keep their colours.
    std::vector<std::uint8_t> answer(length);
    if (device_.GetFeatureReport(FeatureId(protocol::Feature::LedSnapshot), answer)) {
        std::copy(answer.begin(), answer.end(), snapshot_.begin());
    }
}

// ---- Reading and adopting the keyboard's memory -------------------------------------------------------------------

void SettingsLink::LoadProfiles(int n)
{
    profiles_.Load(n);
    // The image is taken after Load because Load replaces the records; keyboardImage_ starts equal
    // to the active profile's file.
    const core::Bytes active = profiles_.Active().Image();
    std::copy(active.begin(), active.end(), keyboardImage_.begin());
}

bool SettingsLink::ReadSettingsMemory()
{
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // The active profile is loaded before anything is read, so a keyboard that cannot be greeted
    // leaves keyboardImage_ equal to the stored profile.
    LoadProfiles(device_.ActiveProfile());
    if (!device_.FirmwareSupported() || !Greet()) {
        return false;
    }
    const MemoryMap& memory = context_.memory;
    const core::MutableBytes image(keyboardImage_);
    // Each block is read into its record position within the image, found through ImageOffset; the
    // first failing block ends the read.
    for (const MemoryBlock& block :
         {memory.state, memory.palettes, memory.customKeys, memory.colourMaps, memory.keyActions}) {
        if (!ReadMemory(block.address, block.size, image.subspan(ImageOffset(block), block.size))) {
            return false;
        }
    }
    return true;
}

bool SettingsLink::ValidateAndAdopt()
{
    // The checksums are checked before anything is copied: bad sums leave the profile unchanged
    // and return false, and ReadBackAndAdopt then writes the profile over the keyboard's memory.
    if (!device_.FirmwareSupported() || !ImageChecksumsValid(context_.model, keyboardImage_)) {
        return false;
    }
    ModelProfile& active = profiles_.Active();
    std::copy(keyboardImage_.begin(), keyboardImage_.end(), active.Image().begin());

    bool normalised = false;
    for (int key = 0; key < static_cast<int>(context_.layout.keyCount); ++key) {
        const core::MutableBytes entry = active.KeyActionEntry(key);
        // An entry that does not parse as an action is left exactly as it was read.
        std::optional<KeyAction> action = KeyAction::FromBytes(entry);
        if (!action) {
            continue;
        }
        // What the keyboard holds goes back to it cleaned by the full write that follows.
        const bool cleaned = action->Clean();
        // Clean runs before this condition so that NormaliseReadBackAction is always called too;
        // written the other way round, the || would skip it whenever cleaning changed something.
        if (NormaliseReadBackAction(*action) || cleaned) {
            normalised = true;
            std::copy(action->Bytes().begin(), action->Bytes().end(), entry.begin());
        }
        std::optional<ButtonRecord> record = active.KeyRecord(key);
        // The key's button record is brought into line with the action that was read; macro
        // actions are also handed to the services first.
        if (record && record->Action() != *action) {
            record->SetAction(*action);
            if (action->Is(ActionKind::Macro)) {
                services_.AdoptReadBackMacro(*record);
            }
            active.SetKeyRecord(key, *record);
        }
    }
    active.UpdateChecksum();
    // The adopted profile is saved at once, with its checksum recomputed just above.
    profiles_.Save(device_.ActiveProfile());
    core::Log(core::LogCategory::Device,
              core::FormatText("the %s keyboard's settings were adopted into profile %d",
                               std::string(context_.model.entry->name).c_str(), device_.ActiveProfile() + 1));
    // False when any action was rewritten, so the caller's full write sends the cleaned actions
    // back to the keyboard.
    return !normalised;
}

void SettingsLink::ReadBackAndAdopt()
{
    // readingBack_ is set only for the read itself, so TakeStateReport holds off during the read
    // but not during the full write that may follow.
    readingBack_ = true;
    const bool read = ReadSettingsMemory();
    readingBack_ = false;
    // A full write follows only a read that succeeded and whose adoption failed the checksums or
    // needed cleaning.
    if (read && !ValidateAndAdopt()) {
        FullWrite();
    }
}

// ---- Attach and detach ----------------------------------------------------------------------------------------------

void SettingsLink::Attach()
{
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // Every write and live flag is reset so that nothing from an earlier connection carries over.
    liveFlags_ = 0;
    liveActive_ = false;
    livePending_ = 0;
    writeDepth_ = 0;
    resendState_ = false;
    ClearDescription();
    // The active profile is loaded even for unsupported firmware, so the repeat values applied
    // below come from its file.
    LoadProfiles(device_.ActiveProfile());
    if (!device_.FirmwareSupported()) {
        return;
    }
    bool greeted = false;
    for (int i = 0; i < kGreetTries && !greeted; ++i) {
        greeted = Greet();
    }
    // After one answered greeting in up to three tries, a further greeting must also succeed.
    if (!greeted || !Greet()) {
        return;
    }
    // A failed description read leaves the description cleared; the steps below then go by the
    // cleared flags byte.
    ReadDescription();
    // A keyboard that reports a hardware fault is neither read nor written.
    if (!DescribesHardwareFault() && Command(protocol::Command::DiscardLive)) {
        ReadBackAndAdopt();
    }
    ModelProfile& active = profiles_.Active();
    // The repeat values of the active profile go to the desktop whether or not the read-back took
    // place.
    profiles_.RememberRepeat(active);
    context_.host.ApplyRepeatToWindows(active.RepeatDelay(), active.RepeatRate(), true);
}

void SettingsLink::Detach()
{
    ClearDescription();
    liveFlags_ = 0;
    livePending_ = 0;
    liveActive_ = false;
    // The timers are stopped so that neither a retry nor a re-sync runs for a keyboard that has
    // gone.
    liveRetryTimer_->Stop();
    resyncTimer_->Stop();
}

// ---- Input reports -------------------------------------------------------------------------------------------------

void SettingsLink::TakeStateReport(core::Bytes reported)
{
    // The report is cut to the state data size, and the profile's state span to the same length.
    reported = reported.first(std::min(reported.size(), protocol::kStateDataSize));
    const core::MutableBytes state = profiles_.Current().StateBlock().first(reported.size());
    const bool stateEditPending = (livePending_ & Bit(LivePart::State)) != 0;
    // While the memory is read back the read decides what is adopted: a keyboard that lost its memory reports
    // a lost state, which must not reach the profile that the full write after the read may write back.
    if (writeDepth_ == 0 && !readingBack_) {
        // An edit of the state that still waits to be sent is not replaced by what the keyboard shows.
        if ((device_.CurrentProfile() == device_.ActiveProfile() || services_.MainWindow().visible) &&
            !stateEditPending) {
            std::copy(reported.begin(), reported.end(), state.begin());
            if (context_.view != nullptr) {
                context_.view->RefreshPages(-1);
            }
        }
    } else if (!std::equal(reported.begin(), reported.end(), state.begin())) {
        resendState_ = true;
    }
}

void SettingsLink::ReadBackSoon()
{
    // Inside an operation the read-back waits for its end (a full write would otherwise stop its timer).
    if (device_.Sequencer().Busy()) {
        // Resync hands the read-back to the sequencer; outside an operation it is delayed by
        // kResyncMs.
        Resync();
    } else {
        resyncTimer_->Start(kResyncMs);
    }
}

// ---- Full write
// -------------------------------------------------------------------------------------------------------

bool SettingsLink::WriteImagePart(core::Bytes image, std::uint16_t address, std::size_t offset, std::size_t size)
{
    const core::Bytes mine = image.subspan(offset, size);
    // The part is compared with keyboardImage_ at the same offset; an unchanged part counts as
    // written without any traffic.
    const bool differs =
        !std::equal(mine.begin(), mine.end(), keyboardImage_.begin() + static_cast<std::ptrdiff_t>(offset));
    return !differs || WriteMemory(address, size, mine);
}

void SettingsLink::WriteChangedBlocks(core::Bytes image)
{
    const MemoryMap& memory = context_.memory;
    const ProfileLayout& layout = context_.layout;
    // Blocks go in MemoryMap order, the colour maps one map at a time and the key actions one key
    // at a time, so changing one key sends only its stride; the first failure stops everything
    // after it.
    if (!WriteImagePart(image, memory.state.address, ImageOffset(memory.state), memory.state.size) ||
        !WriteImagePart(image, memory.palettes.address, ImageOffset(memory.palettes), memory.palettes.size) ||
        !WriteImagePart(image, memory.customKeys.address, ImageOffset(memory.customKeys), memory.customKeys.size)) {
        return;
    }
    for (std::size_t map = 0; map < layout.colourMapCount; ++map) {
        const std::size_t size = layout.colourMapBlockSize;
        const auto address = static_cast<std::uint16_t>(memory.colourMaps.address + map * size);
        if (!WriteImagePart(image, address, ImageOffset(memory.colourMaps) + map * size, size)) {
            return;
        }
    }
    for (std::size_t key = 0; key < layout.keyCount; ++key) {
        const std::size_t size = protocol::kKeyActionStride;
        const auto address = static_cast<std::uint16_t>(memory.keyActions.address + key * size);
        if (!WriteImagePart(image, address, ImageOffset(memory.keyActions) + key * size, size)) {
            return;
        }
    }
}

void SettingsLink::FullWrite()
{
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // The greeting is answered with the keyboard's state; counted as part of the write, it cannot replace
    // the state about to be written.
    ++writeDepth_;
    // Only the outermost write sends a greeting; nested writes share it.
    if (writeDepth_ == 1) {
        Greet();
    }
    context_.host.ClearKeySelection();
    // The write replaces what the keyboard holds: a re-sync asked for before it has nothing left to read. One
    // asked for during this sequence follows it.
    liveRetryTimer_->Stop();
    resyncTimer_->Stop();
    services_.LockUserInterface();

    // What is sent is what the keys show; a colour-map index a live update left in a checksum word goes.
    for (int p = 0; p < kProfileCount; ++p) {
        ModelProfile& profile = *profiles_.Profile(p);
        profile.CopyActionsToBlock();
        profile.UpdateBlockChecksums();
    }
    const ModelProfile& current = profiles_.Current();
    profiles_.RememberRepeat(current);
    context_.host.ApplyRepeatToWindows(current.RepeatDelay(), current.RepeatRate(), true);

    // What is written is the profile as it stood when the write began: an edit that reaches the profile while
    // the blocks are written (a live edit sent after the write) is not in the keyboard's memory, so neither
    // the image the next write compares with nor the files claim it.
    const core::Bytes currentImage = profiles_.Current().Image();
    const std::vector<std::uint8_t> written(currentImage.begin(), currentImage.end());
    bool wrote = false;
    // Memory is written only when BeginWrite is accepted; otherwise nothing is sent, and the
    // profiles are still saved below.
    if (device_.FirmwareSupported() && Command(protocol::Command::BeginWrite)) {
        wrote = true;
        resendState_ = false;
        WriteChangedBlocks(written);
        const MemoryMap& memory = context_.memory;
        // The state block is sent again while reports during the write differed from it; after a
        // failed resend the loop goes round again only if a report taken during PumpEvents set the
        // flag again.
        while (resendState_) {
            resendState_ = false;
            if (services_.IsTerminating()) {
                break;
            }
            if (WriteMemory(memory.state.address, memory.state.size,
                            core::Bytes(written).subspan(ImageOffset(memory.state), memory.state.size))) {
                break;
            }
            services_.PumpEvents(std::chrono::microseconds(0));
        }
        Command(protocol::Command::EndWrite);
        context_.host.RefreshLedSnapshot(true);
        // The next write compares against the bytes sent here.
        std::copy(written.begin(), written.end(), keyboardImage_.begin());
    }

    // The depth never goes below zero; the closing greeting is sent only when the outermost write
    // ends.
    if (writeDepth_ > 0) {
        --writeDepth_;
    }
    if (writeDepth_ == 0) {
        Greet();
    }
    // When nothing was written, an empty vector makes SaveAsWritten save the profiles as they
    // stand.
    SaveAsWritten(wrote ? written : std::vector<std::uint8_t>{});
    liveActive_ = false;
    livePending_ = 0;
    services_.UnlockUserInterface();
}

void SettingsLink::SaveAsWritten(const std::vector<std::uint8_t>& written)
{
    const core::MutableBytes image = profiles_.Current().Image();
    // When nothing was written or nothing changed during the write, the profiles are saved as they
    // are.
    if (written.size() != image.size() || std::equal(written.begin(), written.end(), image.begin())) {
        profiles_.Save(-1);
        return;
    }
    const std::vector<std::uint8_t> edited(image.begin(), image.end());
    // The written bytes are put in place for the save and the later edits restored after it, so
    // the files match the keyboard while memory keeps the edit.
    std::copy(written.begin(), written.end(), image.begin());
    profiles_.Save(-1);
    const core::MutableBytes after = profiles_.Current().Image();
    std::copy(edited.begin(), edited.end(), after.begin());
}

// ---- Live editing ---------------------------------------------------------------------------------------------------

void SettingsLink::MarkPending(LivePart part)
{
    // Marking a part again before it is sent changes nothing, so repeated edits of one part lead
    // to a single send.
    livePending_ = static_cast<std::uint8_t>(livePending_ | Bit(part));
}

void SettingsLink::AddLiveFlags(std::uint8_t bits)
{
    liveFlags_ = static_cast<std::uint8_t>(liveFlags_ | bits);
}

void SettingsLink::SendLiveReport(protocol::Feature feature, core::Bytes block)
{
    // The block is sent from a copy; the results of the send and the status wait are not looked
    // at.
    const std::vector<std::uint8_t> copy(block.begin(), block.end());
    (void)device_.SetFeatureReport(FeatureId(feature), copy);
    (void)StatusWait(kRequestStatusTries);
}

void SettingsLink::SendLive(LivePart part)
{
    if (!device_.FirmwareSupported()) {
        return;
    }
    // During a firmware update the part is not marked; the retry timer later sends
    // LivePart::State.
    if (services_.IsFirmwareUpdateRunning()) {
        liveRetryTimer_->Start(kLiveRetryMs);
        return;
    }
    MarkPending(part);
    // SendLive runs the send through the sequencer, whereas SendLiveNow sends within the caller's
    // operation.
    device_.Sequencer().Run(SequenceKind::LiveSend, [this] { SendPendingLive(); });
}

void SettingsLink::SendLiveNow(LivePart part)
{
    if (!device_.FirmwareSupported()) {
        return;
    }
    MarkPending(part);
    SendPendingLive();
}

void SettingsLink::SendPendingLive()
{
    // A full write that ran first sent everything; an update that began meanwhile holds the interface.
    if (livePending_ == 0 || !device_.FirmwareSupported()) {
        return;
    }
    if (services_.IsFirmwareUpdateRunning()) {
        liveRetryTimer_->Start(kLiveRetryMs);
        return;
    }
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // A bit is cleared before its part is sent, so an edit marked while that send is under way
    // stays pending.
    const auto take = [this](LivePart bit) {
        if ((livePending_ & Bit(bit)) == 0) {
            return false;
        }
        livePending_ = static_cast<std::uint8_t>(livePending_ & ~Bit(bit));
        return true;
    };
    // EndLive is sent whether or not BeginLive was accepted; when it was refused, the pending bits
    // stay set.
    if (Command(protocol::Command::BeginLive)) {
        ModelProfile& current = profiles_.Current();
        if (take(LivePart::State)) {
            SendLiveReport(protocol::Feature::LiveState, current.StateBlock());
        }
        if (take(LivePart::ColourMap)) {
            // The map index comes from the profile's state byte; an empty span for that index
            // means nothing is sent.
            const int map = current.State(state_byte::kUserMap);
            const core::MutableBytes planes = current.ColourMap(map);
            // The keyboard learns which map it is from the checksum word; a full write puts the sum back.
            if (!planes.empty()) {
                // The index goes into the word right after the planes' data; for map 2 that word
                // holds 2 until UpdateBlockChecksums restores the sum.
                core::WriteU16(planes, context_.layout.colourMapDataSize, static_cast<std::uint16_t>(map));
                SendLiveReport(protocol::Feature::LiveColourMap, planes);
            }
        }
        if (take(LivePart::Palettes)) {
            SendLiveReport(protocol::Feature::LivePalette, current.PaletteBlock());
        }
    }
    // The second byte is 1 when the shown profile is not the active one, 0 when it is.
    const std::array<std::uint8_t, 2> end{
        liveFlags_, static_cast<std::uint8_t>(device_.CurrentProfile() != device_.ActiveProfile())};
    Command(protocol::Command::EndLive, end);
    context_.host.RefreshLedSnapshot(true);
    // Marks a live session, so that DiscardLive has something to discard.
    liveActive_ = true;
}

void SettingsLink::OnLiveRetryTimer()
{
    // The timer is stopped first so that it fires only once per retry.
    liveRetryTimer_->Stop();
    SendLive(LivePart::State);
}

void SettingsLink::DiscardLive(bool noLock)
{
    // Without a live session there is nothing to discard, and no command is sent.
    if (!liveActive_) {
        return;
    }
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // With noLock, the interface is not locked and no read-back follows the discard.
    if (!noLock) {
        services_.LockUserInterface();
    }
    const bool discarded = Command(protocol::Command::DiscardLive);
    // Pending parts are dropped even when the discard command fails.
    livePending_ = 0;
    if (discarded && !noLock && context_.model.rereadAfterDiscard) {
        ReadBackAndAdopt();
    }
    if (!noLock) {
        services_.UnlockUserInterface();
    }
}

void SettingsLink::ResetKeyboard()
{
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    services_.LockUserInterface();
    // After a factory reset, the keyboard's new memory is read back and adopted into the active
    // profile.
    if (Command(protocol::Command::FactoryReset)) {
        ReadBackAndAdopt();
    }
    services_.UnlockUserInterface();
}

void SettingsLink::Resync()
{
    // Stopped first so that a pending timer does not start a second read-back; during a firmware
    // update the re-sync is put off again.
    resyncTimer_->Stop();
    if (services_.IsFirmwareUpdateRunning()) {
        resyncTimer_->Start(kResyncMs);
        return;
    }
    device_.Sequencer().Run(SequenceKind::ReadBack, [this] {
        // A keyboard that went meanwhile has nothing to read; the next attach reads it.
        if (!device_.IsOpen()) {
            return;
        }
        ReadBackAndAdopt();
        // The pages are refreshed after the read-back so they show the adopted profile.
        context_.host.RefreshPages(-1);
    });
}

void SettingsLink::SetMacroRecording(std::uint8_t on)
{
    const TransactionSequencer::Scope sequence(device_.Sequencer());
    // The first byte carries the on value and the rest are zero; the send's result is ignored.
    const std::array<std::uint8_t, protocol::kMacroRecordingLength> report{on};
    (void)device_.SetFeatureReport(FeatureId(protocol::Feature::MacroRecording), report);
}

} // namespace device

#pragma once

#include "core/bytes.h"
#include "device/key_tables.h"
#include "device/model/model_context.h"
#include "device/protocol.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace device {

class ProfileFront;

// The parts of a live update (bits of LivePending).
enum class LivePart
{
    State = 0,
    ColourMap = 1,
    Palettes = 2,
};

// The model's link to the keyboard's settings memory: commands and status waits, memory reads and writes, the
// keyboard's description, attach, the full write of the current profile, live sends, discard, factory reset and
// the re-sync after the keyboard changed its own settings. Transfers pump the event loop. Every stretch of
// transfers holds the keyboard's sequencer, so a re-sync or a live send asked for meanwhile waits until the
// operation has ended and then runs once; no operation finds its profile records reloaded under it, and no span
// into a profile record is held across a transfer.
class SettingsLink
{
public:
    static constexpr int kLiveRetryMs = 100;
    static constexpr int kResyncMs = 200;
    // Status reads after a request or live report, and after a memory chunk.
    static constexpr int kRequestStatusTries = 100;
    static constexpr int kChunkStatusTries = 500;

    SettingsLink(ModelContext& context, ProfileFront& profiles);
    ~SettingsLink();
    SettingsLink(const SettingsLink&) = delete;
    SettingsLink& operator=(const SettingsLink&) = delete;

    bool Greet();
    [[nodiscard]] bool ReadMemory(std::uint16_t address, std::size_t length, core::MutableBytes data);
    [[nodiscard]] bool WriteMemory(std::uint16_t address, std::size_t length, core::Bytes data);

    // Reloads profile n (-1 all); the keyboard is then taken to hold the active profile.
    void LoadProfiles(int n);
    // Greets the keyboard, reads its description, and reads and adopts its memory unless it reports a hardware
    // fault; gives the desktop the active profile's repeat settings for good.
    void Attach();
    void Detach();
    bool ReadDescription();
    bool ReadSettingsMemory();
    // Adopts the keyboard image into the active profile; false when it was not valid or had to be normalised.
    bool ValidateAndAdopt();
    // Writes what differs between the current profile and the keyboard image, then resends the state block for
    // as long as the keyboard reports another one during the write.
    void FullWrite();
    // Queued behind an operation under way; SendLiveNow is for operations that are themselves under way (a
    // profile switch shows the new profile's state at once).
    void SendLive(LivePart part);
    void SendLiveNow(LivePart part);
    void DiscardLive(bool noLock);
    void ResetKeyboard();
    void Resync();
    void SetMacroRecording(std::uint8_t on);

    // Input reports of the command interface: the keyboard's state.
    void TakeStateReport(core::Bytes reported);
    // Reads the keyboard's memory again shortly, once no transfer of this link runs: when the keyboard says its
    // settings changed, or after a sleep that it may not have kept them over. Valid settings are adopted,
    // anything else is rewritten from the active profile.
    void ReadBackSoon();

    // What a user edit adds to the next live send.
    void MarkPending(LivePart part);
    void AddLiveFlags(std::uint8_t bits);
    void ClearLiveFlags() { liveFlags_ = 0; }

    bool DescriptionValid() const { return descriptionValid_; }
    bool DescribesHardwareFault() const;
    core::Bytes DescriptionBytes() const { return description_; }
    core::Bytes KeyMap() const { return keyMap_; }
    core::Bytes SecondMap() const { return secondMap_; }
    core::Bytes LedSnapshot() const { return snapshot_; }
    KeyboardMatrix Matrix() const;
    // Reads the LED snapshot of the described geometry; on failure the last one stays.
    void ReadLedSnapshot();
    // The last known settings memory, laid out as a profile's blocks.
    core::Bytes KeyboardImage() const { return keyboardImage_; }
    std::uint8_t LiveFlags() const { return liveFlags_; }
    std::uint8_t LivePending() const { return livePending_; }
    bool LiveActive() const { return liveActive_; }
    int WriteDepth() const { return writeDepth_; }

private:
    // Commands 7, 35 and 113 end live editing on the keyboard: the live flags go with them.
    bool Command(protocol::Command command, core::Bytes data = {});
    bool StatusWait(int tries);
    void ClearDescription();
    // Reads the keyboard back and writes it fully when what it held could not be adopted as it was.
    void ReadBackAndAdopt();
    void WriteChangedBlocks(core::Bytes image);
    bool WriteImagePart(core::Bytes image, std::uint16_t address, std::size_t offset, std::size_t size);
    // Saves every profile, the current one as it was written (an edit made during the write stays in memory only,
    // to be sent live or applied); an empty image: as it stands.
    void SaveAsWritten(const std::vector<std::uint8_t>& written);
    // Sends a copy of a block of the current profile as a feature report and waits for the keyboard.
    void SendLiveReport(protocol::Feature feature, core::Bytes block);
    void SendPendingLive();
    void OnLiveRetryTimer();
    std::size_t ImageOffset(const MemoryBlock& block) const;

    ModelContext& context_;
    TClassDevice& device_;
    DeviceServices& services_;
    ProfileFront& profiles_;

    std::vector<std::uint8_t> keyboardImage_;
    std::array<std::uint8_t, protocol::kDescriptionLength> description_{};
    std::array<std::uint8_t, protocol::kKeyMapLength> keyMap_{};
    std::vector<std::uint8_t> secondMap_;
    std::vector<std::uint8_t> snapshot_;
    bool descriptionValid_ = false;

    std::uint8_t liveFlags_ = 0;
    std::uint8_t livePending_ = 0;
    bool liveActive_ = false;
    int writeDepth_ = 0;
    bool resendState_ = false;
    bool readingBack_ = false;

    std::unique_ptr<DeviceTimer> liveRetryTimer_;
    std::unique_ptr<DeviceTimer> resyncTimer_;
};

} // namespace device

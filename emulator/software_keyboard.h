#pragma once

#include "core/bytes.h"
#include "device/keyboard_layout.h"
#include "device/model/model_description.h"
#include "device/model_table.h"
#include "emulator/boot_loader.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emulator {

// One report the keyboard received or was asked for, as it came over the wire (report id first), and
// whether the keyboard refused it (a length other than the report's own, an unknown id, a request it
// cannot serve).
struct LoggedReport
{
    enum class Kind
    {
        Output,
        SetFeature,
        GetFeature,
    };
    Kind kind;
    std::vector<std::uint8_t> bytes;
    bool refused = false;
};

// The settings memory's checksummed blocks.
enum class MemoryBlock
{
    State,
    Palette,
    CustomKeys,
    ColourMap, // with an index
    KeyAction, // with a key index
};

// The firmware side of one keyboard of either model: what it answers to every report of the protocol,
// its settings memory, its lighting and its boot loader, plus the faults a test may ask for. It is plain
// C++ and single-threaded: the emulated HID controller calls it on the GUI thread.
class SoftwareKeyboard
{
public:
    using InputSink = std::function<void(std::vector<std::uint8_t> report)>;
    using Delay = std::function<void(std::chrono::microseconds)>;

    explicit SoftwareKeyboard(device::ModelKind model);

    // ---- Identity ----
    const device::ModelEntry& Model() const { return model_; }
    std::uint16_t VendorId() const { return model_.vendorId; }
    std::uint16_t ProductId() const { return model_.productId; }
    std::uint16_t VersionNumber() const { return version_; }
    void SetVersionNumber(std::uint16_t version);
    std::string ProductName() const { return std::string(model_.productName); }
    // The vendor collection the program talks to.
    const std::vector<std::uint8_t>& ReportDescriptor() const { return descriptor_; }
    // A real keyboard also presents a boot keyboard and a consumer-control interface ahead of the vendor
    // one. Off by default, so that a test sees only the interface it talks to; set before plugging in.
    void SetAllInterfaces(bool on) { allInterfaces_ = on; }
    // The report descriptor of each interface, in the order the system lists them; the vendor one last.
    std::vector<std::vector<std::uint8_t>> InterfaceDescriptors() const;
    const device::PhysicalLayout& Layout() const { return layout_; }

    // ---- The wire, called by the HID interface the keyboard is plugged into ----
    // Like real firmware, the keyboard takes every report only at its own length (the id byte included):
    // anything shorter or longer is refused and marked so in the log.
    // An output report; the number of bytes taken, -1 when refused.
    int WriteOutput(core::Bytes report);
    // Fills the buffer with the feature report whose id is in report[0]; the number of bytes answered,
    // empty when the keyboard stalls.
    std::optional<std::size_t> GetFeature(core::MutableBytes report);
    bool SetFeature(core::Bytes report);
    // Where the keyboard sends its input reports (64 bytes, id first).
    void SetInputSink(InputSink sink) { inputSink_ = std::move(sink); }
    // Asked to pull the plug in the middle of a transfer, and to leave and come back after an update.
    void SetUnplugHandler(std::function<void()> handler) { unplugHandler_ = std::move(handler); }
    void SetReenumerateHandler(std::function<void()> handler) { reenumerateHandler_ = std::move(handler); }

    // ---- Settings memory and lighting ----
    core::Bytes Memory() const { return memory_; }
    // Replaces the whole memory (sizes must match); also what the keyboard shows.
    [[nodiscard]] bool SetMemory(core::Bytes memory);
    void ResetToFactory();
    // What the keyboard keeps without power comes back: settings memory, program memory, the version it
    // reports, and whether it is in its boot loader. False, changing nothing, when a size does not match.
    [[nodiscard]] bool PowerUp(core::Bytes memory, core::Bytes flash, std::uint16_t version, bool inBootLoader);
    // Called when what the keyboard keeps without power changed: its settings memory after a write ended, a
    // factory reset or a change on the keyboard; its boot loader starting, or the application it restarts with.
    void SetKeptStateHandler(std::function<void()> handler) { keptStateChanged_ = std::move(handler); }
    // What the keyboard shows now: the stored settings with any live changes over them.
    core::Bytes LiveImage() const { return live_; }
    // The key map the keyboard reports (feature 17).
    const std::array<std::uint8_t, device::protocol::kKeyMapLength>& KeyMap() const { return keyMap_; }
    void SetIndicators(const std::array<std::uint8_t, device::protocol::kIndicatorCount>& lit) { indicators_ = lit; }
    // The LED snapshot as feature 19 reports it.
    std::vector<std::uint8_t> LedSnapshot() const;
    bool MacroRecording() const { return macroRecording_; }
    bool InWriteMode() const { return writeMode_; }
    bool LiveActive() const { return liveActive_; }
    std::uint8_t LastLiveFlags() const { return liveFlags_; }

    // ---- Things done on the keyboard itself ----
    // Changes the stored settings (checksums are made right again) and says so with report 114.
    void ChangeOnKeyboard(const std::function<void(core::MutableBytes memory)>& change);
    void SendStateReport();
    // A key that launches a program or types a text was pressed: report 17 with its first event word.
    void PressLaunchKey(std::uint16_t firstEventWord);
    // A key of the layout pressed by its element name ("KEY_F1"): a key whose stored action launches a program
    // or types a text reports it as PressLaunchKey does; the keyboard does every other action on its own,
    // which a software keyboard leaves out. False, said in the log, when there is nothing to report.
    bool PressKey(std::string_view keyName);
    // Any input report, padded to 64 bytes (the id first).
    void SendReport(std::vector<std::uint8_t> report);

    // ---- Faults ----
    // Commands are acknowledged unless switched off, for all commands or for one.
    void SetAcknowledging(bool on) { acknowledging_ = on; }
    void SetSilentCommand(std::optional<std::uint8_t> command) { silentCommand_ = command; }
    // Memory status (feature 22) and boot-loader answers never become ready.
    void SetStatusNeverReady(bool on);
    // Memory status reads 0 this many times after each request before it reads done.
    void SetStatusBusyReads(int reads) { statusBusyReads_ = reads; }
    void SetHardwareFault(bool on) { hardwareFault_ = on; }
    // The settings memory did not keep (a sleep or a replug without power on the port): every byte reads as
    // erased flash, and the keyboard shows that.
    void LoseMemory();
    // Feature 16 answers these bytes instead of the keyboard's own description (none: its own again).
    void SetDescriptionAnswer(std::optional<std::array<std::uint8_t, device::protocol::kDescriptionLength>> bytes)
    {
        descriptionAnswer_ = bytes;
    }
    // The answer to a memory read names this address instead of the one asked for; the data stays right.
    void SetMemoryAnswerAddress(std::optional<std::uint16_t> address) { memoryAnswerAddress_ = address; }
    // The answer to feature reportId carries answeredId in byte 0 (for every report when reportId is empty).
    void SetForeignAnswer(std::optional<std::uint8_t> reportId, std::uint8_t answeredId);
    void ClearForeignAnswer() { foreignAnswer_.reset(); }
    // Breaks the checksum of one block of the settings memory.
    void CorruptChecksum(MemoryBlock block, std::size_t index = 0);
    // The keyboard is unplugged in the middle of the transfer this many transfers from now (1: the next).
    void UnplugDuringTransfer(int transfersFromNow) { unplugCountdown_ = transfersFromNow; }
    // Feature transfers fail while the keyboard stays plugged in, as a keyboard that stopped answering.
    void SetFeatureTransfersFail(bool on) { featureTransfersFail_ = on; }
    // Each feature transfer stalls this long before the keyboard answers (0: none). The interface it is
    // plugged into waits on a thread of its own meanwhile, as a real one waits in the kernel.
    void SetFeatureStall(std::chrono::milliseconds stall) { featureStall_ = stall; }
    std::chrono::milliseconds FeatureStall() const { return featureStall_; }
    // Sends an input report while the transfer this many transfers from now is made (1: the next).
    void SendDuringTransfer(int transfersFromNow, std::vector<std::uint8_t> report);
    // Calls action while the transfer this many transfers from now is made (1: the next), on the thread that
    // makes it; a test that wants an event of the program hands it to its event loop from there.
    void CallDuringTransfer(int transfersFromNow, std::function<void()> action);
    // Time each transfer takes (0 by default; a full-speed device needs about 1 ms).
    void SetLatency(std::chrono::microseconds latency) { latency_ = latency; }
    void SetDelay(Delay delay) { delay_ = std::move(delay); }

    // ---- What the keyboard received ----
    const std::vector<LoggedReport>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Output reports only, in order.
    std::vector<std::vector<std::uint8_t>> OutputReports() const;
    // The reports the keyboard refused, in order.
    std::vector<LoggedReport> RefusedReports() const;

    BootLoader& Boot() { return boot_; }
    const BootLoader& Boot() const { return boot_; }

private:
    struct ForeignAnswer
    {
        std::optional<std::uint8_t> reportId;
        std::uint8_t answeredId;
    };

    // Latency, the log and the unplug fault, shared by every transfer; false when the plug was pulled.
    bool BeginTransfer(LoggedReport::Kind kind, core::Bytes bytes);
    // Marks the transfer under way as refused.
    void Refuse();
    void Send(std::vector<std::uint8_t> report);
    void Acknowledge(std::uint8_t command);
    void RunCommand(std::uint8_t command, core::Bytes data);
    std::optional<std::vector<std::uint8_t>> FeatureContent(std::uint8_t reportId);
    bool SetSettingsFeature(std::uint8_t reportId, core::Bytes data);
    // A feature report's length with its id byte; 0 for an id the keyboard does not know.
    std::size_t FeatureLength(std::uint8_t reportId) const;
    void StoreChecksums(core::MutableBytes memory) const;
    void FinishUpdate();
    void KeptStateChanged() const;
    // What the keyboard took, for the "hid" log of a program run on software keyboards.
    void Trace(const std::string& what) const;

    const device::ModelDescription& description_;
    const device::ModelEntry& model_;
    const device::protocol::ModelProtocol& protocol_;
    const device::PhysicalLayout& layout_;
    std::array<std::uint8_t, device::protocol::kKeyMapLength> keyMap_{};
    std::vector<std::uint8_t> descriptor_;
    bool allInterfaces_ = false;
    std::uint16_t version_;

    std::vector<std::uint8_t> memory_;
    std::vector<std::uint8_t> live_;
    std::array<std::uint8_t, device::protocol::kIndicatorCount> indicators_{};
    bool writeMode_ = false;
    bool liveActive_ = false;
    std::uint8_t liveFlags_ = 0;
    bool macroRecording_ = false;
    // The pending memory read request.
    std::uint16_t readAddress_ = 0;
    std::uint16_t readLength_ = 0;
    int statusReadsLeft_ = 0;

    bool acknowledging_ = true;
    std::optional<std::uint8_t> silentCommand_;
    bool statusNeverReady_ = false;
    int statusBusyReads_ = 0;
    bool hardwareFault_ = false;
    std::optional<std::array<std::uint8_t, device::protocol::kDescriptionLength>> descriptionAnswer_;
    std::optional<std::uint16_t> memoryAnswerAddress_;
    std::optional<ForeignAnswer> foreignAnswer_;
    int unplugCountdown_ = 0;
    bool featureTransfersFail_ = false;
    std::chrono::milliseconds featureStall_{0};
    int sendCountdown_ = 0;
    std::vector<std::uint8_t> reportToSend_;
    int callCountdown_ = 0;
    std::function<void()> callAction_;
    std::chrono::microseconds latency_{0};
    Delay delay_;

    InputSink inputSink_;
    std::function<void()> unplugHandler_;
    std::function<void()> reenumerateHandler_;
    std::function<void()> keptStateChanged_;
    std::vector<LoggedReport> log_;
    BootLoader boot_;
};

// The settings memory a keyboard of this model leaves the factory with, checksums included.
std::vector<std::uint8_t> FactoryMemory(device::ModelKind model);

} // namespace emulator

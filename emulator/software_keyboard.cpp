/*
 * Emulates a keyboard on the HID wire. Output reports are run as commands, get and set feature
 * reports are answered from its settings memory and its boot loader, and input reports leave
 * through a sink. Two copies of the settings memory exist: memory_ is what is stored, live_ is
 * what the lighting shows. Most paths that change memory_ copy it into live_ afterwards, while the
 * live features write live_ only. Every transfer first passes BeginTransfer, which applies
 * latency, injected unplugs and scheduled sends and calls, and logs the bytes; a later rejection
 * marks that entry refused. Changes to what survives power loss are announced through the
 * kept-state handler.
 */
#include "emulator/software_keyboard.h"

#include "core/checksum.h"
#include "core/log.h"
#include "core/text.h"
#include "device/key_action.h"
#include "device/model/model_factories.h"
#include "emulator/report_descriptor.h"

#include <algorithm>
#include <iterator>
#include <thread>
#include <utility>

namespace emulator {

namespace proto = device::protocol;

namespace {

// Bytes as the "hid" log shows them to the end-to-end tests: two upper-case hexadecimal digits each.
std::string HexOf(core::Bytes bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text += core::FormatText("%02X", unsigned{byte});
    }
    return text;
}

// Every software keyboard has a 1 x 8 second map. The description feature and the feature table
// both use these sizes.
constexpr std::size_t kSecondRows = 1;
constexpr std::size_t kSecondColumns = 8;

// The settings a keyboard leaves the factory with; the brightness is the model's own.
constexpr std::array<std::uint8_t, proto::kStateDataSize> kFactoryState = {0, 0, 5, 0, 1, 8, 2, 0, 5, 0, 0, 0, 0,
                                                                           0, 0, 7, 1, 8, 2, 4, 1, 0, 0, 0, 1};
// Red, orange, yellow, green, cyan, blue, magenta, white; all three palettes alike.
constexpr std::array<std::uint8_t, 24> kFactoryPalette = {0xFF, 0x00, 0x00, 0xFF, 0x55, 0x00, 0xFF, 0xFF,
                                                          0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00,
                                                          0x00, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::size_t kPaletteColours = 8;
constexpr std::uint8_t kSideBrightnessSteps = 4;

KeyboardGeometry GeometryOf(const device::PhysicalLayout& layout)
{
    return {static_cast<std::size_t>(layout.rows), static_cast<std::size_t>(layout.columns), kSecondRows,
            kSecondColumns};
}

// Recomputes each block's 16-bit sum and stores it right after the block's data; CorruptChecksum
// flips that byte at address + dataSize. The memory must already be the protocol's full size.
void StoreBlockChecksums(const proto::ModelProtocol& protocol, core::MutableBytes memory)
{
    for (std::size_t i = 0; i < protocol.BlockCount(); ++i) {
        const proto::MemoryBlockRef block = protocol.Block(i);
        static_cast<void>(core::StoreChecksum16(protocol.checksumStart, memory.subspan(block.address), block.dataSize));
    }
}

// Precise enough for a 1 ms latency: sleep most of it, spin the rest.
void PreciseDelay(std::chrono::microseconds delay)
{
    // The deadline is taken before sleeping, so any overshoot of the sleep counts toward the
    // delay. For 1000 µs the function sleeps 800 and spins until the deadline; for 150 µs it spins
    // the whole time.
    const auto until = std::chrono::steady_clock::now() + delay;
    const auto coarse = delay - std::chrono::microseconds(200);
    if (coarse.count() > 0) {
        std::this_thread::sleep_for(coarse);
    }
    while (std::chrono::steady_clock::now() < until) {
    }
}

} // namespace

std::vector<std::uint8_t> FactoryMemory(device::ModelKind model)
{
    // Starts from all zeros and lays the factory state at the state address. It then overrides the
    // brightness byte with the model's own and copies the same 24-byte palette three times in a
    // row. Last it stores the checksums, so every block's sum matches its data.
    const device::ModelDescription& description = device::DescriptionOf(model);
    const proto::ModelProtocol& protocol = description.Protocol();
    std::vector<std::uint8_t> memory(protocol.MemorySize(), 0);
    std::copy(kFactoryState.begin(), kFactoryState.end(), memory.begin() + proto::kStateAddress);
    memory[proto::kStateAddress + proto::kStateBrightness] = description.factoryBrightness;
    for (std::size_t palette = 0; palette < 3; ++palette) {
        std::copy(kFactoryPalette.begin(), kFactoryPalette.end(),
                  memory.begin() + proto::kPaletteAddress + palette * kFactoryPalette.size());
    }
    StoreBlockChecksums(protocol, memory);
    return memory;
}

// The initialisers depend on each other: model_, protocol_ and layout_ come from description_, and
// descriptor_ needs protocol_ and layout_. They are therefore only correct while the members are
// declared in this order. live_ starts as a copy of the factory memory_.
SoftwareKeyboard::SoftwareKeyboard(device::ModelKind model)
    : description_(device::DescriptionOf(model)), model_(*description_.entry), protocol_(description_.Protocol()),
      layout_(description_.physicalLayout()), keyMap_(device::KeyMapOf(layout_)),
      descriptor_(KeyboardReportDescriptor(protocol_, GeometryOf(layout_))), version_(description_.minFirmwareVersion),
      memory_(FactoryMemory(model)), live_(memory_), delay_(PreciseDelay), boot_(description_.minFirmwareVersion)
{}

std::vector<std::vector<std::uint8_t>> SoftwareKeyboard::InterfaceDescriptors() const
{
    // Without all interfaces only the vendor collection is presented. With them, the vendor
    // collection comes after the boot keyboard and consumer control.
    if (!allInterfaces_) {
        return {descriptor_};
    }
    return {BootKeyboardReportDescriptor(), ConsumerControlReportDescriptor(), descriptor_};
}

void SoftwareKeyboard::SetVersionNumber(std::uint16_t version)
{
    version_ = version;
}

// ---- The wire ------------------------------------------------------------------------------------------

bool SoftwareKeyboard::BeginTransfer(LoggedReport::Kind kind, core::Bytes bytes)
{
    // The latency applies first, even to a transfer that is then unplugged or refused.
    if (latency_.count() > 0 && delay_) {
        delay_(latency_);
    }
    // A countdown of n makes the n-th transfer from now the one that unplugs. With 2, one transfer
    // goes through and the next fails without being logged, and the countdown then stays at 0.
    if (unplugCountdown_ > 0 && --unplugCountdown_ == 0) {
        // The handler may replace itself while it runs.
        const auto unplug = unplugHandler_;
        if (unplug) {
            unplug();
        }
        return false;
    }
    // The transfer is logged before the scheduled send and call. A send or call fired here thus
    // follows this entry, and Refuse can still mark it afterwards.
    log_.push_back({kind, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    if (sendCountdown_ > 0 && --sendCountdown_ == 0) {
        // reportToSend_ is moved out, so a send fires once per SendDuringTransfer.
        SendReport(std::move(reportToSend_));
    }
    if (callCountdown_ > 0 && --callCountdown_ == 0) {
        // The action is cleared before it runs, so an action that schedules another call through
        // CallDuringTransfer keeps it.
        const auto action = std::exchange(callAction_, nullptr);
        if (action) {
            action();
        }
    }
    return true;
}

void SoftwareKeyboard::CallDuringTransfer(int transfersFromNow, std::function<void()> action)
{
    callCountdown_ = transfersFromNow;
    callAction_ = std::move(action);
}

void SoftwareKeyboard::SendDuringTransfer(int transfersFromNow, std::vector<std::uint8_t> report)
{
    sendCountdown_ = transfersFromNow;
    reportToSend_ = std::move(report);
}

void SoftwareKeyboard::Refuse()
{
    if (!log_.empty()) {
        log_.back().refused = true;
    }
}

int SoftwareKeyboard::WriteOutput(core::Bytes report)
{
    if (!BeginTransfer(LoggedReport::Kind::Output, report)) {
        return -1;
    }
    // Only a full-length report with the command id is accepted. A report one byte short is still
    // logged, then marked refused, and the write returns -1.
    if (report.size() != proto::kReportLength || report[0] != proto::kCommandReportId) {
        Refuse();
        return -1;
    }
    // While the boot loader runs, the application that answers commands does not.
    if (!boot_.Running()) {
        // The declared length is clipped to the bytes present after the data offset, so a length
        // byte larger than the report never reaches past its end.
        const std::size_t length =
            std::min<std::size_t>(report[proto::kCommandLengthOffset], report.size() - proto::kCommandDataOffset);
        RunCommand(report[proto::kCommandOffset], report.subspan(proto::kCommandDataOffset, length));
    }
    // While the boot loader runs, the write still returns the full size even though no command
    // ran.
    return static_cast<int>(report.size());
}

std::optional<std::size_t> SoftwareKeyboard::GetFeature(core::MutableBytes report)
{
    // An injected failure or an empty buffer returns before BeginTransfer: no latency, no log
    // entry, no countdown step.
    if (featureTransfersFail_ || report.empty() || !BeginTransfer(LoggedReport::Kind::GetFeature, report)) {
        return std::nullopt;
    }
    const std::uint8_t reportId = report[0];
    // The buffer must be exactly the table length plus the id byte. An id missing from the table
    // has length 0, so it never matches a non-empty buffer.
    if (report.size() != FeatureLength(reportId)) {
        Refuse();
        return std::nullopt;
    }
    std::vector<std::uint8_t> answer;
    // The firmware feature is answered by the boot loader from the caller's bytes, whether or not
    // the application runs. Every other feature comes from FeatureContent, which answers nothing
    // while the boot loader runs.
    if (reportId == proto::Id(proto::Feature::Firmware)) {
        answer.assign(report.begin(), report.end());
        boot_.Answer(answer);
    } else {
        const auto content = FeatureContent(reportId);
        if (!content || content->size() + 1 != report.size()) {
            Refuse();
            return std::nullopt;
        }
        answer.reserve(report.size());
        answer.push_back(reportId);
        answer.insert(answer.end(), content->begin(), content->end());
    }
    // A foreign answer replaces the reply's id byte, either for every report or only for the one
    // given, so the reply names a report other than the one asked for.
    if (foreignAnswer_ && (!foreignAnswer_->reportId || *foreignAnswer_->reportId == reportId)) {
        answer[0] = foreignAnswer_->answeredId;
    }
    std::copy(answer.begin(), answer.end(), report.begin());
    return answer.size();
}

bool SoftwareKeyboard::SetFeature(core::Bytes report)
{
    if (featureTransfersFail_ || report.empty() || !BeginTransfer(LoggedReport::Kind::SetFeature, report)) {
        return false;
    }
    const std::uint8_t reportId = report[0];
    // Every false from the checks below ends in a single Refuse of this transfer's log entry.
    const auto take = [&] {
        if (report.size() != FeatureLength(reportId)) {
            return false;
        }
        // Boot entry and firmware reach the boot loader even while it runs; every other feature is
        // refused then.
        if (reportId == proto::Id(proto::Feature::BootEntry)) {
            return boot_.BootEntry(report);
        }
        if (reportId == proto::Id(proto::Feature::Firmware)) {
            const bool wasRunning = boot_.Running();
            const bool taken = boot_.Request(report);
            // A finished update comes first, and FinishUpdate saves the kept state itself.
            // Otherwise only a change in whether the boot loader runs is saved, such as the
            // request that starts it.
            if (boot_.TakeFinished()) {
                FinishUpdate();
            } else if (boot_.Running() != wasRunning) {
                KeptStateChanged();
            }
            return taken;
        }
        return !boot_.Running() && SetSettingsFeature(reportId, report.subspan(1));
    };
    if (!take()) {
        Refuse();
        return false;
    }
    return true;
}

std::size_t SoftwareKeyboard::FeatureLength(std::uint8_t reportId) const
{
    // The table is rebuilt on each call. The result includes the id byte, or is 0 for an unknown
    // id.
    for (const FeatureReportSize& feature : FeatureReports(protocol_, GeometryOf(layout_))) {
        if (feature.id == reportId) {
            return feature.length + 1;
        }
    }
    return 0;
}

void SoftwareKeyboard::Send(std::vector<std::uint8_t> report)
{
    // Every input report is padded with zeros to the full report length, so a two-byte
    // acknowledgement leaves as kReportLength bytes. The sink is copied first, so it stays alive
    // even if it replaces itself while it runs.
    report.resize(proto::kReportLength, 0);
    const auto sink = inputSink_;
    if (sink) {
        sink(std::move(report));
    }
}

void SoftwareKeyboard::SendReport(std::vector<std::uint8_t> report)
{
    Send(std::move(report));
}

void SoftwareKeyboard::Acknowledge(std::uint8_t command)
{
    // Nothing goes out when acknowledging is off or when this command is the silent one; a silent
    // greeting therefore gets no state report either.
    if (!acknowledging_ || (silentCommand_ && *silentCommand_ == command)) {
        return;
    }
    // The greeting is answered with the state report: its first byte is the greeting's number.
    if (command == static_cast<std::uint8_t>(proto::Command::Greet)) {
        SendStateReport();
        return;
    }
    Send({proto::kCommandReportId, command});
}

void SoftwareKeyboard::RunCommand(std::uint8_t command, core::Bytes data)
{
    using proto::Command;
    bool stateReport = false;
    // Commands not named here change nothing but are still acknowledged.
    switch (static_cast<Command>(command)) {
    case Command::BeginWrite:
        writeMode_ = true;
        break;
    case Command::EndWrite:
        // The keyboard takes up what was written.
        writeMode_ = false;
        liveActive_ = false;
        live_ = memory_;
        KeptStateChanged();
        break;
    case Command::BeginLive:
        liveActive_ = true;
        break;
    case Command::EndLive:
        // An EndLive with no data sets the flags to 0.
        liveFlags_ = data.empty() ? 0 : data[0];
        stateReport = true;
        break;
    case Command::DiscardLive:
        liveActive_ = false;
        live_ = memory_;
        stateReport = true;
        break;
    case Command::FactoryReset:
        memory_ = FactoryMemory(model_.kind);
        live_ = memory_;
        liveActive_ = false;
        stateReport = true;
        KeptStateChanged();
        break;
    default:
        break;
    }
    // The acknowledgement goes out before the state report, so a reader sees them in that order.
    Acknowledge(command);
    if (stateReport) {
        SendStateReport();
    }
}

std::optional<std::vector<std::uint8_t>> SoftwareKeyboard::FeatureContent(std::uint8_t reportId)
{
    using proto::Feature;
    // The payloads returned here exclude the id byte. GetFeature compares their size with the
    // buffer, so a payload that disagrees with the table is refused.
    if (boot_.Running()) {
        return std::nullopt;
    }
    switch (static_cast<Feature>(reportId)) {
    case Feature::Description: {
        // A set description answer replaces the generated one, whatever its size; GetFeature then
        // refuses it unless it has the table length.
        if (descriptionAnswer_) {
            return std::vector<std::uint8_t>(descriptionAnswer_->begin(), descriptionAnswer_->end());
        }
        std::vector<std::uint8_t> description(proto::kDescriptionLength, 0);
        description[proto::kDescRowsOffset] = static_cast<std::uint8_t>(layout_.rows);
        description[proto::kDescColumnsOffset] = static_cast<std::uint8_t>(layout_.columns);
        description[proto::kDescSecondRowsOffset] = kSecondRows;
        description[proto::kDescSecondColumnsOffset] = kSecondColumns;
        description[proto::kDescFlagsOffset] = hardwareFault_ ? 0x80 : 0x00;
        return description;
    }
    case Feature::KeyMap:
        return std::vector<std::uint8_t>(keyMap_.begin(), keyMap_.end());
    case Feature::SecondMap:
        return std::vector<std::uint8_t>(kSecondRows * kSecondColumns, 0);
    case Feature::LedSnapshot:
        return LedSnapshot();
    case Feature::MemoryStatus: {
        // The answer is 1 (done) unless never-ready is on or busy reads remain from the last
        // memory request or write. With statusBusyReads_ at 2, two reads answer 0 and the third
        // answers 1.
        std::uint8_t done = 1;
        if (statusNeverReady_) {
            done = 0;
        } else if (statusReadsLeft_ > 0) {
            --statusReadsLeft_;
            done = 0;
        }
        return std::vector<std::uint8_t>{done};
    }
    case Feature::Memory: {
        std::vector<std::uint8_t> answer(proto::kMemoryTransferLength, 0);
        // The address in the reply can be overridden. The data always comes from memory_ at
        // readAddress_, which was checked against the memory size when it was requested.
        core::WriteU16(answer, proto::kMemoryAddressOffset, memoryAnswerAddress_.value_or(readAddress_));
        core::WriteU16(answer, proto::kMemoryLengthOffset, readLength_);
        std::copy_n(memory_.begin() + readAddress_, readLength_, answer.begin() + proto::kMemoryDataOffset);
        return answer;
    }
    default:
        return std::nullopt;
    }
}

bool SoftwareKeyboard::SetSettingsFeature(std::uint8_t reportId, core::Bytes data)
{
    using proto::Feature;
    // data is the report without its id byte, and the caller has already matched its length to the
    // table.
    switch (static_cast<Feature>(reportId)) {
    case Feature::MacroRecording:
        macroRecording_ = data[0] != 0;
        return true;
    case Feature::LiveState:
        std::copy(data.begin(), data.end(), live_.begin() + proto::kStateAddress);
        if (data.size() > proto::kStateEffect) {
            Trace(core::FormatText("shows the live state with effect %u and brightness %u",
                                   unsigned{data[proto::kStateEffect]}, unsigned{data[proto::kStateBrightness]}));
        }
        return true;
    case Feature::LivePalette:
        std::copy(data.begin(), data.end(), live_.begin() + proto::kPaletteAddress);
        return true;
    case Feature::LiveColourMap: {
        // The map's index travels where its checksum would be.
        const std::size_t colours = protocol_.ColourMapDataSize();
        // The map index is read just after the colour data: with 300 colour bytes it sits at
        // offsets 300 and 301. An index at or above the map count is refused.
        const std::uint16_t map = core::ReadU16(data, colours);
        if (map >= protocol_.colourMapCount) {
            return false;
        }
        std::copy_n(data.begin(), colours, live_.begin() + protocol_.ColourMapAddress(map));
        if (core::LogEnabled(core::LogCategory::Hid)) {
            Trace(core::FormatText("shows the live colour map %u: %s", unsigned{map},
                                   HexOf(data.first(colours)).c_str()));
        }
        return true;
    }
    case Feature::MemoryReadRequest: {
        const std::uint16_t address = core::ReadU16(data, proto::kMemoryAddressOffset);
        const std::uint16_t length = core::ReadU16(data, proto::kMemoryLengthOffset);
        // A request longer than one chunk, or one running past the end of memory, is refused, and
        // the previous read stays in place.
        if (length > proto::kMemoryChunk || !core::FitsIn(memory_.size(), address, length)) {
            return false;
        }
        readAddress_ = address;
        readLength_ = length;
        // Each accepted request restarts the busy countdown that the status feature reads.
        statusReadsLeft_ = statusBusyReads_;
        return true;
    }
    case Feature::Memory: {
        const std::uint16_t address = core::ReadU16(data, proto::kMemoryAddressOffset);
        const std::uint16_t length = core::ReadU16(data, proto::kMemoryLengthOffset);
        if (length > proto::kMemoryChunk || !core::FitsIn(memory_.size(), address, length)) {
            return false;
        }
        // Only memory_ is written here; live_ catches up at EndWrite, DiscardLive or a factory
        // reset.
        std::copy_n(data.begin() + proto::kMemoryDataOffset, length, memory_.begin() + address);
        if (core::LogEnabled(core::LogCategory::Hid)) {
            Trace(core::FormatText("stored at 0x%04X: %s", unsigned{address},
                                   HexOf(data.subspan(proto::kMemoryDataOffset, length)).c_str()));
        }
        statusReadsLeft_ = statusBusyReads_;
        return true;
    }
    default:
        return false;
    }
}

void SoftwareKeyboard::Trace(const std::string& what) const
{
    core::Log(core::LogCategory::Hid, "the " + std::string(model_.name) + " software keyboard " + what);
}

void SoftwareKeyboard::FinishUpdate()
{
    // Keeps the current version when the boot loader reports none. Write, live and macro modes end
    // as on a restart, and the kept state is saved before the re-enumerate handler is called last.
    version_ = boot_.ApplicationVersion().value_or(version_);
    writeMode_ = false;
    liveActive_ = false;
    macroRecording_ = false;
    live_ = memory_;
    KeptStateChanged();
    const auto reenumerate = reenumerateHandler_;
    if (reenumerate) {
        reenumerate();
    }
}

// ---- Settings memory and lighting ----------------------------------------------------------------------

bool SoftwareKeyboard::SetMemory(core::Bytes memory)
{
    // A memory of another size is refused. An accepted one announces no kept-state change.
    if (memory.size() != memory_.size()) {
        return false;
    }
    memory_.assign(memory.begin(), memory.end());
    live_ = memory_;
    return true;
}

bool SoftwareKeyboard::PowerUp(core::Bytes memory, core::Bytes flash, std::uint16_t version, bool inBootLoader)
{
    // A wrong memory size is refused before the boot loader sees the flash. The keyboard's own
    // fields change only after both checks pass, and no kept-state change is announced.
    if (memory.size() != memory_.size() || !boot_.PowerUp(flash, inBootLoader)) {
        return false;
    }
    memory_.assign(memory.begin(), memory.end());
    live_ = memory_;
    version_ = version;
    writeMode_ = false;
    liveActive_ = false;
    macroRecording_ = false;
    return true;
}

void SoftwareKeyboard::KeptStateChanged() const
{
    if (keptStateChanged_) {
        keptStateChanged_();
    }
}

void SoftwareKeyboard::LoseMemory()
{
    // Checksums are not stored after the fill.
    std::fill(memory_.begin(), memory_.end(), std::uint8_t{0xFF});
    live_ = memory_;
}

void SoftwareKeyboard::ResetToFactory()
{
    memory_ = FactoryMemory(model_.kind);
    live_ = memory_;
}

std::vector<std::uint8_t> SoftwareKeyboard::LedSnapshot() const
{
    // The snapshot holds three colour planes of rows x columns bytes (all red, then all green,
    // then all blue), then the indicator bytes, then three side-light planes of sideLightCount
    // bytes each. Bytes not written stay 0.
    const std::size_t rows = static_cast<std::size_t>(layout_.rows);
    const std::size_t columns = static_cast<std::size_t>(layout_.columns);
    const std::size_t plane = rows * columns;
    std::vector<std::uint8_t> snapshot(protocol_.SnapshotLength(rows, columns), 0);
    const core::Bytes state(live_.data() + proto::kStateAddress, proto::kStateDataSize);
    const core::Bytes palettes(live_.data() + proto::kPaletteAddress, proto::kPaletteDataSize);

    const auto paletteColour = [&](std::size_t palette, std::size_t index, std::size_t column) {
        // Indices 0 to 7 pick that palette colour. Any other index picks by column, so column 10
        // gives colour 2.
        const std::size_t colour = index < kPaletteColours ? index : column % kPaletteColours;
        return palettes.subspan((palette * kPaletteColours + colour) * 3, 3);
    };
    const auto scaled = [](std::uint8_t value, std::size_t level, std::size_t steps) {
        // Scales linearly and caps the level at steps. Value 255 at level 3 of 5 gives 153, and
        // any level above steps keeps the full value.
        return static_cast<std::uint8_t>(value * std::min(level, steps) / steps);
    };

    const std::size_t brightness = state[proto::kStateBrightness];
    const std::size_t maxBrightness = description_.factoryBrightness;
    const bool userMode = state[proto::kStateUserMode] != 0;
    const std::size_t userMap = state[proto::kStateUserMap];
    const std::size_t mapCells = proto::kMatrixRows * protocol_.colourMapColumns;
    for (const device::PhysicalKey& key : layout_.keys) {
        // The row is the matrix code's remainder by kMatrixRows and the column its quotient. A key
        // outside this model's rows and columns is skipped and stays black.
        const std::size_t row = static_cast<std::size_t>(key.matrixCode % proto::kMatrixRows);
        const std::size_t column = static_cast<std::size_t>(key.matrixCode / proto::kMatrixRows);
        if (row >= rows || column >= columns) {
            continue;
        }
        std::array<std::uint8_t, 3> rgb{};
        // User mode reads the colour map, whose three planes are kMatrixRows x colourMapColumns
        // cells each, whatever the layout's size. A map index out of range falls back to palette
        // 0.
        if (userMode && userMap < protocol_.colourMapCount) {
            const std::uint8_t* map = live_.data() + protocol_.ColourMapAddress(userMap);
            const std::size_t cell = row * protocol_.colourMapColumns + column;
            rgb = {map[cell], map[mapCells + cell], map[2 * mapCells + cell]};
        } else {
            const core::Bytes colour = paletteColour(0, state[proto::kStateColourIndex], column);
            rgb = {colour[0], colour[1], colour[2]};
        }
        const std::size_t cell = row * columns + column;
        for (std::size_t c = 0; c < 3; ++c) {
            snapshot[c * plane + cell] = scaled(rgb[c], brightness, maxBrightness);
        }
    }

    std::size_t pos = 3 * plane;
    std::copy(indicators_.begin(), indicators_.end(), snapshot.begin() + static_cast<std::ptrdiff_t>(pos));
    pos += indicators_.size();
    const std::size_t sides = protocol_.sideLightCount;
    // Side lights stay 0 when the model has none or the side effect is off. They use palette 1 and
    // a four-step brightness.
    if (sides > 0 && state[proto::kStateSideEffect] != 0) {
        for (std::size_t light = 0; light < sides; ++light) {
            const core::Bytes colour = paletteColour(1, state[proto::kStateSideColourIndex], light);
            for (std::size_t c = 0; c < 3; ++c) {
                snapshot[pos + c * sides + light] =
                    scaled(colour[c], state[proto::kStateSideBrightness], kSideBrightnessSteps);
            }
        }
    }
    return snapshot;
}

// ---- On the keyboard itself -----------------------------------------------------------------------------

void SoftwareKeyboard::StoreChecksums(core::MutableBytes memory) const
{
    StoreBlockChecksums(protocol_, memory);
}

void SoftwareKeyboard::ChangeOnKeyboard(const std::function<void(core::MutableBytes memory)>& change)
{
    // Stands for a change made on the keyboard itself. The change edits memory_, the sums are
    // restored so the blocks stay consistent, the lighting takes it up, the kept state is saved,
    // and the program is told with a settings-changed report.
    change(memory_);
    StoreChecksums(memory_);
    live_ = memory_;
    KeptStateChanged();
    Send({proto::kCommandReportId, proto::kSettingsChanged});
}

void SoftwareKeyboard::SendStateReport()
{
    std::vector<std::uint8_t> report = {proto::kCommandReportId, proto::kStateReport};
    // The state bytes come from live_, so during live mode the report shows what is previewed
    // rather than what is stored.
    report.insert(report.end(), live_.begin() + proto::kStateAddress,
                  live_.begin() + proto::kStateAddress + proto::kStateDataSize);
    Send(std::move(report));
}

void SoftwareKeyboard::PressLaunchKey(std::uint16_t firstEventWord)
{
    // The event word goes low byte first.
    Send({proto::kCommandReportId, proto::kLaunchRequest, static_cast<std::uint8_t>(firstEventWord),
          static_cast<std::uint8_t>(firstEventWord >> 8)});
}

bool SoftwareKeyboard::PressKey(std::string_view keyName)
{
    // The key is found through the key map. An index at or beyond keyCount has no action slot and
    // counts as not assignable.
    const int keyIndex = device::KeyIndexOf({layout_.rows, layout_.columns, keyMap_}, device::KeyIdOf(keyName));
    if (keyIndex < 0 || static_cast<std::size_t>(keyIndex) >= protocol_.keyCount) {
        core::Log(core::LogCategory::User, "The " + std::string(model_.name) +
                                               " software keyboard has no assignable key " + std::string(keyName) +
                                               ".");
        return false;
    }
    // The action is read from the stored memory_, not from live_.
    const std::optional<device::KeyAction> action = device::KeyAction::FromBytes(core::Bytes(memory_).subspan(
        protocol_.KeyActionAddress(static_cast<std::size_t>(keyIndex)), proto::kKeyActionDataSize));
    // A missing action, or one with no events, is taken as word 0.
    const device::MacroEvent word = action && action->EventCount() > 0 ? action->Word(0) : 0;
    // Only the bits 0xF0 of the word are compared. A key is reported only when it is a device
    // function that launches a program or types a text.
    const auto function = static_cast<std::uint8_t>(word & 0xF0);
    if (device::EventTypeOf(word) != device::EventType::DeviceFunction ||
        (function != static_cast<std::uint8_t>(device::DeviceFunction::LaunchProgram) &&
         function != static_cast<std::uint8_t>(device::DeviceFunction::TypeText))) {
        core::Log(core::LogCategory::User, "The " + std::string(model_.name) + " software keyboard's key " +
                                               std::string(keyName) +
                                               " neither launches a program nor types a text: nothing is reported.");
        return false;
    }
    Trace(core::FormatText("reports key %s with 0x%04X", std::string(keyName).c_str(), unsigned{word}));
    PressLaunchKey(word);
    return true;
}

// ---- Faults and the log ----------------------------------------------------------------------------------

void SoftwareKeyboard::SetStatusNeverReady(bool on)
{
    statusNeverReady_ = on;
    // Never-ready applies to the boot loader's status as well.
    boot_.SetNeverReady(on);
}

void SoftwareKeyboard::SetForeignAnswer(std::optional<std::uint8_t> reportId, std::uint8_t answeredId)
{
    foreignAnswer_ = ForeignAnswer{reportId, answeredId};
}

void SoftwareKeyboard::CorruptChecksum(MemoryBlock block, std::size_t index)
{
    // Blocks are numbered state, palette, custom keys, then every colour map, then every key
    // action. An index past the end picks the last of its kind: colour map 9 with 4 maps gives
    // block 3 + 3 = 6.
    std::size_t blockIndex = 0;
    switch (block) {
    case MemoryBlock::State:
        blockIndex = 0;
        break;
    case MemoryBlock::Palette:
        blockIndex = 1;
        break;
    case MemoryBlock::CustomKeys:
        blockIndex = 2;
        break;
    case MemoryBlock::ColourMap:
        blockIndex = 3 + std::min(index, protocol_.colourMapCount - 1);
        break;
    case MemoryBlock::KeyAction:
        blockIndex = 3 + protocol_.colourMapCount + std::min(index, protocol_.keyCount - 1);
        break;
    }
    const proto::MemoryBlockRef ref = protocol_.Block(blockIndex);
    // Every bit of the byte after the block's data is flipped, in memory_ and then live_, without
    // a kept-state save.
    memory_[ref.address + ref.dataSize] ^= 0xFF;
    live_ = memory_;
}

std::vector<LoggedReport> SoftwareKeyboard::RefusedReports() const
{
    // Entries keep the order of the transfers; transfers lost to an unplug were never logged.
    std::vector<LoggedReport> refused;
    std::copy_if(log_.begin(), log_.end(), std::back_inserter(refused),
                 [](const LoggedReport& entry) { return entry.refused; });
    return refused;
}

std::vector<std::vector<std::uint8_t>> SoftwareKeyboard::OutputReports() const
{
    std::vector<std::vector<std::uint8_t>> reports;
    // Refused output reports are included, in the order they were written.
    for (const LoggedReport& entry : log_) {
        if (entry.kind == LoggedReport::Kind::Output) {
            reports.push_back(entry.bytes);
        }
    }
    return reports;
}

} // namespace emulator

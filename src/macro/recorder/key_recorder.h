#pragma once

#include "device/key_action.h"
#include "macro/recorder/key_codes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace macro {

using device::ButtonRecord;
using device::MacroEvent;

// One keystroke as the key filter saw it.
struct KeyStroke
{
    WindowsKey key;
    bool released = false;
    std::uint32_t time = 0; // milliseconds, wrapping
};

// How a recording takes its delays, from the record being edited.
struct RecordOptions
{
    bool recordDelays = true;
    bool fixedDelay = false;
    std::int32_t fixedDelayMs = 20;

    static RecordOptions Of(const ButtonRecord& record);
};

// Where recorded events go: the macro manager's event list.
class RecordTarget
{
public:
    virtual ~RecordTarget() = default;
    virtual int EventCount() const = 0;
    // Inserts before index (appends for -1 or an index at or beyond the end), selects the line and scrolls to
    // it; false when the list is full.
    virtual bool InsertEvent(int index, MacroEvent word, const std::string& text) = 0;
};

// A key taken by a key-capture edit instead of being recorded.
struct CapturedKey
{
    std::string name;
    MacroEvent word = 0;
};

// What the window says about itself when a keystroke arrives.
struct StrokeContext
{
    bool managerActive = false;  // the window with the recorder is the active window
    bool captureFocused = false; // a key-capture edit is visible and has the focus
};

struct StrokeOutcome
{
    bool swallow = false;
    std::optional<CapturedKey> captured;
    bool reachedLimit = false; // the list is full: the window stops the recording
};

// Turns keystrokes into macro events: presses and releases with the measured or a fixed delay between them,
// at an insertion position that moves on with every event. Keys held when the recording was armed, and the
// key filter's auto-repeated presses, give nothing.
class KeyRecorder
{
public:
    static constexpr std::uint32_t kMaxMeasuredDelayMs = 5000;
    // Keys that send a press only get a release of their own after this delay.
    static constexpr int kSyntheticReleaseDelayMs = 10;

    // Arming forgets which keys are down and starts the next delay measurement afresh; the key filter is
    // wanted until disarmed.
    void Arm();
    void Disarm();
    bool Wanted() const { return wanted_; }
    // The program lost the focus: what is down now is not seen going up.
    void Deactivated() { keysDown_.fill(0); }

    // -1 records afresh at the end of the list.
    void StartRecording(int insertionPosition, const RecordOptions& options);
    void StopRecording();
    bool IsRecording() const { return recording_; }
    int InsertionPosition() const { return insertion_; }

    StrokeOutcome Take(const KeyStroke& stroke, const StrokeContext& context, RecordTarget& target);

private:
    bool Insert(RecordTarget& target, MacroEvent word, const std::string& text);
    bool Counted(std::uint16_t usage, bool pressed);

    std::array<std::uint8_t, 65536> keysDown_{};
    bool started_ = false;
    std::uint32_t lastTime_ = 0;
    bool wanted_ = false;
    bool recording_ = false;
    int insertion_ = -1;
    RecordOptions options_;
};

} // namespace macro

/*
 * Turns keystrokes into macro event lines for the recorder's target. Arm and Disarm reset which
 * keys are down and restart delay timing. StartRecording also sets the insertion point and delay
 * options before arming. Take maps each stroke's virtual key to a usage through the device key
 * tables and counts only real state changes. It then either hands the key to a focused capture
 * edit, or inserts a delay line and the key line where the recording stands.
 */
#include "macro/recorder/key_recorder.h"

#include "core/text.h"
#include "device/key_tables.h"

namespace macro {

namespace {

// Keys whose keyboards send a press and never a release.
constexpr bool IsPressOnly(std::uint16_t usage)
{
    return usage == 0x90 || usage == 0x91;
}

std::string DelayText(int milliseconds)
{
    return core::FormatText("%d ms", milliseconds);
}

} // namespace

RecordOptions RecordOptions::Of(const ButtonRecord& record)
{
    RecordOptions options;
    options.recordDelays = (record.RecordFlags() & ButtonRecord::kRecordDelays) != 0;
    options.fixedDelay = (record.RecordFlags() & ButtonRecord::kUseFixedDelay) != 0;
    options.fixedDelayMs = record.FixedDelay();
    return options;
}

void KeyRecorder::Arm()
{
    keysDown_.fill(0);
    started_ = false;
    wanted_ = true;
}

void KeyRecorder::Disarm()
{
    keysDown_.fill(0);
    started_ = false;
    wanted_ = false;
}

void KeyRecorder::StartRecording(int insertionPosition, const RecordOptions& options)
{
    recording_ = true;
    insertion_ = insertionPosition < 0 ? -1 : insertionPosition;
    options_ = options;
    Arm();
}

void KeyRecorder::StopRecording()
{
    recording_ = false;
    Disarm();
}

bool KeyRecorder::Counted(std::uint16_t usage, bool pressed)
{
    // Press-only keys are never tracked in keysDown_, so every press of one counts and its release
    // (never sent) is not waited for.
    if (IsPressOnly(usage)) {
        return pressed;
    }
    std::uint8_t& down = keysDown_[usage];
    // A press of a key already down, or a release of a key not seen going down (such as one held
    // at arming), returns false and records nothing.
    if (pressed == (down != 0)) {
        return false;
    }
    down = pressed ? 1 : 0;
    return true;
}

bool KeyRecorder::Insert(RecordTarget& target, MacroEvent word, const std::string& text)
{
    if (!target.InsertEvent(insertion_, word, text)) {
        return false;
    }
    // -1 stays -1 so later events keep appending; otherwise the position moves past the new line,
    // e.g. start at 3: delay goes to 3, key to 4, next event to 5.
    if (insertion_ >= 0) {
        ++insertion_;
    }
    return true;
}

StrokeOutcome KeyRecorder::Take(const KeyStroke& stroke, const StrokeContext& context, RecordTarget& target)
{
    StrokeOutcome outcome;
    const bool wasRecording = recording_;
    // Swallowing depends only on the window state, so an uncounted or unmapped key is still kept
    // from the window.
    outcome.swallow = context.managerActive && (context.captureFocused || wasRecording);
    const device::VirtualKeyName named = device::KeyNameOfVirtualKey(stroke.key.virtualKey, stroke.key.extended);
    const bool pressed = !stroke.released;
    if (named.usage == 0 || !Counted(named.usage, pressed)) {
        return outcome;
    }
    // The first counted stroke after arming measures from itself, giving a zero delay and no delay
    // line.
    if (!started_) {
        started_ = true;
        lastTime_ = stroke.time;
    }
    // Unsigned subtraction survives the timer wrapping: last 0xFFFFFFF0, now 0x10 gives 32 ms.
    std::uint32_t delay = stroke.time - lastTime_;
    if (delay > kMaxMeasuredDelayMs) {
        delay = kMaxMeasuredDelayMs;
    }
    lastTime_ = stroke.time;

    const MacroEvent word = device::MacroKeyEvent(!pressed, named.usage);
    if (context.captureFocused) {
        if (pressed) {
            outcome.captured = CapturedKey{named.text, word};
        }
        return outcome;
    }
    if (!recording_) {
        return outcome;
    }
    int delayMs = static_cast<int>(delay);
    // A fixed delay replaces any nonzero measured delay; a zero delay stays zero, and a fixed
    // delay of 0 or less becomes 1 ms.
    if (options_.recordDelays && options_.fixedDelay && delayMs != 0) {
        delayMs = options_.fixedDelayMs > 0 ? options_.fixedDelayMs : 1;
    }
    if (options_.recordDelays && delayMs != 0) {
        // The text is read back from the encoded event so the line shows what the word actually
        // holds.
        Insert(target, device::DelayEvent(delayMs), DelayText(device::DelayOf(device::DelayEvent(delayMs))));
    }
    // The synthetic release follows only when the press itself went in.
    if (Insert(target, word, named.text) && IsPressOnly(named.usage) && pressed) {
        if (options_.recordDelays) {
            Insert(target, device::DelayEvent(kSyntheticReleaseDelayMs), DelayText(kSyntheticReleaseDelayMs));
        }
        Insert(target, device::MacroKeyEvent(true, named.usage), named.text);
    }
    outcome.reachedLimit = target.EventCount() >= device::KeyAction::kMaxEvents;
    return outcome;
}

} // namespace macro

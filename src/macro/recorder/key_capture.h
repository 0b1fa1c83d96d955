#pragma once

#include "macro/recorder/key_recorder.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class QKeyEvent;

namespace macro {

// The program's key filter: an application-wide event filter that hands every key press and release to the
// recorder before any window sees it, and drops the keys the recorder swallows. It is installed only while
// the recorder wants it and the program is the active application, so nothing typed in other programs is
// ever seen.
class KeyCapture : public QObject
{
public:
    // The window that owns the recording says where events go and what it looks like when a key arrives;
    // onOutcome hears what came of each counted keystroke.
    struct Client
    {
        std::function<StrokeContext()> context;
        RecordTarget* target = nullptr;
        std::function<void(const StrokeOutcome&)> onOutcome;
    };

    explicit KeyCapture(Client client, QObject* parent = nullptr);
    ~KeyCapture() override;

    KeyRecorder& Recorder() { return recorder_; }
    void Arm();
    void Disarm();
    void StartRecording(int insertionPosition, const RecordOptions& options);
    void StopRecording();
    bool IsInstalled() const { return installed_; }

    // A key event of the X11 platform as a keystroke; none for a key outside the table.
    static std::optional<KeyStroke> StrokeOf(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // How long a key's release waits for the press of an X repeat that may follow it.
    static constexpr int kRepeatPairMs = 30;

private:
    void Sync();
    // A key event the recorder does not take is still kept from the window while the manager records or captures.
    bool SwallowsUnrecorded(const StrokeContext& context) const;
    // Hands a stroke to the recorder and tells the outcome; whether to swallow the key event.
    bool Take(const KeyStroke& stroke, const StrokeContext& context);
    // Records the release that waited, if one does.
    void TakeWaitingRelease();
    void ApplicationStateChanged(Qt::ApplicationState state);

    Client client_;
    KeyRecorder recorder_;
    bool installed_ = false;
    // X repeats a held key as a release and a press with one time stamp. Qt marks the pair as a repeat when it reads
    // both at once, but not when the press comes a moment later: so a release waits that moment, and a press of the
    // same key with its time stamp makes both the repeat they are.
    struct WaitingRelease
    {
        KeyStroke stroke;
        StrokeContext context;
    };
    std::optional<WaitingRelease> waitingRelease_;
    QTimer releaseTimer_;
};

} // namespace macro

#pragma once

#include "macro/recorder/key_recorder.h"

#include <QObject>

#include <functional>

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

private:
    void Sync();
    void ApplicationStateChanged(Qt::ApplicationState state);

    Client client_;
    KeyRecorder recorder_;
    bool installed_ = false;
};

} // namespace macro

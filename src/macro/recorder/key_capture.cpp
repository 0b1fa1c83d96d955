#include "macro/recorder/key_capture.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <utility>

namespace macro {

KeyCapture::KeyCapture(Client client, QObject* parent) : QObject(parent), client_(std::move(client))
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &KeyCapture::ApplicationStateChanged);
    releaseTimer_.setSingleShot(true);
    releaseTimer_.setInterval(kRepeatPairMs);
    connect(&releaseTimer_, &QTimer::timeout, this, [this] { TakeWaitingRelease(); });
}

KeyCapture::~KeyCapture()
{
    if (installed_) {
        qGuiApp->removeEventFilter(this);
    }
}

void KeyCapture::Arm()
{
    recorder_.Arm();
    Sync();
}

void KeyCapture::Disarm()
{
    TakeWaitingRelease();
    recorder_.Disarm();
    Sync();
}

void KeyCapture::StartRecording(int insertionPosition, const RecordOptions& options)
{
    recorder_.StartRecording(insertionPosition, options);
    Sync();
}

void KeyCapture::StopRecording()
{
    TakeWaitingRelease();
    recorder_.StopRecording();
    Sync();
}

void KeyCapture::ApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive) {
        TakeWaitingRelease();
        recorder_.Deactivated();
    }
    Sync();
}

void KeyCapture::Sync()
{
    const bool wanted = recorder_.Wanted() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (wanted == installed_) {
        return;
    }
    if (wanted) {
        qGuiApp->installEventFilter(this);
    } else {
        qGuiApp->removeEventFilter(this);
    }
    installed_ = wanted;
}

std::optional<KeyStroke> KeyCapture::StrokeOf(const QKeyEvent& event)
{
    const std::optional<WindowsKey> key = WindowsKeyOfX11(static_cast<int>(event.nativeScanCode()));
    if (!key) {
        return std::nullopt;
    }
    return KeyStroke{*key, event.type() == QEvent::KeyRelease, static_cast<std::uint32_t>(event.timestamp())};
}

bool KeyCapture::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A key event reaches the top-level window first and is then passed on to the focus widget and its
    // parents, each time through this filter: it is taken once, at the window.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType()) {
        return false;
    }
    const StrokeContext context = client_.context ? client_.context() : StrokeContext{};
    const auto& key = *static_cast<QKeyEvent*>(event);
    const std::optional<KeyStroke> stroke = StrokeOf(key);
    // A held key repeats as release and press pairs marked as repeats: it is recorded as one press and the one
    // release that ends it.
    if (!stroke || client_.target == nullptr || key.isAutoRepeat()) {
        // A key the tables do not know is not recorded, but it does not type into the window either.
        return SwallowsUnrecorded(context);
    }
    if (waitingRelease_ && !stroke->released && stroke->key == waitingRelease_->stroke.key &&
        stroke->time == waitingRelease_->stroke.time) {
        // The press of the repeat pair: the key is still held.
        waitingRelease_.reset();
        releaseTimer_.stop();
        return SwallowsUnrecorded(context);
    }
    TakeWaitingRelease();
    if (stroke->released && recorder_.IsRecording()) {
        waitingRelease_ = WaitingRelease{*stroke, context};
        releaseTimer_.start();
        return context.managerActive;
    }
    return Take(*stroke, context);
}

bool KeyCapture::SwallowsUnrecorded(const StrokeContext& context) const
{
    return context.managerActive && (context.captureFocused || recorder_.IsRecording());
}

bool KeyCapture::Take(const KeyStroke& stroke, const StrokeContext& context)
{
    const StrokeOutcome outcome = recorder_.Take(stroke, context, *client_.target);
    if (client_.onOutcome) {
        client_.onOutcome(outcome);
    }
    return outcome.swallow;
}

void KeyCapture::TakeWaitingRelease()
{
    releaseTimer_.stop();
    if (const std::optional<WaitingRelease> waiting = std::exchange(waitingRelease_, std::nullopt);
        waiting && client_.target != nullptr) {
        static_cast<void>(Take(waiting->stroke, waiting->context));
    }
}

} // namespace macro

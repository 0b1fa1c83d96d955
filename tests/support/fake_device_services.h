#pragma once

#include "device/class_device.h"
#include "device/device_clock.h"
#include "device/device_services.h"
#include "device/key_action.h"
#include "platform/event_loop.h"
#include "platform/hid.h"
#include "platform/key_repeat.h"
#include "platform/program_file.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A services object for the device layer without any window: posted events run from a plain queue,
// timers run on the clock. With manual time (the default) an idle wait advances the clock to the end of
// the wait or the next timer, so a 5 s time-out takes no real time; with real time it waits for real.
namespace fake {

class ManualDeviceClock final : public device::DeviceClock
{
public:
    // Starts in the middle of a millisecond, so that tick arithmetic cannot pass for microsecond arithmetic.
    std::uint64_t Microseconds() const override { return now_; }
    void Advance(std::uint64_t micros) { now_ += micros; }
    void Set(std::uint64_t micros) { now_ = micros; }

private:
    std::uint64_t now_ = 7'000'500;
};

// A HID controller with no devices at all: the services' controller until a test sets its own.
class NullHidController final : public platform::HidController
{
public:
    void SetEvents(platform::HidEvents*) override {}
    void Enumerate() override {}
    platform::HidDevice* CheckOutByCallback(const CheckOutCallback&) override { return nullptr; }
    void CheckIn(platform::HidDevice*& device) override { device = nullptr; }
    void Release(platform::HidDevice&) override {}
};

class FakeDeviceServices;

class FakeTimer final : public device::DeviceTimer
{
public:
    FakeTimer(FakeDeviceServices& owner, std::function<void()> onTimer);
    ~FakeTimer() override;
    void Start(std::uint32_t intervalMs) override;
    void Stop() override { active_ = false; }
    bool IsActive() const override { return active_; }

private:
    friend class FakeDeviceServices;
    FakeDeviceServices& owner_;
    std::function<void()> onTimer_;
    bool active_ = false;
    std::uint64_t interval_ = 0;
    std::uint64_t due_ = 0;
};

class FakeDeviceServices final : public device::DeviceServices
{
public:
    enum class Time
    {
        Manual,
        Real,
    };

    explicit FakeDeviceServices(Time time = Time::Manual)
        : time_(time),
          loop_(time == Time::Manual
                    ? platform::QueueEventLoop::IdleStep([this](std::chrono::microseconds wait) { IdleWait(wait); })
                    : platform::QueueEventLoop::IdleStep())
    {}

    // ---- What tests set up and look at ----
    platform::QueueEventLoop& Loop() { return loop_; }
    ManualDeviceClock& ManualClock() { return manualClock_; }
    void SetHid(platform::HidController* controller) { hid_ = controller; }
    void SetModels(std::vector<device::TClassDevice*> models) { models_ = std::move(models); }
    void SetTerminating(bool on) { loop_.SetTerminating(on); }
    void SetFirmwareUpdate(bool running, const device::TClassDevice* target, bool ownsInterface)
    {
        updateRunning_ = running;
        updateTarget_ = target;
        updateOwns_ = ownsInterface;
    }
    // Runs action once when the clock reaches the given time from now (on a pump).
    void At(std::chrono::microseconds fromNow, std::function<void()> action)
    {
        scheduled_.push_back({Clock().Microseconds() + static_cast<std::uint64_t>(fromNow.count()), std::move(action)});
    }
    // Pumps until nothing is pending and no scheduled action or timer is due right now. Events that keep
    // posting new ones without end stop the program with a message rather than hang it.
    void Drain()
    {
        constexpr int kMostTurns = 1'000'000;
        for (int turn = 0; loop_.PendingCount() > 0; ++turn) {
            if (turn == kMostTurns) {
                std::fprintf(stderr, "FakeDeviceServices::Drain: events are still posted after %d turns\n", turn);
                std::abort();
            }
            PumpEvents(std::chrono::microseconds(0));
        }
    }
    // Lets timers, scheduled actions and queued reports run for a while (on the manual clock no real time
    // passes), then drains what is left.
    void RunFor(std::chrono::milliseconds time)
    {
        const std::uint64_t end = Clock().Microseconds() + static_cast<std::uint64_t>(time.count()) * 1000;
        while (Clock().Microseconds() < end) {
            PumpEvents(std::chrono::microseconds(end - Clock().Microseconds()));
        }
        Drain();
    }
    int PumpCount() const { return pumps_; }
    int LockCount() const { return lockCount_; }

    struct PostedMessage
    {
        std::uint32_t message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    const std::vector<PostedMessage>& Posted() const { return posted_; }
    // Called as each message is posted, as a window would handle it inside the wait that took the report.
    std::function<void(const PostedMessage&)> onPost;

    // ---- DeviceServices ----
    void PumpEvents(std::chrono::microseconds maxWait) override
    {
        ++pumps_;
        if (RunDue()) {
            return;
        }
        loop_.ProcessEvents(maxWait);
        RunDue();
    }
    bool IsTerminating() const override { return loop_.IsTerminating(); }
    const device::DeviceClock& Clock() const override
    {
        if (time_ == Time::Manual) {
            return manualClock_;
        }
        return steadyClock_;
    }
    platform::HidController& HidController() override { return *hid_; }
    std::string Text(int row) const override { return textSource ? textSource(row) : "text " + std::to_string(row); }
    std::filesystem::path SkinsFolder() const override { return skinsFolder; }
    std::filesystem::path ConfigFolder() const override { return configFolder; }
    device::MainWindowState MainWindow() const override { return window_; }
    std::intptr_t MainWindowHandle() const override { return 0x1234; }
    int ModelCount() const override { return static_cast<int>(models_.size()); }
    device::TClassDevice* Model(int index) const override
    {
        return index >= 0 && index < ModelCount() ? models_[static_cast<std::size_t>(index)] : nullptr;
    }
    int ModelIndexOf(const device::TClassDevice* model) const override
    {
        const auto it = std::find(models_.begin(), models_.end(), model);
        return it == models_.end() ? -1 : static_cast<int>(it - models_.begin());
    }
    device::TClassDevice* CurrentModel() const override { return Model(0); }
    void PostToMainWindow(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        posted_.push_back({message, wParam, lParam});
        if (onPost) {
            onPost(posted_.back());
        }
    }
    void LockUserInterface() override { ++lockCount_; }
    void UnlockUserInterface() override
    {
        if (lockCount_ > 0) {
            --lockCount_;
        }
    }
    bool IsUserInterfaceLocked() const override { return lockCount_ > 0; }
    bool IsPopupMenuShowing() const override { return false; }
    bool IsSkinHandlerRunning() const override { return false; }
    std::unique_ptr<device::DeviceTimer> CreateTimer(std::function<void()> onTimer) override
    {
        return std::make_unique<FakeTimer>(*this, std::move(onTimer));
    }
    device::MessageResult ShowMessageBox(const std::string& skinFile, const std::string& message,
                                         const std::string& title, const std::string&) override
    {
        messages.push_back({skinFile, message, title});
        return messageAnswer;
    }
    bool IsFirmwareUpdateRunning() const override { return updateRunning_; }
    const device::TClassDevice* FirmwareUpdateTarget() const override { return updateTarget_; }
    bool FirmwareUpdateOwnsInterface() const override { return updateOwns_; }
    void AdoptReadBackMacro(device::ButtonRecord& record) override
    {
        adoptedMacros.push_back(record);
        if (onAdoptMacro) {
            onAdoptMacro(record);
        }
    }
    void SetProgramSwitching(bool active, bool remember) override { programSwitching.push_back({active, remember}); }
    // Linked files resolve as the program resolves them.
    std::string LinkedProgramFile(const std::string& path) const override { return platform::ProgramFile(path); }
    platform::KeyRepeatService& KeyRepeat() override { return keyRepeat; }
    // No folder: nothing is offered unless a test puts an image there.
    device::BuiltInFirmware BuiltInFirmwareFor(const device::FirmwareModel& model, std::uint32_t minVersion,
                                               std::uint32_t maxVersion) const override
    {
        return device::LoadBuiltInFirmware(firmwareFolder, model, minVersion, maxVersion);
    }

    // The skinned messages shown, and the answer every one gets.
    struct Message
    {
        std::string skinFile;
        std::string text;
        std::string title;
    };
    std::vector<Message> messages;
    device::MessageResult messageAnswer = device::MessageResult::Cancel;
    // What the models asked of the macro store, program switching and the desktop's key repeat.
    std::vector<device::ButtonRecord> adoptedMacros;
    std::function<void(device::ButtonRecord&)> onAdoptMacro;
    std::vector<std::pair<bool, bool>> programSwitching;
    platform::StoredKeyRepeat keyRepeat;
    std::filesystem::path configFolder = "config";
    std::filesystem::path skinsFolder = "skins";
    std::filesystem::path firmwareFolder;
    // Where texts come from; without one a text is "text " and its row.
    std::function<std::string(int row)> textSource;

    device::MainWindowState window_{true, false, false, true};

private:
    friend class FakeTimer;

    struct Scheduled
    {
        std::uint64_t due;
        std::function<void()> action;
    };

    // The earliest time a timer or scheduled action wants to run.
    std::uint64_t NextDue() const
    {
        std::uint64_t next = UINT64_MAX;
        for (const FakeTimer* timer : timers_) {
            if (timer->active_) {
                next = std::min(next, timer->due_);
            }
        }
        for (const Scheduled& entry : scheduled_) {
            next = std::min(next, entry.due);
        }
        return next;
    }

    void IdleWait(std::chrono::microseconds wait)
    {
        const std::uint64_t now = manualClock_.Microseconds();
        const std::uint64_t until = std::min(now + static_cast<std::uint64_t>(wait.count()), NextDue());
        if (until > now) {
            manualClock_.Advance(until - now);
        }
    }

    // Runs what is due now; true when something ran.
    bool RunDue()
    {
        bool ran = false;
        const std::uint64_t now = Clock().Microseconds();
        for (std::size_t i = 0; i < scheduled_.size();) {
            if (scheduled_[i].due <= now) {
                auto action = std::move(scheduled_[i].action);
                scheduled_.erase(scheduled_.begin() + static_cast<std::ptrdiff_t>(i));
                action();
                ran = true;
            } else {
                ++i;
            }
        }
        const std::vector<FakeTimer*> timers = timers_;
        for (FakeTimer* timer : timers) {
            if (std::find(timers_.begin(), timers_.end(), timer) == timers_.end()) {
                continue;
            }
            if (timer->active_ && timer->due_ <= now) {
                timer->due_ = now + timer->interval_;
                timer->onTimer_();
                ran = true;
            }
        }
        return ran;
    }

    Time time_;
    ManualDeviceClock manualClock_;
    device::SteadyDeviceClock steadyClock_;
    platform::QueueEventLoop loop_;
    NullHidController noDevices_;
    platform::HidController* hid_ = &noDevices_;
    std::vector<device::TClassDevice*> models_;
    std::vector<FakeTimer*> timers_;
    std::vector<Scheduled> scheduled_;
    std::vector<PostedMessage> posted_;
    int pumps_ = 0;
    int lockCount_ = 0;
    bool updateRunning_ = false;
    const device::TClassDevice* updateTarget_ = nullptr;
    bool updateOwns_ = false;
};

inline FakeTimer::FakeTimer(FakeDeviceServices& owner, std::function<void()> onTimer)
    : owner_(owner), onTimer_(std::move(onTimer))
{
    owner_.timers_.push_back(this);
}

inline FakeTimer::~FakeTimer()
{
    auto& timers = owner_.timers_;
    timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
}

inline void FakeTimer::Start(std::uint32_t intervalMs)
{
    interval_ = std::uint64_t{intervalMs} * 1000;
    due_ = owner_.Clock().Microseconds() + interval_;
    active_ = true;
}

// The main window's part in the attach and input paths: every device change polls every model object in
// table order, every input report goes to the model objects in table order until one accepts it.
class ModelTableEvents final : public platform::HidEvents
{
public:
    explicit ModelTableEvents(std::vector<device::TClassDevice*> models) : models_(std::move(models)) {}

    void OnDeviceChange() override
    {
        for (device::TClassDevice* model : models_) {
            results.push_back(model->PollAttach());
        }
    }
    void OnDeviceData(platform::HidDevice& device, std::uint8_t reportId, core::Bytes data) override
    {
        for (device::TClassDevice* model : models_) {
            if (model->DispatchInputReport(&device, reportId, data)) {
                return;
            }
        }
        ++dropped;
    }
    void OnAccessDenied(const std::string&) override {}

    std::vector<int> results;
    int dropped = 0;

private:
    std::vector<device::TClassDevice*> models_;
};

} // namespace fake

#pragma once

#include <optional>
#include <vector>

namespace platform {

// The desktop's keyboard auto-repeat: the delay before a held key repeats and the time between repeats.
struct KeyRepeatSettings
{
    int delayMs = 0;
    int intervalMs = 0;

    bool operator==(const KeyRepeatSettings&) const = default;
};

// Sets the desktop's auto-repeat. The setting is shared by every program of the desktop and outlives this
// one, so the service remembers what counts as the user's own ("permanent") settings: those found before the
// first change, replaced by every permanent Set. Restore puts them back.
class KeyRepeatService
{
public:
    virtual ~KeyRepeatService() = default;

    // Whether there is a desktop whose auto-repeat is set; without one nothing reaches the system.
    virtual bool IsAvailable() const = 0;
    // The settings in force now; none when they cannot be read.
    virtual std::optional<KeyRepeatSettings> Get() const = 0;
    [[nodiscard]] virtual bool Set(const KeyRepeatSettings& settings, bool permanent) = 0;
    // Puts the permanent settings back when something else is in force.
    virtual void Restore() = 0;
};

// Without a desktop: the settings are only stored. Every Set is recorded, so tests see what would have been set.
class StoredKeyRepeat final : public KeyRepeatService
{
public:
    struct Call
    {
        KeyRepeatSettings settings;
        bool permanent = false;
        bool operator==(const Call&) const = default;
    };

    explicit StoredKeyRepeat(KeyRepeatSettings initial = {500, 33});

    bool IsAvailable() const override { return false; }
    std::optional<KeyRepeatSettings> Get() const override { return current_; }
    [[nodiscard]] bool Set(const KeyRepeatSettings& settings, bool permanent) override;
    void Restore() override;

    const std::vector<Call>& Calls() const { return calls_; }
    const KeyRepeatSettings& Permanent() const { return permanent_; }

private:
    KeyRepeatSettings current_;
    KeyRepeatSettings permanent_;
    std::vector<Call> calls_;
};

} // namespace platform

/*
 * Keeps auto-repeat settings in memory only: Set records every call and the current settings, and
 * Restore falls back on the permanent ones.
 */
#include "platform/key_repeat.h"

namespace platform {

StoredKeyRepeat::StoredKeyRepeat(KeyRepeatSettings initial) : current_(initial), permanent_(initial) {}

bool StoredKeyRepeat::Set(const KeyRepeatSettings& settings, bool permanent)
{
    calls_.push_back({settings, permanent});
    current_ = settings;
    if (permanent) {
        permanent_ = settings;
    }
    return true;
}

void StoredKeyRepeat::Restore()
{
    // Restoring goes through Set, so it shows in Calls as a non-permanent call.
    if (current_ != permanent_) {
        (void)Set(permanent_, false);
    }
}

} // namespace platform

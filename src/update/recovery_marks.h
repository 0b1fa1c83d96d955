#pragma once

// The keyboards that an update left half written, kept in the settings so that a restart of the program does
// not forget them: such a keyboard may still answer with its old version, and is offered an update until one
// succeeds.

#include "device/class_device.h"

#include <filesystem>
#include <string>

namespace update {

class RecoveryMarks
{
public:
    // settingsFile: "config_main.ini" in the settings folder. Without a settings folder (a relative path)
    // nothing is kept.
    explicit RecoveryMarks(std::filesystem::path settingsFile);

    // The state text row of the failed update that marked the keyboard of this key, 0 for none.
    int Find(const std::string& key) const;
    // Marks the keyboard of this key with the state text row its update failed at; 0 takes the mark away.
    void Set(const std::string& key, int stateText);

    // "062A:0301@usb:1-2.3": the model's ids and where its keyboard is plugged in. Empty without a keyboard.
    static std::string KeyOf(const device::TClassDevice& model);

private:
    std::filesystem::path file_;
};

} // namespace update

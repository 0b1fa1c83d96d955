#pragma once

#include "platform/key_actions.h"

namespace platform {

// Launches through Qt: QProcess starts an executable detached, QDesktopServices opens everything else with the
// desktop's handler. A failure is told once in the log.
class DesktopLauncher final : public ProgramLauncher
{
public:
    bool Launch(const std::string& path) override;

private:
    bool toldStartFailure_ = false;
    bool toldOpenFailure_ = false;
};

} // namespace platform

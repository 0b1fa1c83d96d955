#include "app/program_switching.h"

#include "app/instance_messages.h"

#include <algorithm>
#include <utility>

namespace app {

ProgramSwitching::ProgramSwitching(const ModelRegistry& models, Post post, std::function<std::intptr_t()> handle)
    : models_(models), post_(std::move(post)), handle_(std::move(handle))
{}

void ProgramSwitching::SetWatch(std::unique_ptr<platform::ProgramStartWatch> watch)
{
    if (watch_) {
        watch_->SetWatching(false);
    }
    watch_ = std::move(watch);
    if (watch_) {
        watch_->SetHandler([this](const std::string& executable) { ProgramStarted(executable); });
    }
    Update();
}

void ProgramSwitching::Set(bool active, bool remember)
{
    if (remember) {
        remembered_ = active;
    }
    requested_ = active;
    Update();
}

void ProgramSwitching::Hold(bool hold)
{
    holds_ = hold ? holds_ + 1 : std::max(0, holds_ - 1);
    Update();
}

void ProgramSwitching::Update()
{
    active_ = requested_ && remembered_ && holds_ == 0;
    if (watch_) {
        watch_->SetWatching(active_ && AnyProgramLinked());
    }
}

bool ProgramSwitching::AnyProgramLinked() const
{
    bool linked = false;
    models_.ForEach([&](int, device::TClassDevice& model) {
        for (int p = 0; p < device::kProfileCount && !linked; ++p) {
            linked = !model.ProgramPath(p).empty();
        }
    });
    return linked;
}

void ProgramSwitching::ProgramStarted(const std::string& executable)
{
    // Nothing shorter than two characters names a program.
    if (!active_ || executable.size() < 2 || !post_) {
        return;
    }
    const std::intptr_t handle = handle_ ? handle_() : 0;
    models_.ForEach([&](int index, device::TClassDevice& model) {
        for (int p = 0; p < device::kProfileCount; ++p) {
            if (model.MatchProgram(p, executable) >= 0) {
                post_(kMsgSelectProfile, static_cast<std::uintptr_t>(p + 256 * index), handle);
            }
        }
    });
}

std::optional<ProgramSwitching::Target> ProgramSwitching::Accept(std::uintptr_t wParam, std::intptr_t lParam,
                                                                 std::intptr_t handle, int modelCount)
{
    const int model = static_cast<int>((wParam >> 8) & 0xFF);
    const int profile = static_cast<int>(wParam & 0xFF);
    if (lParam != handle || model >= modelCount || profile >= device::kProfileCount) {
        return std::nullopt;
    }
    return Target{model, profile};
}

} // namespace app

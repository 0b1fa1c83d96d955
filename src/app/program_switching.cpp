/*
 * Turns program starts into select-profile messages. Switching is active only when it is
 * requested, remembered and not held. Every Set, Hold, Refresh and SetWatch recomputes that,
 * starts or stops the watch, and clears the cache of resolved files. ProgramStarted collects
 * candidate files from a start and posts one message per matching profile, packing the model and
 * profile into wParam. Accept unpacks that value on the receiving side and checks it.
 */
#include "app/program_switching.h"

#include "app/instance_messages.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/program_file.h"
#include "platform/wine_paths.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace app {

ProgramSwitching::ProgramSwitching(const ModelRegistry& models, Post post, std::function<std::intptr_t()> handle)
    : models_(models), post_(std::move(post)), handle_(std::move(handle))
{}

void ProgramSwitching::SetWatch(std::unique_ptr<platform::ProgramStartWatch> watch)
{
    // The old watch is stopped before it is replaced.
    if (watch_) {
        watch_->SetWatching(false);
    }
    watch_ = std::move(watch);
    if (watch_) {
        watch_->SetHandler([this](const platform::ProgramStart& start) { ProgramStarted(start); });
    }
    // Runs the state check again so the new watch starts or stops to match.
    Update();
}

void ProgramSwitching::Set(bool active, bool remember)
{
    if (remember) {
        // Without remember, Set(true, false) while the remembered state is off leaves switching
        // off.
        remembered_ = active;
    }
    requested_ = active;
    Update();
}

void ProgramSwitching::Hold(bool hold)
{
    // Releases never go below zero; two holds then three releases leave 0.
    holds_ = hold ? holds_ + 1 : std::max(0, holds_ - 1);
    Update();
}

void ProgramSwitching::Update()
{
    // The links may have changed, or the files they name since the watch last ran.
    linkedFiles_.clear();
    // For example, requested and remembered with one hold is still off.
    active_ = requested_ && remembered_ && holds_ == 0;
    if (watch_) {
        watch_->SetWatching(active_ && AnyProgramLinked());
    }
}

bool ProgramSwitching::AnyProgramLinked() const
{
    bool linked = false;
    models_.ForEach([&](int, device::TClassDevice& model) {
        // The loop stops at the first linked path; once one is found, the remaining models skip
        // their loop.
        for (int p = 0; p < device::kProfileCount && !linked; ++p) {
            linked = !model.ProgramPath(p).empty();
        }
    });
    return linked;
}

std::string ProgramSwitching::LinkedFile(const std::string& path) const
{
    // The cache is keyed by the exact path string and is cleared on each Update.
    const auto known = linkedFiles_.find(path);
    if (known != linkedFiles_.end()) {
        return known->second;
    }
    std::string file = platform::ProgramFile(path);
    linkedFiles_.emplace(path, file);
    return file;
}

std::optional<std::string> ProgramSwitching::LinkedFileByName(const std::string& fileName) const
{
    std::vector<std::string> named;
    models_.ForEach([&](int, device::TClassDevice& model) {
        for (int p = 0; p < device::kProfileCount; ++p) {
            std::string file = model.ProgramFile(p);
            const bool sameName = core::EqualsNoCase(platform::WindowsFileName(file), fileName);
            // Duplicates are compared ignoring case, so one file linked by several profiles counts
            // once.
            const bool counted = std::any_of(named.begin(), named.end(),
                                             [&](const std::string& other) { return core::EqualsNoCase(other, file); });
            if (!file.empty() && sameName && !counted) {
                named.push_back(std::move(file));
            }
        }
    });
    if (named.size() > 1) {
        core::Log(core::LogCategory::App, "a Windows program known only as \"" + fileName + "\" matches " +
                                              std::to_string(named.size()) +
                                              " linked programs of that name; no profile is switched");
    }
    return named.size() == 1 ? std::optional<std::string>(named.front()) : std::nullopt;
}

void ProgramSwitching::ProgramStarted(const platform::ProgramStart& start)
{
    if (!active_ || !post_) {
        return;
    }
    // Nothing shorter than two characters names a program.
    std::vector<std::string> files;
    // Paths shorter than two characters are dropped.
    std::copy_if(start.paths.begin(), start.paths.end(), std::back_inserter(files),
                 [](const std::string& path) { return path.size() >= 2; });
    if (!start.windowsFileName.empty()) {
        if (std::optional<std::string> file = LinkedFileByName(start.windowsFileName)) {
            files.push_back(std::move(*file));
        }
    }
    if (files.empty()) {
        return;
    }
    // Without a handle function the messages carry 0.
    const std::intptr_t handle = handle_ ? handle_() : 0;
    models_.ForEach([&](int index, device::TClassDevice& model) {
        for (int p = 0; p < device::kProfileCount; ++p) {
            if (std::any_of(files.begin(), files.end(),
                            [&](const std::string& file) { return model.MatchProgram(p, file) >= 0; })) {
                // For model 1, profile 3 the value is 3 + 256 = 259.
                post_(kMsgSelectProfile, static_cast<std::uintptr_t>(p + 256 * index), handle);
            }
        }
    });
}

std::optional<ProgramSwitching::Target> ProgramSwitching::Accept(std::uintptr_t wParam, std::intptr_t lParam,
                                                                 std::intptr_t handle, int modelCount)
{
    // 259 gives model 259 >> 8 = 1 and profile 259 & 0xFF = 3. The masks rule out negative values,
    // so only upper bounds are checked.
    const int model = static_cast<int>((wParam >> 8) & 0xFF);
    const int profile = static_cast<int>(wParam & 0xFF);
    // A message whose lParam is not our window's handle is not ours.
    if (lParam != handle || model >= modelCount || profile >= device::kProfileCount) {
        return std::nullopt;
    }
    return Target{model, profile};
}

} // namespace app

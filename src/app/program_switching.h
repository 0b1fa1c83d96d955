#pragma once

#include "app/model_registry.h"
#include "platform/program_starts.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace app {

// Program-based profile switching: when a program starts whose file a profile links, the keyboard of that
// profile's model is switched to it. A start is answered by posting the select-profile message (one per
// matching profile, in table and profile order) to the main window, which checks it and switches; closing a
// program switches nothing back.
//
// A linked path and a started program are compared as the files they name (platform::ProgramFile: links
// followed, letter case ignored); a start names its executable, the script its interpreter runs or the Windows
// program its Wine loader runs. A Windows program known only by its file name matches the linked program with
// that file name (ignoring case) when exactly one file of that name is linked; when several are, it is a tie
// and nothing is switched (told in the log).
//
// The switching is on or off; a remembered state says what a resumption returns to, so that a suspension
// (the interface lock, a dialog) ends in the state from before. The program-start watch runs only while the
// switching is on and some profile links a program.
class ProgramSwitching
{
public:
    using Post = std::function<void(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)>;

    // handle: the main window's handle, which the messages carry and which is checked on their arrival.
    ProgramSwitching(const ModelRegistry& models, Post post, std::function<std::intptr_t()> handle);

    // Without a watch the switching only keeps its states. The watch's handler is this object's.
    void SetWatch(std::unique_ptr<platform::ProgramStartWatch> watch);
    platform::ProgramStartWatch* Watch() const { return watch_.get(); }

    // remember: the remembered state becomes active. Active requested: on only when the remembered state is
    // on; otherwise off. Also looks again whether any profile links a program.
    void Set(bool active, bool remember);
    bool IsActive() const { return active_; }
    // An open dialog holds the switching off until it closes, whatever resumes it meanwhile (an interface
    // lock that ends); holds nest.
    void Hold(bool hold);
    bool IsHeld() const { return holds_ > 0; }
    // Looks again whether any profile links a program (their paths changed).
    void Refresh() { Update(); }
    bool IsRemembered() const { return remembered_; }

    void ProgramStarted(const platform::ProgramStart& start);
    // The file a linked path names, resolved once while the switching stays as it is (the paths, the watch):
    // a program start asks for every linked one.
    std::string LinkedFile(const std::string& path) const;

    // The model and profile a select-profile message names, when it is one of ours and both are in range.
    struct Target
    {
        int model = 0;
        int profile = 0;
    };
    static std::optional<Target> Accept(std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t handle,
                                        int modelCount);

private:
    bool AnyProgramLinked() const;
    void Update();
    // The one linked file with the file name of a Windows program; none without one or with a tie.
    std::optional<std::string> LinkedFileByName(const std::string& fileName) const;

    const ModelRegistry& models_;
    Post post_;
    std::function<std::intptr_t()> handle_;
    std::unique_ptr<platform::ProgramStartWatch> watch_;
    bool requested_ = false;
    bool remembered_ = false;
    int holds_ = 0;
    bool active_ = false;
    mutable std::map<std::string, std::string> linkedFiles_;
};

} // namespace app

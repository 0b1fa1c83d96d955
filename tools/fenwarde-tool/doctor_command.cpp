// "doctor": what stands between the program and the keyboards on this machine. It reads the system as the
// program would (sysfs, the device nodes, the udev rule folders, the display, the tray, the settings folder)
// and exits non-zero when something there keeps the program from working.
#include "commands.h"

#include "core/folders.h"
#include "device/model_table.h"
#include "device/udev_rule.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The vendor and product of a hidraw node from its device's uevent ("HID_ID=0003:0000062A:00008584").
std::optional<std::pair<unsigned, unsigned>> HidIdOf(const fs::path& node)
{
    std::istringstream lines(ReadText(node / "device" / "uevent"));
    for (std::string line; std::getline(lines, line);) {
        unsigned bus = 0;
        unsigned vendor = 0;
        unsigned product = 0;
        if (std::sscanf(line.c_str(), "HID_ID=%x:%x:%x", &bus, &vendor, &product) == 3) {
            return std::make_pair(vendor, product);
        }
    }
    return std::nullopt;
}

std::string ModeText(const struct stat& status)
{
    std::string text = S_ISCHR(status.st_mode) ? "c" : S_ISDIR(status.st_mode) ? "d" : "-";
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) {
        text += (status.st_mode & (0400u >> bit)) ? letters[bit] : '-';
    }
    const passwd* owner = ::getpwuid(status.st_uid);
    const group* group = ::getgrgid(status.st_gid);
    return text + " " + (owner ? owner->pw_name : std::to_string(status.st_uid)) + ":" +
           (group ? group->gr_name : std::to_string(status.st_gid));
}

struct Findings
{
    bool blocked = false;
    void Ok(const std::string& line) { std::printf("ok       %s\n", line.c_str()); }
    void Note(const std::string& line) { std::printf("note     %s\n", line.c_str()); }
    void Warn(const std::string& line) { std::printf("WARN     %s\n", line.c_str()); }
    void Blocks(const std::string& line)
    {
        std::printf("BLOCKS   %s\n", line.c_str());
        blocked = true;
    }
};

// Every hidraw node of a keyboard of the model table, with its permissions and whether this user may open it. Only
// the vendor interface needs to be open: another interface open to the user lets any of the user's programs read
// the keystrokes.
bool CheckKeyboards(const fs::path& root, Findings& findings)
{
    bool inaccessible = false;
    int found = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root / "sys/class/hidraw", error)) {
        const auto id = HidIdOf(entry.path());
        if (!id) {
            continue;
        }
        for (const device::ModelEntry& model : device::kModelTable) {
            if (model.vendorId != id->first || model.productId != id->second) {
                continue;
            }
            ++found;
            const std::string name = entry.path().filename().string();
            const fs::path node = root / "dev" / name;
            char ids[32];
            std::snprintf(ids, sizeof ids, "%04X:%04X", id->first, id->second);
            const std::string what = std::string(model.productName) + " (" + ids + ") at /dev/" + name;
            const device::ProbeResult kind = device::ProbeHidrawNode(entry.path());
            if (kind == device::ProbeResult::OtherInterface) {
                struct stat status = {};
                const int fd =
                    ::stat(node.c_str(), &status) == 0 ? ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK) : -1;
                if (fd >= 0) {
                    ::close(fd);
                    findings.Warn(what + " " + ModeText(status) +
                                  ": a keyboard interface (not the vendor one) open to this user: any program of the "
                                  "user can read its keystrokes (an older udev rule? install this program's)");
                } else {
                    findings.Ok(what + ": a keyboard interface, closed to this user as it should be");
                }
                continue;
            }
            struct stat status = {};
            if (::stat(node.c_str(), &status) != 0) {
                findings.Blocks(what + ": the node is missing (" + std::strerror(errno) + ")");
                inaccessible = true;
                continue;
            }
            const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) {
                findings.Blocks(what + " " + ModeText(status) + ": cannot be opened (" + std::strerror(errno) + ")");
                inaccessible = true;
                continue;
            }
            ::close(fd);
            findings.Ok(what + " " + ModeText(status) + ": accessible");
        }
    }
    if (found == 0) {
        findings.Note("no keyboard of the model table is plugged in");
    }
    return inaccessible;
}

void CheckRule(const fs::path& root, bool keyboardInaccessible, Findings& findings)
{
    // The packaged rule runs the installed tool; one written by this copy runs this copy.
    const std::string packaged = device::UdevRuleText();
    const std::string own =
        device::UdevRuleText(device::kModelTable, (core::ProgramFolder() / "fenwarde-tool").string());
    for (const char* folder : {"etc/udev/rules.d", "run/udev/rules.d", "usr/lib/udev/rules.d", "lib/udev/rules.d"}) {
        const fs::path rule = root / folder / "70-fenwarde.rules";
        std::error_code error;
        if (!fs::exists(rule, error)) {
            continue;
        }
        const std::string text = ReadText(rule);
        if (text == packaged || text == own) {
            findings.Ok("udev rule /" + std::string(folder) + "/70-fenwarde.rules");
        } else {
            findings.Note("udev rule /" + std::string(folder) +
                          "/70-fenwarde.rules differs from this program's (fenwarde-tool udev-rule writes it)");
        }
        return;
    }
    const std::string line = "no udev rule 70-fenwarde.rules: install the package, or copy the rule to "
                             "/etc/udev/rules.d, then run 'sudo udevadm control --reload' and 'sudo udevadm "
                             "trigger' and plug the keyboard in again";
    if (keyboardInaccessible) {
        findings.Blocks(line);
    } else {
        findings.Note(line);
    }
}

// The tray is the owner of the _NET_SYSTEM_TRAY_S<screen> selection.
void CheckDisplay(Findings& findings)
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (wayland != nullptr && *wayland != '\0') {
            findings.Note("no X display (DISPLAY unset) in a Wayland session: the program needs Xwayland");
        } else {
            findings.Blocks("no display: DISPLAY is not set");
        }
        return;
    }
    Display* display = ::XOpenDisplay(name);
    if (display == nullptr) {
        findings.Blocks(std::string("the X display ") + name + " cannot be opened");
        return;
    }
    findings.Ok(std::string("X display ") + name);
    const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    const Atom atom = ::XInternAtom(display, selection.c_str(), False);
    if (::XGetSelectionOwner(display, atom) != None) {
        findings.Ok("system tray");
    } else {
        findings.Note("no system tray: the program keeps its window on screen instead of hiding in the tray");
    }
    ::XCloseDisplay(display);
}

void CheckConfigFolder(Findings& findings)
{
    const fs::path program = core::ProgramFolder();
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    const fs::path folder =
        core::ConfigFolderFor(program, core::IsPortableCopy(program), xdg ? xdg : "", home ? home : "");
    if (folder.empty()) {
        findings.Blocks("no settings folder: neither XDG_CONFIG_HOME nor HOME is an absolute path");
        return;
    }
    std::error_code error;
    if (!fs::exists(folder, error)) {
        findings.Note("settings folder " + folder.string() + " does not exist yet (made at the first start)");
    } else if (!core::IsFolderWritable(folder)) {
        findings.Blocks("settings folder " + folder.string() + " is not writable");
    } else {
        findings.Ok("settings folder " + folder.string());
    }
}

} // namespace

int DoctorCommand(ToolArgs args)
{
    fs::path root = "/";
    if (args.size() == 2 && args[0] == "--root") {
        root = fs::path(args[1]);
    } else if (!args.empty()) {
        std::fprintf(stderr, "fenwarde-tool doctor: expected no words, or --root DIR\n");
        return 2;
    }
    Findings findings;
    const bool inaccessible = CheckKeyboards(root, findings);
    CheckRule(root, inaccessible, findings);
    CheckDisplay(findings);
    CheckConfigFolder(findings);
    return findings.blocked ? 1 : 0;
}

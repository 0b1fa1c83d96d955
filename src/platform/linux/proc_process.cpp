/*
 * Reads one process's /proc folder with bounded reads. ProcProcess holds that folder open and
 * reads stat, exe, cmdline, cwd and environ relative to it, and the free functions parse the text.
 * Program gathers the executable, the command line and the start time, then hands them to
 * ProgramOfProcess with lazy readers for the working folder and the environment.
 */
#include "platform/linux/proc_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Linux paths are at most PATH_MAX (4096) bytes; a longer answer is cut and refused.
std::optional<std::string> ReadLinkAt(int folder, const char* name)
{
    std::array<char, 4097> buffer{};
    const ssize_t length = ::readlinkat(folder, name, buffer.data(), buffer.size());
    // readlinkat writes no terminating NUL and returns at most the buffer size, so a length of
    // 4097 may be a cut path. An empty result is refused too.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// At most cap bytes of a file; cut tells whether there was more.
std::optional<std::string> ReadAt(int folder, const char* name, std::size_t cap, bool& cut)
{
    const int file = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    // One byte more than cap is read so that a longer file shows itself. With cap 1024 and a
    // 1500-byte file, 1025 bytes arrive, cut becomes true and the text is cut back to 1024.
    std::string text(cap + 1, '\0');
    std::size_t length = 0;
    bool failed = false;
    while (length < text.size()) {
        const ssize_t got = ::read(file, text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of zero is the end of the file. Any other error than EINTR fails the whole read
        // and leaves cut untouched.
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    ::close(file);
    if (failed) {
        return std::nullopt;
    }
    cut = length > cap;
    text.resize(std::min(length, cap));
    return text;
}

template <typename Number> std::optional<Number> NumberOf(std::string_view text)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<ProcStat> ParseProcStat(std::string_view text)
{
    // The last ')' is used because the name may contain ')': in "7 (a) b) S 1 ..." the fields are
    // counted from after "b)".
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    // After the name: state (field 3), parent (4), ... start time (22).
    constexpr int kParent = 1;
    constexpr int kStartTime = 19;
    ProcStat stat;
    std::string_view rest = text.substr(close + 1);
    // Each pass skips spaces and newlines and takes one field: 0 is the state, 1 the parent and 19
    // the start time. A text that ends before field 19 gives none.
    for (int field = 0; field <= kStartTime; ++field) {
        const std::size_t begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(begin);
        const std::size_t end = std::min(rest.find_first_of(" \n"), rest.size());
        const std::string_view value = rest.substr(0, end);
        rest.remove_prefix(end);
        if (field == kParent) {
            const std::optional<pid_t> parent = NumberOf<pid_t>(value);
            if (!parent || *parent < 0) {
                return std::nullopt;
            }
            stat.parent = *parent;
        } else if (field == kStartTime) {
            const std::optional<unsigned long long> start = NumberOf<unsigned long long>(value);
            if (!start) {
                return std::nullopt;
            }
            stat.startTime = *start;
        }
    }
    return stat;
}

std::vector<std::string> SplitCommandLine(std::string_view text, bool cut, std::size_t maxCount)
{
    std::vector<std::string> arguments;
    // Each NUL ends one argument, so empty arguments are kept. A tail with no NUL is the last
    // argument when the text was whole; when cut, it is left out, so "a", NUL, "b", NUL, "c" gives
    // a, b, c, or only a, b when cut.
    while (!text.empty() && arguments.size() < maxCount) {
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos && cut) {
            break;
        }
        arguments.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return arguments;
}

std::optional<std::string> EnvironmentValue(std::string_view block, std::string_view name)
{
    while (!block.empty()) {
        // An entry matches only when '=' follows the name at once, so "PATHX=1" is no match for
        // "PATH". An entry "A=" gives an empty value, and the first match wins.
        const std::size_t end = std::min(block.find('\0'), block.size());
        const std::string_view entry = block.substr(0, end);
        if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=') {
            return std::string(entry.substr(name.size() + 1));
        }
        block.remove_prefix(std::min(end + 1, block.size()));
    }
    return std::nullopt;
}

std::optional<ProcProcess> ProcProcess::Open(int procFolder, pid_t pid)
{
    // The later reads go through this descriptor, relative to the folder opened here rather than
    // to a path looked up again.
    const int folder = ::openat(procFolder, std::to_string(pid).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return std::nullopt;
    }
    return ProcProcess(folder, pid);
}

ProcProcess::~ProcProcess()
{
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

// The moved-from object gets -1, so its destructor does not close the descriptor now owned here.
ProcProcess::ProcProcess(ProcProcess&& other) noexcept : folder_(std::exchange(other.folder_, -1)), pid_(other.pid_) {}

std::optional<uid_t> ProcProcess::Owner() const
{
    struct stat status = {};
    if (::fstat(folder_, &status) != 0) {
        return std::nullopt;
    }
    return status.st_uid;
}

std::optional<ProcStat> ProcProcess::Stat() const
{
    // The name is at most 64 bytes and the fields before the start time are numbers: 1 KiB holds them.
    bool cut = false;
    const std::optional<std::string> text = ReadAt(folder_, "stat", 1024, cut);
    return text ? ParseProcStat(*text) : std::nullopt;
}

std::optional<std::string> ProcProcess::Executable() const
{
    return ReadLinkAt(folder_, "exe");
}

std::optional<std::string> ProcProcess::CommandLine(bool& cut) const
{
    return ReadAt(folder_, "cmdline", kCommandLineCap, cut);
}

std::string ProcProcess::WorkingFolder() const
{
    return ReadLinkAt(folder_, "cwd").value_or(std::string());
}

std::optional<std::string> ProcProcess::Environment(std::string_view name) const
{
    bool cut = false;
    std::optional<std::string> block = ReadAt(folder_, "environ", kEnvironmentCap, cut);
    if (!block) {
        return std::nullopt;
    }
    // A variable cut at the cap is not known.
    if (cut) {
        // Everything after the last NUL is dropped so that a partly read variable cannot match.
        // With no NUL at all, rfind gives npos, npos + 1 wraps to 0, and the block becomes empty.
        block->resize(std::min(block->size(), block->rfind('\0') + 1));
    }
    return EnvironmentValue(*block, name);
}

ProgramStart ProcProcess::ProgramFrom(const std::string& executable, std::string_view commandLine, bool cut,
                                      unsigned long long startTime) const
{
    ProcessView view;
    view.executable = executable;
    view.arguments = SplitCommandLine(commandLine, cut, kMaxArguments);
    // These readers capture this and read only when ProgramOfProcess calls them, so they are
    // usable only while this object lives.
    view.workingFolder = [this] { return WorkingFolder(); };
    view.environment = [this](std::string_view name) { return Environment(name); };
    ProgramStart start = ProgramOfProcess(view);
    start.pid = pid_;
    start.startTime = startTime;
    return start;
}

std::optional<ProgramStart> ProcProcess::Program() const
{
    const std::optional<std::string> executable = Executable();
    if (!executable) {
        return std::nullopt;
    }
    bool cut = false;
    // An unreadable command line counts as empty and an unreadable stat as start time 0; only a
    // missing executable gives none.
    const std::string commandLine = CommandLine(cut).value_or(std::string());
    const std::optional<ProcStat> stat = Stat();
    return ProgramFrom(*executable, commandLine, cut, stat ? stat->startTime : 0);
}

std::optional<ProgramStart> ReadProcessProgram(const std::string& procRoot, pid_t pid)
{
    const int folder = ::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return std::nullopt;
    }
    std::optional<ProgramStart> start;
    if (std::optional<ProcProcess> process = ProcProcess::Open(folder, pid)) {
        start = process->Program();
    }
    ::close(folder);
    return start;
}

} // namespace platform

#pragma once

#include "tests/support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fwtest {

// A made-up /proc tree with the files a look reads (exe, cmdline, stat, cwd, environ, uptime) and the programs'
// files beside it.
class MadeUpProc
{
public:
    struct Process
    {
        Process(std::filesystem::path exe, std::vector<std::string> args, int parentId = 1,
                unsigned long long start = 100, std::filesystem::path folder = {},
                std::vector<std::string> variables = {})
            : executable(std::move(exe)), arguments(std::move(args)), parent(parentId), startTime(start),
              workingFolder(std::move(folder)), environment(std::move(variables))
        {}
        std::filesystem::path executable;
        std::vector<std::string> arguments;
        int parent;
        // Clock ticks since boot.
        unsigned long long startTime;
        std::filesystem::path workingFolder;
        // "NAME=value" lines; no environ file when empty (not ours to read).
        std::vector<std::string> environment;
    };

    MadeUpProc() : files_(std::filesystem::canonical(folder_.Path())) { std::filesystem::create_directories(Root()); }

    std::filesystem::path Root() const { return files_ / "proc"; }
    std::filesystem::path Path(const std::string& relative) const { return files_ / relative; }
    // A file of the made-up system (created, with its folders, when missing), or a symbolic link to one.
    std::filesystem::path File(const std::string& relative) const
    {
        const std::filesystem::path file = files_ / relative;
        if (!std::filesystem::exists(file)) {
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file) << "#!\n";
        }
        return file;
    }
    std::filesystem::path Link(const std::string& relative, const std::filesystem::path& target) const
    {
        const std::filesystem::path link = files_ / relative;
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(target, link);
        return link;
    }

    void Add(int pid, const Process& process) const
    {
        const std::filesystem::path folder = Root() / std::to_string(pid);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::create_symlink(process.executable, folder / "exe");
        if (!process.workingFolder.empty()) {
            std::filesystem::create_symlink(process.workingFolder, folder / "cwd");
        }
        std::string line;
        for (const std::string& argument : process.arguments) {
            line += argument + '\0';
        }
        std::ofstream(folder / "cmdline") << line;
        // After the name: state, parent, group, session, then eleven fields, priority, nice, threads, the
        // interval timer and the start time.
        std::ofstream(folder / "stat") << pid << " (" << process.executable.filename().string() << ") S "
                                       << process.parent << " 1 1 0 0 0 0 0 0 0 0 0 0 0 20 0 1 0 " << process.startTime
                                       << " 0 0\n";
        if (!process.environment.empty()) {
            std::string block;
            for (const std::string& variable : process.environment) {
                block += variable + '\0';
            }
            std::ofstream(folder / "environ") << block;
        }
    }
    void SetUptime(double seconds) const { std::ofstream(Root() / "uptime") << seconds << " 1.00\n"; }

private:
    fwtest::TempFolder folder_{"fw-made-up-proc"};
    std::filesystem::path files_;
};

} // namespace fwtest

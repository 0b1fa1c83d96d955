#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace fwtest {

// Runs check in a child process after prepare has changed what only that process should feel (a limit, the
// user it runs as). Failures of the child's checks are printed by the child and fail the calling test.
inline void InChildProcess(const std::function<bool()>& prepare, const std::function<void()>& check)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (!prepare()) {
            std::fprintf(stderr, "the child process could not be prepared\n");
            std::_Exit(2);
        }
        check();
        std::fflush(stdout);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child process ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks in the child process failed (see above)";
}

// The user (and group) a test runs its checks as when it was started as root.
inline constexpr uid_t kUnprivilegedUser = 65534;

// Runs check as a user whom file permissions bind. Started by such a user, the check runs in place; started
// as root (as CI runs), it runs in a child process that hands the folder and everything in it to an
// unprivileged user and becomes that user, so that a read-only folder or file stops its writes as it would
// stop anyone's but root's.
inline void AsUnprivilegedUser(const std::filesystem::path& folder, const std::function<void()>& check)
{
    if (::geteuid() != 0) {
        check();
        return;
    }
    const auto give = [](const std::filesystem::path& path) {
        return ::lchown(path.c_str(), kUnprivilegedUser, kUnprivilegedUser) == 0;
    };
    ASSERT_TRUE(give(folder)) << folder;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        ASSERT_TRUE(give(entry.path())) << entry.path();
    }
    ASSERT_FALSE(error) << error.message();
    InChildProcess(
        [] {
            return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedUser) == 0 &&
                   ::setuid(kUnprivilegedUser) == 0 && ::geteuid() == kUnprivilegedUser;
        },
        check);
}

} // namespace fwtest

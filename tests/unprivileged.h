// Runs a check as a user without root's power over permissions, so that a mode 000 file
// or a folder the player may not write means for the test what it means for a player.
// The tests run as root on the build machines, and root reads and writes anything.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace unprivileged {

struct Outcome {
    bool ran = false;     // false: no unprivileged user could be had, see why
    std::string why;      // the reason it did not run
    std::string failure;  // "" when the check passed
};

// The user the child becomes when the test runs as root ("nobody" on Debian).
inline constexpr uid_t kUser = 65534;
inline constexpr gid_t kGroup = 65534;

// Runs check (which returns "" or what failed) as an ordinary user. As root: the files
// under `owned` are given to that user first, and the check runs in a forked child that
// drops root; the child's log lines stay in the child. As any other user: in this process.
inline Outcome Run(const std::filesystem::path& owned, const std::function<std::string()>& check) {
    Outcome out;
    if (::geteuid() != 0) {
        out.ran = true;
        out.failure = check();
        return out;
    }
    std::error_code ec;
    if (::lchown(owned.c_str(), kUser, kGroup) != 0) {
        out.why = std::string("cannot give the test folder away: ") + std::strerror(errno);
        return out;
    }
    for (auto it = std::filesystem::recursive_directory_iterator(owned, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (::lchown(it->path().c_str(), kUser, kGroup) != 0) {
            out.why = std::string("cannot give the test files away: ") + std::strerror(errno);
            return out;
        }
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        out.why = "no pipe";
        return out;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        out.why = "no fork";
        return out;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(kUser) != 0)
            ::_exit(77);
        const std::string failure = check();
        if (!failure.empty()) (void)!::write(pipeFds[1], failure.data(), failure.size());
        ::_exit(failure.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) out.failure.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        out.why = "cannot drop root in a child process";
        return out;
    }
    out.ran = true;
    if (!WIFEXITED(status) && out.failure.empty()) out.failure = "the child process crashed";
    return out;
}

}  // namespace unprivileged

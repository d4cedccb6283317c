// A disk that fills up, for the tests of what a failed write does: the body runs in a child
// process whose files cannot grow past a few bytes, so a write past them fails (EFBIG, "File
// too large") as one on a full disk does (ENOSPC). Only that child is limited; what the
// body returns comes back through a pipe, which the limit does not touch.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

inline std::string InAChildWhoseFilesStopAt(rlim_t bytes,
                                            const std::function<std::string()>& body) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no child";
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        const rlimit limit{bytes, bytes};
        std::string said = ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? body() : "no limit";
        for (size_t done = 0; done < said.size();) {
            const ssize_t n = ::write(pipeEnds[1], said.data() + done, said.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0) break;
        out.append(chunk, static_cast<size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return out;
}

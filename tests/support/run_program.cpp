/*
 * Starts a child with fork() and execv(), its output and errors led into two pipes. drain() does
 * all the reading: out() calls it without waiting, and Finish() lets it run until both pipes are
 * closed before it collects the exit status. A pid_ of -1 means there is no child left to signal,
 * kill or wait for.
 */
#include "run_program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace kt::testing {

RunningProgram::RunningProgram(const std::string& path, const std::vector<std::string>& args,
                               const ProgramOptions& options) {
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps these descriptors out of the new program; the copies dup2() makes as 1
    // and 2 do not carry the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw std::runtime_error("pipe failed");
    }
    // Built before the fork, because allocating memory in the child could hang on a lock another
    // thread held.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    // Only async-signal-safe calls between fork and exec: the test may run threads.
    pid_ = fork();
    if (pid_ == 0) {
        // Nothing to read: a program that would ask on a terminal must see none.
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing >= 0) dup2(nothing, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        if (options.user) {
            const uid_t user = *options.user;
            // The groups must change first: after setuid() to an ordinary user the process may no
            // longer change them.
            if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0)
                _exit(kCannotSwitchUser);
            // A build under a private folder (a temporary checkout) is closed to that user.
            if (access(path.c_str(), X_OK) != 0) _exit(kCannotSwitchUser);
        }
        execv(path.c_str(), argv.data());
        // Reached only when execv() fails; _exit() leaves out the exit handlers and buffered
        // output inherited from the test.
        _exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // With the parent's write ends closed, a read can return 0 once the child's side is closed
    // too, which drain() needs to finish.
    fds_[0] = outPipe[0];
    fds_[1] = errPipe[0];
    if (pid_ < 0) {
        ::close(fds_[0]);
        ::close(fds_[1]);
        throw std::runtime_error("cannot start " + path);
    }
}

void RunningProgram::Signal(int signal) {
    if (pid_ > 0) ::kill(pid_, signal);
}

RunningProgram::~RunningProgram() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : fds_)
        if (fd >= 0) ::close(fd);
}

void RunningProgram::drain(int timeoutMs) {
    std::string* sinks[2] = {&result_.out, &result_.err};
    for (;;) {
        // poll() skips a negative descriptor, so one stream can end while the other is still read.
        pollfd fds[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
        if (fds_[0] < 0 && fds_[1] < 0) return;
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (fds_[i] < 0 || !fds[i].revents) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds_[i], buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds_[i]);
                fds_[i] = -1;
            }
        }
    }
}

const std::string& RunningProgram::out() {
    drain(0);
    return result_.out;
}

ProgramResult RunningProgram::Finish() {
    // Output comes before the wait: a child blocked on a full pipe would never exit.
    drain(-1);
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_)
        result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Once waited for, the process number may be given to another process, which a later kill()
    // would hit.
    pid_ = -1;
    return result_;
}

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                         const ProgramOptions& options) {
    return RunningProgram(path, args, options).Finish();
}

} // namespace kt::testing

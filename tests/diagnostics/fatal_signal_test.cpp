/*
 * Tests the fatal-signal handler from outside, since a process that dies of a signal cannot check
 * its own report. A helper forks, runs the crash program with a log path, a failure mode and a
 * rotation limit, and gives back the signal that ended it. The tests then read what the dead
 * process left behind: the report in the log, the marker for the next start, the rotated older
 * log, or the text on stderr when the log cannot be opened.
 */
#include "diagnostics/fatal_signal.h"
#include "diagnostics/log_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kt::diagnostics {
namespace {

using kt::testing::FreshFolder;
using kt::testing::ReadText;

// Runs the crash program and gives the signal that ended it (0 when it exited).
int signalOfCrash(const std::string& logPath, const std::string& mode,
                  const std::string& limit = std::to_string(kLogRotationBytes)) {
    // Under AddressSanitizer the program's own handler is the one being tested.
    // Options given later win, so the outer ones come first.
    std::string asan = "ASAN_OPTIONS=";
    // The options the tests themselves run under are kept and come first, so the four handler
    // switches appended below win over them.
    if (const char* outer = std::getenv("ASAN_OPTIONS")) asan += std::string(outer) + ":";
    asan += "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0";
    const pid_t child = fork();
    if (child == 0) {
        // The crashes are intended, so a core size limit of zero keeps them from leaving core
        // files.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // putenv keeps the pointer and does not copy, so the string must live until execl, which
        // it does here.
        putenv(asan.data());
        execl(KT_CRASH_CHILD_PATH, KT_CRASH_CHILD_PATH, logPath.c_str(), mode.c_str(),
              limit.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied
        // from the test process, and the normal exit makes the function return 0, which matches no
        // expected signal.
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Counts the frames by the "[0x" that opens a frame's address in the report.
std::size_t backtraceFrames(const std::string& log) {
    std::size_t frames = 0;
    for (std::size_t at = log.find("[0x"); at != std::string::npos; at = log.find("[0x", at + 1))
        ++frames;
    return frames;
}

TEST(FatalSignal, TheProcessDiesOfItsSignalAfterAShortReportWithABacktrace) {
    struct Case {
        const char* mode;
        int signal;
        const char* name;
    };
    // The overflow mode ends in SIGSEGV like a null store, but its stack is used up, so a report
    // can only come from a handler that runs on a stack of its own.
    const Case cases[] = {
        {"segv", SIGSEGV, "SIGSEGV"},    {"raise-segv", SIGSEGV, "SIGSEGV"},
        {"abort", SIGABRT, "SIGABRT"},   {"overflow", SIGSEGV, "SIGSEGV"},
        {"raise-bus", SIGBUS, "SIGBUS"}, {"raise-fpe", SIGFPE, "SIGFPE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto path = FreshFolder(std::string("fatal-") + c.mode) / "KT7200 Ostra.log";
        EXPECT_EQ(signalOfCrash(path.string(), c.mode), c.signal);
        const std::string log = ReadText(path);
        // rfind with position 0 can only match at the very start, so the result 0 means that the
        // log begins with this headline.
        EXPECT_EQ(log.rfind("*** FATAL EXCEPTION - Attempting to log system's state ***\n \n"
                            "ERROR INFORMATION\n",
                            0),
                  0u);
        EXPECT_NE(log.find(std::string(" Exception type: ") + c.name + "\n"), std::string::npos);
        EXPECT_NE(log.find("       Severity: * FATAL *\n"), std::string::npos);
        EXPECT_NE(log.find("        Version: 9.8.7\n"), std::string::npos);
        EXPECT_NE(log.find("      Thread ID: "), std::string::npos);
        EXPECT_NE(log.find("    Date & Time: 20"), std::string::npos);
        EXPECT_NE(log.find("      Backtrace: \n"), std::string::npos);
        EXPECT_GE(backtraceFrames(log), 3u) << log;
        // The frames name the program that failed.
        EXPECT_NE(log.find("kt_crash_child"), std::string::npos) << log;
    }
}

TEST(FatalSignal, TheNextStartHearsOnceWhereTheReportWent) {
    const auto path = (FreshFolder("fatal-marker") / "KT7200 Ostra.log").string();
    EXPECT_EQ(TakeCrashMarker(path), std::nullopt) << "no crash yet";
    EXPECT_EQ(signalOfCrash(path, "segv"), SIGSEGV);
    // The first call gives the path of the log and uses the marker up, so the second call finds
    // nothing.
    EXPECT_EQ(TakeCrashMarker(path), path);
    EXPECT_EQ(TakeCrashMarker(path), std::nullopt) << "told once";
}

TEST(FatalSignal, AFullLogMovesAsideAndEarlierReportsStay) {
    const auto path = FreshFolder("fatal-rotation") / "KT7200 Ostra.log";
    // With its newline this line takes 201 bytes, above the limit of 100 handed to the crash
    // program, so the old text must move aside before the report is written.
    const std::string earlier(200, 'x');
    { LogFile(path.string()).WriteLine(earlier); }
    EXPECT_EQ(signalOfCrash(path.string(), "segv", "100"), SIGSEGV);
    EXPECT_EQ(ReadText(RotatedLogPath(path.string())), earlier + "\n");
    EXPECT_NE(ReadText(path).find("SIGSEGV"), std::string::npos);
}

TEST(FatalSignal, AReportThatCannotGoToTheLogGoesToStderr) {
    const auto folder = FreshFolder("fatal-no-folder");
    const auto path = folder / "missing" / "KT7200 Ostra.log";
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int savedErr = dup(STDERR_FILENO);
    // The child inherits stderr across fork and exec, so redirecting it here sends the child's
    // report into the pipe.
    dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[1]);
    const int signal = signalOfCrash(path.string(), "abort");
    // Puts stderr back and thereby closes the last write end in this process. With a write end
    // still open, the read loop below would never see the end of the pipe.
    dup2(savedErr, STDERR_FILENO);
    close(savedErr);
    std::string err;
    char chunk[4096];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        err.append(chunk, n);
    close(pipeEnds[0]);
    EXPECT_EQ(signal, SIGABRT);
    EXPECT_NE(err.find(" Exception type: SIGABRT"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

} // namespace
} // namespace kt::diagnostics

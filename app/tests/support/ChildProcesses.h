#pragma once
// Every process a test starts ends when the test's process ends, however that ends: passed,
// failed, or killed (SIGKILL, as CTest ends a test at its time limit). Every helper that starts a
// process (the session bus, the X server, the accessibility bus, the programs under test) starts
// it through this header.
//
// A program is started in a process group of its own with a guard in it: a small process, forked
// before the program is executed, that blocks reading a pipe whose writing end only the test's
// process holds. When the test's process ends, however it ends, the kernel closes that end, the
// read returns, and the guard kills its whole group: the program, whatever the program started in
// turn (a bus launcher's own bus and the registry that bus starts) and the guard itself. A death
// signal alone (PR_SET_PDEATHSIG) would end neither those grandchildren nor a child whose parent
// thread, not process, ended. While the guard lives the group exists, so the group it kills, and
// the one that `GuardedProcess` kills after its program, is never another that reused the number.
//
// A child that runs the test's own code without executing a program (forkEndingWithThisProcess)
// starts nothing of its own: it asks the kernel for SIGKILL when the test's process ends.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvanta::test {

namespace childdetail {

struct DeathPipe {
    int readEnd = -1;
    int writeEnd = -1;
};

// The pipe that the guards read, made once per process. Both ends close on exec, so that no
// program started from here holds the writing end; nothing is ever written to it.
inline const DeathPipe &deathPipe()
{
    static const DeathPipe pipe = [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe2");
        return DeathPipe{ends[0], ends[1]};
    }();
    return pipe;
}

// What runs between fork and exec runs in a copy of a process with many threads, any of which
// may have held a lock of the C library or of a sanitizer at the fork: only system calls, made
// directly, are safe there (glibc's fork() would take the allocator's locks first).
inline long fork() noexcept
{
    return ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
}

[[noreturn]] inline void exitNow(int code) noexcept
{
    for (;;)
        ::syscall(SYS_exit_group, code);
}

// The guard: keeps nothing of the test open (not its output, so that whoever reads that sees its
// end with the test's), holds off the signals that end a process politely (a script that signals
// its own group at its end must not end the guard), and waits for the end of the test's process.
[[noreturn]] inline void guard(int readEnd) noexcept
{
    ::syscall(SYS_prctl, PR_SET_NAME, "child-guard", 0, 0, 0);
    unsigned long blocked = 0;
    for (const int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2})
        blocked |= 1UL << (number - 1);
    ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &blocked, 0, sizeof blocked);
    const long null = ::syscall(SYS_openat, AT_FDCWD, "/dev/null", O_RDWR, 0);
    for (int fd = 0; fd < 3; ++fd) {
        if (null >= 0 && null != fd)
            ::syscall(SYS_dup3, null, fd, 0);
    }
    // The pipe's reading end as descriptor 3, and nothing above it (the writing end included).
    if (readEnd != 3 && ::syscall(SYS_dup3, readEnd, 3, 0) < 0)
        exitNow(1);
    if (::syscall(SYS_close_range, 4U, ~0U, 0) != 0) {
        for (int fd = 4; fd < 4096; ++fd)
            ::syscall(SYS_close, fd);
    }
    char buffer[16];
    for (;;) {
        const long n = ::syscall(SYS_read, 3, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 && errno != EINTR)
            exitNow(1); // cannot tell the test's end: better no guard than one that kills early
    }
    ::syscall(SYS_kill, 0, SIGKILL);
    exitNow(0);
}

// In the child before exec: a group of its own, and its guard. The guard is forked by a middle
// process that ends at once, so that it is nobody's child in the program's own tree (a program
// that waits for all its children, as a shell's `wait` does, does not wait for it).
inline void joinGuardedGroup(DeathPipe pipe) noexcept
{
    if (::syscall(SYS_setpgid, 0, 0) != 0)
        exitNow(127);
    const long middle = fork();
    if (middle < 0)
        exitNow(127);
    if (middle == 0) {
        const long guardPid = fork();
        if (guardPid == 0)
            guard(pipe.readEnd);
        exitNow(guardPid > 0 ? 0 : 1);
    }
    int status = 0;
    while (::syscall(SYS_wait4, middle, &status, 0, 0) < 0) {
        if (errno != EINTR)
            exitNow(127);
    }
    // Without its guard the program does not run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        exitNow(127);
}

} // namespace childdetail

// Makes the next start of `process` run its program in a guarded process group of its own, as
// described above. A child process modifier set before this call still runs, after it.
inline void endWithThisProcess(QProcess &process)
{
    const childdetail::DeathPipe pipe = childdetail::deathPipe();
    std::function<void()> own = process.childProcessModifier();
    process.setChildProcessModifier([pipe, own = std::move(own)] {
        childdetail::joinGuardedGroup(pipe);
        if (own)
            own();
    });
}

// fork() for a child that runs the test's own code, then exits: the child gets SIGKILL when the
// test's process ends. The kernel sends it when the thread that forked ends, not the process, so
// only the main thread may call this; a child whose parent had already ended before it asked ends
// at once.
inline pid_t forkEndingWithThisProcess()
{
    if (::gettid() != ::getpid())
        throw std::logic_error("a child ending with the test is forked from the main thread");
    const childdetail::DeathPipe pipe = childdetail::deathPipe();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
        // The guards wait for the test's end, not for this child's.
        ::close(pipe.writeEnd);
    }
    return pid;
}

// The state letter of a process as /proc shows it ('T' stopped, 'Z' ended and waiting to be
// collected, ...), or 0 when there is no such process.
inline char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ...": the state follows the name's closing parenthesis.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : 0;
}

// Whether the process has ended: no such process, or one that ended and waits to be collected
// (an orphan's zombie, which not every init collects at once).
inline bool processGone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH)
        return true;
    const char state = processState(pid);
    return state == 0 || state == 'Z';
}

// A program started as a child that ends, with everything it started, when this object goes or
// when the test's process ends, whichever comes first.
class GuardedProcess {
public:
    GuardedProcess() = default;
    ~GuardedProcess() { end(); }
    GuardedProcess(const GuardedProcess &) = delete;
    GuardedProcess &operator=(const GuardedProcess &) = delete;

    // Set channels, environment and a modifier of its own here before start().
    QProcess &process() { return process_; }

    // Starts the program and waits until it runs; false when it did not start within `limit`.
    bool start(const QString &program, const QStringList &arguments,
               std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        endWithThisProcess(process_);
        process_.start(program, arguments);
        if (!process_.waitForStarted(int(limit.count())))
            return false;
        group_ = pid_t(process_.processId());
        return true;
    }

    // Ends the program if it still runs (SIGTERM, then SIGKILL after `grace`), then whatever is
    // left of its group, its guard included.
    void end(std::chrono::milliseconds grace = std::chrono::seconds(10))
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(int(grace.count()))) {
                process_.kill();
                process_.waitForFinished(-1);
            }
        }
        if (group_ > 0)
            ::kill(-group_, SIGKILL);
        group_ = 0;
    }

private:
    QProcess process_;
    pid_t group_ = 0; // the program's process group while its guard holds it
};

} // namespace orvanta::test

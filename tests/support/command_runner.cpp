// Real processes for the tests, with pipes for their output and a deadline.
#include "command_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Forks a child whose input is /dev/null and whose two outputs are pipes, then has finish() empty
// both pipes until they end or the deadline passes, reap the child and return its Outcome. Setup
// and exec failures in the child reach the parent only as exit codes 126 and 127. A Running that
// is never finished is killed by its destructor. underStrace() only builds an argument list for
// such a run.
extern char** environ;

namespace qeltest {
namespace {

// The pointers borrow from `strings`, which must outlive them unchanged; exec needs the null at
// the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

[[noreturn]] void execChild(Command command, int out, int err) {
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    // dup2() clears close-on-exec on the new descriptors, so 0 to 2 survive exec while the pipes'
    // original ends close.
    if (null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (command.inChild) command.inChild();
    std::vector<char*> argv = pointers(command.argv);
    if (!command.env) {
        execvp(argv[0], argv.data());
    } else {
        std::vector<char*> envp = pointers(*command.env);
        // The program is looked up on the PATH of this process, not on the one in envp.
        execvpe(argv[0], argv.data(), envp.data());
    }
    // Reached only if exec fails; _exit() skips the exit handlers and stdio buffers inherited from
    // the test program.
    _exit(127);
}

// Reads what is there; false once the pipe is at its end.
bool drain(int fd, std::string* into) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    into->append(buffer, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const Outcome& outcome) {
    if (outcome.timedOut) os << "timed out, ";
    if (outcome.signal != 0) {
        os << "killed by signal " << outcome.signal;
    } else {
        os << "exit " << outcome.exitCode;
    }
    return os << "; stdout [" << outcome.out << "] stderr [" << outcome.err << "]";
}

Running::Running(const Command& command) {
    int out[2];
    int err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid_ == 0) execChild(command, out[1], err[1]);
    // While the parent holds a write end, the pipe never reaches its end and finish() would run
    // into its deadline.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

Running::~Running() {
    if (pid_ > 0) finish(std::chrono::milliseconds(0));
}

Outcome Running::finish(std::chrono::milliseconds timeout) {
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    std::string* into[2] = {&outcome.out, &outcome.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a millisecond counts as 0 and times out, and poll() never gets a negative
        // timeout, which would wait for ever.
        if (left.count() <= 0) {
            outcome.timedOut = true;
            kill(pid_, SIGKILL);
            // Does not wait for the pipes to end, since a descendant may still hold them open.
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !drain(fds[i].fd, into[i])) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    for (const pollfd& p : fds) {
        if (p.fd >= 0) close(p.fd);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // Keeps the destructor from reaping again; finish() is good for one call.
    pid_ = -1;
    outcome.maxResidentKiB = usage.ru_maxrss;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    return outcome;
}

Outcome run(const Command& command, std::chrono::milliseconds timeout) {
    Running running(command);
    return running.finish(timeout);
}

std::vector<std::string> underStrace(const std::vector<std::string>& options, const std::vector<std::string>& argv,
                                     bool followForks) {
    // LeakSanitizer cannot work in a traced process; the other checks stay.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The last setting wins, so this one goes after the inherited options.
    const std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0";
    std::vector<std::string> result = {"strace", "-qq", "-E", asanOptions, "-o", "/dev/null"};
    if (followForks) result.insert(result.begin() + 1, "-f");
    result.insert(result.end(), options.begin(), options.end());
    result.insert(result.end(), argv.begin(), argv.end());
    return result;
}

}  // namespace qeltest

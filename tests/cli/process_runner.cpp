#include "process_runner.h"

#include <grp.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qeltest {
namespace {

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::vector<std::string> baseEnvironment() {
    std::vector<std::string> env = {"PATH=" + binDir() + ":/usr/sbin:/usr/bin:/sbin:/bin",
                                    "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

constexpr unsigned kSameUser = ~0u;

[[noreturn]] void execChild(unsigned uid, const std::string& path,
                            const std::vector<std::string>& args,
                            const std::vector<std::string>& env, int out, int err) {
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    if (uid != kSameUser && (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
                             setresuid(uid, uid, uid) != 0)) {
        _exit(126);
    }
    std::vector<std::string> argStore = {path};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStore) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    std::vector<char*> envp;
    for (std::string& entry : envStore) envp.push_back(entry.data());
    envp.push_back(nullptr);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
}

}  // namespace

std::string binDir() { return QELTEST_BIN_DIR; }
std::string qeltcpPath() { return binDir() + "/qeltcp"; }

Finished runProgramAs(unsigned uid, const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = baseEnvironment();
    for (const std::string& entry : extraEnv) {
        // A variable given again replaces the base one: the program would see only the first.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&name](const std::string& base) { return base.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(entry);
    }
    const int out = memfd_create("out", MFD_CLOEXEC);
    const int err = memfd_create("err", MFD_CLOEXEC);
    if (out < 0 || err < 0) throw std::runtime_error(std::strerror(errno));
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error(std::strerror(errno));
    if (child == 0) execChild(uid, path, args, env, out, err);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    Finished finished{WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status),
                      readAll(out), readAll(err)};
    close(out);
    close(err);
    return finished;
}

Finished runProgram(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
    return runProgramAs(kSameUser, path, args, env);
}

Finished runQeltcp(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return runProgram(qeltcpPath(), args, env);
}

}  // namespace qeltest

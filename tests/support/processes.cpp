/*
 * Answers questions about a process from its /proc entries: the fd links, the exe link and the
 * stat line. Each query looks once and gives false or 0 when the entry cannot be read. That lets
 * waitFor poll one until the state comes.
 */
#include "processes.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "sandbox_env.h"

namespace qeltest {

bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        // Checked only after the condition failed, so a condition that already holds returns
        // without sleeping.
        if (std::chrono::steady_clock::now() > deadline) return false;
        usleep(1000);
    }
    return true;
}

bool hasOpen(pid_t pid, const std::string& path) {
    const std::string fdDir = "/proc/" + std::to_string(pid) + "/fd/";
    DIR* dir = opendir(fdDir.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        char target[PATH_MAX] = {};
        const std::string link = fdDir + entry->d_name;
        // readlink adds no terminator; the zeroed array and the spared byte supply it. The
        // comparison is textual, so path must be absolute and free of symbolic links.
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && target == path) found = true;
    }
    closedir(dir);
    return found;
}

bool runsProgram(pid_t pid, const std::string& path) {
    char program[PATH_MAX];
    char exe[PATH_MAX] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    return realpath(path.c_str(), program) != nullptr && readlink(link.c_str(), exe, sizeof exe - 1) > 0 &&
           std::string(exe) == program;
}

pid_t parentOf(pid_t pid) {
    // "pid (command) state ppid ...": the command may hold blanks, not ")".
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) return 0;
    // "42 (my prog) S 7 ..." leaves " S 7 ...", which gives parent 7.
    std::istringstream rest(stat.substr(end + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

}  // namespace qeltest

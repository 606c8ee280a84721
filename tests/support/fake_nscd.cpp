// Stands in for the name-service cache daemon's command in the tests. It
// records how it was run, and the state of the command that ran it, in
// /tmp/nscd.log, and exits with the number in /tmp/nscd.exit (0 without;
// a negative number -N: it is ended by signal N).
// Where /tmp/nscd.hang exists, it never ends by itself instead, and
// ignores every signal that it can.
//   args=-i services
//   env=                          (its environment, entries joined by " ")
//   fds=0 1 2                     (its open descriptors)
//   ids=RUID EUID
//   gids=RGID EGID
//   groups=GID ...                (its supplementary groups)
//   cwd=/
//   pid=PID
//   parent-core=SOFT HARD         (the parent's core file size limit)
//   parent-umask=0022
//   parent-cmdline=ARG ARG ...
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace {

std::string openDescriptors() {
    std::string fds;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return "?";
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::atoi(name.c_str()) == dirfd(dir)) continue;
        fds += (fds.empty() ? "" : " ") + name;
    }
    closedir(dir);
    return fds;
}

// The value of the line of /proc/PID/FILE that begins with key.
std::string procLine(const std::string& file, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(getppid()) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream words(line.substr(key.size()));
        std::string word, value;
        while (words >> word) value += (value.empty() ? "" : " ") + word;
        return value;
    }
    return "?";
}

std::string supplementaryGroups() {
    gid_t groups[256];
    const int count = getgroups(256, groups);
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? " " : "") + std::to_string(groups[i]);
    return text;
}

std::string workingDirectory() {
    char dir[4096] = {};
    return getcwd(dir, sizeof dir) != nullptr ? dir : "?";
}

std::string parentCommandLine() {
    std::ifstream in("/proc/" + std::to_string(getppid()) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text) {
        if (c == '\0') c = ' ';
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // All of it is taken before the record is opened, which is a descriptor too.
    std::string args, env;
    for (int i = 1; i < argc; ++i) args += (i > 1 ? " " : "") + std::string(argv[i]);
    for (char** e = environ; *e != nullptr; ++e) env += (env.empty() ? "" : " ") + std::string(*e);
    std::ostringstream record;
    record << "args=" << args << "\n"
           << "env=" << env << "\n"
           << "fds=" << openDescriptors() << "\n"
           << "ids=" << getuid() << " " << geteuid() << "\n"
           << "gids=" << getgid() << " " << getegid() << "\n"
           << "groups=" << supplementaryGroups() << "\n"
           << "cwd=" << workingDirectory() << "\n"
           << "pid=" << getpid() << "\n"
           << "parent-core=" << procLine("limits", "Max core file size") << "\n"
           << "parent-umask=" << procLine("status", "Umask:") << "\n"
           << "parent-cmdline=" << parentCommandLine() << "\n";
    std::ofstream("/tmp/nscd.log") << record.str();
    if (std::ifstream("/tmp/nscd.hang")) {
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_IGN);
        for (;;) pause();
    }
    int status = 0;
    std::ifstream exitFile("/tmp/nscd.exit");
    exitFile >> status;
    if (status < 0) kill(getpid(), -status);
    return status;
}

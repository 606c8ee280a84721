/*
 * Times each way of adding one service entry to a services file, along with the separate costs
 * that the ways are compared against. Each add function first puts the given text in place and
 * flushes it, then takes the clock around the work alone, and afterwards checks that exactly the
 * entry was appended, so neither preparation nor checking counts. Times come back in seconds, and
 * a failure ends the process through `die`. `loadPlugin` has to come before `pluginAdd`, and
 * `prepareAugtool` before `augtoolAdd`, which reads the command file it writes.
 */
#include "add_runs.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_texts.h"
#include "common/descriptor_io.h"
#include "common/services_paths.h"
#include "services/svce_record.h"

namespace qelbench {

// Must not occur in the measured text: `main` and `nameLookup` both stop if it does, and
// `checkAdded` recognises the new line by it.
const char* const kService = "qelcdb1";
// Used twice: `measureIn` writes it to the sandbox's token file, and the copy way passes it on the
// command line.
const char* const kToken = "AddBench0Token42";

namespace {

constexpr const char* kInstance = "db1";
constexpr uint32_t kPort = 61234;
constexpr const char* kComment = "Connection port for QEL instance db1";
constexpr const char* kServices = caproiftcp::kServicesPath;
// A tree of its own, so augtool edits a services file here and leaves the one in /etc alone.
constexpr const char* kAugRoot = "/tmp/augroot";
constexpr const char* kAugCommands = "/tmp/augadd.cmds";
constexpr const char* kFloorBackup = "/tmp/services.0";
constexpr const char* kFloorCopy = "/tmp/services.1";

void writeAll(int fd, const std::string& path, const std::string& text) {
    // The error number is the return value here, so the message is made from it and not from
    // errno.
    const int error = caproiftcp::writeWhole(fd, text);
    if (error != 0) die("cannot write " + path + ": " + std::strerror(error));
}

// The file made afresh from `text` and, behind it, `more`.
void writeFile(const std::string& path, const std::string& text, const std::string& more = "") {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) die("cannot create " + path + ": " + std::strerror(errno));
    writeAll(fd, path, text);
    writeAll(fd, path, more);
    // Checked because some file systems report a failed write only at close.
    if (close(fd) != 0) die("cannot close " + path + ": " + std::strerror(errno));
}

void flush(const char* path) {
    // Read-only is enough for fsync, and it lets the same function flush directories, which cannot
    // be opened for writing.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) die(std::string("cannot flush ") + path + ": " + std::strerror(errno));
    close(fd);
}

// A file written and flushed, with its directory, so that no run pays for
// writing back what the one before it left.
void writeFlushed(const std::string& path, const std::string& text) {
    writeFile(path, text);
    flush(path.c_str());
    flush(path.substr(0, path.rfind('/')).c_str());
}

std::string readOrDie(const std::string& path) {
    std::string error;
    const std::string text = readText(path, &error);
    if (!error.empty()) die(error);
    return text;
}

// The scratch /etc/services as `text`. The backup and the lock file of the
// last install stay, as they stay on a real machine.
void freshServices(const std::string& text) {
    // Either file may be absent, so the result of unlink is ignored.
    for (const char* name : {caproiftcp::kServicesNewPath, caproiftcp::kServicesBackupWorkPath}) unlink(name);
    writeFlushed(kServices, text);
}

// The file now holds the original and, after it, one line of the entry.
void checkAdded(const std::string& path, const std::string& original, const char* who) {
    const std::string after = readOrDie(path);
    // A file shorter than the original gives an empty remainder, which then fails the line count;
    // substr with a start past the end would throw instead.
    const std::string added = after.size() > original.size() ? after.substr(original.size()) : "";
    const bool ok = after.compare(0, original.size(), original) == 0 && lineCount(added) == 1 &&
                    added.find(kService) != std::string::npos &&
                    added.find(std::to_string(kPort) + "/tcp") != std::string::npos;
    if (!ok) die(std::string(who) + " did not leave the file with the entry appended");
}

// Runs a command with its output thrown away; the wall time, or dies.
double runProcess(const std::vector<std::string>& words, const char* who) {
    // Taken before the fork, so the time covers process creation, exec, the run and the wait for
    // its end.
    const double start = now();
    const pid_t child = fork();
    if (child < 0) die(std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        // Standard error stays connected, so the program's own messages and the one below can
        // still be seen.
        dup2(null, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "add_bench: cannot run %s: %s\n", argv[0], std::strerror(errno));
        // _exit leaves the stdio buffers copied from the parent unwritten; `measure` may hold a
        // half-printed line there, which exit would print a second time.
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        die(std::string(who) + " failed (status " + std::to_string(status) + ")");
    }
    return seconds;
}

std::string readServicesOnce() {
    const int fd = open(kServices, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) die(std::string("cannot open ") + kServices);
    std::string text;
    if (caproiftcp::readWhole(fd, caproiftcp::kNoReadLimit, &text, static_cast<std::size_t>(st.st_size)) !=
        caproiftcp::WholeRead::kOk) {
        die(std::string("cannot read ") + kServices + ": " + std::strerror(errno));
    }
    close(fd);
    return text;
}

}  // namespace

// In the sandbox child the status 1 makes `measureOn` end the whole benchmark too.
void die(const std::string& what) {
    std::fprintf(stderr, "add_bench: %s\n", what.c_str());
    std::exit(1);
}

// The steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// only differences between two calls mean anything.
double now() {
    using std::chrono::steady_clock;
    return std::chrono::duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The handle is never closed, because the returned table points into the library. RTLD_NOW
// resolves the functions at load, outside the timed calls, and RTLD_LOCAL keeps the symbols of two
// builds loaded side by side apart.
proIfTable loadPlugin(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) die(std::string("cannot load the plug-in: ") + dlerror());
    auto init = reinterpret_cast<int32_t (*)(void*, proIfTable*)>(dlsym(handle, "caProIfTcpInit"));
    proIfTable table{};
    if (init == nullptr || init(nullptr, &table) != 0 || table.add == nullptr) {
        die("caProIfTcpInit is missing or failed");
    }
    return table;
}

void prepareAugtool() {
    mkdir(kAugRoot, 0755);
    mkdir((std::string(kAugRoot) + "/etc").c_str(), 0755);
    const std::string entry = "/files/etc/services/service-name";
    // The order matters: `last()+1` creates a new node, and from then on `last()` names that node,
    // so port, protocol and comment all land on it. Nothing reaches the file before `save`.
    writeFile(kAugCommands, "set " + entry + "[last()+1] " + kService + "\n" + "set " + entry + "[last()]/port " +
                                std::to_string(kPort) + "\n" + "set " + entry + "[last()]/protocol tcp\n" + "set " +
                                entry + "[last()]/#comment \"" + kComment + "\"\n" + "save\n");
}

double pluginAdd(const proIfTable& table, const std::string& text) {
    freshServices(text);
    tcpipRecord rec;
    // Fields not set below go to the plug-in as zero.
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.instanceName, kInstance);
    std::strcpy(rec.serviceName, kService);
    rec.port = kPort;
    const double start = now();
    const int32_t result = table.add(&rec);
    const double seconds = now() - start;
    if (result != 0) die("the plug-in's add returned " + std::to_string(result));
    checkAdded(kServices, text, "the plug-in");
    return seconds;
}

// `installer` is a command line that lacks only its last argument, the path of the copy, which is
// appended here.
double floorAdd(const std::string& text, const std::string& installer) {
    freshServices(text);
    // Built in the first call and before the clock starts, so it is in no run's time.
    static const std::string line = entryLine(kService, kPort, kInstance);
    const double start = now();
    const std::string current = readServicesOnce();
    writeFile(kFloorBackup, current);
    writeFile(kFloorCopy, current, line);
    const int status = std::system((installer + " " + kFloorCopy).c_str());
    // Removing the copies belongs to the timed work, and it comes before the status check so that
    // a failed installer does not leave them behind.
    unlink(kFloorBackup);
    unlink(kFloorCopy);
    const double seconds = now() - start;
    const std::string name = installer.substr(0, installer.find(' '));
    if (status != 0) die(name + " failed (status " + std::to_string(status) + ")");
    checkAdded(kServices, text, name.c_str());
    return seconds;
}

double augtoolAdd(const std::string& augtool, const std::string& text) {
    const std::string file = std::string(kAugRoot) + "/etc/services";
    writeFlushed(file, text);
    // With `-r` the path /etc/services is taken below the scratch root; `-A` stops the automatic
    // loading of lenses and files, and `-t` names the single lens and file to load.
    const double seconds = runProcess(
        {augtool, "-r", kAugRoot, "-A", "-t", "Services.lns incl /etc/services", "-f", kAugCommands}, "augtool");
    checkAdded(file, text, "augtool");
    return seconds;
}

double qeltcpAdd(const std::string& qeltcp, const std::string& text) {
    freshServices(text);
    // Process start and exit are in this time, unlike in `pluginAdd`, which times a call within
    // this process.
    const double seconds = runProcess({qeltcp, "add", kInstance, kService, std::to_string(kPort)}, "qeltcp add");
    checkAdded(kServices, text, "qeltcp add");
    return seconds;
}

double nameLookup(const std::string& text) {
    freshServices(text);
    const double start = now();
    // The name is absent, so a search of the file has to go through to its end, as it does before
    // an add.
    const servent* found = getservbyname(kService, "tcp");
    const double seconds = now() - start;
    if (found != nullptr) die(std::string("the file already names ") + kService);
    return seconds;
}

// Only the number of lines in `text` counts; no file is touched.
double bareNodes(const std::string& text) {
    const std::size_t lines = lineCount(text);
    const double start = now();
    svceRecord* head = nullptr;
    svceRecord* last = nullptr;
    for (std::size_t i = 0; i < lines; ++i) {
        // The zero fill also makes `next` null, so the newest node always ends the list.
        auto* node = static_cast<svceRecord*>(std::calloc(1, sizeof(svceRecord)));
        if (node == nullptr) die("no memory for a node");
        node->line[0] = '#';  // the node is used, as the reader's are
        (last == nullptr ? head : last->next) = node;
        last = node;
    }
    // Last to first, as caProIfTcpFreeMemory releases them: reversed, then
    // released from the new head.
    svceRecord* reversed = nullptr;
    // Turns the links round in place: 1-2-3 becomes 3-2-1, so the last node allocated is the first
    // released.
    while (head != nullptr) {
        svceRecord* next = head->next;
        head->next = reversed;
        reversed = head;
        head = next;
    }
    while (reversed != nullptr) {
        // Read before the free, since the node may not be touched afterwards.
        svceRecord* next = reversed->next;
        std::free(reversed);
        reversed = next;
    }
    return now() - start;
}

double startOnly(const std::string& command) {
    const double start = now();
    const int status = std::system((command + " 2>/dev/null").c_str());
    const double seconds = now() - start;
    // Status 1 is the expected refusal. A program the shell cannot find gives 127 and stops the
    // benchmark, so a failed start is never recorded as a fast one.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) {
        die(command + " alone did not end with its usage status (" + std::to_string(status) + ")");
    }
    return seconds;
}

}  // namespace qelbench

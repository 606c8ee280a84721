// One added line, three ways, side by side on the same services files:
//   plug-in  caProIfTcpAdd through the entry table of the dlopen'ed plug-in,
//            timed around the call as a host sees it: the read, the edit,
//            the temporary copy and the real qelcacpy that installs it;
//   qeltcp   `qeltcp add` as a whole process (start, loading the plug-in,
//            the same call, its report);
//   augtool  `augtool` with only its Services lens loaded, adding the same
//            entry and saving, as a whole process.
// Each round runs the three in turn, the order rotated from round to round,
// every one on a fresh copy of the same file. The program runs inside the
// sandbox: the plug-in and qeltcp edit the scratch /etc/services, and
// augtool is given a root folder of its own in the private /tmp.
//
//   add_bench [--runs N] [--lines M] [--augtool PATH] FILE
//   add_bench --lines M --write-grown OUT FILE
//
// measures on FILE and on FILE grown to M lines (50,000 unless told) by
// repeating its entry lines with renamed services; --lines 0 skips the
// grown file. Prints every run, then the medians and the ratios. With
// --write-grown it only writes the grown file to OUT, for timing the
// commands by other means.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_config.h"
#include "caproiftcp.h"
#include "sandbox.h"

namespace {

constexpr const char* kInstance = "db1";
constexpr const char* kService = "qelcdb1";
constexpr uint32_t kPort = 61234;
constexpr const char* kComment = "Connection port for QEL instance db1";
constexpr const char* kAugRoot = "/tmp/augroot";
constexpr const char* kAugCommands = "/tmp/augadd.cmds";

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "add_bench: %s\n", what.c_str());
    std::exit(1);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) die("cannot write " + path);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool isEntry(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] != '#';
}

// The entry line with its name and aliases (every word before the comment
// but the port) given the suffix; spacing and comment as they were.
std::string renamed(const std::string& line, const std::string& suffix) {
    const std::size_t hash = line.find('#');
    const std::size_t dataEnd = hash == std::string::npos ? line.size() : hash;
    std::string out;
    int word = 0;
    std::size_t i = 0;
    while (i < dataEnd) {
        if (line[i] == ' ' || line[i] == '\t') {
            out += line[i++];
            continue;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", i), dataEnd);
        out.append(line, i, end - i);
        if (word++ != 1) out += suffix;
        i = end;
    }
    out.append(line, dataEnd, std::string::npos);
    return out;
}

// The file, then its entry lines again and again with the services renamed
// ("-c2", "-c3", ...), until it has `lines` lines.
std::string grown(const std::string& text, std::size_t lines) {
    const std::vector<std::string> all = splitLines(text);
    std::vector<std::string> entries;
    std::copy_if(all.begin(), all.end(), std::back_inserter(entries), isEntry);
    if (entries.empty()) die("the file has no entry lines to repeat");
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out += '\n';
    std::size_t count = all.size();
    for (int copy = 2; count < lines; ++copy) {
        const std::string suffix = "-c" + std::to_string(copy);
        for (std::size_t i = 0; i < entries.size() && count < lines; ++i, ++count) {
            out += renamed(entries[i], suffix) + "\n";
        }
    }
    return out;
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

double now() {
    using std::chrono::steady_clock;
    return std::chrono::duration<double>(steady_clock::now().time_since_epoch()).count();
}

proIfTable loadPlugin() {
    void* handle = dlopen(CAPROIFTCP_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) die(std::string("cannot load the plug-in: ") + dlerror());
    auto init = reinterpret_cast<int32_t (*)(void*, proIfTable*)>(dlsym(handle, "caProIfTcpInit"));
    proIfTable table{};
    if (init == nullptr || init(nullptr, &table) != 0 || table.add == nullptr) {
        die("caProIfTcpInit is missing or failed");
    }
    return table;
}

// The scratch /etc/services as `text`, with none of the copy command's
// backup, work or lock files left from the last run.
void freshServices(const std::string& text) {
    for (const char* name : {"/etc/services-", "/etc/services+", "/etc/services-+",
                             "/etc/services.lock"}) {
        unlink(name);
    }
    writeFile("/etc/services", text);
}

// The file now holds the original and, after it, one line of the entry.
void checkAdded(const std::string& path, const std::string& original, const char* who) {
    const std::string after = readFile(path);
    const std::string added = after.size() > original.size() ? after.substr(original.size()) : "";
    const bool ok = after.compare(0, original.size(), original) == 0 &&
                    lineCount(added) == 1 && added.find(kService) != std::string::npos &&
                    added.find(std::to_string(kPort) + "/tcp") != std::string::npos;
    if (!ok) die(std::string(who) + " did not leave the file with the entry appended");
}

// Runs a command with its output thrown away; the wall time, or dies.
double runProcess(const std::vector<std::string>& words, const char* who) {
    const double start = now();
    const pid_t child = fork();
    if (child < 0) die(std::string("fork: ") + std::strerror(errno));
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        std::fprintf(stderr, "add_bench: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    const double seconds = now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        die(std::string(who) + " failed (status " + std::to_string(status) + ")");
    }
    return seconds;
}

double pluginAdd(const proIfTable& table, const std::string& text) {
    freshServices(text);
    tcpipRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.instanceName, kInstance);
    std::strcpy(rec.serviceName, kService);
    rec.port = kPort;
    const double start = now();
    const int32_t result = table.add(&rec);
    const double seconds = now() - start;
    if (result != 0) die("the plug-in's add returned " + std::to_string(result));
    checkAdded("/etc/services", text, "the plug-in");
    return seconds;
}

double qeltcpAdd(const std::string& text) {
    freshServices(text);
    const double seconds =
        runProcess({QELTCP_PATH, "add", kInstance, kService, std::to_string(kPort)}, "qeltcp add");
    checkAdded("/etc/services", text, "qeltcp add");
    return seconds;
}

double augtoolAdd(const std::string& augtool, const std::string& text) {
    const std::string file = std::string(kAugRoot) + "/etc/services";
    writeFile(file, text);
    const double seconds = runProcess(
        {augtool, "-r", kAugRoot, "-A", "-t", "Services.lns incl /etc/services", "-f",
         kAugCommands},
        "augtool");
    checkAdded(file, text, "augtool");
    return seconds;
}

void prepareAugtool() {
    mkdir(kAugRoot, 0755);
    mkdir((std::string(kAugRoot) + "/etc").c_str(), 0755);
    const std::string entry = "/files/etc/services/service-name";
    writeFile(kAugCommands, "set " + entry + "[last()+1] " + kService + "\n" +
                                "set " + entry + "[last()]/port " + std::to_string(kPort) + "\n" +
                                "set " + entry + "[last()]/protocol tcp\n" +
                                "set " + entry + "[last()]/#comment \"" + kComment + "\"\n" +
                                "save\n");
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
    const char* name;
    std::vector<double> seconds;
};

struct Measured {
    std::size_t lines;
    Series plugin{"plug-in", {}}, qeltcp{"qeltcp", {}}, augtool{"augtool", {}};
};

Measured measure(const proIfTable& table, const std::string& augtool, const std::string& text,
                 int runs) {
    Measured m;
    m.lines = lineCount(text);
    std::printf("%zu lines, %d runs after a warm-up:\n", m.lines, runs);
    for (int round = -1; round < runs; ++round) {  // round -1 is the warm-up
        double t[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int which = (k + std::max(round, 0)) % 3;
            if (which == 0) t[0] = pluginAdd(table, text);
            if (which == 1) t[1] = qeltcpAdd(text);
            if (which == 2) t[2] = augtoolAdd(augtool, text);
        }
        std::printf("  %s  plug-in %8.2f ms   qeltcp %8.2f ms   augtool %9.1f ms\n",
                    round < 0 ? "warm-up" : "run    ", t[0] * 1e3, t[1] * 1e3, t[2] * 1e3);
        std::fflush(stdout);
        if (round < 0) continue;
        m.plugin.seconds.push_back(t[0]);
        m.qeltcp.seconds.push_back(t[1]);
        m.augtool.seconds.push_back(t[2]);
    }
    return m;
}

void report(const std::vector<Measured>& all) {
    std::printf("\nmedians (min - max), ms:\n");
    for (const Measured& m : all) {
        std::printf("  %zu lines\n", m.lines);
        for (const Series* s : {&m.plugin, &m.qeltcp, &m.augtool}) {
            const auto [lo, hi] = std::minmax_element(s->seconds.begin(), s->seconds.end());
            std::printf("    %-8s %10.2f  (%.2f - %.2f)\n", s->name, median(s->seconds) * 1e3,
                        *lo * 1e3, *hi * 1e3);
        }
        std::printf("    augtool / plug-in %.0f, augtool / qeltcp %.0f\n",
                    median(m.augtool.seconds) / median(m.plugin.seconds),
                    median(m.augtool.seconds) / median(m.qeltcp.seconds));
    }
    if (all.size() == 2) {
        const Measured &a = all[0], &b = all[1];
        std::printf("\nfrom %zu to %zu lines (x%.2f): plug-in x%.2f, qeltcp x%.2f, augtool x%.2f\n",
                    a.lines, b.lines, double(b.lines) / double(a.lines),
                    median(b.plugin.seconds) / median(a.plugin.seconds),
                    median(b.qeltcp.seconds) / median(a.qeltcp.seconds),
                    median(b.augtool.seconds) / median(a.augtool.seconds));
    }
}

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: add_bench [--runs N] [--lines M] [--augtool PATH] FILE\n"
                 "       add_bench --lines M --write-grown OUT FILE\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::size_t lines = 50000;
    std::string augtool = "augtool";
    std::string file;
    std::string grownOut;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--runs" && hasValue) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--lines" && hasValue) {
            lines = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--augtool" && hasValue) {
            augtool = argv[++i];
        } else if (arg == "--write-grown" && hasValue) {
            grownOut = argv[++i];
        } else if (arg.empty() || arg[0] == '-' || !file.empty()) {
            usage();
        } else {
            file = arg;
        }
    }
    if (file.empty() || runs < 1) usage();
    std::vector<std::string> texts = {readFile(file)};
    if (texts[0].empty() || texts[0].back() != '\n') texts[0] += '\n';
    if (lines > lineCount(texts[0])) texts.push_back(grown(texts[0], lines));
    if (!grownOut.empty()) {
        writeFile(grownOut, texts.back());
        return 0;
    }
    for (const std::string& text : texts) {
        if (text.find(kService) != std::string::npos) {
            die(std::string("the file already names ") + kService);
        }
    }

    const std::string tokenFile = CAPROIFTCP_TOKEN_FILE;
    if (tokenFile.rfind("/etc/", 0) != 0) die("this build keeps the token file outside /etc");
    qel::sandbox::Options options = qel::sandbox::defaultOptions();
    options.etcFiles[tokenFile.substr(5)] = {"AddBench0Token42\n", 0640};
    const std::string error = qel::sandbox::enter(options);
    if (!error.empty()) die(error);
    // The real copy command first on the search path, its token from the
    // sandbox's token file only.
    const char* path = std::getenv("PATH");
    const std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    setenv("PATH", (std::string(QELCACPY_DIR) + ":" + rest).c_str(), 1);
    unsetenv("QEL_COPY_ACCESS_TOKEN");
    prepareAugtool();
    const proIfTable table = loadPlugin();

    std::vector<Measured> all;
    for (const std::string& text : texts) all.push_back(measure(table, augtool, text, runs));
    report(all);
    return 0;
}

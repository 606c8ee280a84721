// An add of one line against its floor, on services files of several
// lengths, on tmpfs and on a disk, in the build's own ABI (i386 or x86-64).
// Each round makes, in turn and in an order rotated from round to round,
// every one of
//   add      caProIfTcpAdd through the entry table of the dlopen'ed plug-in,
//            timed around the call as a host sees it: the name lookup, the
//            read into the list, the two copies in /tmp, the real qelcacpy
//            through the shell, with its token from the token file;
//   floor    the same I/O in the same two processes and nothing else: read
//            the file, write the two copies, start floor_install (C, no C++
//            runtime) through the shell, which reads the file and the copy,
//            writes the new file and flushes it, links the backup, renames
//            the new file into place and flushes /etc;
//   floorxx  the same with floor_install_cxx, its steps in C++ as the copy
//            command writes them: what the C++ runtime's start and the
//            project's reads cost a program of this shape;
//   copy     the floor with the real qelcacpy in place of floor_install: what
//            the copy command costs above the floor (copy - floor), and the
//            plug-in above both (add - copy);
//   qeltcp   `qeltcp add` as a whole process;
//   lookup   the C library's lookup of the name, the first thing an add does;
//   nodes    a list of one zero-filled node for each line, allocated one at a
//            time and released last to first, with nothing in them: what the
//            interface makes every read and write of the list cost;
//   cstart   the copy command's start on its own: `qelcacpy` with no
//            arguments through the shell, refused for its usage (start-up,
//            its hygiene, the caller's lookup and the audit line, exit);
//   fstart   floor_install's start on its own the same way, for comparing;
//   augtool  augtool with its Services lens alone, adding the same entry and
//            saving (where installed; in the first few rounds only, for it
//            is thousands of times slower);
//   other    with --other PLUGIN or --other-copy-dir DIR: the add of another
//            build, its plug-in loaded beside this one and its copy command
//            first on the search path, so that two builds compare within
//            each round (add / other),
// each on a fresh copy of the same file, so that the ratios of each round
// (add / floor, augtool / add, ...) compare runs on one state of the
// machine; their medians are the figures to quote.
//
//   add_bench [--lines N,N,...] [--runs R] [--augtool-runs K] [--augtool-max-lines N]
//             [--augtool PATH]
//             [--no-augtool] [--fs tmpfs,disk] [--disk DIR] [--ways W,W,...]
//             [--other PLUGIN] [--other-copy-dir DIR] [FILE]
//
// FILE is a real services file (the shared data's Fedora one unless told);
// each length N is its first N lines, or the whole of it followed by its
// entry lines again under new names. The program runs in the sandbox, once
// for each file system: with the scratch /etc and /tmp on tmpfs, and on a
// fresh directory in DIR (/var/tmp unless told), which is removed again.
// --augtool-max-lines leaves augtool out at the longer files, where one
// of its runs takes minutes. --ways runs only the ways named (add, floor, floorxx, copy, qeltcp, lookup,
// augtool, other), for a profile of one of them; the summary then shows only what
// those give. Exit status 77: FILE is missing (1 where QELTEST_REQUIRE_ALL=1).
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "add_runs.h"
#include "bench_texts.h"
#include "build_config.h"
#include "common/descriptor_io.h"
#include "common/services_paths.h"
#include "sandbox.h"

namespace qelbench {
namespace {

enum Way { kAdd, kFloor, kFloorCxx, kCopy, kQeltcp, kLookup, kNodes, kCopyStart, kFloorStart, kOther, kAugtool, kWays };
constexpr std::array<const char*, kWays> kWayNames = {"add",   "floor",  "floorxx", "copy",  "qeltcp", "lookup",
                                                      "nodes", "cstart", "fstart",  "other", "augtool"};

using Round = std::array<double, kWays>;  // seconds; NaN for what was not run

struct Settings {
    std::vector<std::size_t> lines = {1000, 11176, 50000, 100000};
    int runs = 15;
    int augtoolRuns = 3;
    std::size_t augtoolMaxLines = std::numeric_limits<std::size_t>::max();
    std::string augtool;  // empty: not run
    std::vector<std::string> fileSystems = {"tmpfs", "disk"};
    std::string diskDir = "/var/tmp";
    std::string file = QELBENCH_SERVICES_FILE;
    std::array<bool, kWays> ways = {true, true, true, true, true, true, true, true, true, false, true};
    std::string otherPlugin = CAPROIFTCP_PLUGIN_PATH;
    std::string otherCopyDir = QELCACPY_DIR;
};

// The other build's plug-in and the search path that finds its copy
// command first.
struct Other {
    proIfTable table{};
    std::string path;
};

// The floors' command line but for the copy's path: the directory and the
// files of the install, as the copy command has them.
std::string floorCommand(const char* program) {
    std::string command = program;
    for (const char* path : {caproiftcp::kServicesDir, caproiftcp::kServicesPath, caproiftcp::kServicesNewPath,
                             caproiftcp::kServicesBackupWorkPath, caproiftcp::kServicesBackupPath}) {
        command += std::string(" ") + path;
    }
    return command;
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

// The difference a - b in milliseconds of every round that ran both.
std::vector<double> differences(const std::vector<Round>& rounds, Way a, Way b) {
    std::vector<double> out;
    for (const Round& r : rounds) {
        if (!std::isnan(r[a]) && !std::isnan(r[b])) out.push_back((r[a] - r[b]) * 1e3);
    }
    return out;
}

// (a - b - c) / d of every round that ran all four: the add less the parts
// that the interface fixes, against the floor.
std::vector<double> restRatios(const std::vector<Round>& rounds, Way a, Way b, Way c, Way d) {
    std::vector<double> out;
    for (const Round& r : rounds) {
        if (!std::isnan(r[a]) && !std::isnan(r[b]) && !std::isnan(r[c]) && !std::isnan(r[d])) {
            out.push_back((r[a] - r[b] - r[c]) / r[d]);
        }
    }
    return out;
}

// The ratio a / b of every round that ran both.
std::vector<double> ratios(const std::vector<Round>& rounds, Way a, Way b) {
    std::vector<double> out;
    for (const Round& r : rounds) {
        if (!std::isnan(r[a]) && !std::isnan(r[b])) out.push_back(r[a] / r[b]);
    }
    return out;
}

std::vector<double> times(const std::vector<Round>& rounds, Way way) {
    std::vector<double> out;
    for (const Round& r : rounds) {
        if (!std::isnan(r[way])) out.push_back(r[way]);
    }
    return out;
}

// "1.84 (1.79-1.90)": the median with the middle half of the values; with
// fewer than four, the median with the smallest and the largest.
std::string spread(const std::vector<double>& v, int decimals) {
    if (v.empty()) return "-";
    char text[96];
    const bool few = v.size() < 4;
    const double lo = few ? *std::min_element(v.begin(), v.end()) : quantile(v, 0.25);
    const double hi = few ? *std::max_element(v.begin(), v.end()) : quantile(v, 0.75);
    std::snprintf(text, sizeof text, "%.*f (%.*f-%.*f)", decimals, quantile(v, 0.5), decimals, lo, decimals, hi);
    return text;
}

std::string ms(const std::vector<Round>& rounds, Way way) {
    std::vector<double> v = times(rounds, way);
    for (double& t : v) t *= 1e3;
    return spread(v, v.empty() || quantile(v, 0.5) < 100 ? 2 : 0);
}

const char* fileSystemOf(const char* path) {
    struct statfs fs;
    if (statfs(path, &fs) != 0) die(std::string("cannot examine ") + path);
    // f_type is a signed word on i386, the magic numbers unsigned.
    switch (static_cast<std::uint32_t>(fs.f_type)) {
        case TMPFS_MAGIC: return "tmpfs";
        case EXT4_SUPER_MAGIC: return "ext4";
        case XFS_SUPER_MAGIC: return "xfs";
        case BTRFS_SUPER_MAGIC: return "btrfs";
        default: return "another file system";
    }
}

// The other build's add, with its copy command first on the search path
// for the length of the call.
double otherAdd(const Other& other, const std::string& text) {
    const std::string path = std::getenv("PATH");
    setenv("PATH", other.path.c_str(), 1);
    const double seconds = pluginAdd(other.table, text);
    setenv("PATH", path.c_str(), 1);
    return seconds;
}

std::vector<Round> measure(const Settings& s, const proIfTable& table, const Other& other, const std::string& text) {
    std::vector<Round> rounds;
    std::printf("  %zu lines, %zu bytes; ms of each run, in the order run:\n", lineCount(text), text.size());
    for (int round = -1; round < s.runs; ++round) {  // round -1 is the warm-up
        const bool withAugtool = !s.augtool.empty() && s.ways[kAugtool] && round >= 0 && round < s.augtoolRuns &&
                                 lineCount(text) <= s.augtoolMaxLines;
        std::vector<Way> ways;
        for (std::size_t w = 0; w < kAugtool; ++w) {
            if (s.ways[w]) ways.push_back(static_cast<Way>(w));
        }
        if (withAugtool) ways.push_back(kAugtool);
        Round r;
        r.fill(std::numeric_limits<double>::quiet_NaN());
        std::printf("    %s", round < 0 ? "warm-up" : "run    ");
        for (std::size_t k = 0; k < ways.size(); ++k) {
            const Way way = ways[(k + static_cast<std::size_t>(std::max(round, 0))) % ways.size()];
            switch (way) {
                case kAdd: r[way] = pluginAdd(table, text); break;
                case kOther: r[way] = otherAdd(other, text); break;
                case kFloor: r[way] = floorAdd(text, floorCommand("floor_install")); break;
                case kFloorCxx: r[way] = floorAdd(text, floorCommand("floor_install_cxx")); break;
                case kCopy: r[way] = floorAdd(text, std::string(CAPROIFTCP_COPY_COMMAND) + " " + kToken); break;
                case kQeltcp: r[way] = qeltcpAdd(QELTCP_PATH, text); break;
                case kLookup: r[way] = nameLookup(text); break;
                case kNodes: r[way] = bareNodes(text); break;
                case kCopyStart: r[way] = startOnly(CAPROIFTCP_COPY_COMMAND); break;
                case kFloorStart: r[way] = startOnly("floor_install"); break;
                default: r[way] = augtoolAdd(s.augtool, text); break;
            }
            std::printf("  %s %.2f", kWayNames[way], r[way] * 1e3);
        }
        std::printf("\n");
        std::fflush(stdout);
        if (round >= 0) rounds.push_back(r);
    }
    return rounds;
}

// The two rows of the summary for each length, written to `out`: the
// ratios ("1" in front) and the parts ("2" in front).
void summarise(FILE* out, const char* fileSystem, const std::string& text, const std::vector<Round>& rounds) {
    std::fprintf(out, "1| %s | %zu | %zu | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", fileSystem,
                 lineCount(text), text.size(), ms(rounds, kAdd).c_str(), ms(rounds, kFloor).c_str(),
                 spread(ratios(rounds, kAdd, kFloor), 2).c_str(), spread(ratios(rounds, kOther, kFloor), 2).c_str(),
                 spread(ratios(rounds, kAdd, kFloorCxx), 2).c_str(), spread(ratios(rounds, kCopy, kFloor), 2).c_str(),
                 spread(ratios(rounds, kQeltcp, kAdd), 2).c_str(), ms(rounds, kAugtool).c_str(),
                 spread(ratios(rounds, kAugtool, kAdd), 0).c_str(),
                 std::to_string(times(rounds, kAugtool).size()).c_str());
    std::fprintf(out, "2| %s | %zu | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", fileSystem, lineCount(text),
                 ms(rounds, kFloor).c_str(), spread(differences(rounds, kCopy, kFloor), 2).c_str(),
                 ms(rounds, kCopyStart).c_str(), ms(rounds, kFloorStart).c_str(), ms(rounds, kLookup).c_str(),
                 ms(rounds, kNodes).c_str(), spread(differences(rounds, kAdd, kCopy), 2).c_str(),
                 spread(restRatios(rounds, kAdd, kLookup, kNodes, kFloor), 2).c_str(),
                 spread(differences(rounds, kQeltcp, kAdd), 2).c_str());
}

// The rows of one table (its mark in front), the mark taken off.
std::string rowsOf(const std::string& rows, char mark) {
    std::string out;
    std::size_t start = 0;
    while (start < rows.size()) {
        const std::size_t end = std::min(rows.find('\n', start), rows.size());
        if (rows[start] == mark) out += rows.substr(start + 1, end - start) + (end == rows.size() ? "\n" : "");
        start = end + 1;
    }
    return out;
}

// Inside the sandbox: every length on one file system.
void measureIn(const Settings& s, const std::string& fileSystem, const std::string& backing,
               const std::vector<std::string>& texts, FILE* summary) {
    const std::string tokenFile = CAPROIFTCP_TOKEN_FILE;
    if (tokenFile.rfind("/etc/", 0) != 0) die("this build keeps the token file outside /etc");
    qel::sandbox::Options options = qel::sandbox::defaultOptions();
    options.etcFiles[tokenFile.substr(5)] = {std::string(kToken) + "\n", 0640};
    options.backingDirectory = backing;
    options.keptTmpDirectories = {QELBENCH_SOURCE_DIR, QELBENCH_BUILD_DIR, QELBENCH_SERVICES_DATA};
    const std::string error = qel::sandbox::enter(options);
    if (!error.empty()) die(error);
    const char* etcFs = fileSystemOf("/etc");
    const char* tmpFs = fileSystemOf("/tmp");
    if ((fileSystem == "tmpfs") != (std::strcmp(etcFs, "tmpfs") == 0) || std::strcmp(etcFs, tmpFs) != 0) {
        die("/etc is on " + std::string(etcFs) + " and /tmp on " + tmpFs + ", not both on " +
            (fileSystem == "tmpfs" ? "tmpfs" : "a disk"));
    }
    std::printf("%s: /etc and /tmp on %s%s%s\n", fileSystem.c_str(), etcFs, backing.empty() ? "" : " in ",
                backing.c_str());
    // The real copy command and the floor's program first on the search
    // path, the token from the sandbox's token file only.
    const char* path = std::getenv("PATH");
    const std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    setenv("PATH", (std::string(QELCACPY_DIR) + ":" + rest).c_str(), 1);
    unsetenv("QEL_COPY_ACCESS_TOKEN");
    prepareAugtool();
    const proIfTable table = loadPlugin(CAPROIFTCP_PLUGIN_PATH);
    Other other;
    if (s.ways[kOther]) {
        other.table = loadPlugin(s.otherPlugin);
        other.path = s.otherCopyDir + ":" + rest;
    }
    for (const std::string& text : texts) summarise(summary, etcFs, text, measure(s, table, other, text));
}

// Runs measureIn in a child, which has the sandbox to itself; its summary
// rows come back through a pipe.
std::string measureOn(const Settings& s, const std::string& fileSystem, const std::vector<std::string>& texts) {
    std::string backing;
    if (fileSystem == "disk") {
        std::string pattern = s.diskDir + "/add_bench.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) die("cannot make a directory in " + s.diskDir);
        backing = pattern;
    }
    int pipeFds[2];
    if (pipe(pipeFds) != 0) die("pipe");
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) die("fork");
    if (child == 0) {
        close(pipeFds[0]);
        FILE* summary = fdopen(pipeFds[1], "w");
        measureIn(s, fileSystem, backing, texts, summary);
        std::fclose(summary);
        std::exit(0);
    }
    close(pipeFds[1]);
    std::string rows;
    if (caproiftcp::readWhole(pipeFds[0], caproiftcp::kNoReadLimit, &rows) != caproiftcp::WholeRead::kOk) {
        die("reading the summary");
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!backing.empty()) std::filesystem::remove_all(backing);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
    return rows;
}

std::vector<std::string> listOf(const std::string& text, char separator = ',') {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(separator, start), text.size());
        if (comma > start) items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: add_bench [--lines N,N,...] [--runs R] [--augtool-runs K] [--augtool-max-lines N]\n"
                 "                 [--augtool PATH]\n"
                 "                 [--no-augtool] [--fs tmpfs,disk] [--disk DIR] [--ways W,W,...]\n"
                 "                 [--other PLUGIN] [--other-copy-dir DIR] [FILE]\n");
    std::exit(2);
}

Settings settingsOf(int argc, char** argv) {
    Settings s;
    std::string augtool = "augtool";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--lines" && hasValue) {
            s.lines.clear();
            for (const std::string& n : listOf(argv[++i])) s.lines.push_back(std::stoul(n));
        } else if (arg == "--runs" && hasValue) {
            s.runs = std::atoi(argv[++i]);
        } else if (arg == "--augtool-runs" && hasValue) {
            s.augtoolRuns = std::atoi(argv[++i]);
        } else if (arg == "--augtool-max-lines" && hasValue) {
            s.augtoolMaxLines = std::stoul(argv[++i]);
        } else if (arg == "--augtool" && hasValue) {
            augtool = argv[++i];
        } else if (arg == "--no-augtool") {
            augtool.clear();
        } else if (arg == "--fs" && hasValue) {
            s.fileSystems = listOf(argv[++i]);
        } else if (arg == "--disk" && hasValue) {
            s.diskDir = argv[++i];
        } else if (arg == "--other" && hasValue) {
            s.otherPlugin = argv[++i];
            s.ways[kOther] = true;
        } else if (arg == "--other-copy-dir" && hasValue) {
            s.otherCopyDir = argv[++i];
            s.ways[kOther] = true;
        } else if (arg == "--ways" && hasValue) {
            s.ways.fill(false);
            for (const std::string& name : listOf(argv[++i])) {
                const auto* found = std::find(kWayNames.begin(), kWayNames.end(), name);
                if (found == kWayNames.end()) usage();
                s.ways[static_cast<std::size_t>(found - kWayNames.begin())] = true;
            }
        } else if (arg.empty() || arg[0] == '-') {
            usage();
        } else {
            s.file = arg;
        }
    }
    if (s.runs < 1 || s.lines.empty() || s.fileSystems.empty()) usage();
    for (const std::string& fs : s.fileSystems) {
        if (fs != "tmpfs" && fs != "disk") usage();
    }
    // augtool is looked for on the search path of the machine, not of the
    // build: it is never needed to build or to test.
    if (!augtool.empty()) {
        const char* path = std::getenv("PATH");
        const std::vector<std::string> dirs = augtool.find('/') != std::string::npos
                                                  ? std::vector<std::string>{""}
                                                  : listOf(path != nullptr ? path : "", ':');
        for (const std::string& dir : dirs) {
            const std::string candidate = dir.empty() ? augtool : dir + "/" + augtool;
            if (access(candidate.c_str(), X_OK) == 0) {
                s.augtool = candidate;
                break;
            }
        }
        if (s.augtool.empty()) std::printf("augtool: not installed, left out\n");
    }
    return s;
}

}  // namespace
}  // namespace qelbench

int main(int argc, char** argv) {
    using namespace qelbench;
    const Settings s = settingsOf(argc, argv);
    std::string error;
    std::string text = readText(s.file, &error);
    if (!error.empty()) {
        const char* all = std::getenv("QELTEST_REQUIRE_ALL");
        std::fprintf(stderr, "add_bench: %s (the real services files lie beside the checkout)\n", error.c_str());
        return all != nullptr && std::strcmp(all, "1") == 0 ? 1 : 77;
    }
    if (text.empty() || text.back() != '\n') text += '\n';
    if (text.find(kService) != std::string::npos) die(std::string("the file already names ") + kService);
    std::vector<std::string> texts;
    for (std::size_t n : s.lines) {
        texts.push_back(textOfLines(text, n));
        if (texts.back().empty()) die("the file has no entry lines to repeat");
    }
    std::string rows;
    for (const std::string& fs : s.fileSystems) rows += measureOn(s, fs, texts);
    std::printf(
        "\n%s build; medians (middle half of the rounds; fewer than 4: smallest-largest), %d rounds, "
        "augtool in the first %d\n"
        "| file system | lines | bytes | add, ms | floor, ms | add / floor | other / floor | add / floorxx | "
        "copy / floor | qeltcp / add | augtool, ms | augtool / add | augtool runs |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n%s",
        sizeof(void*) == 4 ? "i386" : "x86-64", s.runs, s.augtool.empty() || !s.ways[kAugtool] ? 0 : s.augtoolRuns,
        rowsOf(rows, '1').c_str());
    std::printf(
        "\nparts, ms: the copy command above the floor, the starts of both programs on their own, the parts "
        "that the interface fixes (the lookup, the nodes), the plug-in above the copy way, and the add less those "
        "parts against the floor\n"
        "| file system | lines | floor | copy - floor | cstart | fstart | lookup | nodes | add - copy | "
        "(add - lookup - nodes) / floor | qeltcp - add |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n%s",
        rowsOf(rows, '2').c_str());
    return 0;
}

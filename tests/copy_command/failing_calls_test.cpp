// Every system call the command makes, failed in turn with an error: the
// first occurrence of each, then the second, and so on, until a run makes
// no more of them. Each run ends with a refusal (2 to 5) whose reason names
// the real cause, or, for the few failures the command is built to get
// over, with the install itself; the services file is always the old or
// the new one, whole, and the next run installs.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "copy_fixture.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

constexpr const char* kLog = "/tmp/failing-calls.log";
constexpr int kErrno = EIO;
// More occurrences than a run makes of any one call.
constexpr int kMostOccurrences = 200;

// Calls that cannot fail, and the memory calls that belong to the C
// library's allocator (or a sanitizer's) and whose failure the command
// sees only as a failed allocation (RunningOutOfMemoryIsAFailure).
const std::set<std::string> kNotFailed = {
    "getuid",     "geteuid",  "getgid",    "getegid",  "getpid",    "getppid",     "gettid",      "umask",
    "exit_group", "getuid32", "geteuid32", "getgid32", "getegid32", "brk",         "mmap",        "mmap2",
    "munmap",     "mprotect", "madvise",   "mremap",   "futex",     "sched_yield", "sigaltstack",
};

// Failures the command gets over by design; a run with one of them may
// install. Matched against the call's line in the log (strace -y).
const std::vector<std::regex> kGotOver = {
    // Closing a descriptor that was only read from loses nothing.
    std::regex(R"(^close\(\d+<(?!/etc/services\+|/etc/services-\+))"),
    // Where the backup cannot be a link, it is a copy.
    std::regex(R"(^link(at)?\()"),
    // The audit line and the caller's name are best effort; the C
    // library's name lookup looks at / too.
    std::regex(R"(^(socket|connect|sendto|sendmsg|send)\()"),
    std::regex(R"(^(newfstatat|fstatat64|statx|stat64)\(AT_FDCWD[^,]*, "/",)"),
    std::regex(
        R"((/etc/passwd|/etc/group|/etc/nsswitch\.conf|/etc/localtime|/usr/share/zoneinfo|/etc/ld\.so\.cache|\.so[.">]))"),
    // A failing look for the cache daemon's socket finds no daemon running.
    std::regex(R"(/var/run/nscd/socket)"),
};

struct Call {
    std::string line;  // as strace -y writes it
    std::string name;
};

std::vector<Call> calls(const std::string& log) {
    std::vector<Call> result;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t paren = line.find('(');
        if (paren == std::string::npos || line.compare(0, 3, "---") == 0 || line.compare(0, 3, "+++") == 0) continue;
        result.push_back({line, line.substr(0, paren)});
    }
    return result;
}

struct Scenario {
    const char* title;
    std::vector<std::string> also;  // strace options for every run of it
};

class FailingCallsTest : public CopyCommandTest {
protected:
    Outcome traced(const Scenario& setup, const std::vector<std::string>& inject, const std::string& path) {
        std::vector<std::string> options = {"-y", "-o", kLog};
        options.insert(options.end(), setup.also.begin(), setup.also.end());
        options.insert(options.end(), inject.begin(), inject.end());
        return run({underStrace(options, commandLine(path), false)});
    }

    // The calls of a clean run from the command's own first call on, the
    // descriptor check of its start, each with the occurrences made before it.
    std::vector<std::pair<std::string, int>> ownCalls(const Scenario& setup, const std::string& copy) {
        SetUp();
        const Outcome clean = traced(setup, {}, writeCopy(1, copy));
        EXPECT_EQ(clean.exitCode, kCopyInstalled) << clean;
        const std::vector<Call> all = calls(readFile(kLog));
        std::map<std::string, int> before;
        std::vector<std::pair<std::string, int>> own;
        bool started = false;
        for (const Call& call : all) {
            started = started || call.line.rfind("fcntl(0", 0) == 0 || call.line.rfind("fcntl64(0", 0) == 0;
            if (!started) {
                ++before[call.name];
            } else if (kNotFailed.count(call.name) == 0 &&
                       std::none_of(own.begin(), own.end(), [&](const auto& o) { return o.first == call.name; })) {
                own.emplace_back(call.name, before[call.name]);
            }
        }
        EXPECT_TRUE(started) << "the command's first call was not found";
        return own;
    }

    // One run with occurrence n of `name` failing; false when there was none.
    bool failedAt(const Scenario& setup, const std::string& name, int n, const std::string& copy, int& runs) {
        SetUp();
        const std::string path = writeCopy(1, copy);
        const Outcome outcome = traced(
            setup, {"-e", "inject=" + name + ":error=" + strerrorname_np(kErrno) + ":when=" + std::to_string(n)}, path);
        // The scenario's own injections give other errors.
        const std::string mark =
            std::string(" ") + strerrorname_np(kErrno) + " (" + std::strerror(kErrno) + ") (INJECTED)";
        std::string injected;
        for (const Call& call : calls(readFile(kLog))) {
            if (call.line.find(mark) != std::string::npos) injected = call.line;
        }
        if (injected.empty()) {
            EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
            return false;
        }
        ++runs;
        SCOPED_TRACE(injected);
        const std::string services = readFile(kServices);
        EXPECT_TRUE(services == kBaseServices || services == copy)
            << "/etc/services is neither the old nor the new file";
        const std::string backup = readFile(kBackup);
        EXPECT_TRUE(backup == kEarlierServices || backup == kBaseServices)
            << "/etc/services- is not a whole earlier file";
        const bool refused = outcome.exitCode >= kCopyAccessDenied && outcome.exitCode <= kCopyIoFailure;
        if (refused) {
            expectReason(outcome, std::strerror(kErrno));
        } else {
            const bool gotOver = std::any_of(kGotOver.begin(), kGotOver.end(),
                                             [&](const std::regex& r) { return std::regex_search(injected, r); });
            EXPECT_TRUE(gotOver && outcome.exitCode == kCopyInstalled)
                << "neither a refusal nor a failure the command gets over: " << outcome;
            EXPECT_EQ(services, copy);
        }
        const bool installedAlready = services == copy;
        const Outcome again = install(path);
        EXPECT_EQ(again.exitCode, installedAlready ? kCopyUnchanged : kCopyInstalled) << again;
        EXPECT_EQ(readFile(kServices), copy);
        EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
        return true;
    }
};

TEST_F(FailingCallsTest, EveryFailingCallEndsWithItsCauseAndAWholeFile) {
    const std::string copy = "#" + baseWithLine("new 60001/tcp");
    const Scenario scenarios[] = {
        {"a plain install", {}},
        {"links refused, so the backup is a written copy", {"-e", "inject=link,linkat:error=EMLINK"}},
    };
    int runs = 0;
    for (const Scenario& setup : scenarios) {
        SCOPED_TRACE(setup.title);
        for (const auto& [name, before] : ownCalls(setup, copy)) {
            if (!setup.also.empty() && name.rfind("link", 0) == 0) continue;
            SCOPED_TRACE(name);
            int n = before + 1;
            while (failedAt(setup, name, n, copy, runs)) ASSERT_LT(++n, before + kMostOccurrences);
        }
    }
    std::cout << "qelcacpy run " << runs << " times with one call failing\n";
    RecordProperty("runs", runs);
}

}  // namespace

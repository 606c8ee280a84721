// Benchmarks of the services file store on generated services files of
// 1,000, 10,000 and 100,000 lines: reading (with the backup copy), building
// the list alone, writing a copy, releasing the list (also with it out of
// the caches), and a whole read and
// write with the tests' own copy command side by side with copying the file
// twice with cp. Runs inside the sandbox, which gives it its own /etc/services
// and /tmp. docs/performance.md has the figures and how to get them.
//
// The C library is told to keep the memory that a release frees (mallopt):
// whether it would give that memory back to the system, to fault it in again
// on the next run, depends on the state of its heap, and at 100,000 lines
// such faults would decide the figures. QELBENCH_DEFAULT_MALLOC=1 leaves the
// C library's own settings. Each benchmark counts the page faults per line
// that it caused.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sandbox.h"
#include "services/entry_list.h"
#include "services/services_file.h"
#include "services/temp_copy.h"

namespace {

constexpr const char* kServices = "/etc/services";

// A services file of `lines` lines in the shape of real ones: entries with
// and without comments, comment lines and the odd blank line.
std::string servicesText(int lines) {
    std::string text;
    char line[160];
    for (int i = 0; i < lines; ++i) {
        if (i % 20 == 0) {
            std::snprintf(line, sizeof line, "# Section %d of the registry, as maintained by hand\n", i);
        } else if (i % 50 == 7) {
            std::snprintf(line, sizeof line, "\n");
        } else {
            std::snprintf(line, sizeof line, "service-%06d   %5d/%s   # The service number %d\n", i, 1024 + i % 64000,
                          i % 2 == 0 ? "tcp" : "udp", i);
        }
        text += line;
    }
    return text;
}

void writeServices(int lines) { std::ofstream(kServices, std::ios::binary | std::ios::trunc) << servicesText(lines); }

void removeCopy(const char* path) { std::remove(path); }

long pageFaults() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Counts lines and page faults from its making to setLines.
class Counting {
public:
    Counting() : faults_(pageFaults()) {}
    void setLines(benchmark::State& state, int lines) const {
        state.SetItemsProcessed(state.iterations() * lines);
        state.counters["lines"] = lines;
        state.counters["faults/line"] =
            static_cast<double>(pageFaults() - faults_) / static_cast<double>(state.iterations() * lines);
    }

private:
    long faults_;
};

void BM_ReadFile(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    writeServices(lines);
    const Counting counting;
    for (auto _ : state) {
        char servicesPath[caproiftcp::kPathBufferSize] = {};
        char backupPath[caproiftcp::kPathBufferSize] = {};
        svceRecord* list = nullptr;
        if (caProIfTcpReadFile(servicesPath, backupPath, &list) != 0) state.SkipWithError("read failed");
        state.PauseTiming();
        caProIfTcpFreeMemory(&list);
        removeCopy(backupPath);
        state.ResumeTiming();
    }
    counting.setLines(state, lines);
}

void BM_BuildList(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = servicesText(lines);
    const Counting counting;
    for (auto _ : state) {
        svceRecord* list = nullptr;
        if (caproiftcp::buildEntryList(text.data(), text.size(), &list) != 0) {
            state.SkipWithError("no memory");
        }
        state.PauseTiming();
        caProIfTcpFreeMemory(&list);
        state.ResumeTiming();
    }
    counting.setLines(state, lines);
}

void BM_WriteCopy(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = servicesText(lines);
    svceRecord* list = nullptr;
    if (caproiftcp::buildEntryList(text.data(), text.size(), &list) != 0) {
        state.SkipWithError("no memory for the list");
        return;
    }
    const Counting counting;
    for (auto _ : state) {
        char path[caproiftcp::kPathBufferSize] = {};
        if (caproiftcp::writeTempCopy(path, list) != caproiftcp::kTempCopyDone) {
            state.SkipWithError("write failed");
        }
        state.PauseTiming();
        removeCopy(path);
        state.ResumeTiming();
    }
    caProIfTcpFreeMemory(&list);
    counting.setLines(state, lines);
}

void BM_FreeMemory(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = servicesText(lines);
    const Counting counting;
    for (auto _ : state) {
        state.PauseTiming();
        svceRecord* list = nullptr;
        if (caproiftcp::buildEntryList(text.data(), text.size(), &list) != 0) {
            state.SkipWithError("no memory for the list");
            break;
        }
        state.ResumeTiming();
        caProIfTcpFreeMemory(&list);
    }
    counting.setLines(state, lines);
}

// Memory enough to push a list of 100,000 lines out of every cache.
constexpr std::size_t kEvictionSize = 96u << 20;

void evictCaches(std::string& eviction) {
    for (std::size_t i = 0; i < eviction.size(); i += 64) eviction[i] = static_cast<char>(eviction[i] + 1);
    benchmark::DoNotOptimize(eviction.data());
}

// The release with the list out of the caches at every size: without that,
// a list of 1,000 lines (300 KB) is still in the core's own cache when it is
// released, and one of 100,000 (30 MB) is not.
void BM_FreeMemoryCold(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string text = servicesText(lines);
    std::string eviction(kEvictionSize, '\0');
    const Counting counting;
    for (auto _ : state) {
        state.PauseTiming();
        svceRecord* list = nullptr;
        if (caproiftcp::buildEntryList(text.data(), text.size(), &list) != 0) {
            state.SkipWithError("no memory for the list");
            break;
        }
        evictCaches(eviction);
        state.ResumeTiming();
        caProIfTcpFreeMemory(&list);
    }
    counting.setLines(state, lines);
}

// The tests' own copy command, set to report "nothing to replace" (16), so
// that the writer removes both copies as after an installation.
void useFakeCopyCommand() {
    const char* path = std::getenv("PATH");
    setenv("PATH", (std::string(QELBENCH_COPY_COMMAND_DIR) + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    setenv("QEL_COPY_ACCESS_TOKEN", "QelBench00Token1", 1);
    setenv("QELTEST_COPY_STATUS", "16", 1);
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One read and one write of /etc/services, as an editing operation makes
// them, with the copy command installing nothing.
double timeReadAndWrite(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    char servicesPath[caproiftcp::kPathBufferSize] = {};
    char backupPath[caproiftcp::kPathBufferSize] = {};
    svceRecord* list = nullptr;
    if (caProIfTcpReadFile(servicesPath, backupPath, &list) != 0 ||
        caProIfTcpWriteFile(servicesPath, backupPath, &list) != 16) {
        state.SkipWithError("read or write failed");
    }
    return millisecondsSince(start);
}

double timeCopyTwice(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system("cp /etc/services /tmp/cp.0 && cp /etc/services /tmp/cp.1") != 0) {
        state.SkipWithError("cp failed");
    }
    const double elapsed = millisecondsSince(start);
    removeCopy("/tmp/cp.0");
    removeCopy("/tmp/cp.1");
    return elapsed;
}

// A read and a write beside copying the file twice with cp: every
// iteration runs both, taking turns at going first, so that both see the
// same state of the machine.
void BM_ReadWriteBesideCp(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    writeServices(lines);
    useFakeCopyCommand();
    double readWrite = 0, copies = 0;
    double readWriteMin = 1e9, copiesMin = 1e9;
    bool cpFirst = false;
    const Counting counting;
    for (auto _ : state) {
        const double first = cpFirst ? timeCopyTwice(state) : timeReadAndWrite(state);
        const double second = cpFirst ? timeReadAndWrite(state) : timeCopyTwice(state);
        const double rw = cpFirst ? second : first;
        const double cp = cpFirst ? first : second;
        cpFirst = !cpFirst;
        readWrite += rw;
        copies += cp;
        readWriteMin = std::min(readWriteMin, rw);
        copiesMin = std::min(copiesMin, cp);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["rw_ms"] = readWrite / n;
    state.counters["cp_ms"] = copies / n;
    state.counters["rw_us/line"] = 1000 * readWrite / n / lines;
    state.counters["ratio"] = readWrite / copies;
    state.counters["ratio_min"] = readWriteMin / copiesMin;
    counting.setLines(state, lines);
}

BENCHMARK(BM_ReadFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeMemory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeMemoryCold)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadWriteBesideCp)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (std::getenv("QELBENCH_DEFAULT_MALLOC") == nullptr) {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest it takes: the text buffer comes from the heap
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    qel::sandbox::Options options = qel::sandbox::defaultOptions();
    options.keptTmpDirectories = {QELBENCH_SOURCE_DIR, QELBENCH_BUILD_DIR, QELBENCH_SERVICES_DATA};
    const std::string error = qel::sandbox::enter(options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of the services file store on generated services files of
// 1,000, 10,000 and 100,000 lines: reading (with the backup copy), building
// the list alone, writing a copy, releasing the list, and a whole read and
// write with the tests' own copy command beside copying the file twice
// with cp. Runs inside the sandbox, which gives it its own /etc/services
// and /tmp. docs/performance.md has the figures and how to get them.
//
// QELBENCH_KEEP_MEMORY=1 has the C library keep the memory that a release
// frees, instead of giving it back to the system and faulting it in again
// on the next run, so that the figures show the store's own work at every
// size. Each benchmark counts the page faults per line it caused.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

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
            std::snprintf(line, sizeof line, "service-%06d   %5d/%s   # The service number %d\n", i,
                          1024 + i % 64000, i % 2 == 0 ? "tcp" : "udp", i);
        }
        text += line;
    }
    return text;
}

void writeServices(int lines) {
    std::ofstream(kServices, std::ios::binary | std::ios::trunc) << servicesText(lines);
}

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
    caproiftcp::buildEntryList(text.data(), text.size(), &list);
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
        caproiftcp::buildEntryList(text.data(), text.size(), &list);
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

void BM_ReadAndWrite(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    writeServices(lines);
    useFakeCopyCommand();
    const Counting counting;
    for (auto _ : state) {
        char servicesPath[caproiftcp::kPathBufferSize] = {};
        char backupPath[caproiftcp::kPathBufferSize] = {};
        svceRecord* list = nullptr;
        if (caProIfTcpReadFile(servicesPath, backupPath, &list) != 0 ||
            caProIfTcpWriteFile(servicesPath, backupPath, &list) != 16) {
            state.SkipWithError("read or write failed");
        }
    }
    counting.setLines(state, lines);
}

void BM_CopyTwiceWithCp(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    writeServices(lines);
    const Counting counting;
    for (auto _ : state) {
        if (std::system("cp /etc/services /tmp/cp.0 && cp /etc/services /tmp/cp.1") != 0) {
            state.SkipWithError("cp failed");
        }
        state.PauseTiming();
        removeCopy("/tmp/cp.0");
        removeCopy("/tmp/cp.1");
        state.ResumeTiming();
    }
    counting.setLines(state, lines);
}

BENCHMARK(BM_ReadFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteCopy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeMemory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndWrite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyTwiceWithCp)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (std::getenv("QELBENCH_KEEP_MEMORY") != nullptr) {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
    qel::sandbox::Options options = qel::sandbox::defaultOptions();
    const std::string error = qel::sandbox::enter(options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

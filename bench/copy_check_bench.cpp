// The copy command's own work on the texts, at 1,000 to 100,000 lines: its
// read of a file (into room of fstat's size, against reads in 64 KiB
// pieces) and its lost-update check (the memcmp of the common start,
// against a plain line-by-line check, update_check_baseline.h). The copy
// comments out a line in the middle and adds one, as a change does. The files are made from the real Fedora one, as
// add_bench makes them, in a directory of /tmp.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_texts.h"
#include "common/descriptor_io.h"
#include "update_check.h"
#include "update_check_baseline.h"

namespace {

std::string source() {
    static const std::string text = [] {
        std::string error;
        std::string t = qelbench::readText(QELBENCH_SERVICES_FILE, &error);
        if (!error.empty()) {
            std::fprintf(stderr, "copy_check_bench: %s\n", error.c_str());
            std::exit(77);
        }
        return t;
    }();
    return text;
}

struct Texts {
    std::string current;
    std::string copy;
};

Texts texts(std::size_t lines) {
    Texts t;
    t.current = qelbench::textOfLines(source(), lines);
    t.copy = t.current;
    t.copy.insert(t.copy.find('\n', t.copy.size() / 2) + 1, "#");
    t.copy += qelbench::entryLine("qelcdb1", 61234, "db1");
    return t;
}

std::string fileOf(const std::string& text) {
    char path[] = "/tmp/copy_check_bench.XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || caproiftcp::writeWhole(fd, text) != 0 || close(fd) != 0) std::abort();
    return path;
}

void read(benchmark::State& state, bool sized) {
    const std::string path = fileOf(texts(static_cast<std::size_t>(state.range(0))).current);
    for (auto _ : state) {
        // A string of its own each time, as each run of the command has.
        std::string text;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) std::abort();
        const std::size_t expected = sized ? static_cast<std::size_t>(st.st_size) : 0;
        if (caproiftcp::readWhole(fd, 16u << 20, &text, expected) != caproiftcp::WholeRead::kOk) std::abort();
        close(fd);
        benchmark::DoNotOptimize(text.data());
    }
    unlink(path.c_str());
}

void check(benchmark::State& state, bool memcmpFirst) {
    const Texts t = texts(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const bool safe = memcmpFirst ? qelcacpy::isSafeUpdate(t.current, t.copy)
                                      : qelbench::baseline::isSafeUpdate(t.current, t.copy);
        if (!safe) std::abort();
    }
}

void ReadInPieces(benchmark::State& state) { read(state, false); }
void ReadAtFstatSize(benchmark::State& state) { read(state, true); }
void CheckLineByLine(benchmark::State& state) { check(state, false); }
void CheckMemcmpFirst(benchmark::State& state) { check(state, true); }

constexpr int64_t kSizes[] = {1000, 11176, 50000, 100000};

void sizes(benchmark::internal::Benchmark* b) {
    for (const int64_t lines : kSizes) b->Arg(lines);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(ReadInPieces)->Apply(sizes);
BENCHMARK(ReadAtFstatSize)->Apply(sizes);
BENCHMARK(CheckLineByLine)->Apply(sizes);
BENCHMARK(CheckMemcmpFirst)->Apply(sizes);

}  // namespace

// A fixed mmap threshold, as a fresh process has it: the C library would
// otherwise raise it after the first large buffer is freed, and hand every
// later read memory that is touched already, which the command never gets.
int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// qeltcp's own work around an edit, at 1,000 to 100,000 lines: reading the
// services file before and after, and the diff of the two. TextDiff is how
// qeltcp does it (two texts, their shared start and end passed over with
// memcmp); LineDiff is the line-by-line diff it had before
// (line_diff_baseline.h: both files split into one string a line, then
// diffed line by line). The edits are an add (a line appended) and a delete (a line in
// the middle commented out). The files are made from the real Fedora one,
// as add_bench makes them, in a directory of /tmp.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_texts.h"
#include "services_diff.h"
#include "line_diff_baseline.h"
#include "text_file.h"

namespace {

std::string directory() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/diff_bench.XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        return std::string(pattern);
    }();
    return dir;
}

std::string source() {
    static const std::string text = [] {
        std::string error;
        std::string t = qelbench::readText(QELBENCH_SERVICES_FILE, &error);
        if (!error.empty()) {
            std::fprintf(stderr, "diff_bench: %s\n", error.c_str());
            std::exit(77);
        }
        return t;
    }();
    return text;
}

void writeText(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
        std::abort();
    }
}

// The file before and after the edit, as files; their paths.
std::pair<std::string, std::string> files(std::size_t lines, bool append) {
    const std::string before = qelbench::textOfLines(source(), lines);
    std::string after = before;
    if (append) {
        after += qelbench::entryLine("qelcdb1", 61234, "db1");
    } else {
        after.insert(after.find('\n', after.size() / 2) + 1, "#");
    }
    const std::string name = directory() + "/" + std::to_string(lines) + (append ? "a" : "d");
    writeText(name + ".before", before);
    writeText(name + ".after", after);
    return {name + ".before", name + ".after"};
}

std::string read(const std::string& path) {
    std::string error;
    std::optional<std::string> text = qeltcp::readWholeFile(path, &error);
    if (!text) std::abort();
    return std::move(*text);
}

void TextDiff(benchmark::State& state) {
    const auto [before, after] = files(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const std::string a = read(before);
        const std::string b = read(after);
        benchmark::DoNotOptimize(qeltcp::diffTexts(a, b));
    }
}

void LineDiff(benchmark::State& state) {
    const auto [before, after] = files(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const auto a = qeltcp::splitLines(read(before));
        const auto b = qeltcp::splitLines(read(after));
        benchmark::DoNotOptimize(qelbench::baseline::diffLines(a, b));
    }
}

// Lines, and 1 for an add or 0 for a delete.
void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t lines : {1000, 11176, 50000, 100000}) {
        for (int64_t append : {1, 0}) b->Args({lines, append});
    }
    b->ArgNames({"lines", "add"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(TextDiff)->Apply(sizes);
BENCHMARK(LineDiff)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::system(("rm -rf " + directory()).c_str());
    return 0;
}

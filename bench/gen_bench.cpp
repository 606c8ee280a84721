// Generation when many ports are taken, against a bare loop of the same
// lookups in the same process.
//
// The services file holds 400 lines of other services and comments, then
// every port from 50000 to 52999 under "tcp": generation asks for the name
// under "tcp" and "udp", then for each port under "tcp" until 53000, which
// it asks under "udp" as well and chooses. The C library's files backend
// reads the file from the start on every lookup, so those lookups are
// nearly all of the cost; the bare loop makes exactly them.
//
// Runs inside the sandbox, so that the fixture is the services file and the
// machine's own is never read.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "caproiftcp.h"
#include "sandbox.h"

namespace {

constexpr int kFirstTaken = 50000;
constexpr int kLastTaken = 52999;
constexpr int kOtherLines = 400;
constexpr const char* kInstance = "db1";
constexpr const char* kBaseName = "qelcdb1";

std::string servicesFile() {
    std::string text;
    for (int i = 1; i <= kOtherLines; ++i) {
        if (i % 10 == 0) {
            text += "# services from " + std::to_string(i) + " on\n";
        } else {
            text += "svc" + std::to_string(i) + "\t\t" + std::to_string(i) + "/tcp\t\t# other\n";
        }
    }
    for (int port = kFirstTaken; port <= kLastTaken; ++port) {
        text += "held" + std::to_string(port) + "\t" + std::to_string(port) + "/tcp\n";
    }
    return text;
}

proIfTable loadPlugin() {
    proIfTable table{};
    void* handle = dlopen(CAPROIFTCP_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load the plug-in: %s\n", dlerror());
        return table;
    }
    auto init = reinterpret_cast<int32_t (*)(void*, proIfTable*)>(dlsym(handle, "caProIfTcpInit"));
    if (init != nullptr) init(nullptr, &table);
    return table;
}

// One generation; false unless it chose the first free port.
bool generate(const proIfTable& table) {
    tcpipRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.instanceName, kInstance);
    const int32_t result = table.gen(&rec);
    benchmark::DoNotOptimize(rec);
    return result == 0 && rec.port == kLastTaken + 1;
}

void BM_Generation(benchmark::State& state, proIfTable table) {
    if (table.gen == nullptr) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    for (auto _ : state) {
        if (!generate(table)) {
            state.SkipWithError("generation did not choose the first free port");
            return;
        }
    }
}

bool portKnown(int port) {
    const int wanted = static_cast<int>(htons(static_cast<uint16_t>(port)));
    return getservbyport(wanted, "tcp") != nullptr || getservbyport(wanted, "udp") != nullptr;
}

// The lookups that generation makes, made directly; false unless the
// fixture is the one expected.
bool bareLookups() {
    benchmark::DoNotOptimize(getservbyname(kBaseName, "tcp"));
    benchmark::DoNotOptimize(getservbyname(kBaseName, "udp"));
    int port = kFirstTaken;
    while (portKnown(port)) ++port;
    benchmark::DoNotOptimize(port);
    return port == kLastTaken + 1;
}

void BM_BareLookups(benchmark::State& state) {
    for (auto _ : state) {
        if (!bareLookups()) {
            state.SkipWithError("the fixture is not the one expected");
            return;
        }
    }
}

struct Timings {
    double total = 0;
    double fastest = 1e9;

    void add(double seconds) {
        total += seconds;
        if (seconds < fastest) fastest = seconds;
    }
};

// Runs one of the two and adds its time; `ok` turns false when it failed.
void timeOne(bool generation, const proIfTable& table, Timings& timings, bool& ok) {
    const auto start = std::chrono::steady_clock::now();
    ok = (generation ? generate(table) : bareLookups()) && ok;
    timings.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// Both in turn within each iteration, the order swapped every time, so that
// the two see the same state of a machine whose speed drifts. Reports the
// mean and the fastest time of each and the ratios of both; on a shared
// machine the fastest runs are the ones least disturbed.
void BM_Paired(benchmark::State& state, proIfTable table) {
    if (table.gen == nullptr) {
        state.SkipWithError("the plug-in did not load");
        return;
    }
    Timings gen, bare;
    bool ok = true;
    bool genFirst = true;
    for (auto _ : state) {
        timeOne(genFirst, table, genFirst ? gen : bare, ok);
        timeOne(!genFirst, table, genFirst ? bare : gen, ok);
        genFirst = !genFirst;
    }
    if (!ok) {
        state.SkipWithError("generation or the fixture is not as expected");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["gen_ms"] = 1000 * gen.total / n;
    state.counters["bare_ms"] = 1000 * bare.total / n;
    state.counters["ratio"] = gen.total / bare.total;
    state.counters["gen_min_ms"] = 1000 * gen.fastest;
    state.counters["bare_min_ms"] = 1000 * bare.fastest;
    state.counters["ratio_min"] = gen.fastest / bare.fastest;
}

}  // namespace

int main(int argc, char** argv) {
    qel::sandbox::Options options = qel::sandbox::defaultOptions();
    options.etcFiles["services"] = {servicesFile(), 0644};
    options.keptTmpDirectories = {QELBENCH_SOURCE_DIR, QELBENCH_BUILD_DIR, QELBENCH_SERVICES_DATA};
    const std::string error = qel::sandbox::enter(options);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("Generation", BM_Generation, loadPlugin())->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BareLookups", BM_BareLookups)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Paired", BM_Paired, loadPlugin())->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

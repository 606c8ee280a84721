/*
 * Prepares the sandbox for editing the services file, calls the plug-in's table entries and
 * collects what each call left behind. SetUp starts with the real copy command, which fakeCommand
 * swaps for the tests' own. Every operation goes through run, which clears the call logs first, so
 * the flags in its result speak of that one call. The fault helpers both assign the single fault
 * hook of the fakes, so the one called last is in force.
 */
#include "edit_fixture.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "plugin.h"
#include "sandbox_env.h"
#include "services_api.h"
#include "trace_recorder.h"

namespace qeltest {

RealCopyCommand::RealCopyCommand() {
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
    setenv("PATH", (std::string(QELTEST_BIN_DIR) + ":" + savedPath_).c_str(), 1);
    // A token found in the environment is dropped, and the destructor does not bring it back.
    unsetenv("QEL_COPY_ACCESS_TOKEN");
    token_.write(std::string(kToken) + "\n");
}

RealCopyCommand::~RealCopyCommand() {
    token_.remove();
    setenv("PATH", savedPath_.c_str(), 1);
}

void EditTest::SetUp() {
    // Both commands save PATH when made and put it back when destroyed, so an old one has to go
    // before a new one comes; destroyed later, it would undo the new one's PATH.
    fake_.reset();
    real_.reset();
    libc::reset();
    TraceRecorder::reset(0x8);
    services::removeTempCopies();
    unlink("/etc/services-");
    real_ = std::make_unique<RealCopyCommand>();
    ASSERT_TRUE(real_->usable()) << "this build keeps the token file outside /etc";
}

void EditTest::TearDown() {
    fake_.reset();
    real_.reset();
}

void EditTest::given(const std::string& services) {
    original_ = services;
    writeEtcFile("services", services);
}

FakeCopyCommand& EditTest::fakeCommand() {
    // Destroying the real command first restores the original PATH, which is then what the fake
    // saves; the other way round, the fake would save and later restore a PATH that still names
    // the real command's directory.
    real_.reset();
    fake_ = std::make_unique<FakeCopyCommand>();
    return *fake_;
}

HostRecord EditTest::record(const std::string& service, uint32_t port, const std::string& instance,
                            int32_t suppressComment) {
    HostRecord rec;
    rec.setService(service);
    rec.setInstance(instance);
    rec->port = port;
    rec->suppressComment = suppressComment;
    return rec;
}

template <typename Call>
Aftermath EditTest::run(Call call) {
    libc::resetLogs();
    const int32_t result = call();
    const auto& calls = libc::callOrder();
    const auto made = [&calls](const char* name) { return std::find(calls.begin(), calls.end(), name) != calls.end(); };
    // Holds the blocks that the plug-in got from calloc during this call and has not freed itself.
    EXPECT_TRUE(libc::heapLog().live.empty()) << "the plug-in kept memory after the call";
    return {result, readFile("/etc/services"), services::tempCopies(), made("fopen"), made("system")};
}

Aftermath EditTest::add(HostRecord& rec) {
    const auto before = rec.hostBytes();
    Aftermath out = run([&] { return Plugin::get().table().add(&rec.rec()); });
    EXPECT_EQ(rec.hostBytes(), before);
    return out;
}

Aftermath EditTest::change(HostRecord& oldRec, HostRecord& newRec) {
    const HostRecord oldCopy = oldRec, newCopy = newRec;
    Aftermath out = run([&] { return Plugin::get().table().change(&oldRec.rec(), &newRec.rec()); });
    EXPECT_EQ(std::memcmp(&oldRec.rec(), &oldCopy.rec(), HostRecord::kSize), 0) << "old record changed";
    EXPECT_EQ(std::memcmp(&newRec.rec(), &newCopy.rec(), HostRecord::kSize), 0) << "new record changed";
    return out;
}

Aftermath EditTest::remove(HostRecord& rec) {
    const HostRecord copy = rec;
    Aftermath out = run([&] { return Plugin::get().table().del(&rec.rec()); });
    EXPECT_EQ(std::memcmp(&rec.rec(), &copy.rec(), HostRecord::kSize), 0) << "record changed";
    return out;
}

void EditTest::failOpeningTheServicesFile() {
    libc::fakes().fault = [](const std::string& call, int) { return call == "fopen" ? EACCES : 0; };
}

void EditTest::failAllocationAfterRead(int nth) {
    // The reader closes the services file, then its backup copy: after the
    // second close the list is built and the backup copy written.
    auto closes = std::make_shared<int>(0);
    // The counters are shared pointers because they must outlive this function, and because copies
    // of the std::function that holds the lambda must go on counting together.
    auto allocations = std::make_shared<int>(0);
    libc::fakes().fault = [closes, allocations, nth](const std::string& call, int) {
        if (call == "fclose") ++*closes;
        if (call != "calloc" || *closes < 2) return 0;
        // The old count is compared, so nth starts at 0: with nth = 1 the first calloc after the
        // second close passes, the next gets ENOMEM, and those after it pass again.
        return (*allocations)++ == nth ? ENOMEM : 0;
    };
}

int EditTest::registeredPort(const std::string& name) {
    const servent* entry = getservbyname(name.c_str(), "tcp");
    // s_port is an int that holds 16 bits in network byte order: on a little-endian machine port
    // 80 is stored as 20480 (0x5000), and ntohs turns it back into 80.
    return entry == nullptr ? -1 : ntohs(static_cast<uint16_t>(entry->s_port));
}

}  // namespace qeltest

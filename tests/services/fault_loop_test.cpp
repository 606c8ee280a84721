// One read and one write as an editing operation makes them, with the N-th
// C call of the plug-in failed, for N = 0, 1, ... until no call is left to
// fail: every call that the interposer can fail (the imports test sees that
// no other call can). Every run must end with one of the codes that the
// reader or the writer gives for a failed call (kReaderOutcomes and
// kWriterOutcomes below), or with 0, and leave the disk as that code says:
// the services file untouched or fully installed, the copies that the code
// names, nothing else outside /tmp changed, and nothing left to release.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "copy_command.h"
#include "store_fixture.h"
#include "token_file.h"

using namespace qeltest;
using services::Session;

namespace {

// A long line, and no newline at the end: an installed copy differs.
const std::string kServices = "# fixture\nssh\t22/tcp\n" + std::string(140, 'x') + " 9/udp\n\nqelcdb1  50001/tcp";
const std::string kInstalled = kServices + "\n";
constexpr const char* kBackup = "/tmp/services.0";
constexpr const char* kCopy = "/tmp/services.1";

int errorFor(const std::string& call) { return call == "calloc" || call == "fdopen" ? ENOMEM : EIO; }

std::set<std::string> etcNames() {
    std::set<std::string> names;
    if (DIR* dir = opendir("/etc")) {
        while (const dirent* entry = readdir(dir)) names.insert(entry->d_name);
        closedir(dir);
    }
    return names;
}

// What each result leaves: the services file installed or not, and the copies.
struct Outcome {
    bool installed;
    std::vector<std::string> copies;
};

const std::map<int32_t, Outcome> kReaderOutcomes = {
    {5, {false, {}}},  {6, {false, {}}},  {7, {false, {}}},         {8, {false, {}}},         {9, {false, {}}},
    {10, {false, {}}}, {11, {false, {}}}, {12, {false, {kBackup}}}, {13, {false, {kBackup}}},
};

const std::map<int32_t, Outcome> kWriterOutcomes = {
    {0, {true, {}}},
    {32, {false, {kBackup}}},
    {48, {false, {kBackup}}},
    {64, {false, {kBackup, kCopy}}},
    {80, {false, {kBackup, kCopy}}},
    {96, {false, {kBackup, kCopy}}},
    {112, {true, {kCopy}}},
    {144, {true, {kBackup, kCopy}}},
    {255, {false, {kBackup, kCopy}}},
};

class FaultLoopTest : public StoreTest {
protected:
    // Runs the read and write with the call numbered `failing` failed; false
    // once there were no more calls than that.
    bool runWithFault(int failing) {
        SCOPED_TRACE("failing call " + std::to_string(failing));
        start(kServices);
        const std::set<std::string> etcBefore = etcNames();
        FakeCopyCommand command;
        command.installs();
        if (token_.usable()) {
            unsetenv("QEL_COPY_ACCESS_TOKEN");  // so that the token file's calls fail too
            token_.write(std::string(FakeCopyCommand::kToken) + "\n");
        }
        int calls = 0;
        std::string failed;
        libc::fakes().fault = [&](const std::string& call, int) {
            if (calls++ != failing) return 0;
            failed = call;
            return errorFor(call);
        };

        Session s;
        const int32_t read = s.read();
        const int32_t result = read == 0 ? s.write() : read;
        libc::fakes().fault = nullptr;
        SCOPED_TRACE("failed: " + (failed.empty() ? std::string("none") : failed));

        const auto& outcomes = read == 0 ? kWriterOutcomes : kReaderOutcomes;
        const auto outcome = outcomes.find(result);
        EXPECT_NE(outcome, outcomes.end()) << (read == 0 ? "writer" : "reader") << " result " << result;
        if (outcome != outcomes.end()) {
            EXPECT_EQ(readFile("/etc/services"), outcome->second.installed ? kInstalled : kServices);
            EXPECT_EQ(services::tempCopies(), outcome->second.copies);
        }
        // The head is set with the first node: a failure before leaves it unset.
        if (read == 0 || result > 9) {
            EXPECT_EQ(s.list, nullptr);
        } else if (result < 9) {
            EXPECT_EQ(s.list, services::unsetHead());
        } else {
            EXPECT_TRUE(s.list == nullptr || s.list == services::unsetHead());
        }
        if (failed.empty()) {
            EXPECT_EQ(result, 0);
        }
        expectAllReleased();
        EXPECT_EQ(etcNames(), etcBefore);
        return calls > failing;
    }

    TokenFile token_;
};

TEST_F(FaultLoopTest, EveryCallFailedInTurn) {
    int failing = 0;
    while (runWithFault(failing)) ++failing;
    // The run without a fault installed the file.
    EXPECT_EQ(readFile("/etc/services"), kInstalled);
    EXPECT_GT(failing, 30);
}

}  // namespace

// qelcacpy killed at every point of its install: at each occurrence, in
// turn, of every write, flush, rename and link it makes, until a run gets
// through. Wherever it stops, /etc/services is the whole old file or the
// whole new one and /etc/services- a whole earlier file, and the next
// install finishes the job.
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "copy_fixture.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"
#include "services_data.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

// More occurrences than an install makes of any of these calls.
constexpr int kMostOccurrences = 50;

struct Install {
    const char* title;
    std::string before;
    std::string after;
    std::vector<std::string> calls;   // strace syscall sets, each killed in turn
    std::vector<std::string> also;    // further strace options for every run
};

std::vector<Install> installs() {
    const std::vector<std::string> all = {"write", "fsync", "rename,renameat,renameat2", "link,linkat"};
    const std::string real = readFile(servicesDataPath("netbsd.services"));
    return {
        {"a small file", kBaseServices, kBaseServices + "\nnew 60001/tcp\n", all, {}},
        {"a real file of 3 MB", real, real + "qelcdb1         50001/tcp\n", all, {}},
        {"links refused, so the backup is a written copy", kBaseServices,
         "#" + kBaseServices + "\nnew 60001/tcp\n", {"write", "fsync", "rename,renameat,renameat2"},
         {"-e", "inject=link,linkat:error=EMLINK"}},
    };
}

// Figures over all setups.
struct Figures {
    int points = 0;   // runs that were killed
    int damaged = 0;  // services files or backups that were neither whole file
};

class CrashPointsTest : public CopyCommandTest {
protected:
    // The install killed at occurrence `n` of `calls`; false when it got
    // through instead (there is no such occurrence).
    bool killedAt(const Install& setup, const std::string& calls, int n, Figures& figures) {
        SCOPED_TRACE("occurrence " + std::to_string(n));
        SetUp();
        writeFile(kServices, setup.before);
        const std::string path = writeCopy(1, setup.after);
        std::vector<std::string> options = setup.also;
        options.insert(options.end(), {"-e", "inject=" + calls + ":signal=KILL:when=" + std::to_string(n)});
        const Outcome outcome = run({underStrace(options, commandLine(path), false)});
        if (outcome.signal != SIGKILL) {
            EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
            EXPECT_TRUE(readFile(kServices) == setup.after);
            return false;
        }
        ++figures.points;
        const std::string services = readFile(kServices), backup = readFile(kBackup);
        const bool whole = services == setup.before || services == setup.after;
        const bool backupWhole = backup == kEarlierServices || backup == setup.before;
        EXPECT_TRUE(whole) << "/etc/services is neither the old nor the new file";
        EXPECT_TRUE(backupWhole) << "/etc/services- is not a whole earlier file";
        figures.damaged += (whole ? 0 : 1) + (backupWhole ? 0 : 1);

        const Outcome again = install(path);
        EXPECT_TRUE(again.exitCode == kCopyInstalled || again.exitCode == kCopyUnchanged) << again;
        EXPECT_TRUE(readFile(kServices) == setup.after) << "the next install did not finish the job";
        EXPECT_TRUE(readFile(kBackup) == setup.before) << "the backup is not the old file";
        EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
        return true;
    }
};

TEST_F(CrashPointsTest, KilledAtEveryPointOfTheInstall) {
    QELTEST_NEED_SERVICES_DATA();
    Figures figures;
    for (const Install& setup : installs()) {
        for (const std::string& calls : setup.calls) {
            SCOPED_TRACE(std::string(setup.title) + ", killed at " + calls);
            int n = 1;
            while (killedAt(setup, calls, n, figures)) ASSERT_LT(++n, kMostOccurrences);
            EXPECT_GT(n, 1) << "the install never made this call";
        }
    }
    std::cout << "qelcacpy killed at " << figures.points << " points of its install, " << figures.damaged
              << " files damaged\n";
    RecordProperty("points", figures.points);
    RecordProperty("damaged", figures.damaged);
    EXPECT_EQ(figures.damaged, 0);
}

}  // namespace

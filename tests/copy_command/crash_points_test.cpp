// qelcacpy killed at every point of its install: at each occurrence, in
// turn, of every write, flush, rename and link it makes, until a run gets
// through. Wherever it stops, /etc/services is the whole old file or the
// whole new one and /etc/services- a whole earlier file, a new file in
// place has been logged as about to be installed, and the next install
// finishes the job.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "copy_fixture.h"
#include "fake_syslog.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"
#include "services_data.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

// More occurrences than an install makes of any of these calls.
constexpr int kMostOccurrences = 50;

enum class Setup {
    kSmall,    // the fixture's services file, a line added
    kReal,     // a real file of 3 MB, a line added
    kNoLinks,  // the small file, links refused: the backup is a written copy
};

// The files before and after an install, and further strace options for
// every run of it.
struct Install {
    std::string before;
    std::string after;
    std::vector<std::string> also;
};

Install installFor(Setup setup) {
    switch (setup) {
        case Setup::kSmall: return {kBaseServices, kBaseServices + "\nnew 60001/tcp\n", {}};
        case Setup::kReal: {
            const std::string real = readFile(servicesDataPath("netbsd.services"));
            return {real, real + "qelcdb1         50001/tcp\n", {}};
        }
        case Setup::kNoLinks:
            return {
                kBaseServices, "#" + kBaseServices + "\nnew 60001/tcp\n", {"-e", "inject=link,linkat:error=EMLINK"}};
    }
    return {};
}

// One setup, killed at each occurrence of one set of system calls in turn.
struct KillPoints {
    std::string title;
    Setup setup;
    std::string calls;
};

std::vector<KillPoints> killPoints() {
    const struct {
        const char* title;
        Setup setup;
    } setups[] = {
        {"a small file", Setup::kSmall},
        {"a real file of 3 MB", Setup::kReal},
        {"links refused", Setup::kNoLinks},
    };
    std::vector<KillPoints> points;
    for (const auto& s : setups) {
        for (const char* calls : {"write", "fsync", "rename,renameat,renameat2", "link,linkat"}) {
            if (s.setup == Setup::kNoLinks && std::string(calls) == "link,linkat") continue;
            points.push_back({std::string(s.title) + ", killed at " + calls, s.setup, calls});
        }
    }
    return points;
}

// Figures over all kill points of a case.
struct Figures {
    int points = 0;     // runs that were killed
    int damaged = 0;    // services files or backups that were neither whole file
    int installed = 0;  // runs that left the new file in place
};

class CrashPointsTest : public CopyCommandTest, public testing::WithParamInterface<KillPoints> {
protected:
    // The install killed at occurrence `n` of `calls`; false when it got
    // through instead (there is no such occurrence).
    bool killedAt(const Install& setup, const std::string& calls, int n, Figures& figures) {
        SCOPED_TRACE("occurrence " + std::to_string(n));
        CopyCommandTest::SetUp();  // every kill point starts from the fixture's files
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
        // The install is logged before its rename: wherever the command
        // stopped, a new file in place was announced.
        const std::vector<SyslogMessage> logged = syslog()->take();
        const bool announced = std::any_of(logged.begin(), logged.end(), [](const SyslogMessage& m) {
            return m.text.rfind("about to install: ", 0) == 0;
        });
        if (services == setup.after) {
            EXPECT_TRUE(announced) << "installed, and not logged";
            ++figures.installed;
        }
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

TEST_P(CrashPointsTest, KilledAtEveryOccurrence) {
    const KillPoints& c = GetParam();
    if (c.setup == Setup::kReal) {
        QELTEST_NEED_SERVICES_DATA();
    }
    const Install setup = installFor(c.setup);
    Figures figures;
    int n = 1;
    while (killedAt(setup, c.calls, n, figures)) ASSERT_LT(++n, kMostOccurrences);
    EXPECT_GT(n, 1) << "the install never made this call";
    std::cout << "qelcacpy killed at " << figures.points << " points (" << c.title << "), " << figures.damaged
              << " files damaged, " << figures.installed << " after the rename\n";
    RecordProperty("points", figures.points);
    RecordProperty("damaged", figures.damaged);
    EXPECT_EQ(figures.damaged, 0);
}

INSTANTIATE_TEST_SUITE_P(, CrashPointsTest, testing::ValuesIn(killPoints()), ByTitle());

}  // namespace

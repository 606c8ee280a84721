// The source file: what kind of file the copy may be, checked on the file
// that is read, and read without ever blocking.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>

#include "case_names.h"
#include "copy_fixture.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

// Lines appended to the base file up to exactly size bytes.
// Filler lines, then an entry that makes up the size: its last line.
std::string copyOfSize(std::size_t size) {
    std::string copy = kBaseServices + "\n";
    const std::string line = "qelcfill        60000/tcp                       # filler\n";
    const std::string last = "qelclast 60001/tcp # ";
    while (copy.size() + line.size() + last.size() + 100 <= size) copy += line;
    copy += last + std::string(size - copy.size() - last.size() - 1, 'x') + "\n";
    return copy;
}

constexpr const char* kSource = "/tmp/services.3";

// What is at the source path, and why the command refuses it.
struct BadSource {
    const char* title;
    std::function<void()> make;
    const char* reason;
    bool otherIds;  // needs ids other than the test's own
};

void writeGood(const char* path, mode_t mode = 0644) { writeFile(path, kBaseServices + "\nnew 1/tcp\n", mode); }

const BadSource kBadSources[] = {
    {"missing", [] {}, "cannot open /tmp/services.3", false},
    {"a symbolic link to a good copy",
     [] {
         writeGood("/tmp/good");
         EXPECT_EQ(symlink("/tmp/good", kSource), 0);
     },
     "is a symbolic link", false},
    {"a FIFO", [] { EXPECT_EQ(mkfifo(kSource, 0644), 0); }, "not a regular file", false},
    {"a directory", [] { EXPECT_EQ(mkdir(kSource, 0755), 0); }, "not a regular file", false},
    {"hard-linked",
     [] {
         writeGood(kSource);
         EXPECT_EQ(link(kSource, "/tmp/good"), 0);
     },
     "more than one link", false},
    {"owned by someone else",
     [] {
         writeGood(kSource);
         EXPECT_EQ(chown(kSource, 1234, 1234), 0);
     },
     "owned neither by the caller nor by root", true},
    {"group-writable", [] { writeGood(kSource, 0664); }, "writable by group or others", false},
    {"other-writable", [] { writeGood(kSource, 0646); }, "writable by group or others", false},
    {"one byte over 16 MiB", [] { writeFile(kSource, copyOfSize(kMaxCopySize + 1)); }, "larger than 16777216", false},
    {"holding a NUL byte", [] { writeFile(kSource, kBaseServices + std::string("\nnew 1/tcp\0 # x\n", 16)); },
     "NUL byte", false},
};

class BadSourceTest : public CopyCommandTest, public testing::WithParamInterface<BadSource> {};

TEST_P(BadSourceTest, IsRefused) {
    const BadSource& c = GetParam();
    if (c.otherIds && !otherIdsMapped()) GTEST_SKIP() << kNoOtherIds;
    removeEtcEntry(kSource);
    removeEtcEntry("/tmp/good");
    c.make();
    const Outcome outcome = run({commandLine(kSource)}, std::chrono::seconds(10));
    EXPECT_FALSE(outcome.timedOut) << outcome;
    EXPECT_EQ(outcome.exitCode, kCopyBadSource) << outcome;
    expectReason(outcome, c.reason);
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(, BadSourceTest, testing::ValuesIn(kBadSources), ByTitle());

TEST_F(CopyCommandTest, SourcesUpTo16MiBAreInstalled) {
    const std::string copy = copyOfSize(kMaxCopySize);
    ASSERT_EQ(copy.size(), kMaxCopySize);
    // The file all but the last line: a copy adds a few lines at most.
    writeFile(kServices, copy.substr(0, copy.rfind('\n', copy.size() - 2) + 1));
    const Outcome outcome = install(writeCopy(7, copy, 0400));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
}

// The source is read once: the bytes installed are the ones checked, even
// when the file under /tmp changes while the installer waits for the lock.
TEST_F(CopyCommandTest, TheBytesCheckedAreTheBytesInstalled) {
    const std::string copy = baseWithLine("new 1/tcp");
    const std::string path = writeCopy(4, copy);
    std::optional<HeldLock> lock(std::in_place);
    Running installer(Command(commandLine(path)));
    ASSERT_TRUE(waitUntilWaitingForLock(installer.pid()));
    writeFile(path, kBaseServices + "\nchanged 2/tcp\n");
    lock.reset();
    const Outcome outcome = installer.finish();
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
}

}  // namespace

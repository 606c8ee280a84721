// The source file: what kind of file the copy may be, checked on the file
// that is read, and read without ever blocking.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>

#include "copy_fixture.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

// Lines appended to the base file up to exactly size bytes.
std::string copyOfSize(std::size_t size) {
    std::string copy = kBaseServices + "\n";
    const std::string line = "qelcfill        60000/tcp                       # filler\n";
    while (copy.size() + line.size() <= size) copy += line;
    copy += std::string(size - copy.size() - 1, 'x') + "\n";
    return copy;
}

TEST_F(CopyCommandTest, UnacceptableSourceFilesAreRefused) {
    const std::string path = "/tmp/services.3";
    const std::string good = baseWithLine("new 1/tcp");
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"missing", [] {}, "cannot open /tmp/services.3"},
        {"a symbolic link to a good copy",
         [&] { writeFile("/tmp/good", good); EXPECT_EQ(symlink("/tmp/good", path.c_str()), 0); },
         "is a symbolic link"},
        {"a FIFO", [&] { EXPECT_EQ(mkfifo(path.c_str(), 0644), 0); }, "not a regular file"},
        {"a directory", [&] { EXPECT_EQ(mkdir(path.c_str(), 0755), 0); }, "not a regular file"},
        {"hard-linked", [&] { writeFile(path, good); EXPECT_EQ(link(path.c_str(), "/tmp/good"), 0); },
         "more than one link"},
        {"owned by someone else", [&] { writeFile(path, good); EXPECT_EQ(chown(path.c_str(), 1234, 1234), 0); },
         "owned neither by the caller nor by root"},
        {"group-writable", [&] { writeFile(path, good, 0664); }, "writable by group or others"},
        {"other-writable", [&] { writeFile(path, good, 0646); }, "writable by group or others"},
        {"one byte over 16 MiB", [&] { writeFile(path, copyOfSize(kMaxCopySize + 1)); }, "larger than 16777216"},
        {"holding a NUL byte", [&] { writeFile(path, kBaseServices + std::string("\nnew 1/tcp\0 # x\n", 16)); }, "NUL byte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.reason).find("owned neither") == 0 && !otherIdsMapped()) continue;
        removeEtcEntry(path);
        removeEtcEntry("/tmp/good");
        c.make();
        const Outcome outcome = run({commandLine(path)}, std::chrono::seconds(10));
        EXPECT_FALSE(outcome.timedOut) << outcome;
        EXPECT_EQ(outcome.exitCode, kCopyBadSource) << outcome;
        expectReason(outcome, c.reason);
        expectUntouched();
    }
}

TEST_F(CopyCommandTest, SourcesUpTo16MiBAreInstalled) {
    const std::string copy = copyOfSize(kMaxCopySize);
    ASSERT_EQ(copy.size(), kMaxCopySize);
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

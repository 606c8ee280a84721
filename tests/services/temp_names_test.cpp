// The names and permissions of the temporary copies: the first free one of
// /tmp/services.0 to .999, where anything at a name makes it taken without
// being followed, opened for long or changed, whatever the umask.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "case_names.h"
#include "copy_command.h"
#include "interface/result_codes.h"
#include "store_fixture.h"

using namespace qeltest;
using namespace caproiftcp;
using services::Session;

namespace {

using qeltest::cases::operator<<;

// Puts ordinary files at /tmp/services.0 to .4 before each test, so that a read must pass over
// them and make its backup copy at .5, or at .6 once a test has put something at .5. The
// parameterised tests supply what sits at .5, or the umask. A read makes one copy and a write a
// second, so the umask test can check both. The fixture text ends in a newline, which lets a copy
// be compared with it byte for byte.
constexpr const char* kServices = "ssh\t22/tcp\n";

class TempNamesTest : public StoreTest {
protected:
    void SetUp() override {
        start(kServices);
        // mkfifo() fails with EEXIST on a name left by an earlier test, and /tmp/nowhere must be
        // absent for its link to dangle.
        for (const char* path : {"/tmp/target", "/tmp/fifo", "/tmp/nowhere"}) remove(path);
        for (int n = 0; n < 5; ++n) writeFile(name(n), "taken " + std::to_string(n) + "\n");
        // A probe that waited (on a FIFO, say) would end the program here.
        alarm(20);
    }
    // Cancels the alarm, whose SIGALRM would otherwise end a later test.
    void TearDown() override { alarm(0); }

    static std::string name(int n) { return "/tmp/services." + std::to_string(n); }

    static void expectFirstFiveUnchanged() {
        for (int n = 0; n < 5; ++n) EXPECT_EQ(readFile(name(n)), "taken " + std::to_string(n) + "\n");
    }
};

TEST_F(TempNamesTest, TheFirstFreeNameAfterFiveTaken) {
    Session s;
    ASSERT_EQ(s.read(), 0);
    EXPECT_STREQ(s.backupPath, "/tmp/services.5");
    EXPECT_EQ(readFile("/tmp/services.5"), kServices);
    expectFirstFiveUnchanged();
    s.release();
}

// Whether anything opened `path` while the watch lived.
class OpenWatch {
public:
    // Non-blocking, so that opened() gets an error at once when no event is queued, instead of
    // waiting for one.
    explicit OpenWatch(const char* path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(fd_, path, IN_OPEN), 0) << path;
    }
    ~OpenWatch() { close(fd_); }
    bool opened() const {
        alignas(inotify_event) char events[4096];
        // Reading takes the events off the queue, so a second call reports only later opens.
        return ::read(fd_, events, sizeof events) > 0;
    }

private:
    int fd_;
};

struct LinkTarget {
    const char* title;
    const char* target;
};

const LinkTarget kLinkTargets[] = {
    {"a file", "/tmp/target"},
    {"a FIFO", "/tmp/fifo"},
};

class LinkTest : public TempNamesTest, public testing::WithParamInterface<LinkTarget> {};

TEST_P(LinkTest, IsNeverFollowed) {
    writeFile("/tmp/target", "target\n");
    ASSERT_EQ(mkfifo("/tmp/fifo", 0644), 0);
    ASSERT_EQ(symlink(GetParam().target, "/tmp/services.5"), 0);
    // Set up after the target has been made, because writeFile() opens it and would be counted.
    const OpenWatch watch(GetParam().target);
    Session s;
    ASSERT_EQ(s.read(), 0);
    EXPECT_STREQ(s.backupPath, "/tmp/services.6");
    s.release();
    EXPECT_FALSE(watch.opened()) << "the link's target was opened";
}

INSTANTIATE_TEST_SUITE_P(, LinkTest, testing::ValuesIn(kLinkTargets), ByTitle());

struct Taken {
    const char* title;
    std::function<int()> make;  // makes /tmp/services.5
};

// The makers run inside the test, after SetUp() has cleared the paths, and not when the table is
// built.
const Taken kTakenCases[] = {
    {"a link that points nowhere", [] { return symlink("/tmp/nowhere", "/tmp/services.5"); }},
    {"a link to a file", [] { return symlink("/tmp/target", "/tmp/services.5"); }},
    {"a link to a FIFO", [] { return symlink("/tmp/fifo", "/tmp/services.5"); }},
    {"a FIFO without a writer", [] { return mkfifo("/tmp/services.5", 0644); }},
    {"a directory", [] { return mkdir("/tmp/services.5", 0755); }},
    {"a file nobody may read",
     [] {
         writeFile("/tmp/services.5", "private\n");
         return chmod("/tmp/services.5", 0);
     }},
};

class TakenTest : public TempNamesTest, public testing::WithParamInterface<Taken> {};

TEST_P(TakenTest, AnythingAtANameMakesItTaken) {
    writeFile("/tmp/target", "target\n");
    ASSERT_EQ(mkfifo("/tmp/fifo", 0644), 0);
    ASSERT_EQ(GetParam().make(), 0) << std::strerror(errno);
    Session s;
    ASSERT_EQ(s.read(), 0);
    EXPECT_STREQ(s.backupPath, "/tmp/services.6");
    EXPECT_EQ(readFile("/tmp/services.6"), kServices);
    s.release();
    struct stat st;
    // Creating a file through the dangling link would have made /tmp/nowhere.
    EXPECT_NE(stat("/tmp/nowhere", &st), 0) << "a link was followed";
    EXPECT_EQ(readFile("/tmp/target"), "target\n");
    expectFirstFiveUnchanged();
}

INSTANTIATE_TEST_SUITE_P(, TakenTest, testing::ValuesIn(kTakenCases), ByTitle());

TEST_F(TempNamesTest, ANameTakenBetweenProbeAndCreation) {
    // Another process creates .5 after the probe found it free.
    failCall("open", 6, EEXIST);  // five probes that open, the probe of .5, its creation
    Session s;
    ASSERT_EQ(s.read(), 0);
    // Nothing lies at .5, so only the injected EEXIST can have moved the copy on to .6.
    EXPECT_STREQ(s.backupPath, "/tmp/services.6");
    s.release();
}

// The umask of the process while it lives.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : saved_(umask(mask)) {}
    ~UmaskScope() { umask(saved_); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    const mode_t saved_;
};

class UmaskTest : public TempNamesTest, public testing::WithParamInterface<mode_t> {};

TEST_P(UmaskTest, CopiesAreNeverWritableByGroupOrOthers) {
    const mode_t mask = GetParam();
    FakeCopyCommand command;
    command.exitWith(kCopyConflict);  // so that both copies stay
    Session s;
    {
        // Covers both calls, since read() creates the first copy and write() the second. An
        // assertion that leaves early restores the mask too.
        const UmaskScope scope(mask);
        ASSERT_EQ(s.read(), 0);
        EXPECT_EQ(s.write(), kCopyConflict);
    }
    // The creation mode 0666 loses the umask's bits and then write permission for group and
    // others: umask 0007 gives 0660 and then 0640, while 0277 gives 0400, without write permission
    // even for the owner.
    const mode_t expected = 0666 & ~mask & ~mode_t{022};
    for (const char* path : {"/tmp/services.5", "/tmp/services.6"}) {
        struct stat st;
        ASSERT_EQ(lstat(path, &st), 0) << path;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
        EXPECT_EQ(st.st_mode & 07777, expected) << path;
    }
    char mode[8];
    // Plain %o gives no leading zero, so 0640 becomes "640", the form the fake command reports.
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(expected));
    EXPECT_EQ(command.mode(), mode);
}

std::string byMask(const testing::TestParamInfo<mode_t>& mask) {
    char name[16];
    // Four octal digits with the leading zeros, as in Umask0007; gtest accepts letters, digits and
    // underscores in a name.
    std::snprintf(name, sizeof name, "Umask%04o", static_cast<unsigned>(mask.param));
    return name;
}

INSTANTIATE_TEST_SUITE_P(, UmaskTest, testing::Values(0000, 0002, 0007, 0022, 0027, 0077, 0277), byMask);

}  // namespace

// The holder of a flock as the kernel's table of locks names it: the
// process that took the lock, not one that waits for it; on a plain file
// system and on an overlay whose layers lie on other file systems (as a
// container's /etc is, and the package test's), with the file in the upper
// layer or still in the lower one. In the sandbox's private /tmp.
#include "lock_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "case_names.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

using qeltest::cases::operator<<;

// A child that opens path, locks it (waiting as long as it takes) and then
// waits to be ended, which it is when this goes; ready tells when it holds
// the lock.
class LockingChild {
public:
    LockingChild(const std::string& path, int ready) : pid_(fork()) {
        if (pid_ != 0) return;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        if (ready >= 0 && write(ready, "y", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    ~LockingChild() { end(); }
    LockingChild(const LockingChild&) = delete;
    LockingChild& operator=(const LockingChild&) = delete;
    pid_t pid() const { return pid_; }
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_;
};

bool someoneWaits() {
    std::ifstream table("/proc/locks");
    std::stringstream text;
    text << table.rdbuf();
    return text.str().find("-> FLOCK") != std::string::npos;
}

struct Layout {
    const char* title;
    bool overlay;  // /tmp/layout an overlay of two tmpfs, else a directory of /tmp
    bool lower;    // the file made in the lower layer, not through the overlay
};

const Layout kLayouts[] = {
    {"a plain file system", false, false},
    {"an overlay, the file in its upper layer", true, false},
    {"an overlay, the file still in its lower layer", true, true},
};

class LockHolderTest : public testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        const Layout& layout = GetParam();
        ASSERT_EQ(mkdir("/tmp/layout", 0755), 0) << std::strerror(errno);
        if (!layout.overlay) {
            writeFile(path_, "");
            return;
        }
        // Two file systems: the layers' own tmpfs, and the upper one's.
        ASSERT_EQ(system("mkdir -p /tmp/layers && mount -t tmpfs lower /tmp/layers && mkdir /tmp/layers/lower "
                         "/tmp/layers/up && mount -t tmpfs upper /tmp/layers/up && mkdir /tmp/layers/up/upper "
                         "/tmp/layers/up/work"),
                  0);
        if (layout.lower) writeFile("/tmp/layers/lower/lock", "");
        ASSERT_EQ(mount("qeltest-overlay", "/tmp/layout", "overlay", 0,
                        "lowerdir=/tmp/layers/lower,upperdir=/tmp/layers/up/upper,workdir=/tmp/layers/up/work"),
                  0)
            << std::strerror(errno);
        mounted_ = true;
        if (!layout.lower) writeFile(path_, "");
    }
    void TearDown() override {
        if (mounted_) umount2("/tmp/layout", MNT_DETACH);
        EXPECT_EQ(system("umount -l /tmp/layers/up /tmp/layers 2>/dev/null; rm -rf /tmp/layout /tmp/layers"), 0);
    }

    const std::string path_ = "/tmp/layout/lock";
    bool mounted_ = false;
};

TEST_P(LockHolderTest, NamesTheTakerAndNotAWaiter) {
    EXPECT_EQ(qeltcp::flockHolder(path_), std::nullopt);

    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    LockingChild holder(path_, ready[1]);
    char byte = 0;
    const bool locked = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(locked);
    LockingChild waiter(path_, -1);
    for (int i = 0; i < 500 && !someoneWaits(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(someoneWaits());

    const auto found = qeltcp::flockHolder(path_);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pid, holder.pid());
    EXPECT_NE(found->command, "");
    EXPECT_EQ(found->command.find('\0'), std::string::npos);

    holder.end();
    waiter.end();
    EXPECT_EQ(qeltcp::flockHolder(path_), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(, LockHolderTest, testing::ValuesIn(kLayouts), ByTitle());

}  // namespace

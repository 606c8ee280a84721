// The holder of a flock as the kernel's table of locks names it: the
// process that took the lock, not one that waits for it.
#include "lock_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// A child that opens path, locks it (waiting as long as it takes) and then
// waits for its end; ready tells when it holds the lock.
pid_t lockingChild(const std::string& path, int ready) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    if (ready >= 0 && write(ready, "y", 1) != 1) _exit(1);
    pause();
    _exit(0);
}

void end(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool someoneWaits() {
    std::ifstream table("/proc/locks");
    std::stringstream text;
    text << table.rdbuf();
    return text.str().find("-> FLOCK") != std::string::npos;
}

TEST(LockHolderTest, NamesTheTakerAndNotAWaiter) {
    char path[] = "/tmp/qeltest-lock-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    close(file);
    EXPECT_EQ(qeltcp::flockHolder(path), std::nullopt);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = lockingChild(path, ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const pid_t waiter = lockingChild(path, -1);
    for (int i = 0; i < 500 && !someoneWaits(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(someoneWaits());

    const auto found = qeltcp::flockHolder(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pid, holder);
    EXPECT_NE(found->command, "");
    EXPECT_EQ(found->command.find('\0'), std::string::npos);

    end(holder);
    end(waiter);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(qeltcp::flockHolder(path), std::nullopt);
    unlink(path);
}

}  // namespace

// Taking the edit lock.
#include "edit_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "random_wait.h"

namespace qeltcp {
namespace {

// Never follows a link, never blocks on a FIFO, never becomes a terminal.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int openLockFile(std::string* error) {
    // When the file is missing, O_EXCL lets only one of two racing runs create it; the other gets
    // EEXIST and goes round once more to open the winner's file. The bound keeps a file that is
    // made and removed repeatedly from holding the run here.
    for (int tries = 0; tries < 2; ++tries) {
        int fd = open(kEditLockPath, kOpenFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = open(kEditLockPath, kOpenFlags | O_CREAT | O_EXCL, 0644);
            // Readable by every user whatever the umask, so that all can lock it.
            if (fd >= 0) (void)fchmod(fd, 0644);
            if (fd < 0 && errno == EEXIST) continue;  // another run made it first
        }
        if (fd < 0) {
            *error = std::strerror(errno);
            return -1;
        }
        struct stat st;
        // Testing the open descriptor, not the path, makes sure the file examined is the one that
        // gets locked.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            *error = "it is not a regular file";
            return -1;
        }
        return fd;
    }
    *error = "it keeps coming and going";
    return -1;
}

Notice lockNotice(const std::string& why) {
    return {"no-edit-lock",
            std::string("going on without the lock ") + kEditLockPath + " that keeps qeltcp runs on " +
                "this machine apart: " + why + "; the install is checked afterwards all the same",
            ""};
}

}  // namespace

EditLock::EditLock(std::chrono::milliseconds deadline) {
    std::string error;
    const int fd = openLockFile(&error);
    if (fd < 0) {
        notice_ = lockNotice("it cannot be opened (" + error + ")");
        return;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    // A blocking flock could not keep the deadline, so the lock is polled. An interrupted call is
    // tried again like a busy one.
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            notice_ = lockNotice(std::string("it cannot be locked (") + std::strerror(errno) + ")");
            close(fd);
            return;
        }
        // Tested after a failed try, so even a deadline of zero gets one attempt.
        if (std::chrono::steady_clock::now() >= end) {
            notice_ = lockNotice("another program has held it for " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(deadline).count()) +
                                 " s");
            close(fd);
            return;
        }
        // Random waits keep several waiting runs from polling in step.
        std::this_thread::sleep_for(randomWait(std::chrono::milliseconds(5), std::chrono::milliseconds(25)));
    }
    // Set only on success; the failure paths close fd themselves, as the destructor then sees -1.
    fd_ = fd;
}

EditLock::~EditLock() {
    // Closing the descriptor releases the lock. The file stays, so that later runs lock the same
    // one.
    if (fd_ >= 0) close(fd_);
}

}  // namespace qeltcp

// Filling a tmpfs: remounted small (a tmpfs takes a new size in place),
// then written full by filler files.
#include "full_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qeltest {
namespace {

// Room above what is in use, so that the filler has something to fill.
constexpr unsigned long long kSlackPages = 64;
constexpr unsigned long long kSlackInodes = 16;
// The sandbox mounts its tmpfs so; a remount keeps it.
constexpr unsigned long kMountFlags = MS_NOSUID | MS_NODEV;

}  // namespace

FullFileSystem::FullFileSystem(const std::string& dir, Shortage shortage, std::size_t pages) : dir_(dir) {
    struct statvfs fs;
    // All later sums count blocks of kPage bytes, so another block size would make them wrong. On
    // this return blocks_ is still 0, which tells the destructor that there is no size to restore.
    if (statvfs(dir.c_str(), &fs) != 0 || fs.f_frsize != kPage) {
        error_ = dir + " is not a tmpfs of 4 KiB pages";
        return;
    }
    blocks_ = fs.f_blocks;
    inodes_ = fs.f_files;
    // The new limits build on what is in use, because a tmpfs refuses to shrink below that: with
    // 100 blocks used, the size becomes 164 pages.
    const unsigned long long usedBlocks = fs.f_blocks - fs.f_bfree, usedInodes = fs.f_files - fs.f_ffree;
    const bool fewInodes = shortage == kNoInodes;
    // The block limit shrinks for every kind of shortage, the inode limit for kNoInodes only;
    // otherwise it is passed on as it was.
    if (!remount(usedBlocks + kSlackPages, fewInodes ? usedInodes + kSlackInodes : inodes_)) return;
    if (fewInodes) {
        fillInodes();
    } else {
        fillBlocks(shortage == kSomePages ? pages : 0);
    }
}

FullFileSystem::~FullFileSystem() {
    for (const std::string& path : fillers_) unlink(path.c_str());
    if (blocks_ != 0) remount(blocks_, inodes_);
}

bool FullFileSystem::remount(unsigned long long blocks, unsigned long long inodes) {
    // The size is given in bytes: 164 pages become size=671744.
    const std::string options = "size=" + std::to_string(blocks * kPage) + ",nr_inodes=" + std::to_string(inodes);
    if (mount("none", dir_.c_str(), nullptr, MS_REMOUNT | kMountFlags, options.c_str()) == 0) return true;
    error_ = "cannot remount " + dir_ + " with " + options + ": " + std::strerror(errno);
    return false;
}

void FullFileSystem::fillBlocks(std::size_t pagesLeft) {
    const std::string path = dir_ + "/qeltest-filler";
    // Noted before the open, so that the destructor removes the file however the filling ends.
    fillers_.push_back(path);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error_ = "cannot create " + path + ": " + std::strerror(errno);
        return;
    }
    static const char page[kPage] = {};
    off_t size = 0;
    while (write(fd, page, sizeof page) == static_cast<ssize_t>(sizeof page)) size += static_cast<off_t>(kPage);
    // Running out of space is the ending wanted here; another errno means that the file system was
    // not filled.
    if (errno != ENOSPC) error_ = "cannot fill " + dir_ + ": " + std::strerror(errno);
    // The file takes all the room first and then gives some back: with 64 pages written and 2 to
    // leave free, it is cut to 62 * 4096 = 253952 bytes. A negative result means that more pages
    // were asked for than were written.
    const off_t kept = size - static_cast<off_t>(pagesLeft * kPage);
    if (kept < 0 || ftruncate(fd, kept) != 0) error_ = "cannot free pages of " + path;
    close(fd);
}

void FullFileSystem::fillInodes() {
    for (int n = 0;; ++n) {
        const std::string path = dir_ + "/qeltest-filler." + std::to_string(n);
        // An empty file uses up an inode but no data block. O_EXCL makes a name that already
        // exists an error, since opening it again would use up nothing.
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != ENOSPC) error_ = "cannot fill the inodes of " + dir_ + ": " + std::strerror(errno);
            return;
        }
        close(fd);
        fillers_.push_back(path);
    }
}

}  // namespace qeltest

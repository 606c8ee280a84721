// A tmpfs of the sandbox (its /tmp or its /etc) made small and filled up,
// for as long as the object lives: no block left, no inode left, or room
// for a given number of pages only. Afterwards the filler goes and the file
// system gets its size back.
#ifndef QELTEST_FULL_FILE_SYSTEM_H
#define QELTEST_FULL_FILE_SYSTEM_H

#include <cstddef>
#include <string>
#include <vector>

namespace qeltest {

class FullFileSystem {
public:
    enum Shortage { kNoBlocks, kNoInodes, kSomePages };

    // `pages` is how many pages stay free for kSomePages.
    FullFileSystem(const std::string& dir, Shortage shortage, std::size_t pages = 0);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    // Empty unless setting it up failed, then why.
    const std::string& error() const { return error_; }

    static constexpr std::size_t kPage = 4096;

private:
    bool remount(unsigned long long blocks, unsigned long long inodes);
    void fillBlocks(std::size_t pagesLeft);
    void fillInodes();

    std::string dir_;
    unsigned long long blocks_ = 0;  // the original size, in pages
    unsigned long long inodes_ = 0;
    std::vector<std::string> fillers_;
    std::string error_;
};

}  // namespace qeltest

#endif

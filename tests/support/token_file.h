// The copy command's token file of this build (CAPROIFTCP_TOKEN_FILE), for
// tests in the sandbox. Its top directory below /etc gets a private tmpfs
// while a TokenFile lives, so that nothing written reaches the machine's own
// directories, which the sandbox's /etc binds in.
#ifndef QELTEST_TOKEN_FILE_H
#define QELTEST_TOKEN_FILE_H

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "build_config.h"
#include "sandbox_env.h"

namespace qeltest {

class TokenFile {
public:
    TokenFile() {
        const std::string path = CAPROIFTCP_TOKEN_FILE;
        if (path.rfind("/etc/", 0) != 0) return;
        const std::size_t topEnd = path.find('/', 5);
        if (topEnd == std::string::npos) {
            usable_ = true;  // directly in the scratch /etc, which is private already
            return;
        }
        top_ = path.substr(0, topEnd);
        mkdir(top_.c_str(), 0755);
        if (mount("qeltest-token", top_.c_str(), "tmpfs", 0, "mode=0755") != 0) return;
        usable_ = true;
        for (std::size_t slash = path.find('/', topEnd + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            mkdir(path.substr(0, slash).c_str(), 0755);
        }
    }
    ~TokenFile() {
        if (usable_ && !top_.empty()) umount2(top_.c_str(), MNT_DETACH);
    }
    TokenFile(const TokenFile&) = delete;
    TokenFile& operator=(const TokenFile&) = delete;

    // False when the build keeps the token file outside /etc.
    bool usable() const { return usable_; }
    // Root's and its group's, as the copy command wants it.
    void write(const std::string& text) const { writeFile(CAPROIFTCP_TOKEN_FILE, text, 0640); }
    void remove() const { unlink(CAPROIFTCP_TOKEN_FILE); }

private:
    bool usable_ = false;
    std::string top_;
};

}  // namespace qeltest

#endif

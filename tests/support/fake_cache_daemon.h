// A name-service cache daemon as the copy command sees one: its socket in
// /var/run/nscd and its command "nscd" first on the command's search path
// (the fake_nscd probe). Both are private tmpfs mounts of the test
// process's mount namespace, over /usr/local/sbin and /var/run.
#ifndef QELTEST_FAKE_CACHE_DAEMON_H
#define QELTEST_FAKE_CACHE_DAEMON_H

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qeltest {

class FakeCacheDaemon {
public:
    FakeCacheDaemon();
    ~FakeCacheDaemon();
    FakeCacheDaemon(const FakeCacheDaemon&) = delete;
    FakeCacheDaemon& operator=(const FakeCacheDaemon&) = delete;

    // Empty when in place, otherwise why it could not be set up.
    const std::string& error() const { return error_; }

    void stopRunning();         // the socket goes away
    void uninstall();           // the command goes away
    void failWith(int status);  // the command exits with status (-N: signal N ends it)
    void hang();                // the command never ends by itself
    // What the command recorded (fake_nscd.cpp), or nothing if it never
    // got so far.
    std::optional<std::map<std::string, std::string>> record() const;
    // The processes that run this daemon's command file: its own, not an
    // earlier test's, whose helper may still be ending. Each found counts
    // as a test failure, and is killed.
    std::vector<pid_t> runningCommands() const;

private:
    std::string error_;
    int socket_ = -1;
    bool sbinMounted_ = false;
    bool runMounted_ = false;
    std::string runDir_;
};

}  // namespace qeltest

#endif

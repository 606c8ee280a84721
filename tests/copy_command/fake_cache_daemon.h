// A name-service cache daemon as the copy command sees one: its socket in
// /var/run/nscd and its command "nscd" first on the command's search path
// (the fake_nscd probe). Both are private tmpfs mounts of the test
// process's mount namespace, over /usr/local/sbin and /var/run.
#ifndef QELTEST_FAKE_CACHE_DAEMON_H
#define QELTEST_FAKE_CACHE_DAEMON_H

#include <map>
#include <optional>
#include <string>

namespace qeltest {

class FakeCacheDaemon {
public:
    FakeCacheDaemon();
    ~FakeCacheDaemon();
    FakeCacheDaemon(const FakeCacheDaemon&) = delete;
    FakeCacheDaemon& operator=(const FakeCacheDaemon&) = delete;

    // Empty when in place, otherwise why it could not be set up.
    const std::string& error() const { return error_; }

    void stopRunning();           // the socket goes away
    void uninstall();             // the command goes away
    void failWith(int status);    // the command exits with status
    void hang();                  // the command never ends by itself
    // What the command recorded (fake_nscd.cpp), or nothing if it never ran.
    std::optional<std::map<std::string, std::string>> record() const;

private:
    std::string error_;
    int socket_ = -1;
    bool sbinMounted_ = false;
    bool runMounted_ = false;
    std::string runDir_;
};

}  // namespace qeltest

#endif

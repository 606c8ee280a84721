// A system logger as the copy command sees one: a datagram socket at
// /dev/log, in the sandbox's own /dev, which has no logger of the
// machine's (sandbox.h). The copy command's tests keep one for the whole
// test program (copy_command_main.cpp).
#ifndef QELTEST_FAKE_SYSLOG_H
#define QELTEST_FAKE_SYSLOG_H

#include <string>
#include <vector>

namespace qeltest {

// One message as the logger received it.
struct SyslogMessage {
    int facility = -1;  // the PRI's facility (LOG_AUTHPRIV >> 3 is 10)
    int severity = -1;
    std::string tag;   // "qelcacpy[PID]"
    std::string text;  // what follows "TAG: "
    std::string raw;
};

class FakeSyslog {
public:
    FakeSyslog();
    ~FakeSyslog();
    FakeSyslog(const FakeSyslog&) = delete;
    FakeSyslog& operator=(const FakeSyslog&) = delete;

    // Empty when in place, otherwise why it could not be set up.
    const std::string& error() const { return error_; }

    // The messages received since the last call, oldest first.
    std::vector<SyslogMessage> take();

    void stopListening();  // /dev/log goes away
    void listenAgain();
    // Fills the socket's queue, as a logger that has stopped reading
    // leaves it; take() empties it again.
    void fillQueue();

private:
    bool listen();

    std::string error_;
    int socket_ = -1;
};

// The one logger of the test program; null until main() has set it up.
FakeSyslog* syslog();
void setSyslog(FakeSyslog* logger);

}  // namespace qeltest

#endif

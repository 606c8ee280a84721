// The fixture of the copy command's tests: the sandbox's token file and
// services file in a known state, copies under /tmp, and qelcacpy run as
// a real process on them.
#ifndef QELTEST_COPY_FIXTURE_H
#define QELTEST_COPY_FIXTURE_H

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "build_config.h"
#include "command_runner.h"
#include "processes.h"
#include "sandbox_env.h"

namespace qeltest {

inline constexpr const char* kToken = "Qel0Copy1Token23";
inline constexpr const char* kTokenFile = CAPROIFTCP_TOKEN_FILE;
inline constexpr const char* kQelcacpy = QELCACPY_PATH;
inline constexpr const char* kServices = "/etc/services";
inline constexpr const char* kBackup = "/etc/services-";
inline constexpr std::size_t kMaxCopySize = 16u << 20;
// A group that the sandbox's /etc/group gives the set-uid tests' second
// user (nobody) beside its own.
inline constexpr gid_t kListedGroup = 4321;

// The services file each test starts from: comments, a blank line, a line
// longer than the plug-in's line field, and a last line without a newline.
extern const std::string kBaseServices;
// What /etc/services- holds at the start: an earlier file.
extern const std::string kEarlierServices;

bool exists(const std::string& path);
// Whether files can be given to other users and groups here: not in the
// user namespace of an ordinary user's test run, which maps only one id.
bool otherIdsMapped();
inline constexpr const char* kNoOtherIds = "only one user id is mapped here, as in a test run by an ordinary user";
// Removes a file or an empty directory, if there is one.
void removeEtcEntry(const std::string& path);
struct stat statOf(const std::string& path);

class CopyCommandTest : public testing::Test {
protected:
    void SetUp() override;

    // /tmp/services.N holding text; returns its path.
    static std::string writeCopy(int number, const std::string& text, mode_t mode = 0644);
    // The copy of the base file with one line added: the usual edit.
    static std::string baseWithLine(const std::string& line);

    static std::vector<std::string> commandLine(const std::string& path, const std::string& token = kToken);
    static Outcome install(const std::string& path, const std::string& token = kToken);
    static Outcome installUnder(const std::vector<std::string>& straceOptions, const std::string& path);
};

// The installers' work files found in /etc; none should outlive a run.
std::vector<std::string> workFilesLeft();

// The installers' lock, held by the test itself for as long as it lives.
class HeldLock {
public:
    HeldLock();
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

// The qelcacpy that process pid (strace) started, once there is one; 0 when none came.
pid_t traceeOf(pid_t pid);
// Waits until process pid has the lock file open, that is until it has
// checked its source and waits for the lock.
bool waitUntilWaitingForLock(pid_t pid);

// Installs the copy at path while, between the command's check and its
// keeping of the backup, someone who takes no lock puts `theirs` in place
// of the services file.
Outcome installWhileReplaced(const std::string& path, const std::string& theirs);

// The services file and its backup are as they were, and no work file stays.
void expectUntouched();
// Exactly one line on standard error, holding fragment; nothing on stdout.
void expectReason(const Outcome& outcome, const std::string& fragment);

}  // namespace qeltest

#endif

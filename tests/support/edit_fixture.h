// The world an editing operation works in: a fixture /etc/services, the
// copy command that installs what the plug-in writes, and a private /tmp
// whose temporary copies a test can see.
#ifndef QELTEST_EDIT_FIXTURE_H
#define QELTEST_EDIT_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "caproiftcp.h"
#include "copy_command.h"
#include "libc_fakes.h"
#include "records.h"
#include "token_file.h"

namespace qeltest {

// This build's qelcacpy first on the search path, and its token in the
// token file only, so that the plug-in reads it as an installed one does.
class RealCopyCommand {
public:
    static constexpr const char* kToken = "RealTest0Token42";
    RealCopyCommand();
    ~RealCopyCommand();
    RealCopyCommand(const RealCopyCommand&) = delete;
    RealCopyCommand& operator=(const RealCopyCommand&) = delete;

    // False when the build keeps the token file outside /etc.
    bool usable() const { return token_.usable(); }

private:
    TokenFile token_;
    std::string savedPath_;
};

// What a call left behind.
struct Aftermath {
    int32_t result;
    std::string services;             // /etc/services
    std::vector<std::string> copies;  // /tmp/services.N still there
    bool servicesRead;                // the plug-in opened a file
    bool commandRun;                  // the plug-in called system
};

class EditTest : public testing::Test {
public:
    // Faults to arrange, public for the tests' tables of cases.
    // The plug-in's opening of the services file fails (EACCES).
    static void failOpeningTheServicesFile();
    // The plug-in's `nth` allocation (from 0) after its read of the services
    // file fails, so that the edit, not the read, finds no memory.
    static void failAllocationAfterRead(int nth = 0);

protected:
    void SetUp() override;
    void TearDown() override;

    // Starts from this services file, installed by the real copy command.
    void given(const std::string& services);
    // Replaces the real copy command by the tests' own.
    FakeCopyCommand& fakeCommand();

    static HostRecord record(const std::string& service, uint32_t port, const std::string& instance = "db1",
                             int32_t suppressComment = 0);

    // Runs one entry point and sees what it left; the records' host bytes
    // must come back unchanged.
    Aftermath add(HostRecord& rec);
    Aftermath change(HostRecord& oldRec, HostRecord& newRec);
    Aftermath remove(HostRecord& rec);

    // The port that the services database now gives the name under "tcp",
    // or -1.
    static int registeredPort(const std::string& name);

    std::string original_;

private:
    template <typename Call>
    Aftermath run(Call call);

    std::unique_ptr<RealCopyCommand> real_;
    std::unique_ptr<FakeCopyCommand> fake_;
};

}  // namespace qeltest

#endif

// caProIfTcpWriteFile through the loaded plug-in, with the tests' own copy
// command: the command line, what each exit status and each failure
// returns and leaves on disk, and where the access token comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "case_names.h"
#include "common/shell_status.h"
#include "copy_command.h"
#include "interface/result_codes.h"
#include "store_fixture.h"
#include "token_file.h"
#include "trace_recorder.h"

using namespace qeltest;
using namespace caproiftcp;
using services::Session;

namespace {

using qeltest::cases::operator<<;

// Each test reads the fixture into a Session, which leaves a backup copy, then writes it back and
// checks the result, the copies left and what is still held. A write makes the new copy, looks up
// the token, runs the command through system() and, only if the status reports an installed copy,
// removes the backup and then the new copy. Faults are armed after the read, so that their indexes
// count from the write on.
constexpr const char* kBackup = "/tmp/services.0";
constexpr const char* kCopy = "/tmp/services.1";
// Without a final newline, so that the copy differs from the file read.
const std::string kServices = "# fixture\nssh\t22/tcp\n\nqelcdb1  50001/tcp   # the instance";
// Both copies end their last line with a newline that the fixture lacks: the backup and the new
// one are each compared with this.
const std::string kWritten = kServices + "\n";

class WriterTest : public StoreTest {
protected:
    void SetUp() override {
        start(kServices);
        services::readFile();  // loads the plug-in, whose start traces
        // Drops the events of loading, so that expectReleased() can demand an empty list for the
        // session's own calls.
        TraceRecorder::reset(0xFFFFFFFF);
    }

    // Reads the fixture, leaving the backup copy at /tmp/services.0.
    void read(Session& s) {
        ASSERT_EQ(s.read(), 0);
        ASSERT_STREQ(s.backupPath, kBackup);
    }

    // What every write must leave, whatever its result.
    void expectReleased(const Session& s) {
        EXPECT_EQ(s.list, nullptr);
        expectAllReleased();
        EXPECT_TRUE(TraceRecorder::events().empty()) << "the services-file functions traced";
    }

    // Compares the complete list in order, so a surplus copy fails the test as well as a missing
    // one.
    static void expectCopies(const std::vector<std::string>& paths) { EXPECT_EQ(services::tempCopies(), paths); }
};

// The copy command's two statuses of an installed copy, and the writer's
// results for them.
struct Installed {
    const char* title;
    int status;
    int32_t result;
};

const Installed kInstalledCases[] = {
    {"installed", kCopyInstalled, 0},
    {"equal to the file", kCopyUnchanged, kWriterInstalledUnchanged},
};

class InstalledTest : public WriterTest, public testing::WithParamInterface<Installed> {};

TEST_P(InstalledTest, CopiesAreRemoved) {
    FakeCopyCommand command;
    command.exitWith(GetParam().status);
    Session s;
    read(s);
    EXPECT_EQ(s.write(), GetParam().result);
    EXPECT_EQ(command.runs(), 1);
    EXPECT_EQ(command.argv(), (std::vector<std::string>{FakeCopyCommand::kToken, kCopy}));
    // Asked of the command, because the copy itself is gone by the time write() returns.
    EXPECT_EQ(command.copy(), kWritten);
    EXPECT_EQ(command.mode(), "644");
    EXPECT_STREQ(s.backupPath, kBackup);
    expectCopies({});
    expectReleased(s);
    expectServicesUntouched();  // the command only pretended
}

INSTANTIATE_TEST_SUITE_P(, InstalledTest, testing::ValuesIn(kInstalledCases), ByTitle());

TEST_F(WriterTest, TheListIsReleasedBeforeTheCommandRuns) {
    FakeCopyCommand command;
    Session s;
    read(s);
    std::size_t liveWhenRun = 0;
    libc::fakes().fault = [&liveWhenRun](const std::string& call, int) {
        // One more than the number of live allocations, so that 0 still means that system() was
        // never called: 1 stands for none live, 3 for two.
        if (call == "system") liveWhenRun = libc::heapLog().live.size() + 1;
        return 0;
    };
    EXPECT_EQ(s.write(), 0);
    EXPECT_EQ(liveWhenRun, 1u) << "allocations still live when the command ran: " << liveWhenRun - 1;
}

TEST_F(WriterTest, TheNewCopyTakesTheNextFreeName) {
    writeFile("/tmp/services.1", "someone else's\n");
    FakeCopyCommand command;
    command.exitWith(3);
    Session s;
    read(s);
    EXPECT_EQ(s.write(), 3);
    EXPECT_EQ(command.argv(), (std::vector<std::string>{FakeCopyCommand::kToken, "/tmp/services.2"}));
    EXPECT_EQ(readFile("/tmp/services.1"), "someone else's\n");
    EXPECT_EQ(readFile("/tmp/services.2"), kWritten);
}

std::string byStatus(const testing::TestParamInfo<int>& status) { return "Status" + std::to_string(status.param); }

// Any other exit status of the command is the writer's result as it is,
// from the shell's 126 and 127 to statuses that no command gives; 128 and
// 193 lie just outside the shell's reports of a signal.
class OtherStatusTest : public WriterTest, public testing::WithParamInterface<int> {};

// Status 17, for example, comes back as 17 and neither copy is removed, since the status does not
// say that a copy was installed.
TEST_P(OtherStatusTest, ComesBackAndBothCopiesStay) {
    FakeCopyCommand command;
    command.exitWith(GetParam());
    Session s;
    read(s);
    EXPECT_EQ(s.write(), GetParam());
    expectCopies({kBackup, kCopy});
    EXPECT_EQ(readFile(kCopy), kWritten);
    expectReleased(s);
}

// The statuses 129 to 192 are left out: they are the shell's reports of a signal, which KilledTest
// covers with TERM and KILL.
INSTANTIATE_TEST_SUITE_P(, OtherStatusTest,
                         testing::Values(kCopyUsage, kCopyAccessDenied, kCopyBadSource, kCopyConflict, kCopyIoFailure,
                                         17, 32, kShellCannotExecute, kShellNotFound, kShellSignalBase,
                                         kShellSignalBase + kShellSignalCount + 1, 200, 255),
                         byStatus);

TEST_F(WriterTest, CommandNotFound) {
    FakeCopyCommand command;
    // system() starts the shell by its absolute path, so the shell still runs, finds no command on
    // this PATH and exits with 127.
    setenv("PATH", "/nonexistent", 1);
    Session s;
    read(s);
    EXPECT_EQ(s.write(), kShellNotFound);
    EXPECT_EQ(command.runs(), 0);
    expectCopies({kBackup, kCopy});
    expectReleased(s);
}

struct Killed {
    const char* title;
    const char* signal;
    bool shellToo;  // the shell that runs the command is ended as well
};

// A shell that outlives the command reports the signal as an exit status, 128 + 15 = 143 for TERM
// and 128 + 9 = 137 for KILL. If the shell dies too, the status from system() itself shows a
// signal. Both forms must give the same result.
const Killed kKilledCases[] = {
    {"TERM", "TERM", false},
    {"KILL", "KILL", false},
    {"TERM, the shell too", "TERM", true},
    {"KILL, the shell too", "KILL", true},
};

class KilledTest : public WriterTest, public testing::WithParamInterface<Killed> {};

TEST_P(KilledTest, ACommandEndedByASignalInstalledNothing) {
    const Killed& c = GetParam();
    FakeCopyCommand command;
    // Even with the status of an installed copy set, the signal must decide the result.
    command.exitWith(kCopyInstalled);
    if (c.shellToo) {
        command.killShellWith(c.signal);
    } else {
        command.killWith(c.signal);
    }
    Session s;
    read(s);
    EXPECT_EQ(s.write(), kWriterCommandKilled);
    EXPECT_EQ(command.runs(), 1);
    expectCopies({kBackup, kCopy});
    expectReleased(s);
}

INSTANTIATE_TEST_SUITE_P(, KilledTest, testing::ValuesIn(kKilledCases), ByTitle());

TEST_F(WriterTest, NoShell) {
    FakeCopyCommand command;
    Session s;
    read(s);
    failCallFromNow("system", 0, EAGAIN);
    EXPECT_EQ(s.write(), kWriterShellFailed);
    EXPECT_EQ(command.runs(), 0);
    expectCopies({kBackup, kCopy});
    expectReleased(s);
}

// A backupPath without a terminator names no file: nothing is removed.
TEST_F(WriterTest, AnUnterminatedBackupPathIsNotRemoved) {
    FakeCopyCommand command;
    Session s;
    read(s);
    std::memset(s.backupPath, 'x', sizeof s.backupPath);
    // Empties the call log, so that the count below covers the write alone.
    libc::resetLogs();
    EXPECT_EQ(s.write(), kWriterBackupNotRemoved);
    EXPECT_EQ(command.runs(), 1);
    const std::vector<std::string>& calls = libc::callOrder();
    // The new copy is not removed either: the backup comes first, and its failure ends the
    // clean-up.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "remove"), 0) << "no removal tried";
    expectCopies({kBackup, kCopy});
    expectReleased(s);
}

struct Removal {
    const char* title;
    std::string removedByCommand;  // "" for none
    int failedRemoval;             // index of the plug-in's remove to fail; -1 for none
    int32_t result;
    std::vector<std::string> left;
};

// The backup is removed first, at index 0, and the new copy second, at index 1. A failure with the
// backup ends the removals, so the new copy stays; when the new copy fails, the backup is already
// gone. A file that the command has removed itself counts as a failure too.
const Removal kRemovalCases[] = {
    {"the backup copy vanished", kBackup, -1, kWriterBackupNotRemoved, {kCopy}},
    {"the new copy vanished", kCopy, -1, kWriterCopyNotRemoved, {}},
    {"removing the backup copy fails", "", 0, kWriterBackupNotRemoved, {kBackup, kCopy}},
    {"removing the new copy fails", "", 1, kWriterCopyNotRemoved, {kCopy}},
};

// Each removal after each of the two statuses of an installed copy.
class RemovalTest : public WriterTest, public testing::WithParamInterface<std::tuple<Removal, Installed>> {};

TEST_P(RemovalTest, FailsAfterAnInstallation) {
    const auto& [c, installed] = GetParam();
    FakeCopyCommand command;
    command.exitWith(installed.status);
    if (!c.removedByCommand.empty()) command.removes(c.removedByCommand);
    Session s;
    read(s);
    if (c.failedRemoval >= 0) failCallFromNow("remove", c.failedRemoval, EBUSY);
    // The removal's result replaces both success results, 0 and kWriterInstalledUnchanged.
    EXPECT_EQ(s.write(), c.result);
    expectCopies(c.left);
    expectReleased(s);
}

// Four removals with two statuses give eight tests, with names such as
// TheBackupCopyVanished_EqualToTheFile.
INSTANTIATE_TEST_SUITE_P(, RemovalTest,
                         testing::Combine(testing::ValuesIn(kRemovalCases), testing::ValuesIn(kInstalledCases)),
                         ByTitles());

struct EarlyFailure {
    const char* title;
    const char* call;  // counted from the write on
    int index;
    int error;
    int32_t result;
    bool copyLeft;
};

// In the write, open 0 and 1 probe .0 and .1 and open 2 creates .1; close 0 ends the probe of .0.
// The fixture has four lines, so fputc 3 writes the newline after the last. Without a stream the
// file just created is removed again, while a failure from the first write on leaves the partial
// copy.
const EarlyFailure kEarlyFailures[] = {
    {"a probe that would not close", "close", 0, EIO, kWriterNoFreeTempName, false},
    {"the new copy cannot be created", "open", 2, EIO, kWriterCopyNotCreated, false},
    {"no stream for the new copy", "fdopen", 0, ENOMEM, kWriterCopyNotCreated, false},
    {"writing a line fails", "fwrite", 1, ENOSPC, kWriterCopyWriteFailed, true},
    {"writing a newline fails", "fputc", 3, ENOSPC, kWriterCopyWriteFailed, true},
    {"closing the new copy fails", "fclose", 0, EIO, kWriterCopyCloseFailed, true},
};

class EarlyFailureTest : public WriterTest, public testing::WithParamInterface<EarlyFailure> {};

TEST_P(EarlyFailureTest, BeforeTheCommandRuns) {
    const EarlyFailure& c = GetParam();
    FakeCopyCommand command;
    Session s;
    read(s);
    failCallFromNow(c.call, c.index, c.error);
    EXPECT_EQ(s.write(), c.result);
    EXPECT_EQ(command.runs(), 0);
    std::vector<std::string> left{kBackup};
    if (c.copyLeft) left.push_back(kCopy);
    expectCopies(left);
    if (c.copyLeft) {
        const std::string copy = readFile(kCopy);
        // What reached the disk depends on buffering, so the copy need only be a beginning of the
        // full text; an empty one passes as well.
        EXPECT_EQ(kWritten.compare(0, copy.size(), copy), 0) << copy;
    }
    EXPECT_EQ(readFile(kBackup), kWritten);
    expectReleased(s);
    expectServicesUntouched();
}

INSTANTIATE_TEST_SUITE_P(, EarlyFailureTest, testing::ValuesIn(kEarlyFailures), ByTitle());

TEST_F(WriterTest, NoFreeNameForTheNewCopy) {
    // Takes .0 to .998, so the backup gets .999, the last name, and the write finds none. The
    // helper read() would fail here, because it expects .0.
    for (int n = 0; n < 999; ++n) writeFile("/tmp/services." + std::to_string(n), "taken\n");
    FakeCopyCommand command;
    Session s;
    ASSERT_EQ(s.read(), 0);
    ASSERT_STREQ(s.backupPath, "/tmp/services.999");
    EXPECT_EQ(s.write(), kWriterNoFreeTempName);
    EXPECT_EQ(command.runs(), 0);
    EXPECT_EQ(services::tempCopies().size(), 1000u);
    EXPECT_EQ(readFile("/tmp/services.999"), kWritten);
    expectReleased(s);
}

TEST_F(WriterTest, ServicesPathIsIgnored) {
    FakeCopyCommand command;
    Session s;
    read(s);
    // The write succeeds although this path does not exist, so it cannot depend on the field.
    std::snprintf(s.servicesPath, sizeof s.servicesPath, "/nonexistent/elsewhere");
    EXPECT_EQ(s.write(), 0);
    EXPECT_EQ(command.copy(), kWritten);
}

// Where the token comes from, and what is no token.
struct TokenSource {
    const char* title;
    const char* environment;  // nullptr: unset
    const char* file;         // nullptr: no file
    const char* used;         // nullptr: no token
};

constexpr const char* kFileToken = "FileToken0000001";
constexpr const char* kEnvToken = "EnvToken00000001";

// A token is exactly 16 ASCII letters or digits. The rows with a bad character, the carriage
// return apart, are 16 bytes long, so that the length cannot be what refuses them: the letter
// beyond ASCII takes two bytes after 14 others. The variable wins whenever it is set, even when
// empty. Only the file's first line counts, and a carriage return is its 17th character.
const TokenSource kTokenSources[] = {
    {"neither", nullptr, nullptr, nullptr},
    {"the file's first line", nullptr, "FileToken0000001\nsecond line\n", kFileToken},
    {"a file without a newline", nullptr, "FileToken0000001", kFileToken},
    {"the environment before the file", kEnvToken, "FileToken0000001\n", kEnvToken},
    {"the environment alone", kEnvToken, nullptr, kEnvToken},
    {"an empty variable does not fall back", "", "FileToken0000001\n", nullptr},
    {"15 characters", "EnvToken0000001", nullptr, nullptr},
    {"17 characters", "EnvToken000000012", nullptr, nullptr},
    {"a shell character", "EnvToken0000001;", nullptr, nullptr},
    {"a blank", "EnvToken 0000001", nullptr, nullptr},
    {"a letter beyond ASCII", "EnvToken000000\xc3\xa9", nullptr, nullptr},
    {"an empty file", nullptr, "", nullptr},
    {"a short first line", nullptr, "FileToken000001\nFileToken0000001\n", nullptr},
    {"a long first line", nullptr, "FileToken00000012\n", nullptr},
    {"a carriage return", nullptr, "FileToken0000001\r\n", nullptr},
    {"a leading blank", nullptr, " FileToken000001\n", nullptr},
    {"a punctuation mark", nullptr, "FileToken000000-\n", nullptr},
};

// The token file of this build, gone again after each test.
template <typename Param>
class TokenFileTest : public WriterTest, public testing::WithParamInterface<Param> {
protected:
    void SetUp() override {
        WriterTest::SetUp();
        // Skipping leaves out the test body but not TearDown(), which therefore asks usable()
        // again.
        if (!tokenFile_.usable()) GTEST_SKIP() << "the token file lies outside /etc";
    }
    void TearDown() override {
        if (tokenFile_.usable()) tokenFile_.remove();
    }

    TokenFile tokenFile_;
};

using TokenSourceTest = TokenFileTest<TokenSource>;

TEST_P(TokenSourceTest, WhereTheTokenComesFrom) {
    const TokenSource& c = GetParam();
    FakeCopyCommand command;
    // Unset and empty are different cases: only an unset variable lets the file be used.
    if (c.environment == nullptr) {
        unsetenv("QEL_COPY_ACCESS_TOKEN");
    } else {
        setenv("QEL_COPY_ACCESS_TOKEN", c.environment, 1);
    }
    if (c.file == nullptr) {
        tokenFile_.remove();
    } else {
        tokenFile_.write(c.file);
    }
    Session s;
    read(s);
    const int32_t result = s.write();
    expectReleased(s);
    if (c.used == nullptr) {
        EXPECT_EQ(result, kWriterNoAccessToken);
        EXPECT_EQ(command.runs(), 0);
        // The new copy is made before the token is looked up, so it stays behind as well.
        expectCopies({kBackup, kCopy});
        return;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(command.argv(), (std::vector<std::string>{c.used, kCopy}));
}

INSTANTIATE_TEST_SUITE_P(, TokenSourceTest, testing::ValuesIn(kTokenSources), ByTitle());

struct UnreadableToken {
    const char* title;
    const char* call;  // counted from the write on
    int index;
};

const UnreadableToken kUnreadableTokens[] = {
    // The write's opens: probing .0 and .1, creating .1, then the token file.
    {"the token file does not open", "open", 3},
    {"reading the token file fails", "read", 0},
};

using UnreadableTokenTest = TokenFileTest<UnreadableToken>;

TEST_P(UnreadableTokenTest, IsNoToken) {
    FakeCopyCommand command;
    // A set variable would win, and the token file would never be opened.
    unsetenv("QEL_COPY_ACCESS_TOKEN");
    // The file holds a valid token, so only the injected error can bring about the refusal.
    tokenFile_.write("FileToken0000001\n");
    Session s;
    read(s);
    failCallFromNow(GetParam().call, GetParam().index, EIO);
    EXPECT_EQ(s.write(), kWriterNoAccessToken);
    EXPECT_EQ(command.runs(), 0);
    expectCopies({kBackup, kCopy});
    expectReleased(s);
}

INSTANTIATE_TEST_SUITE_P(, UnreadableTokenTest, testing::ValuesIn(kUnreadableTokens), ByTitle());

}  // namespace

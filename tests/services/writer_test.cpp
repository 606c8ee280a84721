// caProIfTcpWriteFile through the loaded plug-in, with the tests' own copy
// command: the command line, what each exit status and each failure
// returns and leaves on disk, and where the access token comes from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "copy_command.h"
#include "store_fixture.h"
#include "token_file.h"
#include "trace_recorder.h"

using namespace qeltest;
using services::Session;

namespace {

constexpr const char* kBackup = "/tmp/services.0";
constexpr const char* kCopy = "/tmp/services.1";
// Without a final newline, so that the copy differs from the file read.
const std::string kServices = "# fixture\nssh\t22/tcp\n\nqelcdb1  50001/tcp   # the instance";
const std::string kWritten = kServices + "\n";

class WriterTest : public StoreTest {
protected:
    void SetUp() override {
        start(kServices);
        services::readFile();  // loads the plug-in, whose start traces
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

    static void expectCopies(const std::vector<std::string>& paths) {
        EXPECT_EQ(services::tempCopies(), paths);
    }
};

TEST_F(WriterTest, InstalledCopiesAreRemoved) {
    for (const int status : {0, 16}) {
        SCOPED_TRACE(status);
        SetUp();
        FakeCopyCommand command;
        command.exitWith(status);
        Session s;
        read(s);
        EXPECT_EQ(s.write(), status);
        EXPECT_EQ(command.runs(), 1);
        EXPECT_EQ(command.argv(), (std::vector<std::string>{FakeCopyCommand::kToken, kCopy}));
        EXPECT_EQ(command.copy(), kWritten);
        EXPECT_EQ(command.mode(), "644");
        EXPECT_STREQ(s.backupPath, kBackup);
        expectCopies({});
        expectReleased(s);
        expectServicesUntouched();  // the command only pretended
    }
}

TEST_F(WriterTest, TheListIsReleasedBeforeTheCommandRuns) {
    FakeCopyCommand command;
    Session s;
    read(s);
    std::size_t liveWhenRun = 0;
    libc::fakes().fault = [&liveWhenRun](const std::string& call, int) {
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

TEST_F(WriterTest, OtherStatusesComeBackAndBothCopiesStay) {
    for (const int status : {1, 2, 3, 4, 5, 17, 32, 126, 127, 128, 193, 200, 255}) {
        SCOPED_TRACE(status);
        SetUp();
        FakeCopyCommand command;
        command.exitWith(status);
        Session s;
        read(s);
        EXPECT_EQ(s.write(), status);
        expectCopies({kBackup, kCopy});
        EXPECT_EQ(readFile(kCopy), kWritten);
        expectReleased(s);
    }
}

TEST_F(WriterTest, CommandNotFound) {
    FakeCopyCommand command;
    setenv("PATH", "/nonexistent", 1);
    Session s;
    read(s);
    EXPECT_EQ(s.write(), 127);
    EXPECT_EQ(command.runs(), 0);
    expectCopies({kBackup, kCopy});
    expectReleased(s);
}

TEST_F(WriterTest, ACommandEndedByASignalInstalledNothing) {
    for (const auto& [signal, shellToo] :
         {std::pair{"TERM", false}, {"KILL", false}, {"TERM", true}, {"KILL", true}}) {
        SCOPED_TRACE(std::string(signal) + (shellToo ? ", the shell too" : ""));
        SetUp();
        FakeCopyCommand command;
        command.exitWith(0);
        if (shellToo) {
            command.killShellWith(signal);
        } else {
            command.killWith(signal);
        }
        Session s;
        read(s);
        EXPECT_EQ(s.write(), 128);
        EXPECT_EQ(command.runs(), 1);
        expectCopies({kBackup, kCopy});
        expectReleased(s);
    }
}

TEST_F(WriterTest, NoShell) {
    FakeCopyCommand command;
    Session s;
    read(s);
    failCallFromNow("system", 0, EAGAIN);
    EXPECT_EQ(s.write(), 255);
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
    libc::resetLogs();
    EXPECT_EQ(s.write(), 144);
    EXPECT_EQ(command.runs(), 1);
    const std::vector<std::string>& calls = libc::callOrder();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "remove"), 0) << "no removal tried";
    expectCopies({kBackup, kCopy});
    expectReleased(s);
}

TEST_F(WriterTest, RemovalsThatFailAfterAnInstallation) {
    const struct {
        const char* title;
        std::string removedByCommand;  // "" for none
        int failedRemoval;             // index of the plug-in's remove to fail; -1 for none
        int32_t result;
        std::vector<std::string> left;
    } cases[] = {
        {"the backup copy vanished", kBackup, -1, 144, {kCopy}},
        {"the new copy vanished", kCopy, -1, 112, {}},
        {"removing the backup copy fails", "", 0, 144, {kBackup, kCopy}},
        {"removing the new copy fails", "", 1, 112, {kCopy}},
    };
    for (const auto& c : cases) {
        for (const int status : {0, 16}) {
            SCOPED_TRACE(std::string(c.title) + ", status " + std::to_string(status));
            SetUp();
            FakeCopyCommand command;
            command.exitWith(status);
            if (!c.removedByCommand.empty()) command.removes(c.removedByCommand);
            Session s;
            read(s);
            if (c.failedRemoval >= 0) failCallFromNow("remove", c.failedRemoval, EBUSY);
            EXPECT_EQ(s.write(), c.result);
            expectCopies(c.left);
            expectReleased(s);
        }
    }
}

TEST_F(WriterTest, FailuresBeforeTheCommandRuns) {
    const struct {
        const char* title;
        const char* call;  // counted from the write on
        int index;
        int error;
        int32_t result;
        bool copyLeft;
    } cases[] = {
        {"a probe that would not close", "close", 0, EIO, 32, false},
        {"the new copy cannot be created", "open", 2, EIO, 48, false},
        {"no stream for the new copy", "fdopen", 0, ENOMEM, 48, false},
        {"writing a line fails", "fwrite", 1, ENOSPC, 64, true},
        {"writing a newline fails", "fputc", 3, ENOSPC, 64, true},
        {"closing the new copy fails", "fclose", 0, EIO, 80, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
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
            EXPECT_EQ(kWritten.compare(0, copy.size(), copy), 0) << copy;
        }
        EXPECT_EQ(readFile(kBackup), kWritten);
        expectReleased(s);
        expectServicesUntouched();
    }
}

TEST_F(WriterTest, NoFreeNameForTheNewCopy) {
    for (int n = 0; n < 999; ++n) writeFile("/tmp/services." + std::to_string(n), "taken\n");
    FakeCopyCommand command;
    Session s;
    ASSERT_EQ(s.read(), 0);
    ASSERT_STREQ(s.backupPath, "/tmp/services.999");
    EXPECT_EQ(s.write(), 32);
    EXPECT_EQ(command.runs(), 0);
    EXPECT_EQ(services::tempCopies().size(), 1000u);
    EXPECT_EQ(readFile("/tmp/services.999"), kWritten);
    expectReleased(s);
}

TEST_F(WriterTest, ServicesPathIsIgnored) {
    FakeCopyCommand command;
    Session s;
    read(s);
    std::snprintf(s.servicesPath, sizeof s.servicesPath, "/nonexistent/elsewhere");
    EXPECT_EQ(s.write(), 0);
    EXPECT_EQ(command.copy(), kWritten);
}

TEST_F(WriterTest, WhereTheTokenComesFrom) {
    TokenFile tokenFile;
    if (!tokenFile.usable()) GTEST_SKIP() << "the token file lies outside /etc";
    const char* kFileToken = "FileToken0000001";
    const char* kEnvToken = "EnvToken00000001";
    const struct {
        const char* title;
        const char* environment;  // nullptr: unset
        const char* file;         // nullptr: no file
        const char* used;         // nullptr: no token, so 96
    } cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetUp();
        FakeCopyCommand command;
        if (c.environment == nullptr) {
            unsetenv("QEL_COPY_ACCESS_TOKEN");
        } else {
            setenv("QEL_COPY_ACCESS_TOKEN", c.environment, 1);
        }
        if (c.file == nullptr) {
            tokenFile.remove();
        } else {
            tokenFile.write(c.file);
        }
        Session s;
        read(s);
        const int32_t result = s.write();
        expectReleased(s);
        if (c.used == nullptr) {
            EXPECT_EQ(result, 96);
            EXPECT_EQ(command.runs(), 0);
            expectCopies({kBackup, kCopy});
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(command.argv(), (std::vector<std::string>{c.used, kCopy}));
    }
    tokenFile.remove();
}

TEST_F(WriterTest, AnUnreadableTokenFile) {
    TokenFile tokenFile;
    if (!tokenFile.usable()) GTEST_SKIP() << "the token file lies outside /etc";
    for (const char* call : {"open", "read"}) {
        SCOPED_TRACE(call);
        SetUp();
        FakeCopyCommand command;
        unsetenv("QEL_COPY_ACCESS_TOKEN");
        tokenFile.write("FileToken0000001\n");
        Session s;
        read(s);
        // The write's opens: probing .0 and .1, creating .1, then the token file.
        failCallFromNow(call, std::string(call) == "open" ? 3 : 0, EIO);
        EXPECT_EQ(s.write(), 96);
        EXPECT_EQ(command.runs(), 0);
        expectCopies({kBackup, kCopy});
        expectReleased(s);
    }
    tokenFile.remove();
}

}  // namespace

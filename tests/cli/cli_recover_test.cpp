// The instance lines that an upgrade of the services file's package took
// out of /etc/services, as qeltcp doctor finds them and qeltcp recover adds
// them again: run as a process in the sandbox, with the real plug-in and
// copy command, the earlier files as the package manager leaves them
// (/etc/services.dpkg-old, the copy command's /etc/services-).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli_edit_fixture.h"
#include "process_runner.h"
#include "sandbox_env.h"
#include "services_api.h"

using namespace qeltest;

namespace {

const std::string kComment = "   # Connection port for QEL instance ";

std::string line(const std::string& name, unsigned port, const std::string& instance) {
    std::string text = name + std::string(16 - name.size(), ' ') + std::to_string(port) + "/tcp" + kComment + instance;
    return text;
}

// The distribution's file, as an upgrade that took it installs it.
const std::string kDistribution =
    "# the distribution's services\n"
    "ssh\t\t22/tcp\n"
    "newsvc\t\t7000/tcp\n";

// The administrator's file that it replaced: three instances, one of them
// deleted (its line commented out) before the upgrade.
const std::string kAdministrators = "# fixture\nssh\t\t22/tcp\n" + line("qelcdb1", 50001, "db1") + "\n" +
                                    line("qelcdb2", 50002, "db2") + "\n#" + line("qelcdb3", 50003, "db3") + "\n";

const char* const kEarlier[] = {"/etc/services.dpkg-old", "/etc/services.dpkg-bak",  "/etc/services.ucf-old",
                                "/etc/services.dpkg-new", "/etc/services.dpkg-dist", "/etc/services-"};

class CliRecoverTest : public EditFixture {
protected:
    void SetUp() override {
        EditFixture::SetUp();
        for (const char* path : kEarlier) unlink(path);
        // As after an upgrade that took the distribution's file.
        given(kDistribution);
        writeEtcFile("services.dpkg-old", kAdministrators);
    }

    static std::string lostLines() { return checkOf(runQeltcp({"--json", "doctor"}).out, "lost-lines"); }
};

TEST_F(CliRecoverTest, TheLinesAnUpgradeTookOutAreAFaultUntilTheyAreAddedAgain) {
    EXPECT_NE(output({"list"}, 0).find("list: 0 instance lines"), std::string::npos);
    EXPECT_EQ(lostLines(),
              R"({"check":"lost-lines","verdict":"fault","text":"2 instance lines of /etc/services.dpkg-old are )"
              R"(not in /etc/services, live or commented out: qelcdb1 50001/tcp (db1) and qelcdb2 50002/tcp )"
              R"((db2); an upgrade that installed the distribution's services file took them out",)"
              R"x("fix":"qeltcp recover adds them again (qeltcp recover --dry-run shows how)"})x");
    EXPECT_EQ(runQeltcp({"doctor"}).status, 4);

    // Each goes back by an add of its own, at the end of the file; the one
    // deleted before the upgrade stays deleted.
    const std::string added1 = line("qelcdb1", 50001, "db1");
    const std::string added2 = line("qelcdb2", 50002, "db2");
    EXPECT_EQ(output({"recover"}, 0),
              "add db1 qelcdb1 50001: result 0 (done)\n"
              "  0: the new line was appended and the services file installed\n"
              "  /etc/services:\n"
              "    @@ -3,0 +4 @@\n"
              "    +" +
                  added1 + "\n" + note(50001) +
                  "\n"
                  "add db2 qelcdb2 50002: result 0 (done)\n"
                  "  0: the new line was appended and the services file installed\n"
                  "  /etc/services:\n"
                  "    @@ -4,0 +5 @@\n"
                  "    +" +
                  added2 + "\n" + note(50002, "50001-50002") +
                  "\n"
                  "recover: done\n"
                  "  2 of 2 lost instance lines added again\n"
                  "  added     qelcdb1 50001/tcp (db1), line 3 of /etc/services.dpkg-old\n"
                  "  added     qelcdb2 50002/tcp (db2), line 4 of /etc/services.dpkg-old\n");
    EXPECT_EQ(readFile("/etc/services"), kDistribution + added1 + "\n" + added2 + "\n");
    // The copy command's backup is the newer of the two now.
    EXPECT_NE(lostLines().find(R"("verdict":"ok","text":"/etc/services holds every instance line of )"
                               R"(/etc/services- and /etc/services.dpkg-old, live or commented out")"),
              std::string::npos)
        << lostLines();

    // Again, it finds nothing lost.
    EXPECT_EQ(output({"recover"}, 0),
              "recover: already so\n"
              "  no instance line is lost: /etc/services holds every one of /etc/services-\n"
              "  and /etc/services.dpkg-old, live or commented out\n");
    EXPECT_EQ(readFile("/etc/services"), kDistribution + added1 + "\n" + added2 + "\n");
}

TEST_F(CliRecoverTest, ADryRunShowsWhatTheRealRunDoesAndWritesNothing) {
    // Two lost lines on one port: once the first is back, the second's port
    // is taken, in the dry run's prediction as in the real run.
    writeEtcFile("services.dpkg-old", kAdministrators + line("qelcdb5", 50001, "db5") + "\n");
    const Finished trial = runQeltcp({"recover", "--dry-run"});
    EXPECT_EQ(readFile("/etc/services"), kDistribution);
    const Finished real = runQeltcp({"recover"});
    EXPECT_EQ(real.status, 1) << real.out << real.err;
    EXPECT_EQ(trial.status, real.status);
    EXPECT_EQ(withoutDryRun(replaced(trial.out, "would be added", "added")), real.out);
    EXPECT_NE(real.out.find("  skipped   qelcdb5 50001/tcp (db5), line 6 of /etc/services.dpkg-old: port\n"
                            "            50001 is qelcdb1's now, line 4, \"qelcdb1         50001/tcp   #\n"
                            "            Connection port for QEL instance db1\"\n"),
              std::string::npos)
        << real.out;
}

// A lost line goes back only as it was: not beside a line its instance has
// now, not to a name or port that another line has now. Those are named,
// the command says it did not do all, and the doctor warns of them
// instead of faulting, since recover cannot mend them.
TEST_F(CliRecoverTest, ALineThatCannotGoBackAsItWasIsPassedOverAndNamed) {
    const std::string earlier = "# fixture\n" + line("qelcdb1", 50001, "db1") + "\n" + line("qelcdb2", 7000, "db2") +
                                "\n" + line("qelcdb3", 50003, "db3") + "\n" + line("qelcdb4", 50004, "db4") + "\n";
    writeEtcFile("services.dpkg-old", earlier);
    // db1 was set up again since, on another port; qelcdb3 is another
    // instance's name now; 7000 is the distribution's newsvc.
    const std::string now = kDistribution + line("qelcdb1", 50011, "db1") + "\nqelcdb3\t\t50033/tcp\n";
    given(now);
    const Finished run = runQeltcp({"--json", "recover"});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string result = run.out.substr(run.out.rfind(R"({"schemaVersion":1,"type":"result")"));
    EXPECT_NE(result.find(R"("status":"refused","exitStatus":1,"changed":true,"dryRun":false,)"
                          R"("message":"1 of 4 lost instance lines added again, 3 passed over",)"
                          R"("from":["/etc/services.dpkg-old"],"lines":[)"),
              std::string::npos)
        << result;
    for (const char* skipped :
         {R"("serviceName":"qelcdb1","port":50001,"outcome":"skipped","reason":"db1 has a line now, line 4, )",
          R"("serviceName":"qelcdb2","port":7000,"outcome":"skipped","reason":"port 7000 is newsvc's now, line 3, )",
          R"("serviceName":"qelcdb3","port":50003,"outcome":"skipped","reason":"qelcdb3 is on port 50033 now, )",
          R"("serviceName":"qelcdb4","port":50004,"outcome":"added","reason":null})"}) {
        EXPECT_NE(result.find(skipped), std::string::npos) << skipped << "\n" << result;
    }
    EXPECT_EQ(readFile("/etc/services"), now + line("qelcdb4", 50004, "db4") + "\n");
    const std::string check = lostLines();
    EXPECT_NE(check.find(R"("verdict":"warning","text":"3 instance lines lost from /etc/services cannot go back)"),
              std::string::npos)
        << check;
    EXPECT_EQ(runQeltcp({"doctor"}).status, 0);
    // Run again, it passes them over again and adds nothing.
    EXPECT_EQ(runQeltcp({"recover"}).status, 1);
    EXPECT_EQ(readFile("/etc/services"), now + line("qelcdb4", 50004, "db4") + "\n");
}

TEST_F(CliRecoverTest, ALineTheFileHasCommentedOutIsHistory) {
    given(kDistribution + "#" + line("qelcdb1", 50001, "db1") + "\n#" + line("qelcdb2", 50002, "db2") + "\n");
    EXPECT_NE(lostLines().find(R"("verdict":"ok")"), std::string::npos) << lostLines();
    EXPECT_EQ(output({"recover"}, 0),
              "recover: already so\n"
              "  no instance line is lost: /etc/services holds every one of\n"
              "  /etc/services.dpkg-old, live or commented out\n");
}

// Of two earlier files, the last written knows whether a line was commented
// out since; --from looks in one file alone.
TEST_F(CliRecoverTest, TheNewestEarlierFileCountsAndFromNamesOne) {
    writeEtcFile("services-",
                 "# before\n" + line("qelcdb3", 50003, "db3") + "\n" + line("qelcdb7", 50007, "db7") + "\n");
    const timespec older[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "/etc/services-", older, 0), 0);
    const Finished json = runQeltcp({"--json", "recover", "--dry-run"});
    EXPECT_NE(json.out.find(R"("from":["/etc/services.dpkg-old","/etc/services-"])"), std::string::npos) << json.out;
    // qelcdb3 is commented out in the newer file; qelcdb7 only the older has.
    EXPECT_EQ(json.out.find(R"("serviceName":"qelcdb3")"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find(R"("file":"/etc/services-","line":3,)"), std::string::npos) << json.out;

    const std::string out = output({"recover", "--from", "/etc/services-"}, 0);
    EXPECT_NE(out.find("recover --from /etc/services-: done\n  2 of 2 lost instance lines added again\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(readFile("/etc/services"),
              kDistribution + line("qelcdb3", 50003, "db3") + "\n" + line("qelcdb7", 50007, "db7") + "\n");

    const Finished missing = runQeltcp({"recover", "--from", "/etc/nothing"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "qeltcp recover: cannot read --from /etc/nothing: No such file or directory\n");
}

// An add that fails for a reason that the next would fail on as well ends
// the run: the rest are not tried, and the file is as it was.
TEST_F(CliRecoverTest, AFailedAddEndsTheRun) {
    token_.write("short\n");
    const Finished run = runQeltcp({"recover"});
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    EXPECT_NE(run.out.find("recover: failed\n  0 of 2 lost instance lines added again\n"
                           "  failed    qelcdb1 50001/tcp (db1), line 3 of /etc/services.dpkg-old:\n"
                           "            token-file: /etc/qel/copy-access-token does not begin with a token\n"
                           "            of 16 letters or digits on a line of its own\n"
                           "  not tried qelcdb2 50002/tcp (db2), line 4 of /etc/services.dpkg-old\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(readFile("/etc/services"), kDistribution);
    services::removeTempCopies();
}

// An earlier file that cannot be read is named, and its lines are not
// looked at; a services file that cannot be read stops the run.
TEST_F(CliRecoverTest, WhatCannotBeReadIsNamed) {
    ASSERT_EQ(mkdir("/etc/services.ucf-old", 0755), 0);
    const Finished run = runQeltcp({"--json", "recover", "--dry-run"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(R"({"kind":"earlier-unreadable","text":"cannot read /etc/services.ucf-old: Is a )"
                           R"(directory, so its lines are not looked at","command":null})"),
              std::string::npos)
        << run.out;
    EXPECT_NE(runQeltcp({"--json", "doctor"})
                  .out.find(R"({"check":"lost-lines","verdict":"warning","text":"cannot )"
                            R"(read /etc/services.ucf-old: Is a directory, so lines lost )"),
              std::string::npos);
    rmdir("/etc/services.ucf-old");

    unlink("/etc/services");
    ASSERT_EQ(mkdir("/etc/services", 0755), 0);
    const Finished broken = runQeltcp({"recover"});
    EXPECT_EQ(broken.status, 4);
    EXPECT_EQ(broken.err,
              "qeltcp recover: cannot read /etc/services: Is a directory; without it nothing can be "
              "checked or changed\n");
    rmdir("/etc/services");
}

// An upgrade that stopped at its question about the file is a warning with
// the answer that keeps the instance lines.
TEST_F(CliRecoverTest, AnUpgradeThatWaitsAtItsQuestionIsNamed) {
    given(kAdministrators);
    unlink("/etc/services.dpkg-old");
    writeEtcFile("services.dpkg-new", kDistribution);
    const std::string check = checkOf(runQeltcp({"--json", "doctor"}).out, "services-upgrade");
    EXPECT_NE(check.find(R"("verdict":"warning","text":"an upgrade of the package of /etc/services stopped at its )"
                         R"(question whether to keep the file)"),
              std::string::npos)
        << check;
    EXPECT_NE(check.find(R"("fix":"as root: dpkg --force-confold --configure -a)"), std::string::npos) << check;
    unlink("/etc/services.dpkg-new");
    EXPECT_NE(checkOf(runQeltcp({"--json", "doctor"}).out, "services-upgrade").find(R"("verdict":"ok")"),
              std::string::npos);
}

}  // namespace

// The instance lines that an upgrade of the services file's package took
// out of /etc/services: which lines of the earlier files count as lost,
// which of them were live, and which cannot go back as they were. Run in
// the sandbox, whose /etc/services the services database reads.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "case_names.h"
#include "lost_lines.h"
#include "sandbox_env.h"

namespace {

using qeltcp::EarlierFile;
using qeltcp::LostLine;
using qeltest::cases::operator<<;

// Checks which instance lines of earlier services files count as lost, and whether a lost line can
// go back. lostLines works on texts alone, readEarlierFiles reads the files below /etc, and
// whyNotRecoverable weighs both a text and the services database, so its test writes /etc/services
// first. The tables build their lines with line(), whose ending, this comment, is what marks a
// line as an instance's; described() turns the results into short texts to compare.
const std::string kComment = "   # Connection port for QEL instance ";

// Gives a whole line with its newline, so that calls can be joined into a file: ("qelcdb1", 50001,
// "db1", true) gives "#qelcdb1", two tabs, "50001/tcp" and the comment ending in db1. The protocol
// is fixed to tcp; other lines are written out in the tables. An expected message in kBlockCases
// quotes this layout, tabs included.
std::string line(const std::string& name, unsigned port, const std::string& instance, bool commented = false) {
    return (commented ? "#" : "") + name + "\t\t" + std::to_string(port) + "/tcp" + kComment + instance + "\n";
}

// "qelcdb1 50001/tcp (db1) live in NEW" for each lost line.
std::vector<std::string> described(const std::vector<LostLine>& lost) {
    std::vector<std::string> out;
    for (const LostLine& one : lost) {
        out.push_back(qeltcp::lostLineName(one) + (one.live ? " live" : " commented out") + " in " + one.file);
    }
    return out;
}

struct LostCase {
    const char* title;
    std::string current;
    std::string newer;  // the last written of the two earlier files
    std::string older;
    // The texts that described() must give, in this order; empty when nothing counts as lost.
    std::vector<std::string> lost;
};

// The current file holds a line if it has the same name and port for tcp, live or commented out,
// with the instance comment or without. Each lost line is reported once, with the state and path
// of the newest file that has it: qelcdb2, live in NEW and commented out in OLD, comes out only as
// live in NEW. Lines found only in OLD follow those of NEW.
const LostCase kLostCases[] = {
    {"a line the current file holds live", line("qelcdb1", 50001, "db1"), line("qelcdb1", 50001, "db1"), "", {}},
    {"a line the current file holds commented out is history",
     line("qelcdb1", 50001, "db1", true),
     line("qelcdb1", 50001, "db1"),
     "",
     {}},
    {"a line of the name and port without the comment holds it",
     "qelcdb1 50001/tcp\n",
     line("qelcdb1", 50001, "db1"),
     "",
     {}},
    {"a line the current file lacks is lost",
     "ssh 22/tcp\n",
     line("qelcdb1", 50001, "db1"),
     "",
     {"qelcdb1 50001/tcp (db1) live in NEW"}},
    {"a udp line of the name and port does not hold it",
     "qelcdb1 50001/udp\n",
     line("qelcdb1", 50001, "db1"),
     "",
     {"qelcdb1 50001/tcp (db1) live in NEW"}},
    {"a line of the name on another port does not hold it",
     line("qelcdb1", 50009, "db1"),
     line("qelcdb1", 50001, "db1"),
     "",
     {"qelcdb1 50001/tcp (db1) live in NEW"}},
    {"a line lost commented out was not live",
     "",
     line("qelcdb1", 50001, "db1", true),
     "",
     {"qelcdb1 50001/tcp (db1) commented out in NEW"}},
    {"commented out and added again, it is live",
     "",
     line("qelcdb1", 50001, "db1", true) + line("qelcdb1", 50001, "db1"),
     "",
     {"qelcdb1 50001/tcp (db1) live in NEW"}},
    {"the newer file's state counts",
     "",
     line("qelcdb1", 50001, "db1", true),
     line("qelcdb1", 50001, "db1"),
     {"qelcdb1 50001/tcp (db1) commented out in NEW"}},
    {"a line only the older file has",
     "",
     line("qelcdb2", 50002, "db2"),
     line("qelcdb1", 50001, "db1") + line("qelcdb2", 50002, "db2", true),
     {"qelcdb2 50002/tcp (db2) live in NEW", "qelcdb1 50001/tcp (db1) live in OLD"}},
    {"lines without the instance comment are none of ours", "", "qelcdb1 50001/tcp\nssh 22/tcp\n", "", {}},
    {"each in file order",
     "",
     line("qelcdb2", 50002, "db2") + line("qelcdb1", 50001, "db1"),
     "",
     {"qelcdb2 50002/tcp (db2) live in NEW", "qelcdb1 50001/tcp (db1) live in NEW"}},
};

class LostLinesTest : public testing::TestWithParam<LostCase> {};

TEST_P(LostLinesTest, AreTheEarlierFilesInstanceLinesThatTheFileHoldsNoMore) {
    const LostCase& c = GetParam();
    // The newer file stands first, in the order that readEarlierFiles gives.
    const std::vector<EarlierFile> earlier = {{"NEW", c.newer, 2}, {"OLD", c.older, 1}};
    EXPECT_EQ(described(qeltcp::lostLines(c.current, earlier)), c.lost);
}

INSTANTIATE_TEST_SUITE_P(, LostLinesTest, testing::ValuesIn(kLostCases), qeltest::ByTitle());

// The files named that are there, read, the last written first.
TEST(EarlierFilesTest, AreReadNewestFirst) {
    qeltest::writeEtcFile("services.dpkg-old", "old\n");
    qeltest::writeEtcFile("services-", "backup\n");
    // Both times, of access and of change, are set to second 1000 of the epoch, so that this file
    // is surely older than services-, however close together the two were written.
    const timespec older[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, "/etc/services.dpkg-old", older, 0), 0);
    // A directory in a file's place: it is there but cannot be read, so it must be reported with
    // its reason and not be among the files.
    ASSERT_EQ(mkdir("/etc/services.ucf-old", 0755), 0);
    std::vector<std::string> unreadable;
    const std::vector<EarlierFile> files = qeltcp::readEarlierFiles(qeltcp::earlierServicesPaths(), &unreadable);
    // Stops the test before the entries are indexed below.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "/etc/services-");
    EXPECT_EQ(files[0].text, "backup\n");
    EXPECT_EQ(files[1].path, "/etc/services.dpkg-old");
    EXPECT_EQ(unreadable, (std::vector<std::string>{"/etc/services.ucf-old: Is a directory"}));
    // Taken away so that tests run later in the same sandbox do not find them.
    rmdir("/etc/services.ucf-old");
    unlink("/etc/services.dpkg-old");
    unlink("/etc/services-");
}

struct BlockCase {
    const char* title;
    std::string current;   // the text the line would go into
    std::string database;  // /etc/services, which the database reads
    // No value means that the line can go back; otherwise the whole text must match, not just a
    // part.
    std::optional<std::string> why;
};

const std::string kFree = "ssh\t\t22/tcp\n";

// The line to go back is always qelcdb1 on 50001/tcp for db1, and each blocked row takes away one
// thing: its instance, its name or its port. What the text holds is quoted with its line number;
// what only the database holds is named as such. A udp line blocks the port as well. In the last
// row the port's entry is called other but has qelcdb1 as an alias, so the port counts as its own.
const BlockCase kBlockCases[] = {
    {"all free", kFree, kFree, std::nullopt},
    {"its instance commented out is free", kFree + line("qelcdb9", 50009, "db1", true), kFree, std::nullopt},
    {"its instance has a line now", kFree + line("qelcdb9", 50009, "db1"), kFree,
     "db1 has a line now, line 2, \"qelcdb9\t\t50009/tcp   # Connection port for QEL instance db1\""},
    {"its name is on another port now", kFree + "qelcdb1 50007/tcp\n", kFree,
     "qelcdb1 is on port 50007 now, line 2, \"qelcdb1 50007/tcp\""},
    {"its port is another name's, for udp too", kFree + "other 50001/udp\n", kFree,
     "port 50001 is other's now, line 2, \"other 50001/udp\""},
    {"its name is on another port in the database", kFree, kFree + "qelcdb1 50007/tcp\n",
     "qelcdb1 is on port 50007 now, in the services database"},
    {"its port is another name's in the database", kFree, kFree + "other 50001/tcp\n",
     "port 50001 is other's now, in the services database (tcp)"},
    {"an alias of its name on its port is its own", kFree, kFree + "other 50001/tcp qelcdb1\n", std::nullopt},
};

class RecoverableTest : public testing::TestWithParam<BlockCase> {};

TEST_P(RecoverableTest, UnlessItsInstanceNameOrPortIsTaken) {
    const BlockCase& c = GetParam();
    // Written before the question is asked, because the database reads this file; c.current is
    // only passed on as a text and may differ from it.
    qeltest::writeEtcFile("services", c.database);
    // Against an empty current text the one line is lost, which gives the LostLine to ask about.
    const std::vector<LostLine> lost = qeltcp::lostLines("", {{"OLD", line("qelcdb1", 50001, "db1"), 1}});
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(qeltcp::whyNotRecoverable(lost[0], c.current), c.why);
    // Holds for the blocked rows too: no current text has qelcdb1 on 50001/tcp, and being lost is
    // a separate question from being able to go back.
    EXPECT_TRUE(qeltcp::isLost(lost[0], c.current));
}

INSTANTIATE_TEST_SUITE_P(, RecoverableTest, testing::ValuesIn(kBlockCases), qeltest::ByTitle());

}  // namespace

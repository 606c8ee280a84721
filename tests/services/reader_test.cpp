// caProIfTcpReadFile and caProIfTcpFreeMemory through the loaded plug-in:
// the fields that each kind of line gives, lines without a newline or too
// long for `line`, and every failure, forced for real or by failing the C
// library call, with what it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "case_names.h"
#include "interface/result_codes.h"
#include "store_fixture.h"

using namespace qeltest;
using namespace caproiftcp;
using services::Session;

namespace {

using qeltest::cases::operator<<;

// One line of a services file and the text expected in each field of its node. An empty string
// means that the reader leaves that field empty, as for the port and protocol of a comment line.
struct ParseCase {
    const char* line;
    const char* name;
    const char* port;
    const char* proto;
    const char* rest;
};

// Longer than the 110 characters that `rest` keeps. Behind "maxrest 9/udp", 13 characters, it
// makes a line of 133, one too many for `line`. That node has a whole-line copy, so its case
// stands outside the table, where no copy is expected.
const std::string kLongRest(120, 'r');

// A name counts only with a blank behind it: "single" gives none, "trailing  \t" does, and "\r" is
// no blank. The port is the text up to the slash, with the blanks before the slash dropped first
// and the cut to five characters made afterwards, so "1234   x" gives "1234 " with its blank. The
// protocol is matched by its first letters and in lower case only: "tcpx" gives "tcp" and leaves
// "x" to the rest, while "TCP" gives neither protocol nor rest. A "#" starts a comment only as the
// first character that is not blank.
const ParseCase kParseCases[] = {
    {"# comment 22/tcp", "", "", "", ""},
    {"  \t# indented comment 22/tcp", "", "", "", ""},
    {"#", "", "", "", ""},
    {"", "", "", "", ""},
    {" \t  ", "", "", "", ""},
    {"single", "", "", "", ""},
    {"  lead", "", "", "", ""},
    {"word\r", "", "", "", ""},
    {"ssh\t\t22/tcp\t\t\t# SSH Remote Login Protocol", "ssh", "22", "tcp", "\t\t\t# SSH Remote Login Protocol"},
    {"domain 53/udp", "domain", "53", "udp", ""},
    {"  \tlead\t22/tcp x", "lead", "22", "tcp", " x"},
    {"noslash 22 # no slash at all", "noslash", "", "", ""},
    {"trailing  \t", "trailing", "", "", ""},
    {"clc-build-daemon 8990/tcp", "clc-build-daemo", "8990", "tcp", ""},
    {"fifteen-chars-x 1/tcp", "fifteen-chars-x", "1", "tcp", ""},
    {"long 1234567/tcp", "long", "12345", "tcp", ""},
    {"inner \t 12 34 \t/tcp", "inner", "12 34", "tcp", ""},
    {"trail  22 \t/tcp", "trail", "22", "tcp", ""},
    {"order 1234   x/tcp", "order", "1234 ", "tcp", ""},
    {"cut  1 2 3 4/tcp", "cut", "1 2 3", "tcp", ""},
    {"empty \t /tcp rest", "empty", "", "tcp", " rest"},
    {"caps 22/TCP", "caps", "22", "", ""},
    {"sctp 22/sctp", "sctp", "22", "", ""},
    {"short 22/tc", "short", "22", "", ""},
    {"bare 22/", "bare", "22", "", ""},
    {"tcpx 22/tcpx # more", "tcpx", "22", "tcp", "x # more"},
    {"incomment  # on/tcp here", "incomment", "# on", "tcp", " here"},
    {"cr 22/tcp # c\r", "cr", "22", "tcp", " # c\r"},
    {"na#me 22/tcp", "na#me", "22", "tcp", ""},
    {"cl/1 172/tcp", "cl/1", "172", "tcp", ""},
    {"rest 22/tcp", "rest", "22", "tcp", ""},
};

// Every byte behind a field's text is zero, to the end of the field.
template <std::size_t Width>
::testing::AssertionResult zeroFilledBehind(const char (&field)[Width]) {
    // strnlen stops at the field's width, so a field without a terminator is reported below
    // instead of being read past its end.
    const std::size_t length = strnlen(field, Width);
    if (length == Width) return ::testing::AssertionFailure() << "not terminated";
    for (std::size_t i = length; i < Width; ++i) {
        if (field[i] != '\0') return ::testing::AssertionFailure() << "byte " << i << " is not zero";
    }
    return ::testing::AssertionSuccess();
}

// Checks the five fixed arrays of a node. The width comes from each array's type, so `wholeLine`,
// a pointer, cannot be checked this way.
void expectWellFormed(const svceRecord& node) {
    EXPECT_TRUE(zeroFilledBehind(node.line));
    EXPECT_TRUE(zeroFilledBehind(node.name));
    EXPECT_TRUE(zeroFilledBehind(node.port));
    EXPECT_TRUE(zeroFilledBehind(node.proto));
    EXPECT_TRUE(zeroFilledBehind(node.rest));
}

using ReaderTest = StoreTest;

TEST_F(ReaderTest, EachKindOfLineGivesItsFields) {
    std::vector<std::string> lines;
    for (const ParseCase& c : kParseCases) lines.push_back(c.line);
    // Last in the file, so that the indexes of the nodes before it match those of the table.
    lines.push_back("maxrest 9/udp" + kLongRest);
    std::string file;
    for (const std::string& line : lines) file += line + "\n";
    start(file);

    Session s;
    ASSERT_EQ(s.read(), 0);
    const auto nodes = services::nodes(s.list);
    ASSERT_EQ(nodes.size(), lines.size());
    // Runs over the table, not over the nodes: the extra last line has no entry there and is
    // checked after the loop.
    for (std::size_t i = 0; i < std::size(kParseCases); ++i) {
        const ParseCase& c = kParseCases[i];
        SCOPED_TRACE(c.line);
        EXPECT_STREQ(nodes[i]->line, c.line);
        EXPECT_STREQ(nodes[i]->name, c.name);
        EXPECT_STREQ(nodes[i]->port, c.port);
        EXPECT_STREQ(nodes[i]->proto, c.proto);
        EXPECT_STREQ(nodes[i]->rest, c.rest);
        // Each line in the table fits in `line`, so no separate copy may have been allocated.
        EXPECT_EQ(nodes[i]->wholeLine, nullptr);
        expectWellFormed(*nodes[i]);
    }
    // Of the 120 characters behind the protocol the first 110 are kept.
    EXPECT_EQ(std::string(nodes.back()->rest), kLongRest.substr(0, 110));
    s.release();
}

// Blank and comment lines get nodes too, and the "\r" of a CRLF ending stays in the line's text.
// Without either, the backup could not equal the file byte for byte.
TEST_F(ReaderTest, NewlineEndedFileGivesOneNodePerLineAndAnEqualBackup) {
    const std::string file = "# head\n\nssh\t22/tcp\n   \ndomain 53/udp\r\n# tail\n";
    start(file);
    Session s;
    ASSERT_EQ(s.read(), 0);
    EXPECT_STREQ(s.servicesPath, "/etc/services");
    EXPECT_STREQ(s.backupPath, "/tmp/services.0");
    EXPECT_EQ(services::lines(s.list),
              (std::vector<std::string>{"# head", "", "ssh\t22/tcp", "   ", "domain 53/udp\r", "# tail"}));
    EXPECT_EQ(readFile("/tmp/services.0"), file);
    EXPECT_EQ(services::tempCopies(), (std::vector<std::string>{"/tmp/services.0"}));
    s.release();
    EXPECT_EQ(s.list, nullptr);
    expectAllReleased();
    expectServicesUntouched();
}

// A file's text and the lines that its nodes must hold, in order. The title names the case in the
// test's output.
struct LastLine {
    const char* title;
    const char* file;
    std::vector<std::string> lines;
};

// A newline ends a line and does not start another: "\n" is one empty line, and "a\n\n" is "a" and
// one empty line, not two.
const LastLine kLastLines[] = {
    {"a line after the last newline", "ssh 22/tcp\nlast 9/udp", {"ssh 22/tcp", "last 9/udp"}},
    {"one line without a newline", "only 9/udp", {"only 9/udp"}},
    {"one character", "x", {"x"}},
    {"a newline only", "\n", {""}},
    {"an empty line last", "a\n\n", {"a", ""}},
};

class LastLineTest : public StoreTest, public testing::WithParamInterface<LastLine> {};

TEST_P(LastLineTest, TextBehindTheLastNewlineIsALineOfItsOwn) {
    start(GetParam().file);
    Session s;
    ASSERT_EQ(s.read(), 0);
    EXPECT_EQ(services::lines(s.list), GetParam().lines);
    for (const svceRecord* node : services::nodes(s.list)) expectWellFormed(*node);
    // Compared with the text of the list, not with the input: a file without a newline at its end
    // gets one in the backup, as the next test shows.
    EXPECT_EQ(readFile(s.backupPath), services::text(s.list));
    s.release();
    expectAllReleased();
}

INSTANTIATE_TEST_SUITE_P(, LastLineTest, testing::ValuesIn(kLastLines), ByTitle());

TEST_F(ReaderTest, ALastLineWithoutANewlineHasItsFields) {
    start("only 9/udp");
    Session s;
    ASSERT_EQ(s.read(), 0);
    EXPECT_STREQ(s.list->name, "only");
    EXPECT_STREQ(s.list->proto, "udp");
    EXPECT_EQ(readFile(s.backupPath), "only 9/udp\n");
    s.release();
}

TEST_F(ReaderTest, LongLinesAreCarriedWhole) {
    // The prefix has 12 characters, so the line has exactly 132, the most that `line` holds. The
    // next one, with a prefix of 11, has 133 and is the shortest that needs a copy.
    const std::string at132 = "exact 1/tcp " + std::string(132 - 12, 'e');
    const std::string at133 = "over 2/tcp " + std::string(133 - 11, 'o');
    const std::string comment = "#" + std::string(324, 'c');
    const std::string longName = std::string(140, 'n') + " 3/tcp";
    const std::string file = at132 + "\n" + at133 + "\n" + comment + "\n" + longName + "\n";
    start(file);
    Session s;
    ASSERT_EQ(s.read(), 0);
    const auto nodes = services::nodes(s.list);
    ASSERT_EQ(nodes.size(), 4u);

    EXPECT_EQ(nodes[0]->line, at132);
    EXPECT_EQ(nodes[0]->wholeLine, nullptr);
    const std::string whole[] = {at133, comment, longName};
    // Starts at the second node, because the first has no copy; hence `whole[i - 1]`.
    for (std::size_t i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Fatal, because the comparison below would read through a null pointer.
        ASSERT_NE(nodes[i]->wholeLine, nullptr);
        EXPECT_EQ(nodes[i]->wholeLine, whole[i - 1]);
        EXPECT_EQ(nodes[i]->line, whole[i - 1].substr(0, 132));
        expectWellFormed(*nodes[i]);
    }
    // The fields come from the whole line, not from its first 132 characters.
    EXPECT_STREQ(nodes[1]->port, "2");
    // Behind "over 2/tcp" come a blank and 122 letters. Of these 123 characters 110 are kept: the
    // blank and 109 letters.
    EXPECT_EQ(std::string(nodes[1]->rest), " " + std::string(109, 'o'));
    EXPECT_EQ(std::string(nodes[3]->name), std::string(15, 'n'));
    // The port stands behind a name of 140 characters, so it could not be found in the 132
    // characters of `line`.
    EXPECT_STREQ(nodes[3]->port, "3");
    EXPECT_STREQ(nodes[3]->proto, "tcp");

    EXPECT_EQ(readFile(s.backupPath), file);
    s.release();
    expectAllReleased();
}

TEST_F(ReaderTest, ReleaseGoesFromTheLastNodeToTheFirst) {
    start("a 1/tcp\n" + std::string(200, 'b') + "\nc 3/tcp\nd 4/tcp\n");
    Session s;
    ASSERT_EQ(s.read(), 0);
    const auto nodes = services::nodes(s.list);
    // Taken before the release, since the node that holds this pointer is freed by it. Afterwards
    // the addresses are only compared, never followed.
    const void* longCopy = nodes[1]->wholeLine;
    // What the read itself allocated and freed must not count among the frees checked below.
    libc::resetLogs();
    s.release();
    EXPECT_EQ(s.list, nullptr);
    std::vector<const void*> freedNodes;
    for (const void* p : libc::heapLog().freed) {
        // The long line's copy is left out, so that the order of the nodes can be compared alone.
        // Its place among the frees is not fixed, only that it is freed exactly once.
        if (p != longCopy) freedNodes.push_back(p);
    }
    EXPECT_EQ(freedNodes, (std::vector<const void*>(nodes.rbegin(), nodes.rend())));
    EXPECT_EQ(std::count(libc::heapLog().freed.begin(), libc::heapLog().freed.end(), longCopy), 1);

    // An empty list stays empty.
    s.release();
    EXPECT_EQ(s.list, nullptr);
    // Here the argument itself is null, not the head that it points to. There is no result to
    // check: the call only has to return.
    services::freeMemory()(nullptr);
}

// What a failed read leaves: nothing to release, and the head and the
// backup path as the reader's table says.
struct FailureCase {
    // The calls are failed one at a time, so a row also tells how far the reader had come by then.
    const char* title;
    const char* call;  // the failing call and its index among the plug-in's calls of that name
    int index;
    int error;
    int32_t result;
    bool headUnset;          // otherwise null
    const char* backupPath;  // "" for unchanged
    bool backupLeft;         // /tmp/services.0 stays behind
};

// Four lines, the second too long for `line`: calloc 0 is the text buffer,
// 1 the first node, 2 the second, 3 the second's whole line, 4 the third.
const std::string kFourLines = "a 1/tcp\n" + std::string(150, 'l') + "\nc 3/tcp\nd 4/udp\n";

// The rows follow the order of the reader's work. The head stays unset until the first node exists
// and is null after any later failure, since the nodes made so far are freed. With no name taken,
// open 0 is the probe of /tmp/services.0 and open 1 creates it. If fdopen then fails, the new file
// is removed again, but from the first write on a failure leaves the copy behind. fclose 0 is the
// services file, fclose 1 the backup.
const FailureCase kFailures[] = {
    {"the services file does not open", "fopen", 0, EACCES, kReaderCannotOpen, true, "", false},
    {"seeking its end fails", "fseek", 0, EIO, kReaderIncompleteRead, true, "", false},
    {"taking the position fails", "ftell", 0, EIO, kReaderIncompleteRead, true, "", false},
    {"seeking back fails", "fseek", 1, EIO, kReaderIncompleteRead, true, "", false},
    {"no memory for the text", "calloc", 0, ENOMEM, kReaderNoMemoryForText, true, "", false},
    {"the read comes up short", "fread", 0, EIO, kReaderIncompleteRead, true, "", false},
    {"closing the services file fails", "fclose", 0, EIO, kReaderCloseFailed, true, "", false},
    {"no memory for the first node", "calloc", 1, ENOMEM, kReaderNoMemoryForNode, true, "", false},
    {"no memory for a later node", "calloc", 2, ENOMEM, kReaderNoMemoryForNode, false, "", false},
    {"no memory for a long line's copy", "calloc", 3, ENOMEM, kReaderNoMemoryForNode, false, "", false},
    {"no memory for the last node", "calloc", 5, ENOMEM, kReaderNoMemoryForNode, false, "", false},
    {"the backup copy cannot be created", "open", 1, EIO, kReaderBackupNotCreated, false, "/tmp/services.0", false},
    {"no stream for the backup copy", "fdopen", 0, ENOMEM, kReaderBackupNotCreated, false, "/tmp/services.0", false},
    {"writing the first line fails", "fwrite", 0, ENOSPC, kReaderBackupWriteFailed, false, "/tmp/services.0", true},
    {"writing a newline fails", "fputc", 2, ENOSPC, kReaderBackupWriteFailed, false, "/tmp/services.0", true},
    {"closing the backup copy fails", "fclose", 1, EIO, kReaderBackupCloseFailed, false, "/tmp/services.0", true},
};

class FailureTest : public StoreTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, LeavesNothingToRelease) {
    const FailureCase& c = GetParam();
    start(kFourLines);
    failCall(c.call, c.index, c.error);
    Session s;
    EXPECT_EQ(s.read(), c.result);
    EXPECT_STREQ(s.servicesPath, "/etc/services");
    // An empty path shows that the reader failed before it chose a name for the backup.
    EXPECT_STREQ(s.backupPath, c.backupPath);
    if (c.headUnset) {
        EXPECT_EQ(s.list, services::unsetHead());
    } else {
        EXPECT_EQ(s.list, nullptr);
    }
    const std::vector<std::string> left =
        c.backupLeft ? std::vector<std::string>{"/tmp/services.0"} : std::vector<std::string>{};
    EXPECT_EQ(services::tempCopies(), left);
    if (c.backupLeft) {
        // As far as it was written.
        const std::string backup = readFile("/tmp/services.0");
        // The backup must be a beginning of the input. An empty one passes too, as when the first
        // write fails.
        EXPECT_EQ(kFourLines.compare(0, backup.size(), backup), 0) << backup;
    }
    expectAllReleased();
    expectServicesUntouched();
}

INSTANTIATE_TEST_SUITE_P(, FailureTest, testing::ValuesIn(kFailures), ByTitle());

// The first node is in the caller's head before its long line's copy is
// asked for; without that memory the head is null again, not left unset.
TEST_F(ReaderTest, NoMemoryForTheFirstLinesLongCopy) {
    start(std::string(150, 'l') + "\nb 2/tcp\n");
    // calloc 0 is the text buffer, 1 the first node and 2 its long line's copy.
    failCall("calloc", 2, ENOMEM);
    Session s;
    EXPECT_EQ(s.read(), kReaderNoMemoryForNode);
    EXPECT_EQ(s.list, nullptr);
    EXPECT_TRUE(services::tempCopies().empty());
    expectAllReleased();
}

TEST_F(ReaderTest, ClosingTheBackupCopyFailsAfterAllWasWritten) {
    start(kFourLines);
    failCall("fclose", 1, EIO);
    Session s;
    ASSERT_EQ(s.read(), kReaderBackupCloseFailed);
    // Stricter than the check in FailureTest, which would also accept a backup that was cut short.
    EXPECT_EQ(readFile("/tmp/services.0"), kFourLines);
}

struct NotText {
    const char* title;
    // A std::string, not a character pointer, because the text may hold a NUL byte.
    std::string file;
};

// The lengths are given because the text would otherwise end at the NUL: 11 characters for the
// first line and one NUL make 12, and "x 1/tcp\n" adds 8 to make 20.
const NotText kNotText[] = {
    {"an empty file", ""},
    {"a NUL byte", std::string("ssh 22/tcp\n\0x 1/tcp\n", 20)},
    {"a NUL byte at the end", std::string("ssh 22/tcp\n\0", 12)},
};

class NotTextTest : public StoreTest, public testing::WithParamInterface<NotText> {};

TEST_P(NotTextTest, CannotBeReadWhole) {
    start(GetParam().file);
    Session s;
    // The same code as for a read that comes up short. The head is still unset and no backup name
    // chosen, so the text is refused before the first node is made.
    EXPECT_EQ(s.read(), kReaderIncompleteRead);
    EXPECT_EQ(s.list, services::unsetHead());
    EXPECT_STREQ(s.backupPath, "");
    EXPECT_TRUE(services::tempCopies().empty());
    expectAllReleased();
}

INSTANTIATE_TEST_SUITE_P(, NotTextTest, testing::ValuesIn(kNotText), ByTitle());

TEST_F(ReaderTest, MissingServicesFile) {
    ASSERT_EQ(unlink("/etc/services"), 0);
    Session s;
    EXPECT_EQ(s.read(), kReaderCannotOpen);
    EXPECT_STREQ(s.servicesPath, "/etc/services");
    EXPECT_EQ(s.list, services::unsetHead());
    EXPECT_TRUE(services::tempCopies().empty());
    // The file removed above is put back, though empty, so that /etc is not left without one.
    writeEtcFile("services", "");
}

TEST_F(ReaderTest, AllTemporaryNamesTaken) {
    start("ssh 22/tcp\n");
    // Takes the numbers 0 to 999, so that the search runs through to its last name.
    for (int n = 0; n < 1000; ++n) writeFile("/tmp/services." + std::to_string(n), "taken\n");
    Session s;
    EXPECT_EQ(s.read(), kReaderNoFreeTempName);
    // The path keeps the last name tried, although that file is not the reader's own. The checks
    // below see that it was neither overwritten nor removed.
    EXPECT_STREQ(s.backupPath, "/tmp/services.999");
    EXPECT_EQ(s.list, nullptr);
    EXPECT_EQ(services::tempCopies().size(), 1000u);
    EXPECT_EQ(readFile("/tmp/services.999"), "taken\n");
    expectAllReleased();
}

TEST_F(ReaderTest, AProbeThatWouldNotClose) {
    start("ssh 22/tcp\n");
    writeFile("/tmp/services.0", "taken\n");
    writeFile("/tmp/services.1", "taken\n");
    failCall("close", 1, EIO);  // the probe of /tmp/services.1
    Session s;
    EXPECT_EQ(s.read(), kReaderNoFreeTempName);
    // The search ends at the name whose probe failed to close: it does not go on to
    // /tmp/services.2, which is free.
    EXPECT_STREQ(s.backupPath, "/tmp/services.1");
    EXPECT_EQ(s.list, nullptr);
    EXPECT_EQ(services::tempCopies(), (std::vector<std::string>{"/tmp/services.0", "/tmp/services.1"}));
    expectAllReleased();
}

}  // namespace

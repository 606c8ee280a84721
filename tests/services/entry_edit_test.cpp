// The line editing routines, linked in directly: the composed line's exact
// text, appending at the end, commenting out without losing a character,
// and the four matching rules, on entries that the list builder made from
// lines as the reader reads them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "case_names.h"
#include "interface/result_codes.h"
#include "libc_fakes.h"
#include "records.h"
#include "services/entry_edit.h"
#include "services/entry_list.h"
#include "services/services_file.h"

using namespace qeltest;
using caproiftcp::caProIfTcpAppendEntry;
using caproiftcp::caProIfTcpCommentOutEntry;
using caproiftcp::caProIfTcpComposeEntry;

namespace {

using qeltest::cases::operator<<;

// A list built from `text` as the reader builds it, released at the end.
class List {
public:
    explicit List(const std::string& text) {
        EXPECT_EQ(caproiftcp::buildEntryList(text.data(), text.size(), &head_), 0);
    }
    ~List() { caProIfTcpFreeMemory(&head_); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    svceRecord* head() { return head_; }
    // Walks i links without checking for the end, so i must be below the number of entries: at(0)
    // is the head, at(2) the third line's entry.
    svceRecord* at(std::size_t i) {
        svceRecord* node = head_;
        while (i-- > 0) node = node->next;
        return node;
    }

private:
    svceRecord* head_ = nullptr;
};

std::string whole(const svceRecord& entry) { return entry.wholeLine != nullptr ? entry.wholeLine : entry.line; }

// Runs `call` with the routines' heap calls recorded as the plug-in's, the
// calloc numbered `failAt` (from 0) failed, and returns what it returned;
// libc::heapLog() tells the rest.
template <typename Call>
auto watchHeap(Call call, int failAt = -1) {
    // Cleared first, so that calloc 0 is the first one made inside call, not one made while the
    // test built its list. Two runs in a row each count from zero.
    libc::reset();
    // Returning 0 lets a call through. With the default failAt of -1 no index matches, so the run
    // is merely recorded.
    libc::fakes().fault = [failAt](const std::string& name, int index) {
        return name == "calloc" && index == failAt ? ENOMEM : 0;
    };
    libc::countProgramAsPlugin(true);
    const auto result = call();
    libc::countProgramAsPlugin(false);
    libc::fakes().fault = nullptr;
    return result;
}

struct ComposeCase {
    const char* title;
    std::string service;
    uint32_t port;
    int32_t suppress;
    std::string instance;
    std::string line;
};

const std::string kComment = "   # Connection port for QEL instance ";

// The name is padded with spaces to 16 columns and the port follows at once: nine characters get
// seven spaces, fourteen get two. The port is printed as an unsigned number, so 4294967295 keeps
// its ten digits instead of turning into -1. An empty instance name still gets the comment, which
// then ends in a blank.
const ComposeCase kComposeCases[] = {
    {"nine-character name, five digits, five-character instance", "qelcinst1", 50001, 0, "inst1",
     "qelcinst1       50001/tcp" + kComment + "inst1"},
    {"the same without the comment", "qelcinst1", 50001, 1, "inst1", "qelcinst1       50001/tcp"},
    {"any nonzero value suppresses", "qelcinst1", 50001, -7, "inst1", "qelcinst1       50001/tcp"},
    {"fourteen characters, two spaces", "qelcabcdefgh98", 7, 1, "", "qelcabcdefgh98  7/tcp"},
    {"one character, fifteen spaces", "q", 7, 1, "", "q               7/tcp"},
    {"port 0", "qelcdb1", 0, 1, "", "qelcdb1         0/tcp"},
    {"the widest port", "qelcdb1", 4294967295u, 1, "", "qelcdb1         4294967295/tcp"},
    {"an empty instance name", "qelcdb1", 50001, 0, "", "qelcdb1         50001/tcp" + kComment},
};

// An entry composed by the routine, released at the end.
class Composed {
public:
    explicit Composed(tcpipRecord& rec) : entry_(caProIfTcpComposeEntry(&rec)) {}
    ~Composed() { caProIfTcpFreeMemory(&entry_); }
    // Two owners of one entry would release it twice.
    Composed(const Composed&) = delete;
    Composed& operator=(const Composed&) = delete;

    svceRecord* get() const { return entry_; }

private:
    svceRecord* entry_;
};

class ComposeTest : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeTest, TheLineAndNothingElse) {
    const ComposeCase& c = GetParam();
    HostRecord rec;
    rec.setService(c.service);
    rec.setInstance(c.instance);
    rec->port = c.port;
    rec->suppressComment = c.suppress;
    const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(&rec.rec()),
                                            reinterpret_cast<unsigned char*>(&rec.rec() + 1));
    const Composed composed(rec.rec());
    const svceRecord* entry = composed.get();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->line), c.line);
    EXPECT_EQ(entry->wholeLine, nullptr);
    EXPECT_EQ(entry->next, nullptr);
    // Every other byte is zero.
    const auto* bytes = reinterpret_cast<const unsigned char*>(entry);
    // Offsets count from the start of the entry, which works because line is its first member. The
    // first byte checked is the text's terminator, and the loop stops at the next pointer, which
    // has its own check above.
    for (std::size_t i = c.line.size(); i < offsetof(svceRecord, next); ++i) {
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    }
    EXPECT_EQ(std::memcmp(before.data(), &rec.rec(), before.size()), 0) << "the record changed";
}

INSTANTIATE_TEST_SUITE_P(, ComposeTest, testing::ValuesIn(kComposeCases), ByTitle());

// The name padded to 16, five digits and /tcp make 25; the comment adds 38 and the instance name
// 5, which gives 68.
TEST(ComposeEntry, TheExampleHasSixtyEightCharacters) {
    HostRecord rec;
    rec.setService("qelcinst1");
    rec.setInstance("inst1");
    rec->port = 50001;
    svceRecord* entry = caProIfTcpComposeEntry(&rec.rec());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::strlen(entry->line), 68u);
    caProIfTcpFreeMemory(&entry);
}

TEST(ComposeEntry, FieldsReadAsAtMostTheirWidth) {
    HostRecord rec;
    // With the field filled to its last byte there is no zero to stop at, so the routine must
    // bound its read by the width. Fifteen characters come out, and padding to 16 columns leaves
    // one space before the port.
    std::memset(rec->serviceName, 's', sizeof rec->serviceName);  // no terminator
    rec->port = 1;
    rec->suppressComment = 1;
    svceRecord* entry = caProIfTcpComposeEntry(&rec.rec());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->line), std::string(15, 's') + " 1/tcp");
    caProIfTcpFreeMemory(&entry);
}

// Instance names that make the line 132 characters long (the line field's
// width), one more, and 1,194.
class LongInstanceTest : public testing::TestWithParam<std::size_t> {};

// The text in front of the instance name has 25 + 38 = 63 characters, so 69 gives 132, 70 gives
// 133 and 1131 gives 1194.
TEST_P(LongInstanceTest, IsKeptWhole) {
    const std::size_t length = GetParam();
    HostRecord rec;
    rec.setService("qelcdb1");
    rec.setInstance(std::string(length, 'i'));
    rec->port = 50001;
    const Composed composed(rec.rec());
    const svceRecord* entry = composed.get();
    ASSERT_NE(entry, nullptr);
    const std::string expected = "qelcdb1         50001/tcp" + kComment + std::string(length, 'i');
    EXPECT_EQ(whole(*entry), expected);
    // At 132 the line still fits and no heap copy is made; one character more needs wholeLine,
    // while line keeps the first 132 as a terminated prefix.
    EXPECT_EQ(entry->wholeLine == nullptr, expected.size() <= 132);
    EXPECT_EQ(std::string(entry->line), expected.substr(0, 132));
}

std::string byLength(const testing::TestParamInfo<std::size_t>& length) {
    return "Instance" + std::to_string(length.param);
}

INSTANTIATE_TEST_SUITE_P(, LongInstanceTest, testing::Values(69u, 70u, 1131u), byLength);

struct ComposeFailure {
    const char* title;
    int failing;  // the allocation that fails, from 0
};

const ComposeFailure kComposeFailures[] = {
    {"for the entry", 0},
    {"for its long line's copy", 1},
};

class ComposeNoMemoryTest : public testing::TestWithParam<ComposeFailure> {};

// Composing must undo its own work: when the second allocation fails, the entry obtained by the
// first has to be released before null is returned.
TEST_P(ComposeNoMemoryTest, GivesNoEntryAndKeepsNothing) {
    HostRecord rec;
    rec.setService("qelcdb1");
    // 63 + 200 = 263 characters do not fit in line, so composing asks for memory twice. With a
    // short name the second case would have no call to fail.
    rec.setInstance(std::string(200, 'i'));
    const int failing = GetParam().failing;
    svceRecord* entry = watchHeap([&rec] { return caProIfTcpComposeEntry(&rec.rec()); }, failing);
    EXPECT_EQ(entry, nullptr);
    // A failed calloc is not logged as an allocation: failing 0 leaves none, failing 1 leaves one,
    // and live must be empty in both.
    EXPECT_EQ(libc::heapLog().allocations, static_cast<std::size_t>(failing));
    EXPECT_TRUE(libc::heapLog().live.empty());
}

INSTANTIATE_TEST_SUITE_P(, ComposeNoMemoryTest, testing::ValuesIn(kComposeFailures), ByTitle());

struct AppendCase {
    const char* title;
    const char* text;
};

const AppendCase kAppendCases[] = {
    {"after one line", "ssh 22/tcp\n"},
    {"after a comment and an empty line", "ssh 22/tcp\n# comment\n\n"},
};

class AppendTest : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendTest, TheNewEntryBecomesTheLastLine) {
    List list(GetParam().text);
    const std::vector<svceRecord*> before = {list.head(), list.head()->next};
    HostRecord rec;
    rec.setService("qelcdb1");
    rec->suppressComment = 1;
    svceRecord* entry = caProIfTcpComposeEntry(&rec.rec());
    ASSERT_NE(entry, nullptr);
    // The head goes in by value, so the list must already have an entry to hang the new one on.
    // From here on the list owns entry; freeing it separately would release it twice.
    caProIfTcpAppendEntry(list.head(), entry);
    EXPECT_EQ(list.head(), before[0]);
    svceRecord* last = list.head();
    while (last->next != nullptr) last = last->next;
    EXPECT_EQ(last, entry);
}

INSTANTIATE_TEST_SUITE_P(, AppendTest, testing::ValuesIn(kAppendCases), ByTitle());

TEST(CommentOutEntry, OnlyTheLineGainsAHash) {
    // The prefix has 8 characters, so each length is exact. With the hash, 131 becomes 132 and
    // still fits in line, 132 becomes 133 and moves to a heap copy, and 200 has a heap copy
    // already that must grow to 201.
    const std::string at131 = "a 1/tcp " + std::string(131 - 8, 'x');
    const std::string at132 = "b 2/tcp " + std::string(132 - 8, 'y');
    const std::string at200 = "c 3/tcp " + std::string(200 - 8, 'z');
    List list("ssh\t22/tcp  # remote\n\n" + at131 + "\n" + at132 + "\n" + at200 + "\n#old\n");
    const std::string before[] = {"ssh\t22/tcp  # remote", "", at131, at132, at200, "#old"};
    for (std::size_t i = 0; i < std::size(before); ++i) {
        SCOPED_TRACE(i);
        svceRecord* entry = list.at(i);
        // A shallow copy: its arrays keep the old field texts, but its wholeLine points to memory
        // that the call may release, so it is not read afterwards.
        const svceRecord fields = *entry;
        EXPECT_EQ(caProIfTcpCommentOutEntry(entry), 0);
        EXPECT_EQ(whole(*entry), "#" + before[i]);
        EXPECT_EQ(std::string(entry->line), ("#" + before[i]).substr(0, 132));
        EXPECT_EQ(entry->wholeLine == nullptr, before[i].size() < 132);
        // The fields are not parsed again: the entry still carries the name, port and protocol it
        // had before, although reading the new text would give empty ones.
        EXPECT_STREQ(entry->name, fields.name);
        EXPECT_STREQ(entry->port, fields.port);
        EXPECT_STREQ(entry->proto, fields.proto);
        EXPECT_STREQ(entry->rest, fields.rest);
        EXPECT_EQ(entry->next, fields.next);
    }
    EXPECT_EQ(list.at(2)->name, std::string("a"));
    EXPECT_EQ(std::strlen(list.at(2)->line), 132u);
}

// An existing hash is not detected, so a caller that must not double it has to check first. The
// 132-character line takes both paths: the first hash moves it to a heap copy of 133, the second
// replaces that copy by one of 134.
TEST(CommentOutEntry, TwiceGivesTwoHashes) {
    List list("ssh 22/tcp\n" + std::string(132, 'l') + "\n");
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string line = whole(*list.at(i));
        ASSERT_EQ(caProIfTcpCommentOutEntry(list.at(i)), 0);
        ASSERT_EQ(caProIfTcpCommentOutEntry(list.at(i)), 0);
        EXPECT_EQ(whole(*list.at(i)), "##" + line);
    }
}

TEST(CommentOutEntry, NoMemoryLeavesTheEntryUnchanged) {
    List list(std::string(132, 'l') + "\n" + std::string(150, 'm') + "\n");
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        svceRecord* entry = list.at(i);
        const std::string line = whole(*entry);
        const char* const heapCopy = entry->wholeLine;
        // The new copy is obtained before anything is changed or released. If the old one went
        // first, this failure would lose the line's text.
        EXPECT_EQ(watchHeap([entry] { return caProIfTcpCommentOutEntry(entry); }, 0),
                  caproiftcp::kReaderNoMemoryForNode);
        EXPECT_TRUE(libc::heapLog().freed.empty());
        EXPECT_EQ(whole(*entry), line);
        EXPECT_EQ(entry->wholeLine, heapCopy);

        // The longer copy takes the place of the old one, which is released.
        EXPECT_EQ(watchHeap([entry] { return caProIfTcpCommentOutEntry(entry); }), 0);
        EXPECT_EQ(libc::heapLog().allocations, 1u);
        EXPECT_EQ(libc::heapLog().freed,
                  heapCopy != nullptr ? std::vector<const void*>{heapCopy} : std::vector<const void*>{});
        EXPECT_EQ(whole(*entry), "#" + line);
    }
}

enum Rule { kName, kPortText, kPortNumber, kProtocol };

struct RuleCase {
    const char* title;
    const char* line;
    Rule rule;
    const char* name;  // kName
    uint32_t port;     // kPortText, kPortNumber
    bool passes;
};

const RuleCase kRuleCases[] = {
    {"name: the same", "qelcdb1 5000/tcp", kName, "qelcdb1", 0, true},
    {"name: in another case", "qelcdb1 5000/tcp", kName, "QELCDB1", 0, false},
    {"name: a prefix", "qelcdb1 5000/tcp", kName, "qelcdb", 0, false},
    {"name: longer", "qelcdb1 5000/tcp", kName, "qelcdb12", 0, false},
    {"name: the first 15 characters of a longer one", "qelcaverylongname 1/tcp", kName, "qelcaverylongna", 0, true},
    {"name: the whole of one longer than 15", "qelcaverylongname 1/tcp", kName, "qelcaverylongname", 0, false},
    {"name: a line commented out", "#qelcdb1 5000/tcp", kName, "qelcdb1", 0, false},
    {"port text: the number", "qelcdb1 5000/tcp", kPortText, nullptr, 5000, true},
    {"port text: a leading zero", "qelcdb1 05000/tcp", kPortText, nullptr, 5000, false},
    {"port text: a letter behind", "qelcdb1 5000x/tcp", kPortText, nullptr, 5000, false},
    {"port text: zero", "qelcdb1 0/tcp", kPortText, nullptr, 0, true},
    {"port text: none", "qelcdb1 /tcp", kPortText, nullptr, 0, false},
    {"port text: cut to five characters", "qelcdb1 123456/tcp", kPortText, nullptr, 123456, false},
    {"port number: the number", "qelcdb1 5000/tcp", kPortNumber, nullptr, 5000, true},
    {"port number: a leading zero", "qelcdb1 05000/tcp", kPortNumber, nullptr, 5000, true},
    {"port number: a plus sign", "qelcdb1 +5000/tcp", kPortNumber, nullptr, 5000, true},
    {"port number: a letter behind", "qelcdb1 5000x/tcp", kPortNumber, nullptr, 5000, true},
    {"port number: the digits before a blank", "qelcdb1 12 34/tcp", kPortNumber, nullptr, 12, true},
    {"port number: none is zero", "qelcdb1 /tcp", kPortNumber, nullptr, 0, true},
    {"port number: letters are zero", "qelcdb1 abc/tcp", kPortNumber, nullptr, 0, true},
    {"port number: minus one is not the highest 32-bit number", "qelcdb1 -1/tcp", kPortNumber, nullptr, 4294967295u,
     false},
    {"port number: another number", "qelcdb1 5000/tcp", kPortNumber, nullptr, 5001, false},
    {"protocol: tcp", "qelcdb1 5000/tcp", kProtocol, nullptr, 0, true},
    {"protocol: tcp and more", "qelcdb1 5000/tcpx", kProtocol, nullptr, 0, true},
    {"protocol: udp", "qelcdb1 5000/udp", kProtocol, nullptr, 0, false},
    {"protocol: TCP", "qelcdb1 5000/TCP", kProtocol, nullptr, 0, false},
    {"protocol: a comment", "# qelcdb1 5000/tcp", kProtocol, nullptr, 0, false},
    {"protocol: an empty line", "", kProtocol, nullptr, 0, false},
};

bool passes(const svceRecord& entry, const RuleCase& c) {
    switch (c.rule) {
        case kName: return caproiftcp::passesNameRule(entry, c.name);
        case kPortText: return caproiftcp::passesPortTextRule(entry, c.port);
        case kPortNumber: return caproiftcp::passesPortNumberRule(entry, c.port);
        case kProtocol: return caproiftcp::passesProtocolRule(entry);
    }
    return false;
}

class MatchingRuleTest : public testing::TestWithParam<RuleCase> {};

TEST_P(MatchingRuleTest, ComparesExactly) {
    const RuleCase& c = GetParam();
    // The newline makes even the empty line one entry, so head() can be dereferenced in that case
    // too.
    List list(std::string(c.line) + "\n");
    EXPECT_EQ(passes(*list.head(), c), c.passes) << c.line;
}

INSTANTIATE_TEST_SUITE_P(, MatchingRuleTest, testing::ValuesIn(kRuleCases), ByTitle());

}  // namespace

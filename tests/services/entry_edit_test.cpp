// The line editing routines, linked in directly: the composed line's exact
// text, appending at the end, commenting out without losing a character,
// and the four matching rules, on entries that the list builder made from
// lines as the reader reads them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "libc_fakes.h"
#include "records.h"
#include "services/entry_edit.h"
#include "services/entry_list.h"
#include "services/services_file.h"

using namespace qeltest;

namespace {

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
    svceRecord* at(std::size_t i) {
        svceRecord* node = head_;
        while (i-- > 0) node = node->next;
        return node;
    }

private:
    svceRecord* head_ = nullptr;
};

std::string whole(const svceRecord& entry) {
    return entry.wholeLine != nullptr ? entry.wholeLine : entry.line;
}

// Runs `call` with the routines' heap calls recorded as the plug-in's, the
// calloc numbered `failAt` (from 0) failed, and returns what it returned;
// libc::heapLog() tells the rest.
template <typename Call>
auto watchHeap(Call call, int failAt = -1) {
    libc::reset();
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

TEST(ComposeEntry, TheLineAndNothingElse) {
    for (const ComposeCase& c : kComposeCases) {
        SCOPED_TRACE(c.title);
        HostRecord rec;
        rec.setService(c.service);
        rec.setInstance(c.instance);
        rec->port = c.port;
        rec->suppressComment = c.suppress;
        const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(&rec.rec()),
                                                reinterpret_cast<unsigned char*>(&rec.rec() + 1));
        svceRecord* entry = caProIfTcpComposeEntry(&rec.rec());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(std::string(entry->line), c.line);
        EXPECT_EQ(entry->wholeLine, nullptr);
        EXPECT_EQ(entry->next, nullptr);
        // Every other byte is zero.
        const auto* bytes = reinterpret_cast<const unsigned char*>(entry);
        for (std::size_t i = c.line.size(); i < offsetof(svceRecord, next); ++i) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
        EXPECT_EQ(std::memcmp(before.data(), &rec.rec(), before.size()), 0) << "the record changed";
        svceRecord* list = entry;
        caProIfTcpFreeMemory(&list);
    }
}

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
    std::memset(rec->serviceName, 's', sizeof rec->serviceName);  // no terminator
    rec->port = 1;
    rec->suppressComment = 1;
    svceRecord* entry = caProIfTcpComposeEntry(&rec.rec());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->line), std::string(15, 's') + " 1/tcp");
    caProIfTcpFreeMemory(&entry);
}

TEST(ComposeEntry, ALongInstanceNameIsKeptWhole) {
    for (const std::size_t length : {69u, 70u, 1131u}) {
        SCOPED_TRACE(length);
        HostRecord rec;
        rec.setService("qelcdb1");
        rec.setInstance(std::string(length, 'i'));
        rec->port = 50001;
        svceRecord* entry = caProIfTcpComposeEntry(&rec.rec());
        ASSERT_NE(entry, nullptr);
        const std::string expected = "qelcdb1         50001/tcp" + kComment + std::string(length, 'i');
        EXPECT_EQ(whole(*entry), expected);
        EXPECT_EQ(entry->wholeLine == nullptr, expected.size() <= 132);
        EXPECT_EQ(std::string(entry->line), expected.substr(0, 132));
        caProIfTcpFreeMemory(&entry);
    }
}

TEST(ComposeEntry, NoMemory) {
    HostRecord rec;
    rec.setService("qelcdb1");
    rec.setInstance(std::string(200, 'i'));
    for (const int failing : {0, 1}) {  // the entry, then its long line's copy
        SCOPED_TRACE(failing);
        svceRecord* entry = watchHeap([&rec] { return caProIfTcpComposeEntry(&rec.rec()); }, failing);
        EXPECT_EQ(entry, nullptr);
        EXPECT_EQ(libc::heapLog().allocations, static_cast<std::size_t>(failing));
        EXPECT_TRUE(libc::heapLog().live.empty());
    }
}

TEST(AppendEntry, TheNewEntryBecomesTheLastLine) {
    for (const char* text : {"ssh 22/tcp\n", "ssh 22/tcp\n# comment\n\n"}) {
        SCOPED_TRACE(text);
        List list(text);
        const std::vector<svceRecord*> before = {list.head(), list.head()->next};
        HostRecord rec;
        rec.setService("qelcdb1");
        rec->suppressComment = 1;
        svceRecord* entry = caProIfTcpComposeEntry(&rec.rec());
        ASSERT_NE(entry, nullptr);
        caProIfTcpAppendEntry(list.head(), entry);
        EXPECT_EQ(list.head(), before[0]);
        svceRecord* last = list.head();
        while (last->next != nullptr) last = last->next;
        EXPECT_EQ(last, entry);
    }
}

TEST(CommentOutEntry, OnlyTheLineGainsAHash) {
    const std::string at131 = "a 1/tcp " + std::string(131 - 8, 'x');
    const std::string at132 = "b 2/tcp " + std::string(132 - 8, 'y');
    const std::string at200 = "c 3/tcp " + std::string(200 - 8, 'z');
    List list("ssh\t22/tcp  # remote\n\n" + at131 + "\n" + at132 + "\n" + at200 + "\n#old\n");
    const std::string before[] = {"ssh\t22/tcp  # remote", "", at131, at132, at200, "#old"};
    for (std::size_t i = 0; i < std::size(before); ++i) {
        SCOPED_TRACE(i);
        svceRecord* entry = list.at(i);
        const svceRecord fields = *entry;
        EXPECT_EQ(caProIfTcpCommentOutEntry(entry), 0);
        EXPECT_EQ(whole(*entry), "#" + before[i]);
        EXPECT_EQ(std::string(entry->line), ("#" + before[i]).substr(0, 132));
        EXPECT_EQ(entry->wholeLine == nullptr, before[i].size() < 132);
        EXPECT_STREQ(entry->name, fields.name);
        EXPECT_STREQ(entry->port, fields.port);
        EXPECT_STREQ(entry->proto, fields.proto);
        EXPECT_STREQ(entry->rest, fields.rest);
        EXPECT_EQ(entry->next, fields.next);
    }
    EXPECT_EQ(list.at(2)->name, std::string("a"));
    EXPECT_EQ(std::strlen(list.at(2)->line), 132u);
}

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
        EXPECT_EQ(watchHeap([entry] { return caProIfTcpCommentOutEntry(entry); }, 0), 9);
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
    const char* line;
    Rule rule;
    const char* name;  // kName
    uint32_t port;     // kPortText, kPortNumber
    bool passes;
};

const RuleCase kRuleCases[] = {
    {"qelcdb1 5000/tcp", kName, "qelcdb1", 0, true},
    {"qelcdb1 5000/tcp", kName, "QELCDB1", 0, false},
    {"qelcdb1 5000/tcp", kName, "qelcdb", 0, false},
    {"qelcdb1 5000/tcp", kName, "qelcdb12", 0, false},
    {"qelcaverylongname 1/tcp", kName, "qelcaverylongna", 0, true},
    {"qelcaverylongname 1/tcp", kName, "qelcaverylongname", 0, false},
    {"#qelcdb1 5000/tcp", kName, "qelcdb1", 0, false},
    {"qelcdb1 5000/tcp", kPortText, nullptr, 5000, true},
    {"qelcdb1 05000/tcp", kPortText, nullptr, 5000, false},
    {"qelcdb1 5000x/tcp", kPortText, nullptr, 5000, false},
    {"qelcdb1 0/tcp", kPortText, nullptr, 0, true},
    {"qelcdb1 /tcp", kPortText, nullptr, 0, false},
    {"qelcdb1 123456/tcp", kPortText, nullptr, 123456, false},  // cut to five characters
    {"qelcdb1 5000/tcp", kPortNumber, nullptr, 5000, true},
    {"qelcdb1 05000/tcp", kPortNumber, nullptr, 5000, true},
    {"qelcdb1 +5000/tcp", kPortNumber, nullptr, 5000, true},
    {"qelcdb1 5000x/tcp", kPortNumber, nullptr, 5000, true},
    {"qelcdb1 12 34/tcp", kPortNumber, nullptr, 12, true},
    {"qelcdb1 /tcp", kPortNumber, nullptr, 0, true},
    {"qelcdb1 abc/tcp", kPortNumber, nullptr, 0, true},
    {"qelcdb1 -1/tcp", kPortNumber, nullptr, 4294967295u, false},
    {"qelcdb1 5000/tcp", kPortNumber, nullptr, 5001, false},
    {"qelcdb1 5000/tcp", kProtocol, nullptr, 0, true},
    {"qelcdb1 5000/tcpx", kProtocol, nullptr, 0, true},
    {"qelcdb1 5000/udp", kProtocol, nullptr, 0, false},
    {"qelcdb1 5000/TCP", kProtocol, nullptr, 0, false},
    {"# qelcdb1 5000/tcp", kProtocol, nullptr, 0, false},
    {"", kProtocol, nullptr, 0, false},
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

TEST(MatchingRules, ExactComparisons) {
    for (const RuleCase& c : kRuleCases) {
        SCOPED_TRACE(std::string(c.line) + ", rule " + std::to_string(c.rule) + ", " +
                     (c.name != nullptr ? c.name : std::to_string(c.port)));
        List list(std::string(c.line) + "\n");
        EXPECT_EQ(passes(*list.head(), c), c.passes);
    }
}

}  // namespace

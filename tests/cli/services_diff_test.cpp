// The line diff that qeltcp shows after an edit: hunks and their headings
// as "diff -U0" writes them, for the shapes an edit makes and a few more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services_diff.h"

using qeltcp::DiffHunk;
using qeltcp::diffLines;
using qeltcp::hunkHeading;

namespace {

using Lines = std::vector<std::string>;

// Each hunk as its heading, then "-" and "+" lines.
std::vector<std::string> shown(const std::vector<DiffHunk>& hunks) {
    std::vector<std::string> out;
    for (const DiffHunk& hunk : hunks) {
        out.push_back(hunkHeading(hunk));
        for (const std::string& line : hunk.removed) out.push_back("-" + line);
        for (const std::string& line : hunk.added) out.push_back("+" + line);
    }
    return out;
}

struct DiffCase {
    const char* title;
    Lines before;
    Lines after;
    std::vector<std::string> hunks;
};

TEST(ServicesDiffTest, HunksOfTheChangedLines) {
    const std::vector<DiffCase> cases = {
        {"unchanged", {"a", "b"}, {"a", "b"}, {}},
        {"commented out and appended",
         {"a", "x 1/tcp", "b", "c"},
         {"a", "#x 1/tcp", "b", "c", "x 2/tcp"},
         {"@@ -2 +2 @@", "-x 1/tcp", "+#x 1/tcp", "@@ -4,0 +5 @@", "+x 2/tcp"}},
        {"appended to an empty file", {}, {"a", "b"}, {"@@ -0,0 +1,2 @@", "+a", "+b"}},
        {"first line inserted", {"b"}, {"a", "b"}, {"@@ -0,0 +1 @@", "+a"}},
        {"last line gone", {"a", "b", "c"}, {"a", "b"}, {"@@ -3 +2,0 @@", "-c"}},
        {"repeated lines", {"a", "a", "a"}, {"a", "#a", "a"}, {"@@ -2 +2 @@", "-a", "+#a"}},
        {"two lines replaced by one", {"a", "b", "c", "d"}, {"a", "x", "d"},
         {"@@ -2,2 +2 @@", "-b", "-c", "+x"}},
    };
    for (const DiffCase& c : cases) {
        EXPECT_EQ(shown(diffLines(c.before, c.after)), c.hunks) << c.title;
    }
}

// Past a few hundred changed lines the search stops and the differing
// middle is shown whole; the result is still a correct diff.
TEST(ServicesDiffTest, AFileChangedThroughoutIsShownAsOneHunk) {
    Lines before;
    Lines after;
    for (int i = 0; i < 1000; ++i) {
        before.push_back("old " + std::to_string(i));
        after.push_back("new " + std::to_string(i));
    }
    before.insert(before.begin(), "same");
    after.insert(after.begin(), "same");
    const std::vector<DiffHunk> hunks = diffLines(before, after);
    ASSERT_EQ(hunks.size(), 1u);
    EXPECT_EQ(hunkHeading(hunks[0]), "@@ -2,1000 +2,1000 @@");
    EXPECT_EQ(hunks[0].removed.front(), "old 0");
    EXPECT_EQ(hunks[0].added.back(), "new 999");
}

// An edit of a file of thousands of lines is found exactly, and fast.
TEST(ServicesDiffTest, ASmallEditOfALargeFile) {
    Lines before;
    for (int i = 0; i < 12000; ++i) before.push_back("name" + std::to_string(i) + " 1/tcp");
    Lines after = before;
    after[6000] = "#" + after[6000];
    after.push_back("qelcdb1 50000/tcp");
    EXPECT_EQ(shown(diffLines(before, after)),
              (std::vector<std::string>{"@@ -6001 +6001 @@", "-" + before[6000],
                                        "+" + after[6000], "@@ -12000,0 +12001 @@",
                                        "+qelcdb1 50000/tcp"}));
}

// A hundred lines commented out across the file: two hundred edits, each
// found where it is.
TEST(ServicesDiffTest, ManyScatteredEditsAreFoundExactly) {
    Lines before;
    for (int i = 0; i < 2000; ++i) before.push_back("name" + std::to_string(i) + " 1/tcp");
    Lines after = before;
    std::vector<std::string> expected;
    for (int i = 10; i < 2000; i += 20) {
        after[i] = "#" + before[i];
        const std::string line = std::to_string(i + 1);
        expected.insert(expected.end(),
                        {"@@ -" + line + " +" + line + " @@", "-" + before[i], "+" + after[i]});
    }
    EXPECT_EQ(shown(diffLines(before, after)), expected);
}

}  // namespace

// The line diff that qeltcp shows after an edit: hunks and their headings
// as "diff -U0" writes them, for the shapes an edit makes and a few more,
// and the same hunks as the diff of the split lines that it replaces, kept
// here as the reference, on random texts.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "case_names.h"
#include "services_diff.h"
#include "services_diff_reference.h"

using qeltcp::DiffHunk;
using qeltcp::diffTexts;
using qeltcp::hunkHeading;

namespace {

using qeltest::cases::operator<<;

using Lines = std::vector<std::string>;

std::string textOf(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::vector<DiffHunk> diffLines(const Lines& before, const Lines& after) {
    return diffTexts(textOf(before), textOf(after));
}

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

const DiffCase kDiffCases[] = {
    {"unchanged", {"a", "b"}, {"a", "b"}, {}},
    {"commented out and appended",
     {"a", "x 1/tcp", "b", "c"},
     {"a", "#x 1/tcp", "b", "c", "x 2/tcp"},
     {"@@ -2 +2 @@", "-x 1/tcp", "+#x 1/tcp", "@@ -4,0 +5 @@", "+x 2/tcp"}},
    {"appended to an empty file", {}, {"a", "b"}, {"@@ -0,0 +1,2 @@", "+a", "+b"}},
    {"first line inserted", {"b"}, {"a", "b"}, {"@@ -0,0 +1 @@", "+a"}},
    {"last line gone", {"a", "b", "c"}, {"a", "b"}, {"@@ -3 +2,0 @@", "-c"}},
    {"repeated lines", {"a", "a", "a"}, {"a", "#a", "a"}, {"@@ -2 +2 @@", "-a", "+#a"}},
    {"two lines replaced by one", {"a", "b", "c", "d"}, {"a", "x", "d"}, {"@@ -2,2 +2 @@", "-b", "-c", "+x"}},
};

class HunkTest : public testing::TestWithParam<DiffCase> {};

TEST_P(HunkTest, HoldsTheChangedLines) {
    EXPECT_EQ(shown(diffLines(GetParam().before, GetParam().after)), GetParam().hunks);
}

INSTANTIATE_TEST_SUITE_P(, HunkTest, testing::ValuesIn(kDiffCases), qeltest::ByTitle());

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
    for (std::size_t i = 10; i < 2000; i += 20) {
        after[i] = "#" + before[i];
        const std::string line = std::to_string(i + 1);
        expected.insert(expected.end(),
                        {"@@ -" + line + " +" + line + " @@", "-" + before[i], "+" + after[i]});
    }
    EXPECT_EQ(shown(diffLines(before, after)), expected);
}

// Where the texts end matters only as the lines see it: a last line
// without its newline is the same line with one.
struct TextCase {
    const char* title;
    const char* before;
    const char* after;
    std::vector<std::string> hunks;
};

const TextCase kTextCases[] = {
    {"a newline added at the end", "a\nb", "a\nb\n", {}},
    {"a line added after a last line without a newline", "a\nb", "a\nb\nb", {"@@ -2,0 +3 @@", "+b"}},
    {"a line without a newline added", "a\nb\n", "a\nb\nb", {"@@ -2,0 +3 @@", "+b"}},
    {"one line without a newline replaced", "a", "b", {"@@ -1 +1 @@", "-a", "+b"}},
    {"an empty line in an empty text", "", "\n", {"@@ -0,0 +1 @@", "+"}},
    {"one of two empty lines gone", "\n\n", "\n", {"@@ -2 +1,0 @@", "-"}},
    {"the first line gone, the last without a newline", "x\ny", "y", {"@@ -1 +0,0 @@", "-x"}},
};

class TextTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextTest, TheLastNewlineIsPartOfTheLineNotALineOfItsOwn) {
    EXPECT_EQ(shown(diffTexts(GetParam().before, GetParam().after)), GetParam().hunks);
}

INSTANTIATE_TEST_SUITE_P(, TextTest, testing::ValuesIn(kTextCases), qeltest::ByTitle());

// Random texts and random edits of them, from a few short lines that
// repeat, so that shared ends, repeated lines and missing last newlines
// all come up; some long enough to span many of the blocks compared at
// once, some with more changes than the search takes on.
TEST(ServicesDiffTest, TheSameHunksAsTheDiffOfTheSplitLines) {
    std::mt19937 random(20261224);
    const std::vector<std::string> words = {"", "a", "b", "#a", "a b", "x 1/tcp", "y",
                                            std::string(300, 'l')};
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const auto randomText = [&](std::size_t lines) {
        std::string text;
        for (std::size_t i = 0; i < lines; ++i) text += words[pick(words.size())] + "\n";
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::size_t length = round % 50 == 0 ? 400 + pick(200) : pick(30);
        std::vector<std::string> before = qeltest::reference::splitLines(randomText(length));
        std::vector<std::string> after = before;
        const std::size_t edits = round % 97 == 0 ? 300 : 1 + pick(4);
        for (std::size_t e = 0; e < edits; ++e) {
            const std::size_t at = pick(after.size() + 1);
            const auto place = after.begin() + static_cast<std::ptrdiff_t>(at);
            const std::string& word = words[pick(words.size())];
            const std::size_t kind = pick(4);
            if (kind == 0) {
                after.insert(place, word);
            } else if (at == after.size() || kind == 3) {
                after.push_back(word);
            } else if (kind == 1) {
                after.erase(place);
            } else {
                after[at] = "#" + after[at];
            }
        }
        std::string beforeText = textOf(before);
        std::string afterText = textOf(after);
        // Either side may lose its last newline.
        if (pick(3) == 0 && !beforeText.empty()) beforeText.pop_back();
        if (pick(3) == 0 && !afterText.empty()) afterText.pop_back();
        const std::vector<DiffHunk> expected =
            qeltest::reference::diffLines(qeltest::reference::splitLines(beforeText),
                                          qeltest::reference::splitLines(afterText));
        ASSERT_EQ(shown(diffTexts(beforeText, afterText)), shown(expected))
            << "round " << round << ": " << testing::PrintToString(beforeText) << " -> "
            << testing::PrintToString(afterText);
    }
}

// The texts are compared a block of bytes at a time from either end: one
// byte changed at every place of a text several blocks long, into another
// character or into a newline.
TEST(ServicesDiffTest, ADifferenceAnywhereInALongTextIsFound) {
    std::string text;
    for (int i = 0; text.size() < 10000; ++i) {
        text += "name" + std::to_string(i) + "\t" + std::to_string(i) + "/tcp\n";
    }
    const std::vector<std::string> lines = qeltest::reference::splitLines(text);
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        changed[at] = changed[at] == '\n' ? '#' : at % 2 == 0 ? '\n' : '#';
        const auto expected =
            qeltest::reference::diffLines(lines, qeltest::reference::splitLines(changed));
        ASSERT_EQ(shown(diffTexts(text, changed)), shown(expected)) << "byte " << at;
    }
}

}  // namespace

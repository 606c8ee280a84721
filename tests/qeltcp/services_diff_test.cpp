// The line diff that qeltcp shows after an edit: hunks and their headings
// as "diff -U0" writes them, for the shapes an edit makes and a few more.
// On random texts it is checked by what a diff must be, not by another
// diff: its hunks, applied to the old lines, give the new ones, and on
// texts small enough for a plain longest-common-subsequence table it
// changes no more lines than that table says it must.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "case_names.h"
#include "services_diff.h"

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

// The lines of a text as the diff counts them: text behind the last
// newline is a line of its own.
Lines linesOfText(const std::string& text) {
    Lines lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The old lines with the hunks applied, as patch applies "diff -U0": each
// hunk in order, at the lines its heading names, its removed lines exactly
// those found there. Nothing when a hunk does not fit.
std::optional<Lines> applied(const Lines& before, const std::vector<DiffHunk>& hunks) {
    Lines after;
    std::size_t next = 0;  // the first line of `before` not yet taken
    for (const DiffHunk& hunk : hunks) {
        if (hunk.removed.empty() && hunk.added.empty()) return std::nullopt;
        // Where the hunk's removed lines begin: its line, or after it.
        const std::size_t at = hunk.removed.empty() ? hunk.beforeLine : hunk.beforeLine - 1;
        if (at < next || at + hunk.removed.size() > before.size()) return std::nullopt;
        after.insert(after.end(), before.begin() + static_cast<std::ptrdiff_t>(next),
                     before.begin() + static_cast<std::ptrdiff_t>(at));
        for (std::size_t i = 0; i < hunk.removed.size(); ++i) {
            if (before[at + i] != hunk.removed[i]) return std::nullopt;
        }
        // The new side's line number is where its lines land.
        const std::size_t lands = hunk.added.empty() ? hunk.afterLine : hunk.afterLine - 1;
        if (lands != after.size()) return std::nullopt;
        after.insert(after.end(), hunk.added.begin(), hunk.added.end());
        next = at + hunk.removed.size();
    }
    after.insert(after.end(), before.begin() + static_cast<std::ptrdiff_t>(next), before.end());
    return after;
}

std::size_t changedLines(const std::vector<DiffHunk>& hunks) {
    std::size_t count = 0;
    for (const DiffHunk& hunk : hunks) count += hunk.removed.size() + hunk.added.size();
    return count;
}

// The fewest lines that any diff of a and b removes and adds: the lines of
// both but those of a longest common subsequence, from the plain table of
// its lengths.
std::size_t fewestChangedLines(const Lines& a, const Lines& b) {
    std::vector<std::vector<std::size_t>> common(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            common[i][j] =
                a[i - 1] == b[j - 1] ? common[i - 1][j - 1] + 1 : std::max(common[i - 1][j], common[i][j - 1]);
        }
    }
    return a.size() + b.size() - 2 * common[a.size()][b.size()];
}

// A correct diff of the two texts, and on small texts a smallest one.
void expectDiffOf(const std::string& beforeText, const std::string& afterText) {
    const Lines before = linesOfText(beforeText);
    const Lines after = linesOfText(afterText);
    const std::vector<DiffHunk> hunks = diffTexts(beforeText, afterText);
    const std::optional<Lines> result = applied(before, hunks);
    ASSERT_TRUE(result.has_value()) << "the hunks do not fit the old text";
    ASSERT_EQ(*result, after) << "the hunks do not make the new text";
    // Hunks are whole runs of changes: two never touch.
    for (std::size_t i = 1; i < hunks.size(); ++i) {
        const DiffHunk& last = hunks[i - 1];
        const std::size_t lastEnd =
            (last.removed.empty() ? last.beforeLine : last.beforeLine - 1) + last.removed.size();
        const std::size_t start = hunks[i].removed.empty() ? hunks[i].beforeLine : hunks[i].beforeLine - 1;
        EXPECT_LT(lastEnd, start) << "hunks " << i - 1 << " and " << i << " touch";
    }
    if (before.size() + after.size() <= 120) {
        EXPECT_EQ(changedLines(hunks), fewestChangedLines(before, after)) << "not a smallest diff";
    }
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
              (std::vector<std::string>{"@@ -6001 +6001 @@", "-" + before[6000], "+" + after[6000],
                                        "@@ -12000,0 +12001 @@", "+qelcdb1 50000/tcp"}));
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
        expected.insert(expected.end(), {"@@ -" + line + " +" + line + " @@", "-" + before[i], "+" + after[i]});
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
TEST(ServicesDiffTest, RandomEditsGiveACorrectAndOnSmallTextsSmallestDiff) {
    std::mt19937 random(20261224);
    const std::vector<std::string> words = {"", "a", "b", "#a", "a b", "x 1/tcp", "y", std::string(300, 'l')};
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 3000; ++round) {
        const std::size_t length = round % 50 == 0 ? 400 + pick(200) : pick(30);
        Lines before;
        for (std::size_t i = 0; i < length; ++i) before.push_back(words[pick(words.size())]);
        Lines after = before;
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
        SCOPED_TRACE("round " + std::to_string(round) + ": " + testing::PrintToString(beforeText) + " -> " +
                     testing::PrintToString(afterText));
        expectDiffOf(beforeText, afterText);
        if (HasFailure()) return;
    }
}

// The texts are compared a block of bytes at a time from either end: one
// byte changed at every place of a text several blocks long, into another
// character or into a newline. Such a change replaces one line by one or
// two, or two by one: never more than three lines in a hunk.
TEST(ServicesDiffTest, ADifferenceAnywhereInALongTextIsFound) {
    std::string text;
    for (int i = 0; text.size() < 10000; ++i) {
        text += "name" + std::to_string(i) + "\t" + std::to_string(i) + "/tcp\n";
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        changed[at] = changed[at] == '\n' ? '#' : at % 2 == 0 ? '\n' : '#';
        SCOPED_TRACE("byte " + std::to_string(at));
        const std::vector<DiffHunk> hunks = diffTexts(text, changed);
        ASSERT_EQ(hunks.size(), 1u);
        EXPECT_LE(changedLines(hunks), 3u);
        expectDiffOf(text, changed);
        if (HasFailure()) return;
    }
}

}  // namespace

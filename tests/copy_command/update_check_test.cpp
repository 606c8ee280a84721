// The lost-update check on its own: a table of cases, and random pairs of
// texts judged both by the check and by a plain line-by-line form of it,
// the reference that examineUpdate must agree with
// (update_check_reference.h). The verdicts
// must agree on every pair, and for every copy judged safe the lines found
// commented out and added must make up the copy again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "case_names.h"
#include "update_check.h"
#include "update_check_reference.h"

using qelcacpy::examineUpdate;
using qelcacpy::UpdateShape;

namespace {

namespace reference = qeltest::reference;
using qeltest::ByTitle;
using qeltest::cases::operator<<;

// The copy that the shape describes: current with the lines found commented
// out given a "#", then the lines added. Lines are commented in order, so
// each one found is the next line of current that equals it.
std::string rebuilt(std::string_view current, std::string_view copy, const UpdateShape& shape) {
    std::string text;
    std::size_t next = 0;
    std::size_t at = 0;
    while (at < current.size()) {
        const std::size_t end = current.find('\n', at);
        const std::string_view line = current.substr(at, (end == std::string_view::npos ? current.size() : end) - at);
        if (next < shape.commentedOut.size() && shape.commentedOut[next].data() == line.data()) {
            text += "#";
            ++next;
        }
        text += line;
        if (end == std::string_view::npos) break;
        text += "\n";
        at = end + 1;
    }
    // A last line without a newline that the copy ended.
    if (!current.empty() && current.back() != '\n' && copy.size() > text.size() && copy[text.size()] == '\n') {
        text += "\n";
    }
    EXPECT_EQ(next, shape.commentedOut.size()) << "a line found commented out is not one of current's, in order";
    // The lines added, and the newline that the copy ends with, if any.
    for (std::size_t i = 0; i < shape.added.size(); ++i) {
        if (i > 0) text += "\n";
        text += shape.added[i];
    }
    if (!shape.added.empty() && copy.back() == '\n') text += "\n";
    return text;
}

void expectVerdict(const std::string& current, const std::string& copy) {
    const UpdateShape shape = examineUpdate(current, copy);
    ASSERT_EQ(shape.safe, reference::isSafeUpdate(current, copy))
        << "current [" << current << "] copy [" << copy << "]";
    if (shape.safe) {
        EXPECT_EQ(rebuilt(current, copy, shape), copy) << "current [" << current << "]";
    }
}

const std::string kBlock(5000, 'b');  // longer than one block of the comparison

struct Verdict {
    const char* title;
    std::string current;
    std::string copy;
    bool safe;
    std::vector<std::string> commentedOut;
    std::vector<std::string> added;
};

const Verdict kVerdicts[] = {
    {"both empty", "", "", true, {}, {}},
    {"lines added to an empty file", "", "a\n", true, {}, {"a"}},
    {"the same file", "a\nb\n", "a\nb\n", true, {}, {}},
    {"a line added", "a\nb\n", "a\nb\nc\n", true, {}, {"c"}},
    {"lines added, one of them blank", "a\n", "a\nb\n\nc\n", true, {}, {"b", "", "c"}},
    {"the first line commented out", "a\nb\n", "#a\nb\n", true, {"a"}, {}},
    {"the last line commented out", "a\nb\n", "a\n#b\nc\n", true, {"b"}, {"c"}},
    {"a comment commented again", "#a\n", "##a\n", true, {"#a"}, {}},
    {"a blank line commented", "\n", "#\n", true, {""}, {}},
    {"a last line ended", "a\nb", "a\nb\n", true, {}, {}},
    {"a last line ended, commented and added to", "a\nb", "a\n#b\nc", true, {"b"}, {"c"}},
    {"a line commented after a long common start", kBlock + "\nx\n", kBlock + "\n#x\ny\n", true, {"x"}, {"y"}},
    {"a long line commented", kBlock + "\n", "#" + kBlock + "\n", true, {kBlock}, {}},
    {"a line removed", "a\nb\nc\n", "a\nc\n", false, {}, {}},
    {"the last line removed", "a\nb\n", "a\n", false, {}, {}},
    {"a line changed", "a\nb\n", "a\nB\n", false, {}, {}},
    {"a line changed after a long common start", kBlock + "\nx\n", kBlock + "\nX\n", false, {}, {}},
    {"a line inserted", "a\nb\n", "a\nnew\nb\n", false, {}, {}},
    {"commented with a blank", "a\n", "# a\n", false, {}, {}},
    {"a comment taken back", "#a\n", "a\n", false, {}, {}},
    {"joined to the last line", "a\nb", "a\nbc\n", false, {}, {}},
    {"a newline taken away", "a\nb\n", "a\nb", false, {}, {}},
    {"a newline taken away, commented", "a\n", "#a", false, {}, {}},
    {"an empty copy", "a\n", "", false, {}, {}},
    {"a carriage return added to a line", "a\n", "a\r\n", false, {}, {}},
};

class UpdateCheckVerdictTest : public testing::TestWithParam<Verdict> {};

TEST_P(UpdateCheckVerdictTest, KeepsTheVerdictOfTheLineByLineCheck) {
    const Verdict& c = GetParam();
    ASSERT_EQ(reference::isSafeUpdate(c.current, c.copy), c.safe) << "the case itself is wrong";
    const UpdateShape shape = examineUpdate(c.current, c.copy);
    EXPECT_EQ(shape.safe, c.safe);
    if (!c.safe) return;
    EXPECT_EQ(std::vector<std::string>(shape.commentedOut.begin(), shape.commentedOut.end()), c.commentedOut);
    EXPECT_EQ(std::vector<std::string>(shape.added.begin(), shape.added.end()), c.added);
}

INSTANTIATE_TEST_SUITE_P(, UpdateCheckVerdictTest, testing::ValuesIn(kVerdicts), ByTitle());

// Of millions of lines, only the first few are kept as views; all are counted.
TEST(UpdateCheckTest, KeepsTheFirstLinesOfEachKindAndCountsAll) {
    const std::string current = "a\nb\nc\nd\n";
    const UpdateShape shape = examineUpdate(current, "#a\n#b\nc\n#d\nx\ny\nz\n", 2);
    ASSERT_TRUE(shape.safe);
    EXPECT_EQ(std::vector<std::string>(shape.commentedOut.begin(), shape.commentedOut.end()),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(std::vector<std::string>(shape.added.begin(), shape.added.end()), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(shape.commentedCount, 3u);
    EXPECT_EQ(shape.addedCount, 3u);
}

// Texts of few and short lines over a small alphabet, so that random edits
// often meet the cases that matter: lines that differ only by a leading
// "#", blank lines, a last line without a newline.
std::string randomLines(std::mt19937& random, int maxLines) {
    static const char* const kPieces[] = {"a", "b", "#", "#a", "", "ab", "a#"};
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, maxLines)(random);
    for (int i = 0; i < lines; ++i) {
        text += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
        text += "\n";
    }
    if (!text.empty() && random() % 4 == 0) text.pop_back();
    return text;
}

// A copy made from current by the edits the plug-in makes and by the
// changes that a lost update brings.
std::string edited(std::mt19937& random, const std::string& current) {
    std::string copy;
    std::size_t at = 0;
    while (at < current.size()) {
        const std::size_t end = std::min(current.find('\n', at), current.size());
        std::string line = current.substr(at, end - at);
        const bool ended = end < current.size();
        switch (random() % 12) {
            case 0: line = "#" + line; break;
            case 1: line.clear(); break;
            case 2: line += "x"; break;
            case 3: line = "# " + line; break;
            case 4: at = end + 1; continue;  // the line is lost
            default: break;
        }
        copy += line;
        if (ended && random() % 30 != 0) copy += "\n";
        at = end + 1;
    }
    if (!current.empty() && current.back() != '\n' && random() % 2 == 0) copy += "\n";
    if (random() % 2 == 0) copy += randomLines(random, 3);
    return copy;
}

TEST(UpdateCheckTest, AgreesWithTheLineByLineCheckOnRandomPairs) {
    std::mt19937 random(20261224);
    int safe = 0;
    constexpr int kPairs = 200000;
    for (int i = 0; i < kPairs; ++i) {
        const std::string current = randomLines(random, 8);
        // Most copies are edits of current; some are unrelated texts, and
        // some are current behind a common start of more than a block.
        std::string copy = random() % 4 == 0 ? randomLines(random, 8) : edited(random, current);
        std::string base = current;
        if (random() % 8 == 0) {
            const std::string start(4096 + random() % 64, 'c');
            base = start + "\n" + current;
            copy = start + "\n" + copy;
        }
        safe += reference::isSafeUpdate(base, copy) ? 1 : 0;
        expectVerdict(base, copy);
        if (HasFatalFailure()) return;
    }
    // Both verdicts come up often enough to have been compared.
    EXPECT_GT(safe, kPairs / 10);
    EXPECT_LT(safe, kPairs * 9 / 10);
}

}  // namespace

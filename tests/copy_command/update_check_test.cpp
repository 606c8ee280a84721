// The lost-update check on its own: a table of cases, and random pairs of
// texts whose verdict is known by how they were made: a copy made by the
// edits a copy may make (lines commented out, a last line ended, lines
// added) is safe, and the check must find exactly those lines; one that
// also loses, changes, inserts, moves or uncomments a line of a file whose
// lines all differ is not.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "case_names.h"
#include "update_check.h"

using qelcacpy::examineUpdate;
using qelcacpy::UpdateShape;

namespace {

using qeltest::ByTitle;
using qeltest::cases::operator<<;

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

TEST_P(UpdateCheckVerdictTest, GivesTheVerdictAndTheLines) {
    const Verdict& c = GetParam();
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

using Lines = std::vector<std::string>;

// A text of lines; the last one without its newline when `open`.
std::string textOf(const Lines& lines, bool open) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    if (open && !text.empty()) text.pop_back();
    return text;
}

std::size_t below(std::mt19937& random, std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
}

// Few and short lines over a small alphabet, so that the cases that matter
// come up often: lines that differ only by a leading "#", repeated and
// blank lines.
Lines shortLines(std::mt19937& random, std::size_t most) {
    static const char* const kPieces[] = {"a", "b", "#", "#a", "", "ab", "a#", "x 1/tcp"};
    Lines lines(below(random, most + 1));
    for (std::string& line : lines) line = kPieces[below(random, std::size(kPieces))];
    return lines;
}

// Lines that all differ, and differ from each other with a "#" put in front
// too: only the lost-update check's own rules can then make a copy safe.
Lines distinctLines(std::mt19937& random, std::size_t most) {
    Lines lines(1 + below(random, most));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i] = (below(random, 4) == 0 ? "#w" : "w") + std::to_string(i) + (below(random, 2) == 0 ? " 1/tcp" : "");
    }
    return lines;
}

// A copy of current by the edits that a copy may make: some lines given a
// "#", the last line ended where it had no newline (always, when lines
// follow it), lines added; and the lines it comments out and adds.
struct MadeCopy {
    Lines lines;
    bool open = false;  // its last line has no newline
    Lines commentedOut;
    Lines added;
};

MadeCopy allowedEdits(std::mt19937& random, const Lines& current, bool currentOpen) {
    MadeCopy copy;
    for (const std::string& line : current) {
        const bool comment = below(random, 4) == 0;
        copy.lines.push_back(comment ? "#" + line : line);
        if (comment) copy.commentedOut.push_back(line);
    }
    copy.added = shortLines(random, 3);
    copy.lines.insert(copy.lines.end(), copy.added.begin(), copy.added.end());
    if (copy.added.empty()) {
        copy.open = currentOpen && below(random, 2) == 0;
    } else {
        // A last line without a newline must be one: an empty one is none.
        copy.open = !copy.added.back().empty() && below(random, 2) == 0;
    }
    return copy;
}

TEST(UpdateCheckTest, ACopyMadeByTheAllowedEditsIsSafeWithExactlyThoseLines) {
    std::mt19937 random(20261224);
    for (int i = 0; i < 100000; ++i) {
        const Lines lines = shortLines(random, 8);
        const bool open = !lines.empty() && !lines.back().empty() && below(random, 4) == 0;
        const MadeCopy made = allowedEdits(random, lines, open);
        std::string current = textOf(lines, open);
        std::string copy = textOf(made.lines, made.open);
        // Some behind a common start longer than a block of the comparison.
        if (below(random, 8) == 0) {
            const std::string start(4096 + below(random, 64), 'c');
            current = start + "\n" + current;
            copy = start + "\n" + copy;
        }
        const UpdateShape shape = examineUpdate(current, copy);
        ASSERT_TRUE(shape.safe) << "current [" << current << "] copy [" << copy << "]";
        ASSERT_EQ(Lines(shape.commentedOut.begin(), shape.commentedOut.end()), made.commentedOut)
            << "current [" << current << "] copy [" << copy << "]";
        ASSERT_EQ(Lines(shape.added.begin(), shape.added.end()), made.added)
            << "current [" << current << "] copy [" << copy << "]";
    }
}

// What a lost update does to a copy that was made by the allowed edits.
enum class Loss { kLineLost, kLineChanged, kLineInserted, kLinesSwapped, kUncommented, kNewlineLost, kCut };

TEST(UpdateCheckTest, ACopyThatLosesAnUpdateIsRefused) {
    std::mt19937 random(20270103);
    for (int i = 0; i < 100000; ++i) {
        const Lines lines = distinctLines(random, 8);
        MadeCopy made = allowedEdits(random, lines, false);
        Lines& copy = made.lines;
        const std::size_t kept = lines.size();  // the copy's first lines are current's
        const std::size_t at = below(random, kept);
        bool open = made.open;
        switch (static_cast<Loss>(below(random, 7))) {
            case Loss::kLineLost: copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at)); break;
            case Loss::kLineChanged: copy[at] += "x"; break;
            case Loss::kLineInserted: copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), "inserted"); break;
            case Loss::kLinesSwapped:
                if (kept < 2) {
                    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at));
                } else {
                    std::swap(copy[at], copy[(at + 1) % kept]);
                }
                break;
            case Loss::kUncommented:
                // A line of current that begins with "#" loses it; without
                // one, the line is lost instead.
                if (lines[at][0] == '#') {
                    copy[at] = lines[at].substr(1);
                } else {
                    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at));
                }
                break;
            case Loss::kNewlineLost:
                // The line is joined to the next, or the file ends without
                // it. (Joined to an empty line, it would only lose that
                // line's newline: an added blank line gone, which is no loss.)
                if (at + 1 == copy.size()) {
                    open = true;
                } else if (!copy[at + 1].empty()) {
                    copy[at] += copy[at + 1];
                    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at) + 1);
                } else {
                    copy[at] += copy[at + 2 < copy.size() ? at + 2 : at] + "x";
                }
                break;
            case Loss::kCut: copy.resize(at); break;
        }
        const std::string current = textOf(lines, false);
        const std::string text = textOf(copy, open);
        EXPECT_FALSE(examineUpdate(current, text).safe) << "current [" << current << "] copy [" << text << "]";
        if (HasFailure()) return;
    }
}

}  // namespace

// A predicted edit held as the bytes it changes: it gives back exactly the
// edited text, tells that text from every other, and keeps no more than
// the bytes that differ.
#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "text_edit.h"

using qeltcp::TextEdit;

namespace {

using qeltest::cases::operator<<;

struct EditCase {
    const char* title;
    std::string before;
    std::string after;
    std::string middle;  // what the edit keeps of the text
};

const std::string kFile = "# services\nssh\t\t22/tcp\nqelcdb1\t\t50001/tcp\n";

const EditCase kEditCases[] = {
    {"no change", kFile, kFile, ""},
    {"a line appended", kFile, kFile + "qelcdb2\t\t50002/tcp\n", "qelcdb2\t\t50002/tcp\n"},
    {"a line commented out", kFile, "# services\n#ssh\t\t22/tcp\nqelcdb1\t\t50001/tcp\n", "#"},
    {"a line removed", kFile, "# services\nqelcdb1\t\t50001/tcp\n", ""},
    {"everything replaced", "abc", "xyz", "xyz"},
    {"from nothing", "", "a\n", "a\n"},
    {"to nothing", "a\n", "", ""},
    // The kept start and end may not overlap: "aa" keeps two bytes of "aaa".
    {"a repeated byte added", "aa", "aaa", "a"},
    {"a repeated byte taken away", "aaa", "aa", ""},
    {"a repeated line added", "x\nx\n", "x\nx\nx\n", "x\n"},
};

class EditTest : public testing::TestWithParam<EditCase> {};

TEST_P(EditTest, GivesBackTheEditedTextAndKeepsOnlyWhatDiffers) {
    const EditCase& c = GetParam();
    const TextEdit edit = TextEdit::between(c.before, c.after);
    EXPECT_EQ(edit.appliedTo(c.before), c.after);
    EXPECT_EQ(edit.middle, c.middle);
    EXPECT_TRUE(edit.makes(c.before, c.after));
    // Any other text, of the same length or not, is not the edited one.
    EXPECT_FALSE(edit.makes(c.before, c.after + "\n"));
    EXPECT_FALSE(edit.makes(c.before, c.before + "x"));
    for (std::size_t i = 0; i < c.after.size(); ++i) {
        std::string other = c.after;
        other[i] = static_cast<char>(other[i] ^ 1);
        EXPECT_FALSE(edit.makes(c.before, other)) << "byte " << i << " changed";
    }
}

INSTANTIATE_TEST_SUITE_P(, EditTest, testing::ValuesIn(kEditCases), qeltest::ByTitle());

}  // namespace

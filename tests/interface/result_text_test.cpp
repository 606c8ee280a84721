// The result texts: every value of every operation's table, of the reader,
// the writer and the copy command has its own text, and composite results
// split into the right parts.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "case_names.h"
#include "interface/result_text.h"

using caproiftcp::text::decode;
using caproiftcp::text::Known;
using caproiftcp::text::Operation;
using caproiftcp::text::Outcome;
using caproiftcp::text::ResultPart;
using caproiftcp::text::Source;

namespace {

using qeltest::ByTitle;
using qeltest::cases::operator<<;

// Feeds results to decode and checks the parts that come back: their values, sources and texts,
// and the outcome that outcomeOf draws from them together. everyResult combines the code lists
// below with the findings of the editing operations, and EveryResultTest requires each sum to
// split into known parts that add up to it again. Fixed tables then pin down exact splits and the
// values with two meanings, first from the result alone and then with what the host knows of the
// call.
const std::vector<int32_t> kReaderCodes = {5, 6, 7, 8, 9, 10, 11, 12, 13};
const std::vector<int32_t> kWriterCodes = {16, 32, 48, 64, 80, 96, 112, 128, 144, 255};
// 5 is in the reader's list too, so the number alone does not tell which of the two failed.
const std::vector<int32_t> kCopyStatuses = {1, 2, 3, 4, 5, 14, 15, 126, 127};

// Puts one finding in front of each code: plus(4096, {16, 32}) gives 4112 and 4128. A finding of 0
// gives the codes alone.
std::vector<int32_t> plus(int32_t finding, const std::vector<int32_t>& codes) {
    std::vector<int32_t> results;
    for (int32_t code : codes) results.push_back(finding + code);
    return results;
}

struct OperationResults {
    const char* title;
    Operation operation;
    std::vector<int32_t> results;
};

// Every value that each operation can return.
std::vector<OperationResults> everyResult() {
    // For add, change and delete these are only the findings, some of them sums of two; the loop
    // below adds the codes that can follow. The lists of query, gen and verify are complete as
    // they stand.
    std::vector<OperationResults> all = {
        {"query", Operation::kQuery, {0, 1, 2, 3, 4, 6, 8, 10}},
        {"gen", Operation::kGen, {0, 1, 2}},
        {"verify", Operation::kVerify, {0, 1, 2, 4, 6, 8, 10}},
        {"add", Operation::kAdd, {0, 512, 1024, 4096}},
        {"change",
         Operation::kChange,
         {0, 256, 1024, 4096, 8192, 32768, 4096 + 1024, 4096 + 16384, 1024 + 16384, 16384}},
        {"delete", Operation::kDelete, {0, 2048, 4096}},
    };
    for (OperationResults& entry : all) {
        // Relies on the order of the enumeration: the operations that edit the file must come from
        // kAdd on, and the others before it.
        if (entry.operation < Operation::kAdd) continue;
        // A copy, because entry.results grows inside the loop. Iterating over it directly would
        // use invalidated iterators and put codes on top of sums that already have one.
        const std::vector<int32_t> findings = entry.results;
        for (int32_t finding : findings) {
            // Each finding gains 10 writer codes and 9 copy statuses. For add, with 4 findings,
            // that makes 76 sums beside the 4 findings themselves.
            for (const auto& codes : {kWriterCodes, kCopyStatuses}) {
                const std::vector<int32_t> more = plus(finding, codes);
                entry.results.insert(entry.results.end(), more.begin(), more.end());
            }
        }
        // The reader's codes go in without a finding. 5 is then in the list twice, as it is also a
        // copy status behind the finding 0, which only repeats a check.
        const std::vector<int32_t> read = plus(0, kReaderCodes);
        entry.results.insert(entry.results.end(), read.begin(), read.end());
    }
    return all;
}

// The text of an exit status that the copy command does not define: any
// value below 256 that has no text of its own would end up there.
bool isUndefinedStatus(const ResultPart& part) {
    // The phrase must match the wording of decode, as no other field of a part marks such a
    // status.
    return part.source == Source::kCopyCommand && part.text.find("which it does not define") != std::string::npos;
}

class EveryResultTest : public testing::TestWithParam<OperationResults> {};

// The operation's results, each split into its parts.
TEST_P(EveryResultTest, HasTextForEachPart) {
    // Proves first that the helper still recognizes such a text, with 200 as the example. If the
    // wording changed, the EXPECT_FALSE below would otherwise pass without testing anything.
    ASSERT_TRUE(isUndefinedStatus(decode(Operation::kAdd, 200).back()));
    const OperationResults& entry = GetParam();
    for (int32_t result : entry.results) {
        const std::vector<ResultPart> parts = decode(entry.operation, result);
        // Holds for the result 0 as well: success must also give a part with a text.
        ASSERT_FALSE(parts.empty());
        int32_t sum = 0;
        for (const ResultPart& part : parts) {
            EXPECT_NE(part.source, Source::kUnknown)
                << operationName(entry.operation) << " " << result << ": " << part.value;
            EXPECT_FALSE(isUndefinedStatus(part))
                << operationName(entry.operation) << " " << result << ": " << part.value;
            EXPECT_FALSE(part.text.empty());
            sum += part.value;
        }
        // A part that is dropped or counted twice shows in the sum: 20496 of change must come back
        // as parts worth 16384, 4096 and 16.
        EXPECT_EQ(sum, result) << operationName(entry.operation) << " " << result;
    }
}

INSTANTIATE_TEST_SUITE_P(, EveryResultTest, testing::ValuesIn(everyResult()), ByTitle());

// A copy-paste slip would give two codes one text.
TEST(ResultTextTest, CodesOfOneTableHaveTextsOfTheirOwn) {
    std::set<std::string> texts;
    std::vector<int32_t> codes = kReaderCodes;  // 5 is the copy command's too
    codes.insert(codes.end(), kWriterCodes.begin(), kWriterCodes.end());
    // 5 is already in the list from the reader's codes; a second one would make the list longer
    // than the set of texts even if each text is distinct. The list has 9 + 10 + 6 = 25 codes.
    codes.insert(codes.end(), {1, 2, 3, 4, 126, 127});
    // The set drops equal texts, so two codes that share one leave it smaller than the list. The
    // code's own part is the last one.
    for (int32_t code : codes) texts.insert(decode(Operation::kAdd, code).back().text);
    EXPECT_EQ(texts.size(), codes.size());

    std::set<std::string> findings;
    for (int32_t finding : {256, 1024, 4096, 8192, 16384, 32768}) {
        findings.insert(decode(Operation::kChange, finding).front().text);
    }
    EXPECT_EQ(findings.size(), 6u);
}

struct Split {
    const char* title;
    Operation operation;
    int32_t result;
    // In the order decode must give them: findings from the largest down and then the code, but
    // the conditions of query and verify from the smallest up, so that 6 gives 2 and then 4.
    std::vector<std::pair<int32_t, Source>> parts;
    Outcome outcome;
};

// Besides the sums, the rows fix what happens to values an operation does not have: 3 of gen or
// 256 of add comes back whole as one kUnknown part, and the outcome is kFailed.
const Split kSplits[] = {
    {"a move installed unchanged",
     Operation::kAdd,
     1040,
     {{1024, Source::kFinding}, {16, Source::kWriter}},
     Outcome::kDone},
    {"a change of a doubled line to one there once",
     Operation::kChange,
     16384 + 1024 + 16,
     {{16384, Source::kFinding}, {1024, Source::kFinding}, {16, Source::kWriter}},
     Outcome::kRefused},
    {"a change to a line there once", Operation::kChange, 1024, {{1024, Source::kFinding}}, Outcome::kDone},
    {"a name and a port in use",
     Operation::kVerify,
     6,
     {{2, Source::kOperation}, {4, Source::kOperation}},
     Outcome::kRefused},
    {"an unknown service and an unprintable address",
     Operation::kQuery,
     10,
     {{2, Source::kOperation}, {8, Source::kOperation}},
     Outcome::kFailed},
    // A reader's failure comes with the add's finding, but alone from
    // change and delete: behind their findings 5 is the copy command's.
    {"5 behind the finding of an add",
     Operation::kAdd,
     1024 + 5,
     {{1024, Source::kFinding}, {5, Source::kReaderOrCopyCommand}},
     Outcome::kFailed},
    {"5 of a delete alone", Operation::kDelete, 5, {{5, Source::kReaderOrCopyCommand}}, Outcome::kFailed},
    {"5 behind the finding of a change",
     Operation::kChange,
     4096 + 5,
     {{4096, Source::kFinding}, {5, Source::kCopyCommand}},
     Outcome::kFailed},
    {"6 behind the finding of a delete",
     Operation::kDelete,
     4096 + 6,
     {{4096, Source::kFinding}, {6, Source::kCopyCommand}},
     Outcome::kFailed},
    {"a move installed with the backup left",
     Operation::kAdd,
     1024 + 144,
     {{1024, Source::kFinding}, {144, Source::kWriter}},
     Outcome::kDone},
    {"an exit status the copy command does not define",
     Operation::kAdd,
     200,
     {{200, Source::kCopyCommand}},
     Outcome::kFailed},
    {"no result of gen", Operation::kGen, 3, {{3, Source::kUnknown}}, Outcome::kFailed},
    {"no finding of add", Operation::kAdd, 256, {{256, Source::kUnknown}}, Outcome::kFailed},
    {"no condition of verify", Operation::kVerify, 16, {{16, Source::kUnknown}}, Outcome::kFailed},
};

class CompositeResultTest : public testing::TestWithParam<Split> {};

TEST_P(CompositeResultTest, SplitsIntoItsParts) {
    const Split& split = GetParam();
    const std::vector<ResultPart> parts = decode(split.operation, split.result);
    std::vector<std::pair<int32_t, Source>> got;
    for (const ResultPart& part : parts) got.emplace_back(part.value, part.source);
    // The comparison includes the order: 17424 of change must give 16384, 1024 and 16, one after
    // the other.
    EXPECT_EQ(got, split.parts) << operationName(split.operation) << " " << split.result;
    // The outcome depends on all parts together. A 16 from the writer ends as kDone behind the
    // 1024 of an add, but as kRefused where 16384 stands in front.
    EXPECT_EQ(outcomeOf(parts), split.outcome) << operationName(split.operation) << " " << split.result;
}

INSTANTIATE_TEST_SUITE_P(, CompositeResultTest, testing::ValuesIn(kSplits), ByTitle());

// 4096 of change and 2048 of delete each stand for two cases; only the
// whole result tells whether the file was read.
TEST(ResultTextTest, AmbiguousFindingsSayBothMeaningsOnlyWhenAlone) {
    // rfind with the start position 0 can match only at the front, so this asks whether the text
    // begins with "either ".
    EXPECT_EQ(decode(Operation::kChange, 4096)[0].text.rfind("either ", 0), 0u);
    // The 16 comes from the writer, so the file must have been read, and only one of the two
    // meanings is left.
    EXPECT_EQ(decode(Operation::kChange, 4096 + 16)[0].text, "the old line is not in the file; nothing was edited");
    EXPECT_EQ(decode(Operation::kDelete, 2048)[0].text.rfind("either ", 0), 0u);
    EXPECT_EQ(decode(Operation::kDelete, 2048 + 16)[0].text,
              "the file has no tcp line of the name; nothing was edited");
}

struct KnownCase {
    const char* title;
    Operation operation;
    int32_t result;
    // Two optional answers, in this order: whether the file was read, and whether the copy command
    // ran. nullopt leaves the question open.
    Known known;
    int32_t value;  // the part whose meaning the host's knowledge picks
    Source source;
    const char* text;
};

// What the host knows of the call picks one of a value's two meanings.
const KnownCase kKnownCases[] = {
    {"delete 2048 with the file unread",
     Operation::kDelete,
     2048,
     {false, std::nullopt},
     2048,
     Source::kFinding,
     "the services database has no tcp entry for the name; the file was not read or written"},
    {"delete 2048 with the file read",
     Operation::kDelete,
     2048,
     {true, std::nullopt},
     2048,
     Source::kFinding,
     "the file has no tcp line of the name; nothing was edited"},
    {"change 4096 with the file unread",
     Operation::kChange,
     4096,
     {false, std::nullopt},
     4096,
     Source::kFinding,
     "the services database has no tcp entry for the old name; the file was not read or written"},
    {"delete 5 without the copy command",
     Operation::kDelete,
     5,
     {std::nullopt, false},
     5,
     Source::kReader,
     "/etc/services could not be opened for reading; nothing was written"},
    {"add 5 behind a finding without the copy command",
     Operation::kAdd,
     1024 + 5,
     {std::nullopt, false},
     5,
     Source::kReader,
     "/etc/services could not be opened for reading; nothing was written"},
    {"delete 5 from the copy command",
     Operation::kDelete,
     5,
     {std::nullopt, true},
     5,
     Source::kCopyCommand,
     "the copy command failed to read or write a file; both copies stay in /tmp"},
};

class KnownResultTest : public testing::TestWithParam<KnownCase> {};

TEST_P(KnownResultTest, GivesTheOneMeaning) {
    const KnownCase& entry = GetParam();
    const std::vector<ResultPart> parts = decode(entry.operation, entry.result, entry.known);
    // The last part is the one in doubt: the finding where it stands alone, or the 5 behind the
    // finding in 1024 + 5.
    const ResultPart& part = parts.back();
    EXPECT_EQ(part.value, entry.value);
    EXPECT_EQ(part.source, entry.source);
    EXPECT_EQ(part.text, entry.text);
    // Each row is a refusal or a failure, so neither meaning may turn the call into a success.
    EXPECT_NE(outcomeOf(parts), Outcome::kDone);
}

INSTANTIATE_TEST_SUITE_P(, KnownResultTest, testing::ValuesIn(kKnownCases), ByTitle());

}  // namespace

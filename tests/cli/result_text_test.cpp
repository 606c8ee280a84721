// The result texts: every value of every operation's table, of the reader,
// the writer and the copy command has its own text, and composite results
// split into the right parts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "interface/result_text.h"

using caproiftcp::text::decode;
using caproiftcp::text::Operation;
using caproiftcp::text::Outcome;
using caproiftcp::text::ResultPart;
using caproiftcp::text::Source;

namespace {

// 5 is also in kCopyStatuses; which source it gets depends on what stands before it in the result.
const std::vector<int32_t> kReaderCodes = {5, 6, 7, 8, 9, 10, 11, 12, 13};
const std::vector<int32_t> kWriterCodes = {16, 32, 48, 64, 80, 96, 112, 128, 144, 255};
const std::vector<int32_t> kCopyStatuses = {1, 2, 3, 4, 5, 14, 15, 126, 127};

// With a finding of 0 the codes come back unchanged, as a result that holds a code alone.
std::vector<int32_t> plus(int32_t finding, const std::vector<int32_t>& codes) {
    std::vector<int32_t> results;
    for (int32_t code : codes) results.push_back(finding + code);
    return results;
}

// For the editing operations the list starts with the bare findings, and everyResult adds the
// composite values.
struct OperationResults {
    Operation operation;
    std::vector<int32_t> results;
};

// Every value that each operation can return.
std::vector<OperationResults> everyResult() {
    // Sums such as 4096 + 1024 are here because one change can report two findings together.
    std::vector<OperationResults> all = {
        {Operation::kQuery, {0, 1, 2, 3, 4, 6, 8, 10}},
        {Operation::kGen, {0, 1, 2}},
        {Operation::kVerify, {0, 1, 2, 4, 6, 8, 10}},
        {Operation::kAdd, {0, 512, 1024, 4096}},
        {Operation::kChange, {0, 256, 1024, 4096, 8192, 32768, 4096 + 1024, 4096 + 16384,
                              1024 + 16384, 16384}},
        {Operation::kDelete, {0, 2048, 4096}},
    };
    for (OperationResults& entry : all) {
        // Query, gen and verify have complete lists already. The comparison relies on the editing
        // operations being declared from kAdd on.
        if (entry.operation < Operation::kAdd) continue;
        // A copy, since the loop below appends to entry.results: that could invalidate its
        // iterators, and the new sums would be taken for findings.
        const std::vector<int32_t> findings = entry.results;
        for (int32_t finding : findings) {
            for (const auto& codes : {kWriterCodes, kCopyStatuses}) {
                // The finding 1024 gives 1040 with the writer's 16 and 1150 with the copy
                // command's 126.
                const std::vector<int32_t> more = plus(finding, codes);
                entry.results.insert(entry.results.end(), more.begin(), more.end());
            }
        }
        // The reader's codes are added without a finding; the split cases below cover add's
        // finding followed by a 5.
        const std::vector<int32_t> read = plus(0, kReaderCodes);
        entry.results.insert(entry.results.end(), read.begin(), read.end());
    }
    return all;
}

// The text of an exit status that the copy command does not define: any
// value below 256 that has no text of its own would end up there.
bool isUndefinedStatus(const ResultPart& part) {
    // Recognised by a phrase of the text, so a rewording there has to be followed here.
    return part.source == Source::kCopyCommand &&
           part.text.find("which it does not define") != std::string::npos;
}

TEST(ResultTextTest, EveryResultOfEveryOperationHasTextForEachPart) {
    // 200 is in none of the code lists. This proves that the phrase is still found; otherwise the
    // check in the loop could pass without testing anything.
    ASSERT_TRUE(isUndefinedStatus(decode(Operation::kAdd, 200).back()));
    for (const OperationResults& entry : everyResult()) {
        for (int32_t result : entry.results) {
            const std::vector<ResultPart> parts = decode(entry.operation, result);
            ASSERT_FALSE(parts.empty());
            // The parts must add up to the result, so that no bit is lost or counted twice: 1040
            // has to come back as 1024 and 16.
            int32_t sum = 0;
            for (const ResultPart& part : parts) {
                EXPECT_NE(part.source, Source::kUnknown)
                    << operationName(entry.operation) << " " << result << ": " << part.value;
                EXPECT_FALSE(isUndefinedStatus(part))
                    << operationName(entry.operation) << " " << result << ": " << part.value;
                EXPECT_FALSE(part.text.empty());
                sum += part.value;
            }
            EXPECT_EQ(sum, result) << operationName(entry.operation) << " " << result;
        }
    }
}

// A copy-paste slip would give two codes one text.
TEST(ResultTextTest, CodesOfOneTableHaveTextsOfTheirOwn) {
    std::set<std::string> texts;
    std::vector<int32_t> codes = kReaderCodes;  // 5 is the copy command's too
    codes.insert(codes.end(), kWriterCodes.begin(), kWriterCodes.end());
    // 5 is left out because the reader's list has brought it in; a repeated code would make the
    // set smaller than the list even with distinct texts.
    codes.insert(codes.end(), {1, 2, 3, 4, 126, 127});
    for (int32_t code : codes) texts.insert(decode(Operation::kAdd, code).back().text);
    EXPECT_EQ(texts.size(), codes.size());

    std::set<std::string> findings;
    // Each finding is decoded alone and as change's, because 256, 8192, 16384 and 32768 are in
    // change's list only.
    for (int32_t finding : {256, 1024, 4096, 8192, 16384, 32768}) {
        findings.insert(decode(Operation::kChange, finding).front().text);
    }
    EXPECT_EQ(findings.size(), 6u);
}

// The parts are compared in order, findings from the largest down and then the code behind them;
// outcome is what outcomeOf must make of the whole.
struct Split {
    Operation operation;
    int32_t result;
    std::vector<std::pair<int32_t, Source>> parts;
    Outcome outcome;
};

TEST(ResultTextTest, CompositeResultsSplitIntoTheirParts) {
    // The outcome depends on the parts together: 1024 + 16 is done, but the same two behind 16384,
    // 17424 in all, are refused. A value outside the operation's own table stays whole as unknown:
    // 256 is a finding of change, not of add.
    const std::vector<Split> cases = {
        {Operation::kAdd, 1040, {{1024, Source::kFinding}, {16, Source::kWriter}}, Outcome::kDone},
        {Operation::kChange, 16384 + 1024 + 16,
         {{16384, Source::kFinding}, {1024, Source::kFinding}, {16, Source::kWriter}},
         Outcome::kRefused},
        {Operation::kChange, 1024, {{1024, Source::kFinding}}, Outcome::kDone},
        {Operation::kVerify, 6, {{2, Source::kOperation}, {4, Source::kOperation}},
         Outcome::kRefused},
        {Operation::kQuery, 10, {{2, Source::kOperation}, {8, Source::kOperation}},
         Outcome::kFailed},
        // A reader's failure comes with the add's finding, but alone from
        // change and delete: behind their findings 5 is the copy command's.
        {Operation::kAdd, 1024 + 5, {{1024, Source::kFinding}, {5, Source::kReaderOrCopyCommand}},
         Outcome::kFailed},
        {Operation::kDelete, 5, {{5, Source::kReaderOrCopyCommand}}, Outcome::kFailed},
        {Operation::kChange, 4096 + 5, {{4096, Source::kFinding}, {5, Source::kCopyCommand}},
         Outcome::kFailed},
        {Operation::kDelete, 4096 + 6, {{4096, Source::kFinding}, {6, Source::kCopyCommand}},
         Outcome::kFailed},
        {Operation::kAdd, 1024 + 144, {{1024, Source::kFinding}, {144, Source::kWriter}},
         Outcome::kDone},
        {Operation::kAdd, 200, {{200, Source::kCopyCommand}}, Outcome::kFailed},
        {Operation::kGen, 3, {{3, Source::kUnknown}}, Outcome::kFailed},
        {Operation::kAdd, 256, {{256, Source::kUnknown}}, Outcome::kFailed},
        {Operation::kVerify, 16, {{16, Source::kUnknown}}, Outcome::kFailed},
    };
    for (const Split& split : cases) {
        const std::vector<ResultPart> parts = decode(split.operation, split.result);
        std::vector<std::pair<int32_t, Source>> got;
        // Only value and source are compared, as the wording has tests of its own.
        for (const ResultPart& part : parts) got.emplace_back(part.value, part.source);
        EXPECT_EQ(got, split.parts) << operationName(split.operation) << " " << split.result;
        EXPECT_EQ(outcomeOf(parts), split.outcome)
            << operationName(split.operation) << " " << split.result;
    }
}

// 4096 of change and 2048 of delete each stand for two cases; only the
// whole result tells whether the file was read.
TEST(ResultTextTest, AmbiguousFindingsSayBothMeaningsOnlyWhenAlone) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(decode(Operation::kChange, 4096)[0].text.rfind("either ", 0), 0u);
    // In 4112 the writer's 16 follows the finding, which leaves a single meaning for 4096; index 0
    // is the finding's part.
    EXPECT_EQ(decode(Operation::kChange, 4096 + 16)[0].text,
              "the old line is not in the file; nothing was edited");
    EXPECT_EQ(decode(Operation::kDelete, 2048)[0].text.rfind("either ", 0), 0u);
    // 2064 is 2048 and the writer's 16, decided in the same way for delete.
    EXPECT_EQ(decode(Operation::kDelete, 2048 + 16)[0].text,
              "the file has no tcp line of the name; nothing was edited");
}

}  // namespace

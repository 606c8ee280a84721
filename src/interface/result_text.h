// Result codes in words: what every value of every operation, of the
// services-file reader and writer, and of the copy command means.
//
// decode() splits a result into its parts. A lookup result (query, gen,
// verify) is a sum of condition values; an editing result (add, change,
// delete) is a finding, a sum of multiples of 256, plus the reader's or
// writer's code below 256. Each part comes with a plain sentence and with
// whether it means the operation did what was asked.
//
// This is for hosts and tools that show results to people; the plug-in
// itself never shows anything and does not link it.
#ifndef CAPROIFTCP_RESULT_TEXT_H
#define CAPROIFTCP_RESULT_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace caproiftcp::text {

enum class Operation { kQuery, kGen, kVerify, kAdd, kChange, kDelete };

// Ordered from best to worst, so the worst part decides a whole result.
enum class Outcome {
    kDone,     // what was asked is in place
    kRefused,  // the operation declined: the request conflicts with what is there
    kFailed,   // something went wrong on the way
};

// Where a part of a result comes from.
enum class Source {
    kOperation,            // a lookup condition, or an editing result of 0
    kFinding,              // an editing operation's own finding
    kReader,               // the services-file reader
    kWriter,               // the services-file writer
    kCopyCommand,          // the copy command's exit status, passed through
    kReaderOrCopyCommand,  // a value that both of them use
    kUnknown,              // no meaning defined for this operation
};

struct ResultPart {
    int32_t value;
    Source source;
    Outcome outcome;
    std::string text;
};

// What a host may know of a call besides its result, to tell apart the
// meanings that one value has: whether the operation read the services
// file (2048 of delete, 4096 of change), and whether the copy command ran
// (5, the reader's and the copy command's). Unset: not known, and both
// meanings are given.
struct Known {
    std::optional<bool> fileRead;
    std::optional<bool> copyCommandRan;
};

// The parts of `result`, in the order of the checks for a lookup and with
// the largest finding first for an edit. Never empty: a result of 0 gives
// one part that says what 0 means for the operation.
std::vector<ResultPart> decode(Operation operation, int32_t result, const Known& known = {});

// The worst outcome among the parts.
Outcome outcomeOf(const std::vector<ResultPart>& parts);

// Lower-case names as tools show them: "query", "finding", "refused".
const char* operationName(Operation operation);
const char* sourceName(Source source);
const char* outcomeName(Outcome outcome);

// The operation of a name from operationName(); false for any other text.
bool operationFromName(const std::string& name, Operation* operation);

}  // namespace caproiftcp::text

#endif

// Statuses and their exit statuses.
#include "status.h"

#include "interface/result_codes.h"
#include "report.h"

namespace qeltcp {
namespace {

using caproiftcp::text::Operation;
using caproiftcp::text::Outcome;
using caproiftcp::text::ResultPart;
using caproiftcp::text::Source;

// Lookups are told apart because a failed one has a different meaning: statusOfCall turns it into
// kRefused, and transientFailure does not offer it for another try.
bool isLookup(Operation operation) {
    return operation == Operation::kQuery || operation == Operation::kGen || operation == Operation::kVerify;
}

// Statuses of the copy command that pass: others were editing the file,
// or installing.
std::optional<Transient> transientOf(const ResultPart& part) {
    // The source is checked first, since the two values below have their meaning only in a part
    // from the copy command; the same number from another source must not pass as transient.
    if (part.source != Source::kCopyCommand) return std::nullopt;
    if (part.value == caproiftcp::kCopyConflict) return Transient::kConflict;
    if (part.value == caproiftcp::kCopyBusy) return Transient::kBusyLock;
    return std::nullopt;
}

bool isTransient(const ResultPart& part) { return transientOf(part).has_value(); }

}  // namespace

int exitCodeOf(Status status) {
    switch (status) {
        case Status::kDone:
        case Status::kAlready: return kExitDone;
        case Status::kRefused: return kExitRefused;
        case Status::kRetry: return kExitTryLater;
        case Status::kUsage: return kExitUsage;
        case Status::kBroken: return kExitBroken;
    }
    return kExitBroken;
}

const char* statusName(Status status) {
    switch (status) {
        case Status::kDone: return "done";
        case Status::kAlready: return "already";
        case Status::kRefused: return "refused";
        case Status::kRetry: return "retry";
        case Status::kUsage: return "usage";
        case Status::kBroken: return "broken";
    }
    return "broken";
}

Status statusOfCall(const CallReport& report) {
    // Checked before the outcome, so that a dry run predicted as kDone still ends as kBroken, exit
    // status 4, when the installation would stop the real run.
    if (report.dryRun && report.installWouldFail) return Status::kBroken;
    switch (report.outcome()) {
        case Outcome::kDone:
            if (report.operation == Operation::kAdd && report.result == caproiftcp::kAddAlreadyRegistered) {
                return Status::kAlready;
            }
            return Status::kDone;
        case Outcome::kRefused: return Status::kRefused;
        case Outcome::kFailed: break;
    }
    // A lookup that finds nothing free or nothing registered is an answer.
    if (isLookup(report.operation)) return Status::kRefused;
    // An empty installedDespiteSignal means that nothing is known about the installation; the call
    // is then judged by its parts, in the last loop.
    if (caproiftcp::fileCode(report.result) == caproiftcp::kWriterCommandKilled && report.installedDespiteSignal) {
        if (!*report.installedDespiteSignal) return Status::kRetry;
        // Installed: what is left is the findings' verdict.
        for (const ResultPart& part : report.parts) {
            if (part.source == Source::kFinding && part.outcome != Outcome::kDone) return Status::kRefused;
        }
        return Status::kDone;
    }
    // One failed part that is not transient outweighs the others: a conflict beside a failure from
    // another source gives kBroken, exit status 4, not kRetry.
    for (const ResultPart& part : report.parts) {
        if (part.outcome == Outcome::kFailed && !isTransient(part)) return Status::kBroken;
    }
    return Status::kRetry;
}

std::optional<Transient> transientFailure(const CallReport& report) {
    if (isLookup(report.operation) || report.outcome() != Outcome::kFailed) return std::nullopt;
    std::optional<Transient> transient;
    for (const ResultPart& part : report.parts) {
        if (part.outcome == Outcome::kFailed && !isTransient(part)) return std::nullopt;
        // The first transient condition found is kept, but the loop goes on, because a later
        // failed part of another kind still makes the answer nullopt.
        if (!transient) transient = transientOf(part);
    }
    return transient;
}

}  // namespace qeltcp

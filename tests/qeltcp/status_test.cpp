// The status, and so the exit status, that a plug-in call's result gives
// qeltcp: a table of results as the calls return them, decoded as qeltcp
// decodes them, one row each for the ways a call can end.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "case_names.h"
#include "interface/result_codes.h"
#include "interface/result_text.h"
#include "report.h"
#include "status.h"

using namespace caproiftcp;
using caproiftcp::text::Known;
using caproiftcp::text::Operation;
using qeltcp::Status;

namespace {

using qeltest::cases::operator<<;

// The first four values after the title make up the call's report; the last two are what must come
// of it.
struct StatusCase {
    const char* title;
    Operation operation;
    // Can be a sum: kAddMovedFromOtherPort + kCopyConflict is a move whose copy command then
    // failed, and decode has to take the two apart again.
    int32_t result;
    Known known;
    // Three answers, each with its own outcome for a command ended by a signal: true gives kDone,
    // false kRetry, and nullopt, where it is not known, kBroken.
    std::optional<bool> installedDespiteSignal;
    Status status;
    int exitCode;
};

// The exit codes group the rows: 0 for done or already in place, 1 for refused, 3 for retry, 4 for
// broken. Failures of the copy command spread over several groups: a changed file or a busy lock
// is a retry, a bad line is refused, denied access is broken.
const StatusCase kStatusCases[] = {
    {"an add that appended", Operation::kAdd, 0, {}, std::nullopt, Status::kDone, 0},
    {"an add whose copy equalled the file",
     Operation::kAdd,
     kWriterInstalledUnchanged,
     {},
     std::nullopt,
     Status::kDone,
     0},
    {"an add that moved the name", Operation::kAdd, kAddMovedFromOtherPort, {}, std::nullopt, Status::kDone, 0},
    {"an add of a pair in place", Operation::kAdd, kAddAlreadyRegistered, {}, std::nullopt, Status::kAlready, 0},
    {"an add of a port out of range", Operation::kAdd, kAddPortOutOfRange, {}, std::nullopt, Status::kRefused, 1},
    {"a delete of no entry", Operation::kDelete, kDeleteNoEntry, {true, false}, std::nullopt, Status::kRefused, 1},
    {"a verify of a name in use", Operation::kVerify, kVerifyNameInUse, {}, std::nullopt, Status::kRefused, 1},
    {"a gen with no free port", Operation::kGen, kGenNoFreePort, {}, std::nullopt, Status::kRefused, 1},
    {"a query of an unknown service", Operation::kQuery, kQueryServiceUnknown, {}, std::nullopt, Status::kRefused, 1},
    {"a copy command that found the file changed", Operation::kAdd, kCopyConflict, {}, std::nullopt, Status::kRetry, 3},
    {"a move whose copy command found the file changed",
     Operation::kAdd,
     kAddMovedFromOtherPort + kCopyConflict,
     {},
     std::nullopt,
     Status::kRetry,
     3},
    {"a copy command that waited past the lock's deadline",
     Operation::kChange,
     kCopyBusy,
     {},
     std::nullopt,
     Status::kRetry,
     3},
    {"a copy command that refused a line", Operation::kAdd, kCopyBadLine, {}, std::nullopt, Status::kRefused, 1},
    {"a copy command that denied access", Operation::kAdd, kCopyAccessDenied, {}, std::nullopt, Status::kBroken, 4},
    {"no access token", Operation::kAdd, kWriterNoAccessToken, {}, std::nullopt, Status::kBroken, 4},
    {"a services file that cannot be opened",
     Operation::kDelete,
     kReaderCannotOpen,
     {true, false},
     std::nullopt,
     Status::kBroken,
     4},
    {"a copy command ended by a signal before it installed",
     Operation::kAdd,
     kWriterCommandKilled,
     {},
     false,
     Status::kRetry,
     3},
    {"a copy command ended by a signal after it installed",
     Operation::kAdd,
     kWriterCommandKilled,
     {},
     true,
     Status::kDone,
     0},
    {"a move whose copy command was ended after it installed",
     Operation::kAdd,
     kAddMovedFromOtherPort + kWriterCommandKilled,
     {},
     true,
     Status::kDone,
     0},
    {"a copy command ended by a signal, not known whether it installed",
     Operation::kAdd,
     kWriterCommandKilled,
     {},
     std::nullopt,
     Status::kBroken,
     4},
};

class StatusOfCallTest : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusOfCallTest, GivesItsStatusAndExitCode) {
    const StatusCase& c = GetParam();
    qeltcp::CallReport report;
    report.operation = c.operation;
    report.result = c.result;
    // The report carries both the raw result and its decoded parts, so both must come from the
    // same operation and result or the status would rest on a mix.
    report.parts = caproiftcp::text::decode(c.operation, c.result, c.known);
    // Has to be handed over separately, since the result cannot tell: kWriterCommandKilled alone
    // stands in rows with three different statuses.
    report.installedDespiteSignal = c.installedDespiteSignal;
    const Status status = qeltcp::statusOfCall(report);
    // Compared by name so that a failure prints words. The std::string on one side makes it a
    // comparison of characters, not of pointers, should statusName return a C string.
    EXPECT_EQ(qeltcp::statusName(status), std::string(qeltcp::statusName(c.status)));
    // Not enough by itself: kDone and kAlready both exit with 0, so only the check of the name
    // tells them apart.
    EXPECT_EQ(qeltcp::exitCodeOf(status), c.exitCode);
}

INSTANTIATE_TEST_SUITE_P(, StatusOfCallTest, testing::ValuesIn(kStatusCases), qeltest::ByTitle());

}  // namespace

// qeltcp explain: what a result code means, without calling anything.
#include "args.h"
#include "commands.h"
#include "status.h"
#include "value_checks.h"

namespace qeltcp {

// Takes an operation name and a result code and runs them through the same report, decoding and
// status functions as a call's outcome, with no call made.
int explainCommand(const CommandArgs& parsed, Session& session) {
    CallReport report;
    if (!caproiftcp::text::operationFromName(parsed.operand(0), &report.operation)) {
        parsed.fail("unknown operation '" + parsed.operand(0) + "' (query, gen, verify, add, change or delete)");
    }
    report.result = parseResultCode(parsed.operand(1));
    session.requireNamedPlugin();
    report.explainOnly = true;
    report.words = {parsed.operand(0)};
    // The code is decoded for its operation, so both fields have to be set before this.
    report.parts = caproiftcp::text::decode(report.operation, report.result);
    session.print(report);
    Ending end;
    end.command = "explain";
    end.words = {"explain", parsed.operand(0), parsed.operand(1)};
    // The status comes from the explained result, not from the explaining having worked.
    end.status = statusOfCall(report);
    return session.finish(end);
}

}  // namespace qeltcp

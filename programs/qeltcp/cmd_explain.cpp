// qeltcp explain: what a result code means, without calling anything.
#include "args.h"
#include "commands.h"
#include "values.h"

namespace qeltcp {

// Decodes a result code into a report and exit status like those of a real call, without making
// one. The operation is resolved first because decode needs it along with the number; an unknown
// name ends in parsed.fail.
int explainCommand(const CommandArgs& parsed, Session& session) {
    CallReport report;
    if (!caproiftcp::text::operationFromName(parsed.operand(0), &report.operation)) {
        parsed.fail("unknown operation '" + parsed.operand(0) +
                    "' (query, gen, verify, add, change or delete)");
    }
    report.result = parseResultCode(parsed.operand(1));
    report.explainOnly = true;
    report.words = {parsed.operand(0)};
    report.parts = caproiftcp::text::decode(report.operation, report.result);
    session.print(report);
    return exitStatusFor(report.outcome());
}

}  // namespace qeltcp

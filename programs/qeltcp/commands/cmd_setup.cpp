// qeltcp setup: the whole job for a new instance in one command: generate
// a name and port, verify them, add the line, and show it; or show the line
// the instance has already.
//
// Two setups at the same moment on one machine may propose the same port.
// qeltcp runs hold the edit lock across their steps, so that does not
// happen among them; a setup that runs beside another host of the plug-in
// can still lose: its install may find the file changed (a conflict), or,
// when the other install came before its read, succeed behind a line of
// another name on the same port. Either way it starts again from
// generation, having commented its line out again in the second case. So
// does a setup whose verify finds the proposal taken a moment after gen.
// A line that held the port before the attempt began is no race: the
// setup takes its own line back and stops. Gen is given every port that a
// line of the file holds, so that takes a line that qeltcp and the
// plug-in read otherwise than each other. A setup whose attempts run out
// on races ends as one to try again, each attempt having left its own
// line commented out, and nothing else.
#include "args.h"
#include "commands.h"
#include "edit_flow.h"
#include "policy_options.h"
#include "range_options.h"
#include "setup_steps.h"
#include "value_checks.h"

namespace qeltcp {

int setupCommand(const CommandArgs& parsed, Session& session) {
    SetupReport start;
    start.end.command = "setup";
    start.instanceName = checkInstanceName(parsed.operand(0));
    start.end.words = {"setup", start.instanceName};
    const RangeRequest ranges = rangeRequestOf(parsed, true);
    const PolicyRequest policy = policyRequestOf(parsed);
    if (parsed.has(kDryRun)) session.startDryRun();
    if (parsed.has(kClean)) session.cleanCopies();
    start.end.dryRun = session.dryRun();
    noteUnusualName(start.end, "instance name", start.instanceName);
    session.require({caproiftcp::text::Operation::kGen, caproiftcp::text::Operation::kVerify,
                     caproiftcp::text::Operation::kAdd, caproiftcp::text::Operation::kDelete});

    const SetupSteps steps{session, ranges, policy, parsed.has(kNoComment)};
    return runAttempts<SetupReport>(session, start, [&](const std::string& services, SetupReport& summary) {
        return steps.attempt(services, summary);
    });
}

}  // namespace qeltcp

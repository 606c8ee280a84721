// Making a plug-in call and reporting it.
#include "plugin_call.h"

#include <utility>

#include "common/copy_report.h"

namespace qeltcp {

// Carries out a plug-in call and condenses its report into the command's ending. callPlugin fills
// in what is known beforehand, runs the caller's function on the entry table, then decodes the
// result and collects the trace. It sets no diff, causes or copy command output, so whoever has
// these must add them to the report before endingOfCall, which reads them.
Field textField(const std::string& name, const std::string& value) { return {name, value}; }
Field numberField(const std::string& name, int64_t value) { return {name, value}; }

CallReport callPlugin(Session& session, caproiftcp::text::Operation operation, const Words& words,
                      std::vector<Field> request, const std::function<int32_t(const proIfTable&)>& makeCall) {
    CallReport report;
    report.operation = operation;
    report.words = words;
    report.request = std::move(request);
    report.dryRun = session.dryRun();
    const proIfTable& table = session.tableFor(operation);
    report.result = makeCall(table);
    report.parts = caproiftcp::text::decode(operation, report.result);
    // Taken only once the call has returned, so that what was traced during it is included.
    report.trace = session.takeTrace();
    return report;
}

namespace {

// What a failed edit's report found out beyond its result: the copy
// command's own words (or its shell's), and the causes the doctor's checks
// found. Empty when there is nothing.
std::string causesOf(const CallReport& report) {
    std::string said;
    // Puts the separator before every piece but the first, so two findings read "a; b" and none
    // leaves the text empty.
    const auto add = [&](const std::string& text) { said += (said.empty() ? "" : "; ") + text; };
    const std::string prefix = caproiftcp::kCopyReportPrefix;
    for (const std::string& line : report.copyCommandOutput) {
        // The prefix tells the speakers apart: a line that starts with it is the copy command's
        // and loses it, any other is put down to the shell.
        if (line.compare(0, prefix.size(), prefix) == 0) {
            add("the copy command said: " + line.substr(prefix.size()));
        } else {
            add("the shell that ran the copy command said: " + line);
        }
    }
    for (const std::string& cause : report.causes) add(cause);
    return said;
}

}  // namespace

Ending endingOfCall(const CallReport& report) {
    Ending end;
    end.command = caproiftcp::text::operationName(report.operation);
    end.words = report.words;
    end.status = statusOfCall(report);
    end.dryRun = report.dryRun;
    // A missing diff, an empty one or an installation known to fail each make this false.
    end.changed = report.diff && !report.diff->empty() && !report.installWouldFail;
    // Tested before the outcome, because a prediction can come out as done although the real
    // installation would be stopped. A call that is done without that obstacle keeps an empty
    // message.
    if (report.installWouldFail) {
        end.message = "the real run would change nothing: the installation stops its copy command (the causes above)";
    } else if (report.outcome() != caproiftcp::text::Outcome::kDone) {
        end.message = causesOf(report);
    }
    return end;
}

}  // namespace qeltcp

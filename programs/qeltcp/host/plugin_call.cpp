// Making a plug-in call and reporting it.
#include "plugin_call.h"

#include <utility>

namespace qeltcp {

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
    report.trace = session.takeTrace();
    return report;
}

Ending endingOfCall(const CallReport& report) {
    Ending end;
    end.command = caproiftcp::text::operationName(report.operation);
    end.words = report.words;
    end.status = statusOfCall(report);
    end.dryRun = report.dryRun;
    end.changed = report.diff && !report.diff->empty() && !report.installWouldFail;
    if (report.installWouldFail) {
        end.message = "the real run would change nothing: the installation stops its copy command (the causes above)";
    }
    return end;
}

}  // namespace qeltcp

// JSON output.
#include "json_output.h"

#include "json_writer.h"

namespace qeltcp {
namespace {

using caproiftcp::text::ResultPart;

// Renders each report as one JSON object on a line of its own. jsonCall() builds its "call" object
// alone; the others start with beginEnding(), which leaves a "result" object open for their own
// members, and finish with endedWithNotices(), which adds the notices and closes it. The helpers
// add to the one JsonWriter they are given. It sets the commas but does not check the structure,
// so a key must be followed by exactly one value and each begin by its end. Text is passed raw, as
// the writer escapes it.
void writeFields(JsonWriter& json, const std::vector<Field>& fields) {
    json.beginObject();
    for (const Field& field : fields) {
        json.key(field.name);
        // The type held decides the JSON type: the text "3200" comes out in quotes, the number
        // 3200 without. No fields at all give an empty object.
        if (const auto* text = std::get_if<std::string>(&field.value)) {
            json.string(*text);
        } else {
            json.number(std::get<int64_t>(field.value));
        }
    }
    json.endObject();
}

void writeRequest(JsonWriter& json, const CallReport& report) {
    json.key("request");
    // The member has two shapes. Usually the fields stand in "request" directly; with a new
    // record, as for a change, they stand in "old" and "new" inside it, and a reader has to tell
    // the two apart.
    if (report.newRequest.empty()) {
        writeFields(json, report.request);
        return;
    }
    json.beginObject().key("old");
    writeFields(json, report.request);
    json.key("new");
    writeFields(json, report.newRequest);
    json.endObject();
}

void writeRangeList(JsonWriter& json, const std::vector<RangeNode>& nodes) {
    json.key("rangeList").beginArray();
    for (const RangeNode& node : nodes) {
        json.beginObject().key("serviceName").string(node.serviceName);
        // The ports are unsigned 32-bit values, which all fit the signed 64-bit number that the
        // writer takes.
        json.key("portLow").number(node.portLow).key("portHigh").number(node.portHigh);
        json.endObject();
    }
    json.endArray();
}

void writeParts(JsonWriter& json, const std::vector<ResultPart>& parts) {
    json.key("parts").beginArray();
    for (const ResultPart& part : parts) {
        json.beginObject().key("value").number(part.value);
        // Source and outcome are written as names, so that readers do not depend on the numbers
        // behind the enumerations.
        json.key("source").string(caproiftcp::text::sourceName(part.source));
        json.key("outcome").string(caproiftcp::text::outcomeName(part.outcome));
        json.key("text").string(part.text).endObject();
    }
    json.endArray();
}

void writeDiff(JsonWriter& json, const std::vector<DiffHunk>& hunks) {
    json.key("diff").beginArray();
    for (const DiffHunk& hunk : hunks) {
        // Line numbers are cast to the type that number() takes, which makes the conversion
        // explicit.
        json.beginObject().key("beforeLine").number(static_cast<int64_t>(hunk.beforeLine));
        json.key("afterLine").number(static_cast<int64_t>(hunk.afterLine));
        json.key("removed").beginArray();
        for (const std::string& line : hunk.removed) json.string(line);
        json.endArray().key("added").beginArray();
        for (const std::string& line : hunk.added) json.string(line);
        json.endArray().endObject();
    }
    json.endArray();
}

void writeNotices(JsonWriter& json, const std::vector<Notice>& notices) {
    json.key("notices").beginArray();
    for (const Notice& notice : notices) {
        json.beginObject().key("kind").string(notice.kind).key("text").string(notice.text);
        json.key("command");
        // The key is written already, so a value has to follow in both cases; null stands for a
        // notice without a command.
        notice.command.empty() ? json.null() : json.string(notice.command);
        json.endObject();
    }
    json.endArray();
}

void writeEntryLine(JsonWriter& json, const EntryLine& line) {
    // Writes the object only; the caller puts the key in front. Unlike writeSeenLine() it says
    // nothing about registration, which a bare EntryLine does not know.
    json.beginObject().key("line").number(static_cast<int64_t>(line.number));
    json.key("text").string(line.text).key("commentedOut").boolean(line.commentedOut);
    json.endObject();
}

// Whether the services database answers for the line, and if not why.
void writeRegistration(JsonWriter& json, const SeenLine& line) {
    // Adds two members to an object that the caller holds open. A live line that the database
    // answers gives true and null, a live one that it does not gives false and the reason, and a
    // commented-out one false and null.
    json.key("registered").boolean(line.registered()).key("unseenBecause");
    line.unseen ? json.string(*line.unseen) : json.null();
}

void writeSeenLine(JsonWriter& json, const SeenLine& line) {
    // The first three members are those of writeEntryLine(); a change to one of the two should be
    // made in the other, so that a line looks alike in every report.
    json.beginObject().key("line").number(static_cast<int64_t>(line.entry.number));
    json.key("text").string(line.entry.text).key("commentedOut").boolean(line.entry.commentedOut);
    writeRegistration(json, line);
    json.endObject();
}

// A missing port is null, which keeps it apart from the number 0.
void writePort(JsonWriter& json, const std::optional<uint32_t>& port) { port ? json.number(*port) : json.null(); }

// For members where empty text means that there is none: readers test for null and need not know
// about the empty string.
void writeOptionalString(JsonWriter& json, const std::string& text) { text.empty() ? json.null() : json.string(text); }

void beginObject(JsonWriter& json, const char* type) {
    // The object stays open on return, so the caller adds its members and must end it.
    json.beginObject().key("schemaVersion").number(kSchemaVersion).key("type").string(type);
}

// The members every command's ending has, in front of its own.
void beginEnding(JsonWriter& json, const Ending& end) {
    beginObject(json, "result");
    json.key("command");
    writeOptionalString(json, end.command);
    json.key("status").string(statusName(end.status));
    json.key("exitStatus").number(exitCodeOf(end.status));
    json.key("changed").boolean(end.changed);
    json.key("dryRun").boolean(end.dryRun);
    json.key("message");
    writeOptionalString(json, end.message);
    // Zero attempts leave the member out altogether, where an empty message is present as null.
    if (end.attempts > 0) json.key("attempts").number(end.attempts);
}

std::string endedWithNotices(JsonWriter& json, const Ending& end) {
    // This has to be the last step of a report: once the object is closed no member can be added.
    // The newline after it keeps to one object a line, since newlines inside strings are escaped.
    writeNotices(json, end.notices);
    json.endObject();
    return json.text() + "\n";
}

}  // namespace

std::string jsonCall(const CallReport& report) {
    JsonWriter json;
    beginObject(json, "call");
    json.key("operation").string(caproiftcp::text::operationName(report.operation));
    // These three flags are written only when true, so a reader takes a missing one as false. In
    // an ending "dryRun" is always there.
    if (report.explainOnly) json.key("explainOnly").boolean(true);
    if (report.dryRun) json.key("dryRun").boolean(true);
    if (report.installWouldFail) json.key("installWouldFail").boolean(true);
    // With explainOnly nothing was called, so the request, the copy command's output and the
    // written fields are left out rather than shown empty.
    if (!report.explainOnly) writeRequest(json, report);
    // A missing list leaves the member out, while a list without nodes prints an empty array. The
    // diff below is treated the same way.
    if (report.rangeList) writeRangeList(json, *report.rangeList);
    json.key("result").number(report.result);
    // The outcome comes from the parts alone. An install that would fail does not change it here,
    // whereas the human heading replaces the verdict; JSON readers must look at
    // "installWouldFail".
    json.key("outcome").string(caproiftcp::text::outcomeName(report.outcome()));
    writeParts(json, report.parts);
    const bool edit = report.operation == caproiftcp::text::Operation::kAdd ||
                      report.operation == caproiftcp::text::Operation::kChange ||
                      report.operation == caproiftcp::text::Operation::kDelete;
    // For an edit the array is there even when empty, which tells that the copy command wrote
    // nothing. Other operations have no such member.
    if (edit && !report.explainOnly) {
        json.key("copyCommandOutput").beginArray();
        for (const std::string& line : report.copyCommandOutput) json.string(line);
        json.endArray();
    }
    if (!report.explainOnly) {
        json.key("written");
        writeFields(json, report.written);
    }
    if (report.diff) writeDiff(json, *report.diff);
    writeNotices(json, report.notices);
    if (!report.trace.empty()) {
        json.key("trace").beginArray();
        for (const std::string& line : report.trace) json.string(line);
        json.endArray();
    }
    json.endObject();
    return json.text() + "\n";
}

std::string jsonEnding(const Ending& end) {
    JsonWriter json;
    // The ending is always printed, even with no message and no notice, where humanEnding()
    // returns an empty string: readers rely on a last object of type "result".
    beginEnding(json, end);
    return endedWithNotices(json, end);
}

std::string jsonShow(const ShowReport& report) {
    JsonWriter json;
    beginEnding(json, report.end);
    json.key("operation").string("show");
    json.key("serviceName").string(report.serviceName);
    // True when the database answers for tcp or udp. It can be false although "lines" is not
    // empty.
    json.key("found").boolean(report.found());
    json.key("lines").beginArray();
    for (const SeenLine& line : report.lines) writeSeenLine(json, line);
    json.endArray();
    // Both protocols are always present, null for the one without an answer.
    json.key("database").beginObject().key("tcp");
    writePort(json, report.tcpPort);
    json.key("udp");
    writePort(json, report.udpPort);
    json.endObject();
    return endedWithNotices(json, report.end);
}

std::string jsonList(const ListReport& report) {
    JsonWriter json;
    beginEnding(json, report.end);
    json.key("instances").beginArray();
    for (const ListReport::Line& listed : report.lines) {
        const EntryLine& line = listed.line.entry;
        json.beginObject().key("instanceName").string(listed.instanceName);
        json.key("serviceName").string(line.name);
        json.key("port").number(portOf(line));
        json.key("line").number(static_cast<int64_t>(line.number));
        json.key("commentedOut").boolean(line.commentedOut);
        // Called while the instance's object is still open, as it adds members and not an object.
        writeRegistration(json, listed.line);
        json.endObject();
    }
    json.endArray();
    return endedWithNotices(json, report.end);
}

std::string jsonDoctor(const DoctorReport& report) {
    JsonWriter json;
    beginEnding(json, report.end);
    std::size_t faults = 0;
    std::size_t warnings = 0;
    json.key("checks").beginArray();
    for (const Check& check : report.checks) {
        // Counted in the loop that writes the checks, so the totals can only follow the array.
        // Verdicts other than fault and warning are listed but not counted.
        faults += check.verdict == Verdict::kFault ? 1 : 0;
        warnings += check.verdict == Verdict::kWarning ? 1 : 0;
        json.beginObject().key("check").string(check.name);
        json.key("verdict").string(verdictName(check.verdict));
        json.key("text").string(check.text).key("fix");
        writeOptionalString(json, check.fix);
        json.endObject();
    }
    json.endArray();
    json.key("faults").number(static_cast<int64_t>(faults));
    json.key("warnings").number(static_cast<int64_t>(warnings));
    return endedWithNotices(json, report.end);
}

std::string jsonSetup(const SetupReport& report) {
    JsonWriter json;
    beginEnding(json, report.end);
    json.key("operation").string("setup");
    json.key("instanceName").string(report.instanceName);
    // The service and the port of the instance's line, as gen and list name them.
    json.key("serviceName");
    // Without a line the name, the port and "line" are all null together. The casts to void
    // discard the writer that each call returns.
    report.line ? (void)json.string(report.line->name) : (void)json.null();
    json.key("port");
    report.line ? (void)json.number(portOf(*report.line)) : (void)json.null();
    json.key("outcome").string(caproiftcp::text::outcomeName(report.outcome));
    json.key("stoppedAt");
    writeOptionalString(json, report.stoppedAt);
    json.key("line");
    // writeEntryLine() returns nothing, so the other branch must be cast to void for the two to
    // have one type.
    report.line ? writeEntryLine(json, *report.line) : (void)json.null();
    return endedWithNotices(json, report.end);
}

std::string jsonApply(const ApplyReport& report) {
    JsonWriter json;
    beginEnding(json, report.end);
    json.key("operation").string("apply");
    json.key("file").string(report.file);
    json.key("instances").beginArray();
    for (const AppliedInstance& item : report.instances) {
        json.beginObject().key("instanceName").string(item.instanceName);
        json.key("action").string(item.action);
        json.key("serviceName");
        writeOptionalString(json, item.serviceName);
        json.key("port");
        writePort(json, item.port);
        // The status of this instance's own step; the one that beginEnding() wrote is that of the
        // whole command.
        json.key("status").string(statusName(item.status));
        json.key("changed").boolean(item.changed);
        json.key("message");
        writeOptionalString(json, item.message);
        json.endObject();
    }
    json.endArray();
    // Written without a condition, so an apply that changed nothing has an empty array here.
    writeDiff(json, report.diff);
    return endedWithNotices(json, report.end);
}

std::string jsonRecover(const RecoverReport& report) {
    JsonWriter json;
    beginEnding(json, report.end);
    // The files read are listed apart from the lines, so a file that yielded no line is still
    // named.
    json.key("from").beginArray();
    for (const std::string& file : report.from) json.string(file);
    json.endArray().key("lines").beginArray();
    for (const RecoverReport::Line& line : report.lines) {
        json.beginObject().key("file").string(line.file);
        // The number counts within the earlier file named beside it, not within /etc/services.
        json.key("line").number(static_cast<int64_t>(line.entry.number));
        json.key("text").string(line.entry.text);
        json.key("instanceName").string(line.instanceName);
        json.key("serviceName").string(line.entry.name);
        json.key("port").number(portOf(line.entry));
        json.key("outcome").string(line.outcome).key("reason");
        writeOptionalString(json, line.reason);
        json.endObject();
    }
    json.endArray();
    return endedWithNotices(json, report.end);
}

std::string jsonReserve(const ReserveReport& report) {
    JsonWriter json;
    beginEnding(json, report.end);
    json.key("dropIn").string(report.dropIn);
    // A drop-in that did not exist counts as empty text, so all lines of the new one are in
    // "added". Without a new text there is no "diff" member.
    if (!report.after.empty()) writeDiff(json, diffTexts(report.before.value_or(""), report.after));
    // The port lists are written as they are: an empty one is an empty string, not null, where the
    // human output says "none".
    json.key("instancePorts").string(report.instancePorts);
    json.key("reservedBefore").string(report.reservedBefore);
    json.key("reservedAfter").string(report.reservedAfter);
    return endedWithNotices(json, report.end);
}

}  // namespace qeltcp

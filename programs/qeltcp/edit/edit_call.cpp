// Making the editing calls and reporting them.
#include "edit_call.h"

#include <functional>
#include <utility>

#include "copy_watch.h"
#include "diagnosis.h"
#include "errors.h"
#include "leftovers.h"
#include "prediction.h"
#include "records.h"
#include "services_file.h"
#include "stderr_capture.h"
#include "text_file.h"

namespace qeltcp {
namespace {

using caproiftcp::text::Operation;

void addDiff(CallReport& report, const std::string* before, const std::string& error) {
    if (before != nullptr && report.servicesAfter) {
        report.diff = diffTexts(*before, *report.servicesAfter);
    } else {
        report.notices.push_back({"services-unreadable",
                                  std::string("no diff: ") + kServicesPath + " cannot be read: " + error,
                                  ""});
    }
}

// A call under --dry-run: the plug-in's own operation on the file's text in
// memory (prediction.h); nothing is written.
CallReport predictedCall(Session& session, Operation operation, const Words& words,
                         std::vector<Field> request, const std::string& before,
                         const std::function<Prediction()>& predict) {
    session.tableFor(operation);  // what the real run would call must be there
    CallReport report;
    report.operation = operation;
    report.words = words;
    report.request = std::move(request);
    report.dryRun = true;
    const Prediction prediction = predict();
    report.result = prediction.result;
    report.parts = caproiftcp::text::decode(operation, report.result, {prediction.fileRead, std::nullopt});
    report.servicesAfter = prediction.after(before);
    addDiff(report, &before, "");
    // The real run's copy command installs whenever the file was read.
    if (prediction.fileRead) report.installWouldFail = addInstallDiagnosis(report);
    if (auto notice = session.predictionNotice()) report.notices.push_back(*notice);
    return report;
}

// An editing call, with the lines of /etc/services that it changed. Only one
// text of the file and the predicted edit are held across the call, beside
// the plug-in's own text and list.
// What the plug-in's result leaves open is settled from what is known
// around the call: whether the operation reads the file (it runs in memory
// first, as under --dry-run), whether the copy command ran (its standard
// error), and what the copies it left hold.
template <typename Call, typename Predict>
CallReport editCall(Session& session, Operation operation, const Words& words,
                    std::vector<Field> request, const AttemptText* attempt, Call&& makeCall,
                    Predict&& predict) {
    // A dry run works on the text its attempt read, which it always has.
    if (session.dryRun()) {
        return predictedCall(session, operation, words, std::move(request), attempt->services,
                             [&]() -> Prediction {
                                 if (attempt->prediction) return *attempt->prediction;
                                 return predict(attempt->services);
                             });
    }
    std::string error;
    std::optional<std::string> read = readWholeFile(kServicesPath, &error);
    const bool unchanged = attempt != nullptr && read && *read == attempt->services;
    if (unchanged) read.reset();
    const std::string* before = unchanged ? &attempt->services : read ? &*read : nullptr;
    const auto predictBefore = [&]() -> Prediction {
        if (unchanged && attempt->prediction) return *attempt->prediction;
        return predict(*before);
    };
    caproiftcp::text::Known known;
    std::optional<Prediction> expected;
    if (before != nullptr) {
        expected = predictBefore();
        known.fileRead = expected->fileRead;
    }
    const std::optional<Notice> cleaned = session.clean() ? cleanOldCopies() : std::nullopt;
    const CopyWatch watch;
    StderrCapture capture;
    const bool capturing = capture.capturing();
    CallReport report = callPlugin(session, operation, words, std::move(request), makeCall);
    report.copyCommandOutput = capture.finish();
    if (capturing) known.copyCommandRan = !report.copyCommandOutput.empty();
    report.parts = caproiftcp::text::decode(operation, report.result, known);
    report.servicesAfter = readWholeFile(kServicesPath, &error);
    addDiff(report, before, error);
    if (cleaned) report.notices.push_back(*cleaned);
    if (before != nullptr) {
        settleCopies(report, watch, *before, expected->edit,
                     [&](const std::string& backup) { return predict(backup).edit; },
                     session.editLockHeld());
    }
    addDiagnosis(report);
    return report;
}

std::vector<Field> editFields(const tcpipRecord& record) {
    return {textField("instanceName", fieldText(record.instanceName)),
            textField("serviceName", fieldText(record.serviceName)), numberField("port", record.port),
            numberField("suppressComment", record.suppressComment)};
}

}  // namespace

CallReport callAdd(Session& session, tcpipRecord& record, const Words& words,
                   const AttemptText* attempt) {
    return editCall(session, Operation::kAdd, words, editFields(record), attempt,
                    [&](const proIfTable& table) { return table.add(&record); },
                    [&](const std::string& text) { return predictAdd(text, record); });
}

CallReport callChange(Session& session, tcpipRecord& oldRecord, tcpipRecord& newRecord,
                      const Words& words, const AttemptText* attempt) {
    std::vector<Field> newRequest = editFields(newRecord);
    CallReport report =
        editCall(session, Operation::kChange, words,
                 {textField("serviceName", fieldText(oldRecord.serviceName)), numberField("port", oldRecord.port)},
                 attempt,
                 [&](const proIfTable& table) { return table.change(&oldRecord, &newRecord); },
                 [&](const std::string& text) { return predictChange(text, oldRecord, newRecord); });
    report.newRequest = std::move(newRequest);
    return report;
}

CallReport callDelete(Session& session, tcpipRecord& record, const Words& words,
                      const AttemptText* attempt) {
    return editCall(session, Operation::kDelete, words,
                    {textField("serviceName", fieldText(record.serviceName))}, attempt,
                    [&](const proIfTable& table) { return table.del(&record); },
                    [&](const std::string& text) { return predictDelete(text, record); });
}

}  // namespace qeltcp

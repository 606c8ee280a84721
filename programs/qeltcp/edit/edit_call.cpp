// Making the editing calls and reporting them.
#include "edit_call.h"

#include <utility>

#include "copy_watch.h"
#include "diagnosis.h"
#include "leftovers.h"
#include "records.h"
#include "services_file.h"
#include "stderr_capture.h"
#include "text_file.h"

namespace qeltcp {
namespace {

// A result's words as a dry run's: its prediction installs nothing, and
// says what the real run would install.
std::string asPredicted(std::string text) {
    for (const auto& [done, predicted] : {std::pair<std::string, std::string>{"was installed", "would be installed"},
                                          {"file installed", "file would be installed"}}) {
        for (std::size_t at = text.find(done); at != std::string::npos; at = text.find(done, at + predicted.size())) {
            text.replace(at, done.size(), predicted);
        }
    }
    return text;
}

using caproiftcp::text::Operation;

void addDiff(CallReport& report, const std::string* before, const std::string& error) {
    if (before != nullptr && report.servicesAfter) {
        report.diff = diffTexts(*before, *report.servicesAfter);
    } else {
        report.notices.push_back(
            {"services-unreadable", std::string("no diff: ") + kServicesPath + " cannot be read: " + error, ""});
    }
}

// One editing call, step by step. Only one text of the file and the
// predicted edit are held across the call, beside the plug-in's own text
// and list. What the plug-in's result leaves open is settled from what is
// known around the call: whether the operation reads the file (it runs in
// memory first, as under --dry-run), whether the copy command ran (its
// standard error), and what the copies it left hold.
class EditCallSteps {
public:
    EditCallSteps(Session& session, const Edit& edit, const AttemptText* attempt)
        : session_(session), edit_(edit), attempt_(attempt) {}

    // The prediction of the call on the text it works on: under --dry-run
    // the attempt's, which it always has; else the file as it is now, and
    // the guard rails' prediction while the file is still the text they
    // judged.
    void predict() {
        if (session_.dryRun()) {
            before_ = &attempt_->services;
            expected_ = attempt_->prediction ? *attempt_->prediction : edit_.predict(*before_);
            return;
        }
        read_ = readWholeFile(kServicesPath, &error_);
        const bool unchanged = attempt_ != nullptr && read_ && *read_ == attempt_->services;
        if (unchanged) read_.reset();
        before_ = unchanged ? &attempt_->services : read_ ? &*read_ : nullptr;
        if (before_ == nullptr) return;
        expected_ = unchanged && attempt_->prediction ? *attempt_->prediction : edit_.predict(*before_);
    }

    // The plug-in's call, with the copies under /tmp listed before it and
    // standard error captured through it (--clean's removal first); under
    // --dry-run the prediction stands in for it, and nothing is written.
    void call() {
        if (session_.dryRun()) {
            predictedCall();
            return;
        }
        const std::optional<Notice> cleaned = session_.clean() ? cleanOldCopies() : std::nullopt;
        watch_.emplace();
        caproiftcp::text::Known known;
        if (expected_) known.fileRead = expected_->fileRead;
        StderrCapture capture;
        const bool capturing = capture.capturing();
        report_ = callPlugin(session_, edit_.operation, edit_.words, edit_.request, edit_.call);
        report_.newRequest = edit_.newRequest;
        report_.copyCommandOutput = capture.finish();
        if (capturing) known.copyCommandRan = !report_.copyCommandOutput.empty();
        report_.parts = caproiftcp::text::decode(edit_.operation, report_.result, known);
        report_.servicesAfter = readWholeFile(kServicesPath, &error_);
        addDiff(report_, before_, error_);
        if (cleaned) report_.notices.push_back(*cleaned);
    }

    // This call's own copies among those that appeared. There are none to
    // look for after a dry run, or an install (the writer removed both),
    // and none to tell apart from others' without the text it read.
    void watchCopies() {
        if (!watch_ || before_ == nullptr || !mayHaveLeftCopies(report_)) return;
        own_ = watch_->own(
            *before_, expected_->edit, [&](const std::string& backup) { return edit_.predict(backup).edit; },
            session_.editLockHeld());
    }

    // Those copies removed, a copy command ended by a signal judged by
    // them, and the others that lie there named.
    void settle() {
        if (own_) settleCopies(report_, *own_);
    }

    // The doctor's checks that bear on the call: those of a failure's
    // result. Under --dry-run, where the real run would have the copy
    // command install (whenever the file is read), those of what that
    // needs, a fault making the real run's failure the dry run's; and then
    // what the prediction cannot vouch for.
    void diagnose() {
        if (!session_.dryRun()) {
            addDiagnosis(report_);
            return;
        }
        if (expected_->fileRead) report_.installWouldFail = addInstallDiagnosis(report_);
        if (auto notice = session_.predictionNotice()) report_.notices.push_back(*notice);
    }

    CallReport take() { return std::move(report_); }

private:
    void predictedCall() {
        session_.tableFor(edit_.operation);  // what the real run would call must be there
        report_.operation = edit_.operation;
        report_.words = edit_.words;
        report_.request = edit_.request;
        report_.newRequest = edit_.newRequest;
        report_.dryRun = true;
        report_.result = expected_->result;
        report_.parts = caproiftcp::text::decode(edit_.operation, report_.result, {expected_->fileRead, std::nullopt});
        for (caproiftcp::text::ResultPart& part : report_.parts) part.text = asPredicted(part.text);
        report_.servicesAfter = expected_->after(*before_);
        addDiff(report_, before_, "");
    }

    Session& session_;
    const Edit& edit_;
    const AttemptText* attempt_;
    std::optional<std::string> read_;      // the file as the call found it, when not the attempt's text
    const std::string* before_ = nullptr;  // the text the call works on; nullptr: unreadable
    std::string error_;                    // why the file could not be read
    std::optional<Prediction> expected_;
    std::optional<CopyWatch> watch_;
    std::optional<std::vector<OwnCopy>> own_;
    CallReport report_;
};

std::vector<Field> editFields(const tcpipRecord& record) {
    return {textField("instanceName", fieldText(record.instanceName)),
            textField("serviceName", fieldText(record.serviceName)), numberField("port", record.port),
            numberField("suppressComment", record.suppressComment)};
}

}  // namespace

CallReport editCall(Session& session, const Edit& edit, const AttemptText* attempt) {
    EditCallSteps steps(session, edit, attempt);
    steps.predict();
    steps.call();
    steps.watchCopies();
    steps.settle();
    steps.diagnose();
    return steps.take();
}

Edit addEdit(tcpipRecord& record, const Words& words) {
    return {Operation::kAdd,
            words,
            editFields(record),
            {},
            [&record](const proIfTable& table) { return table.add(&record); },
            [&record](const std::string& text) { return predictAdd(text, record); }};
}

Edit changeEdit(tcpipRecord& oldRecord, tcpipRecord& newRecord, const Words& words) {
    return {Operation::kChange,
            words,
            {textField("serviceName", fieldText(oldRecord.serviceName)), numberField("port", oldRecord.port)},
            editFields(newRecord),
            [&oldRecord, &newRecord](const proIfTable& table) { return table.change(&oldRecord, &newRecord); },
            [&oldRecord, &newRecord](const std::string& text) { return predictChange(text, oldRecord, newRecord); }};
}

Edit deleteEdit(tcpipRecord& record, const Words& words) {
    return {Operation::kDelete,
            words,
            {textField("serviceName", fieldText(record.serviceName))},
            {},
            [&record](const proIfTable& table) { return table.del(&record); },
            [&record](const std::string& text) { return predictDelete(text, record); }};
}

}  // namespace qeltcp

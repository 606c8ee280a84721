// The session of one qeltcp run.
#include "session.h"

#include <cstdio>

#include "common/shown_text.h"
#include "errors.h"
#include "human_output.h"
#include "json_output.h"

namespace qeltcp {

// Holds one run together: it loads the plug-in when first needed, captures its trace if asked, and
// writes reports to standard output as text or JSON. Calls get the entry table through tableFor,
// which checks the slot before handing the table out. Reports go through emit, which keeps the
// spacing between them, and the finish overloads then turn the ending's status into the exit code.
// reportEarlyEnd needs no Session, so it also serves when none could be made.
Session::Session(const SessionOptions& options) : options_(options) {}

// Does not look at dryRun_, so the caller decides when the notice applies. The two paths are
// compared as text.
std::optional<Notice> Session::predictionNotice() const {
    const std::string chosen = chosenPluginPath(options_.pluginPath);
    if (chosen == defaultPluginPath()) return std::nullopt;
    return Notice{"prediction",
                  "predicted with the operations built into this qeltcp, which are those of the "
                  "plug-in installed with it, not necessarily those of " +
                      chosen + "; to try that plug-in itself on a scratch copy:",
                  "qeltcp sandbox -- qeltcp --plugin " + chosen + " ..."};
}

void Session::requireNamedPlugin() const {
    // A plug-in that is already loaded has passed these checks, so only an unloaded one is probed.
    if (plugin_ == nullptr && pluginNamed(options_.pluginPath)) requireLoadable(chosenPluginPath(options_.pluginPath));
}

void Session::loadPlugin() {
    if (plugin_ != nullptr) return;
    // Made before the plug-in is loaded, so that the trace variables are in the environment before
    // its code runs. As trace_ is declared before plugin_, it is also destroyed after it, and the
    // trace file still exists while term runs.
    if (options_.traceFlags) trace_ = std::make_unique<TraceCapture>(*options_.traceFlags);
    plugin_ = std::make_unique<LoadedPlugin>(chosenPluginPath(options_.pluginPath));
}

// The reference stays good as long as the session, because a loaded plug-in is not replaced.
const proIfTable& Session::tableFor(caproiftcp::text::Operation operation) {
    loadPlugin();
    plugin_->require(operation);
    return plugin_->table();
}

void Session::require(std::initializer_list<caproiftcp::text::Operation> operations) {
    // The table is dropped here; the call is made for its check, which throws at the first
    // operation lacking.
    for (caproiftcp::text::Operation operation : operations) tableFor(operation);
}

std::vector<std::string> Session::takeTrace() {
    // Also null before the plug-in is loaded, even when a trace was asked for.
    if (trace_ == nullptr) return {};
    return trace_->takeLines();
}

void Session::emit(const std::string& text) {
    // People get a blank line between reports; scripts get one object a line.
    if (printedBefore_ && !options_.json) std::fputs("\n", stdout);
    std::fputs(text.c_str(), stdout);
    // Flushed so that the report is out before anything the command writes next to standard error.
    std::fflush(stdout);
    printedBefore_ = true;
}

void Session::print(const CallReport& report) { emit(options_.json ? jsonCall(report) : humanCall(report)); }

void Session::say(const std::string& text) {
    if (options_.json) return;
    emit(wrappedLine("", text));
}

int Session::finish(const Ending& end) {
    const std::string text = options_.json ? jsonEnding(end) : humanEnding(end);
    // An ending may have no text; skipping emit then avoids a stray blank line, and the status
    // still sets the exit code.
    if (!text.empty()) emit(text);
    return exitCodeOf(end.status);
}

int Session::finish(const ShowReport& report) {
    emit(options_.json ? jsonShow(report) : humanShow(report));
    return exitCodeOf(report.end.status);
}

int Session::finish(const SetupReport& report) {
    emit(options_.json ? jsonSetup(report) : humanSetup(report));
    return exitCodeOf(report.end.status);
}

int Session::finish(const ApplyReport& report) {
    emit(options_.json ? jsonApply(report) : humanApply(report));
    return exitCodeOf(report.end.status);
}

int Session::finish(const ListReport& report) {
    emit(options_.json ? jsonList(report) : humanList(report));
    return exitCodeOf(report.end.status);
}

int Session::finish(const DoctorReport& report) {
    emit(options_.json ? jsonDoctor(report) : humanDoctor(report));
    return exitCodeOf(report.end.status);
}

int Session::finish(const RecoverReport& report) {
    emit(options_.json ? jsonRecover(report) : humanRecover(report));
    return exitCodeOf(report.end.status);
}

int Session::finish(const ReserveReport& report) {
    emit(options_.json ? jsonReserve(report) : humanReserve(report));
    return exitCodeOf(report.end.status);
}

int reportEarlyEnd(bool json, const std::string& command, Status status, const std::string& message) {
    // The message may quote the command line or a file's name.
    std::fprintf(stderr, "qeltcp%s%s: %s\n", command.empty() ? "" : " ", caproiftcp::escapedControls(command).c_str(),
                 caproiftcp::escapedControls(message).c_str());
    // Standard error gets its line in both forms; the object is added on standard output so that a
    // script still finds a result there.
    if (json) {
        Ending end;
        end.command = command;
        end.status = status;
        end.message = message;
        std::fputs(jsonEnding(end).c_str(), stdout);
        std::fflush(stdout);
    }
    return exitCodeOf(status);
}

}  // namespace qeltcp

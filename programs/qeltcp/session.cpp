// The session of one qeltcp run.
#include "session.h"

#include <cstdio>

#include "errors.h"
#include "human_output.h"
#include "json_output.h"
#include "services_file.h"
#include "text_file.h"
#include "trial_sandbox.h"

namespace qeltcp {

// Holds what one run shares: its options, the plug-in, an optional trace and whether a report has
// been printed. The plug-in is loaded on first demand and then kept, so callers reach its function
// table through tableFor, which loads it and checks the operation first. A dry run loads it before
// entering the sandbox, and so has to be entered before the calls it should cover. Each report is
// rendered as JSON or for people and leaves through emit.
Session::Session(const GlobalOptions& globals) : globals_(globals) {}

void Session::enterDryRun() {
    // The sandbox has a /tmp of its own, so a plug-in from under /tmp is
    // loaded while it can still be seen.
    loadPlugin();
    std::string error;
    const std::optional<std::string> services = readWholeFile(kServicesPath, &error);
    if (!services) throw Failure(std::string("cannot read ") + kServicesPath + ": " + error);
    const TrialSandbox sandbox = enterTrialSandbox(*services);
    if (!sandbox.copyCommandFound) {
        std::fprintf(stderr, "qeltcp: no qelcacpy in %s, so the copy command will not be found\n",
                     sandbox.binDirectory.c_str());
    }
    // Set last: an unreadable services file throws above and leaves the session outside dry run.
    dryRun_ = true;
}

void Session::loadPlugin() {
    if (plugin_ != nullptr) return;
    // The capture is in place before the plug-in is loaded; without trace flags trace_ stays null
    // and takeTrace returns an empty list.
    if (globals_.traceFlags) trace_ = std::make_unique<TraceCapture>(*globals_.traceFlags);
    plugin_ = std::make_unique<LoadedPlugin>(chosenPluginPath(globals_.pluginPath));
}

const proIfTable& Session::tableFor(caproiftcp::text::Operation operation) {
    loadPlugin();
    plugin_->require(operation);
    return plugin_->table();
}

void Session::require(std::initializer_list<caproiftcp::text::Operation> operations) {
    // The tables are dropped here; the loop is for the load and the check, operation by operation
    // in the order given.
    for (caproiftcp::text::Operation operation : operations) tableFor(operation);
}

std::vector<std::string> Session::takeTrace() {
    if (trace_ == nullptr) return {};
    return trace_->takeLines();
}

void Session::emit(const std::string& text) {
    // People get a blank line between reports; scripts get one object a line.
    if (printedBefore_ && !globals_.json) std::fputs("\n", stdout);
    std::fputs(text.c_str(), stdout);
    // Flushed at each report, so that it doesn't sit in stdout's buffer while later work runs.
    std::fflush(stdout);
    printedBefore_ = true;
}

void Session::print(const CallReport& report) {
    emit(globals_.json ? jsonCall(report) : humanCall(report));
}

void Session::print(const ShowReport& report) {
    emit(globals_.json ? jsonShow(report) : humanShow(report));
}

void Session::print(const SetupReport& report) {
    emit(globals_.json ? jsonSetup(report) : humanSetup(report));
}

int exitStatusFor(caproiftcp::text::Outcome outcome) {
    return outcome == caproiftcp::text::Outcome::kDone ? kExitDone : kExitNotDone;
}

}  // namespace qeltcp

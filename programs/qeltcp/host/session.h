// One run of qeltcp as the host of the plug-in: its options, the
// plug-in (loaded when the first call needs it), the trace capture, and
// the printing of reports in the chosen form.
#ifndef QELTCP_SESSION_H
#define QELTCP_SESSION_H

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin_loader.h"
#include "report.h"
#include "session_options.h"
#include "trace_capture.h"

namespace qeltcp {

class Session {
public:
    explicit Session(const SessionOptions& options);

    // For --dry-run: the editing calls from now on are predicted in memory
    // by the plug-in's own operations, and nothing is written.
    void startDryRun() { dryRun_ = true; }
    bool dryRun() const { return dryRun_; }
    // Whether the edit lock is held now (edit_lock.h).
    void setEditLockHeld(bool held) { editLockHeld_ = held; }
    bool editLockHeld() const { return editLockHeld_; }
    // For --clean: the editing calls remove the user's old copies first.
    void cleanCopies() { clean_ = true; }
    bool clean() const { return clean_; }
    // Under --dry-run with a plug-in other than the one installed with
    // qeltcp: the prediction follows qeltcp's own copy of the plug-in's
    // operations, and this says so and how to try that plug-in itself.
    std::optional<Notice> predictionNotice() const;

    // The entry table, with the plug-in loaded on first use; throws Failure
    // when the plug-in lacks the operation.
    const proIfTable& tableFor(caproiftcp::text::Operation operation);

    // Throws Failure unless the plug-in has all of these operations, so
    // that a command of several calls does not stop half-way for want of one.
    void require(std::initializer_list<caproiftcp::text::Operation> operations);

    // A plug-in named by --plugin or QELTCP_PLUGIN must load, whatever the
    // command, so that a mistyped path is not passed over: the commands that
    // make no call (list, show, explain, sandbox) ask for this after their
    // checks of the command line, the others load the plug-in anyway.
    // Throws Failure when it does not load.
    void requireNamedPlugin() const;

    // The trace lines since the last call; empty without --trace.
    std::vector<std::string> takeTrace();

    void print(const CallReport& report);
    // A line for people between the reports ("trying again ..."); nothing
    // under --json, where the ending's notices say it.
    void say(const std::string& text);

    // Print the command's ending and return its exit status.
    int finish(const Ending& end);
    int finish(const ShowReport& report);
    int finish(const SetupReport& report);
    int finish(const ApplyReport& report);
    int finish(const ListReport& report);
    int finish(const DoctorReport& report);
    int finish(const RecoverReport& report);
    int finish(const ReserveReport& report);

    const SessionOptions& options() const { return options_; }

private:
    void loadPlugin();
    void emit(const std::string& text);

    SessionOptions options_;
    std::unique_ptr<TraceCapture> trace_;
    std::unique_ptr<LoadedPlugin> plugin_;
    bool dryRun_ = false;
    bool clean_ = false;
    bool editLockHeld_ = false;
    bool printedBefore_ = false;
};

// An ending for a command that stops early, with `message` on standard
// error ("qeltcp COMMAND: MESSAGE") and, under --json, as the result object
// on standard output. Returns the exit status.
int reportEarlyEnd(bool json, const std::string& command, Status status, const std::string& message);

}  // namespace qeltcp

#endif

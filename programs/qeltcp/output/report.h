// What a qeltcp command has to tell: one report per plug-in call, and the
// reports of the commands that make no call (show) or several (setup).
// The human and the JSON output both print these.
#ifndef QELTCP_REPORT_H
#define QELTCP_REPORT_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "check.h"
#include "interface/result_text.h"
#include "services_diff.h"
#include "services_file.h"
#include "status.h"

namespace qeltcp {

// A record field by name, with its text or number.
struct Field {
    std::string name;
    std::variant<std::string, int64_t> value;
};

struct Notice {
    std::string kind;  // "ephemeral-port", "services-unreadable", ...
    std::string text;
    std::string command;  // a command that helps, or empty
};

struct RangeNode {
    std::string serviceName;
    uint32_t portLow;
    uint32_t portHigh;
};

struct CallReport {
    caproiftcp::text::Operation operation = caproiftcp::text::Operation::kQuery;
    std::vector<std::string> words;  // the request as the command line put it
    bool dryRun = false;
    bool explainOnly = false;  // decoded a given value; nothing was called

    std::vector<Field> request;                       // the record fields the call reads
    std::vector<Field> newRequest;                    // change: the new record's
    std::optional<std::vector<RangeNode>> rangeList;  // as the call left it
    std::string rangeOrigin;                          // for people: where the nodes came from

    int32_t result = 0;
    std::vector<caproiftcp::text::ResultPart> parts;
    std::vector<Field> written;                 // record fields the call wrote
    std::optional<std::vector<DiffHunk>> diff;  // editing calls: /etc/services
    // Editing calls: /etc/services after the call (under --dry-run, as it
    // would be); nullopt when it could not be read.
    std::optional<std::string> servicesAfter;
    // Editing calls: what the copy command (or the shell that ran it) wrote
    // to standard error, its reason for a failure.
    std::vector<std::string> copyCommandOutput;
    // After a copy command ended by a signal: whether it had installed the
    // new copy all the same (the file compared with it); nullopt otherwise.
    std::optional<bool> installedDespiteSignal;
    // Under --dry-run: the doctor found a fault that would stop the real
    // run's copy command (diagnosis.h), so the real run would fail.
    bool installWouldFail = false;
    // The faults that the doctor's checks found behind a failure (or, under
    // --dry-run, before the install), each "check: what it found"; their
    // "cause" notices carry the fixes.
    std::vector<std::string> causes;
    std::vector<Notice> notices;
    std::vector<std::string> trace;

    caproiftcp::text::Outcome outcome() const { return caproiftcp::text::outcomeOf(parts); }
};

// How a command ended: the last thing it tells, after the reports of its
// calls. Every command has one; in JSON it is the last object printed.
struct Ending {
    std::string command;             // "add", "setup", ...
    std::vector<std::string> words;  // the command as people read it: "delete qelcdb1"
    Status status = Status::kDone;
    std::string message;   // one line that says what happened; empty when the calls said it
    bool changed = false;  // /etc/services was changed (under --dry-run: would be)
    bool dryRun = false;
    int attempts = 0;  // editing commands: the attempts made (0: none was needed)
    std::vector<Notice> notices;
};

// A line of /etc/services as the services database sees it.
struct SeenLine {
    EntryLine entry;
    // Why the database does not answer the live line's name with its port;
    // nullopt when it does, and for a commented-out line.
    std::optional<std::string> unseen;

    bool registered() const { return !entry.commentedOut && !unseen; }
};

struct ShowReport {
    Ending end;
    std::string serviceName;
    std::vector<SeenLine> lines;
    std::optional<uint32_t> tcpPort;  // what the services database answers
    std::optional<uint32_t> udpPort;
    // Registered: the services database answers for the name. A line that
    // it does not see is no registration.
    bool found() const { return tcpPort || udpPort; }
};

struct ListReport {
    Ending end;
    struct Line {
        std::string instanceName;
        SeenLine line;
    };
    std::vector<Line> lines;  // the instance lines, in file order
};

struct DoctorReport {
    Ending end;
    std::vector<Check> checks;
};

// qeltcp recover: the lost instance lines that were live, each added
// again by its own add (whose call reports come before), or passed over.
struct RecoverReport {
    Ending end;
    std::vector<std::string> from;  // the earlier files read, newest first
    struct Line {
        std::string file;  // the earlier file that holds it
        EntryLine entry;   // as it stands there
        std::string instanceName;
        // "added", "already" (the add found it there), "skipped" (its name
        // or port is taken now), "refused", "failed", or "not tried" (an
        // add before failed for good)
        std::string outcome;
        std::string reason;  // why it was skipped, refused or failed; empty otherwise
    };
    std::vector<Line> lines;  // in the order tried
};

// qeltcp reserve: the sysctl drop-in written, and the reserved ports list
// applied.
struct ReserveReport {
    Ending end;
    std::string dropIn;                 // its path
    std::optional<std::string> before;  // its text before; nullopt when there was none
    std::string after;                  // its text now (under --dry-run: as it would be)
    std::string instancePorts;          // the live instance ports, as a list
    std::string reservedBefore;         // the running list before, as the kernel shows it
    std::string reservedAfter;          // and after (under --dry-run: as it would be)
};

struct SetupReport {
    Ending end;
    std::string instanceName;
    caproiftcp::text::Outcome outcome = caproiftcp::text::Outcome::kDone;
    std::string stoppedAt;          // the step that did not succeed, if any
    std::optional<EntryLine> line;  // the instance's line now in /etc/services
};

// What apply did for one instance of its file.
struct AppliedInstance {
    std::string instanceName;
    std::string action;            // "setup", "add", "change", "delete"; "keep" when it was so already
    std::string serviceName;       // its line's name afterwards; "" for none
    std::optional<uint32_t> port;  // its line's port afterwards
    Status status = Status::kDone;
    bool changed = false;
    std::string message;  // what its step said in the end, if anything
};

struct ApplyReport {
    Ending end;
    std::string file;                        // as messages name it
    std::vector<AppliedInstance> instances;  // those reached, in file order
    std::vector<DiffHunk> diff;              // of /etc/services, from before the first to after the last
};

}  // namespace qeltcp

#endif

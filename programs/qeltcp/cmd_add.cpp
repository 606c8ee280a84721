// qeltcp add: the instance's line into /etc/services.
#include "args.h"
#include "calls.h"
#include "commands.h"
#include "edit_flow.h"
#include "ephemeral.h"
#include "guard_rails.h"
#include "prediction.h"
#include "values.h"

namespace qeltcp {
namespace {

// A line of the add's name on its port, found after the install behind
// another name's line on that port: another program took the port while
// the add ran.
std::string sharedPort(const EntryLine& other, const std::string& service, uint32_t port) {
    return "port " + std::to_string(port) + " is " + other.name + "'s as well, at " + quoted(other) +
           ", which another program added while this add ran; the services database gives the port "
           "to " + other.name + ". Move " + service + " to a free port: qeltcp change " + service + " " +
           std::to_string(port) + " " + service + " NEW_PORT";
}

}  // namespace

int addCommand(const CommandArgs& parsed, Session& session) {
    const std::string instance = checkInstanceName(parsed.operand(0));
    const std::string service = checkServiceName("service name", parsed.operand(1));
    const uint32_t port = parsePort("port", parsed.operand(2));
    const bool force = parsed.has("force");
    // Must come before start.dryRun is read from the session below and before callAdd runs.
    if (parsed.has("dry-run")) session.startDryRun();
    if (parsed.has("clean")) session.cleanCopies();
    session.require({caproiftcp::text::Operation::kAdd});

    tcpipRecord record = emptyRecord();
    setField(record.instanceName, instance);
    setField(record.serviceName, service);
    record.port = port;
    record.suppressComment = parsed.has("no-comment") ? 1 : 0;
    // The port is written back from its parsed value, so an operand "0080" appears as "80" in the
    // words.
    Words words = {"add", instance, service, std::to_string(port)};
    if (record.suppressComment != 0) words.push_back("--no-comment");

    Ending start;
    start.command = "add";
    start.words = words;
    start.dryRun = session.dryRun();
    // Makes one attempt on the services text it is given. A returned cause leaves it to
    // runAttempts whether to try again; nullopt means that what `end` holds now stands.
    return runAttempts<Ending>(session, start, [&](const std::string& services, Ending& end) -> std::optional<PassingCause> {
        Foresight foresight{services, std::nullopt};
        // With --force neither refusal is asked for, and callAdd gets a foresight without a
        // prediction.
        if (!force) {
            std::optional<std::string> why = portRefusal(port, {service});
            // The prediction is built inside `foresight`, so the one judged here is also the one
            // handed to callAdd.
            const Prediction& prediction = foresight.prediction.emplace(predictAdd(services, record));
            // A port refusal takes precedence; the line is judged only when the port passed and
            // the prediction holds an edit.
            if (!why && prediction.edit) why = lineRefusal("the add", services, *prediction.edit);
            if (why) {
                // Returning here keeps callAdd from running, so a refused add makes no edit.
                refuse(end, *why);
                return std::nullopt;
            }
        }
        CallReport report = callAdd(session, record, words, &foresight);
        if (report.outcome() == caproiftcp::text::Outcome::kDone) {
            if (auto notice = ephemeralNotice(port)) report.notices.push_back(*notice);
        }
        session.print(report);
        const Ending call = endingOfCall(report);
        end.status = call.status;
        end.changed = call.changed;
        // A passing cause goes back before the shared port test, which therefore judges only an
        // attempt that had none.
        if (auto passing = passingCause(report)) return passing;
        // Under --force a shared port was asked for.
        if (end.status == Status::kDone && !end.dryRun && !force && report.servicesAfter) {
            // The checks before the call saw the file as it was then; this one looks at the file
            // after it. If another name's line holds port 50020 ahead of the new one, the add ends
            // refused even though its call was done.
            if (const auto other = earlierHolder(*report.servicesAfter, service, port)) {
                refuse(end, sharedPort(*other, service, port));
            }
        }
        return std::nullopt;
    });
}

}  // namespace qeltcp

// qeltcp: the command-line host of the TCP/IP interface plug-in. It loads
// the plug-in as a host does, calls its operations, and says in words what
// every result means.
#include <cstdio>

#include "args.h"
#include "build_config.h"
#include "commands.h"
#include "errors.h"
#include "session.h"

namespace {

using namespace qeltcp;

// Parses the command line, runs what it asks for and returns the exit status. main passes the
// parsed line to Dispatch::run, which answers help and version itself and otherwise runs the
// command in a Session. A UsageError ends as kUsage and a Failure as kBroken, both reported
// through reportEarlyEnd.
int printText(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    return kExitDone;
}

int printVersion() { return printText(std::string("qeltcp ") + CAPROIFTCP_VERSION + "\n"); }

class Dispatch {
public:
    // Starts from a plain scan of the arguments, so that an error in parsing them can already be
    // reported in the right form.
    explicit Dispatch(bool json) : json_(json) {}

    int run(CommandLine line) {
        if (line.command == "help") return help(line.args.empty() ? "" : line.args[0]);
        if (line.command.empty()) {
            // Without a command, version wins over help when both are given; with one, help is
            // tested first.
            if (line.globals.version) return printVersion();
            if (line.globals.help) return help("");
            return usage("", "no command given (try 'qeltcp --help')");
        }
        const Command* command = findCommand(line.command);
        if (command == nullptr) {
            return usage(
                "", "unknown command '" + line.command + "'" + didYouMean(line.command) + " (try 'qeltcp --help')");
        }
        try {
            // Parsed before help is looked at, so wrong arguments are a usage error even beside
            // --help.
            const CommandArgs args = parseArgs(*command, line.args, line.globals);
            if (line.globals.help) return help(line.command);
            if (line.globals.version) return printVersion();
            json_ = line.globals.json;
            // Lives inside the try block, so the plug-in is unloaded and the trace file removed
            // before a handler reports the error.
            Session session(line.globals);
            return runCommand(*command, args, session);
        } catch (const UsageError& error) {
            return usage(line.command, error.what());
        } catch (const Failure& error) {
            return reportEarlyEnd(json_, line.command, Status::kBroken, error.what());
        }
    }

    // Public because main needs it when parsing fails before run is reached.
    int usage(const std::string& command, const std::string& message) {
        return reportEarlyEnd(json_, command, Status::kUsage, message);
    }

private:
    // "help COMMAND" and "COMMAND --help".
    int help(const std::string& name) {
        if (name.empty()) return printText(overallHelp());
        const Command* command = findCommand(name);
        if (command == nullptr) return usage("help", "unknown command '" + name + "'" + didYouMean(name));
        return printText(commandHelp(*command));
    }

    bool json_;
};

}  // namespace

int main(int argc, char** argv) {
    Dispatch dispatch(mentionsJson(argc, argv));
    try {
        return dispatch.run(parseCommandLine(argc, argv));
    } catch (const UsageError& error) {
        return dispatch.usage("", error.what());
    } catch (const std::exception& error) {
        return reportEarlyEnd(mentionsJson(argc, argv), "", Status::kBroken, error.what());
    }
}

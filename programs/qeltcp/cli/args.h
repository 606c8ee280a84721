// The command line: global options, the subcommand, and each subcommand's
// own options and operands, parsed with the C library's getopt_long.
//
// The conventions are getopt's: "--name VALUE" or "--name=VALUE", a unique
// prefix of a long name for the name, short options that may be bundled
// ("-nf") and take their value joined or as the next word ("-tITEM",
// "-t ITEM"), operands and options in any order after the subcommand, and
// "--" ending the options: every word after it is an operand (for sandbox,
// the command to run). Global options may stand before or after the
// subcommand; the subcommand's own options come after it.
#ifndef QELTCP_ARGS_H
#define QELTCP_ARGS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "options.h"
#include "session_options.h"

namespace qeltcp {

// The session's options, and those that ask for a text instead of a run.
struct GlobalOptions : SessionOptions {
    bool help = false;
    bool version = false;
};

// The options that may stand anywhere on the line.
const std::vector<OptionDef>& globalOptionDefs();

// What a subcommand takes: its options and how many operands. `rest` is
// true for a command that runs another command, given after "--".
struct ArgsShape {
    std::string synopsis;  // as usage messages show it
    std::vector<OptionDef> options;
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0;
    bool rest = false;
};

// One subcommand's arguments, checked against its ArgsShape.
class CommandArgs {
public:
    CommandArgs() = default;

    // Each takes one of the command's own options (options.h), and throws
    // std::logic_error for an option the command does not take, which it
    // could never have been given.
    bool has(const OptionDef& option) const { return !values(option).empty(); }
    // Whether the command takes the option at all, for options that some
    // of the commands that share them lack.
    bool takes(const OptionDef& option) const;
    // The last value given for the option; nullopt when it was not given.
    std::optional<std::string> value(const OptionDef& option) const;
    // Every value given for the option, in command-line order.
    std::vector<std::string> values(const OptionDef& option) const;
    const std::string& operand(std::size_t i) const { return operands_.at(i); }
    std::size_t operandCount() const { return operands_.size(); }
    // Arguments after "--", for commands that run another command.
    const std::vector<std::string>& rest() const { return rest_; }

    // A usage error about this command: "MESSAGE (usage: qeltcp SYNOPSIS)".
    [[noreturn]] void fail(const std::string& message) const;

private:
    friend CommandArgs parseCommandArgs(const ArgsShape& shape, const std::vector<std::string>& args,
                                        GlobalOptions& globals);

    std::string synopsis_;
    std::vector<std::string> accepted_;  // the names of the command's options
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> operands_;
    std::vector<std::string> rest_;
};

// The global options before the subcommand, and the subcommand's name with
// the words after it. Throws UsageError for a malformed global option.
struct CommandLine {
    GlobalOptions globals;
    std::string command;            // empty when none was given
    std::vector<std::string> args;  // the words after the command
};
CommandLine parseCommandLine(int argc, char** argv);

// The words after the subcommand, checked against its shape; global options
// among them go into `globals`. Throws UsageError naming the first problem.
CommandArgs parseCommandArgs(const ArgsShape& shape, const std::vector<std::string>& args, GlobalOptions& globals);

// Whether --json (or a unique prefix of it, "--js") stands among the
// options of the line, found without parsing it, so that even a line that
// does not parse gets its error as JSON.
bool mentionsJson(int argc, char** argv);

// "--dry-run", or "-n, --dry-run" for an option with a short name.
std::string optionLabel(const OptionDef& option);

}  // namespace qeltcp

#endif

// The table of subcommands: their operands, their options, their synopses
// and their help. What runs each is commands.h's.
#ifndef QELTCP_COMMAND_TABLE_H
#define QELTCP_COMMAND_TABLE_H

#include <string>
#include <vector>

#include "args.h"

namespace qeltcp {

// What a command does; commands.h runs each.
enum class Verb {
    kQuery,
    kGen,
    kVerify,
    kAdd,
    kChange,
    kDelete,
    kSetup,
    kApply,
    kShow,
    kList,
    kDoctor,
    kRecover,
    kReserve,
    kExplain,
    kSandbox,
};

// A subcommand. Its options are the one list from which its parser, its
// synopsis and its --help are all made.
struct Command {
    Verb verb;
    const char* name;
    const char* operands;  // as the synopsis shows them: "INSTANCE SERVICE PORT"
    std::size_t minOperands;
    std::size_t maxOperands;
    std::vector<OptionDef> options;
    const char* trailer;  // shown after the options: "[-- COMMAND...]"
    const char* summary;  // one line for the list of commands
    const char* details;  // its --help between the summary and the options
};

// The command of that name; nullptr for none.
const Command* findCommand(const std::string& name);

// For a name that is no command: " (did you mean 'setup'?)" naming the
// commands (and "help") it is a typing slip away from, or the one it
// begins; empty when there is none.
std::string didYouMean(const std::string& name);

// "gen INSTANCE [--taken ITEM]... [--taken-file F] ...", as in "usage: qeltcp SYNOPSIS".
std::string synopsisOf(const Command& command);

// The command's arguments checked against its operands and options, the
// global options among them put into `globals`; throws UsageError naming
// the first problem.
CommandArgs parseArgs(const Command& command, const std::vector<std::string>& args, GlobalOptions& globals);

std::string overallHelp();
std::string commandHelp(const Command& command);

}  // namespace qeltcp

#endif

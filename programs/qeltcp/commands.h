// The subcommands: their synopses, their help, and the functions that run
// them. Each function checks all of its input before it calls anything.
#ifndef QELTCP_COMMANDS_H
#define QELTCP_COMMANDS_H

#include <string>
#include <vector>

#include "args.h"
#include "session.h"

namespace qeltcp {

// Each runs with its arguments already checked against its Command entry.
int queryCommand(const CommandArgs& args, Session& session);
int genCommand(const CommandArgs& args, Session& session);
int verifyCommand(const CommandArgs& args, Session& session);
int addCommand(const CommandArgs& args, Session& session);
int changeCommand(const CommandArgs& args, Session& session);
int deleteCommand(const CommandArgs& args, Session& session);
int setupCommand(const CommandArgs& args, Session& session);
int showCommand(const CommandArgs& args, Session& session);
int listCommand(const CommandArgs& args, Session& session);
int doctorCommand(const CommandArgs& args, Session& session);
int explainCommand(const CommandArgs& args, Session& session);
int sandboxCommand(const CommandArgs& args, Session& session);

// A subcommand. Its options are the one list from which its parser, its
// synopsis and its --help are all made.
struct Command {
    const char* name;
    const char* operands;  // as the synopsis shows them: "INSTANCE SERVICE PORT"
    std::size_t minOperands;
    std::size_t maxOperands;
    std::vector<OptionDef> options;
    const char* trailer;  // shown after the options: "[-- COMMAND...]"
    const char* summary;  // one line for the list of commands
    const char* details;  // its --help between the summary and the options
    int (*run)(const CommandArgs& args, Session& session);
};

// The command of that name; nullptr for none.
const Command* findCommand(const std::string& name);

// "gen INSTANCE [--taken ITEM]... [--taken-file F] ...", as in "usage: qeltcp SYNOPSIS".
std::string synopsisOf(const Command& command);

// The command's arguments checked against its operands and options, the
// global options among them put into `globals`; throws UsageError naming
// the first problem.
CommandArgs parseArgs(const Command& command, const std::vector<std::string>& args,
                      GlobalOptions& globals);

std::string overallHelp();
std::string commandHelp(const Command& command);

}  // namespace qeltcp

#endif

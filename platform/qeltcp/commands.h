// The subcommands: their synopses, their help, and the functions that run
// them. Each function checks all of its input before it calls anything.
#ifndef QELTCP_COMMANDS_H
#define QELTCP_COMMANDS_H

#include <string>
#include <vector>

#include "session.h"

namespace qeltcp {

using Args = std::vector<std::string>;

int queryCommand(const Args& args, Session& session);
int genCommand(const Args& args, Session& session);
int verifyCommand(const Args& args, Session& session);
int addCommand(const Args& args, Session& session);
int changeCommand(const Args& args, Session& session);
int deleteCommand(const Args& args, Session& session);
int setupCommand(const Args& args, Session& session);
int showCommand(const Args& args, Session& session);
int explainCommand(const Args& args, Session& session);
int sandboxCommand(const Args& args, Session& session);

struct Command {
    const char* name;
    const char* synopsis;  // as in "usage: qeltcp SYNOPSIS"
    const char* summary;   // one line for the list of commands
    const char* details;   // the rest of its --help
    int (*run)(const Args& args, Session& session);
};

const std::vector<Command>& allCommands();

// The command of that name; nullptr for none.
const Command* findCommand(const std::string& name);

// The synopsis of a command by name, for its usage messages.
const char* synopsisOf(const std::string& name);

std::string overallHelp();
std::string commandHelp(const Command& command);

}  // namespace qeltcp

#endif

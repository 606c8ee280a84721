// The functions that run the subcommands of the table (command_table.h).
// Each checks all of its input before it calls anything.
#ifndef QELTCP_COMMANDS_H
#define QELTCP_COMMANDS_H

#include "args.h"
#include "command_table.h"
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
int applyCommand(const CommandArgs& args, Session& session);
int showCommand(const CommandArgs& args, Session& session);
int listCommand(const CommandArgs& args, Session& session);
int doctorCommand(const CommandArgs& args, Session& session);
int recoverCommand(const CommandArgs& args, Session& session);
int reserveCommand(const CommandArgs& args, Session& session);
int explainCommand(const CommandArgs& args, Session& session);
int sandboxCommand(const CommandArgs& args, Session& session);

// Runs the command with its checked arguments; returns its exit status.
int runCommand(const Command& command, const CommandArgs& args, Session& session);

}  // namespace qeltcp

#endif

// Which function runs which command.
#include "commands.h"

namespace qeltcp {

// A switch, so that a verb added to the table without its function does
// not compile (-Wswitch).
int runCommand(const Command& command, const CommandArgs& args, Session& session) {
    switch (command.verb) {
        case Verb::kQuery: return queryCommand(args, session);
        case Verb::kGen: return genCommand(args, session);
        case Verb::kVerify: return verifyCommand(args, session);
        case Verb::kAdd: return addCommand(args, session);
        case Verb::kChange: return changeCommand(args, session);
        case Verb::kDelete: return deleteCommand(args, session);
        case Verb::kSetup: return setupCommand(args, session);
        case Verb::kApply: return applyCommand(args, session);
        case Verb::kShow: return showCommand(args, session);
        case Verb::kList: return listCommand(args, session);
        case Verb::kDoctor: return doctorCommand(args, session);
        case Verb::kRecover: return recoverCommand(args, session);
        case Verb::kReserve: return reserveCommand(args, session);
        case Verb::kExplain: return explainCommand(args, session);
        case Verb::kSandbox: return sandboxCommand(args, session);
    }
    return kExitBroken;
}

}  // namespace qeltcp

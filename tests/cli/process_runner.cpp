/*
 * Builds commands for the programs under test and reduces their outcomes to a status and two
 * texts. Every command comes from commandFor, which puts the path first in argv and merges the
 * environment. The run functions hand it to run and pass the outcome through finishedOf; the
 * command functions stop before running, so that a caller can start several at once and apply
 * finishedOf itself.
 */
#include "process_runner.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "command_runner.h"

namespace qeltest {
namespace {

std::vector<std::string> baseEnvironment() {
    std::vector<std::string> env = {"PATH=" + binDir() + ":/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C"};
    // An unset variable is left out rather than passed on as empty.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
    return env;
}

// The base environment with `extra` on top: a variable given again replaces
// the base one, since the program would see only the first.
std::vector<std::string> environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env = baseEnvironment();
    for (const std::string& entry : extra) {
        // The name keeps its "=", so "PATH=/x" drops the base "PATH=..." but not a variable whose
        // name merely begins with PATH. Of two extra entries with one name, the later wins.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&name](const std::string& base) { return base.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(entry);
    }
    return env;
}

Command commandFor(const std::string& path, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    Command command({path});
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    command.env = environment(env);
    return command;
}

}  // namespace

Finished finishedOf(const Outcome& outcome) {
    // A program ended by signal 9 gives 137.
    return {outcome.signal != 0 ? 128 + outcome.signal : outcome.exitCode, outcome.out, outcome.err};
}

Command qeltcpCommand(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return commandFor(qeltcpPath(), args, env);
}

Command programCommand(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
    return commandFor(path, args, env);
}

std::string binDir() { return QELTEST_BIN_DIR; }
std::string qeltcpPath() { return binDir() + "/qeltcp"; }

Finished runProgramAs(unsigned uid, const std::string& path, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::vector<gid_t>& groups) {
    Command command = commandFor(path, args, env);
    command.inChild = [uid, groups] {
        // The groups must change before the user: once setresuid has given up root, the other two
        // calls would fail. Setting all three ids leaves no saved root id to return to. A failed
        // step ends the child with 126.
        if (setgroups(groups.size(), groups.data()) != 0 || setresgid(uid, uid, uid) != 0 ||
            setresuid(uid, uid, uid) != 0) {
            _exit(126);
        }
    };
    return finishedOf(run(command));
}

Finished runProgram(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env) {
    return finishedOf(run(commandFor(path, args, env)));
}

Finished runQeltcp(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    return runProgram(qeltcpPath(), args, env);
}

}  // namespace qeltest

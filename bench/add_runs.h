// One add of the same entry to the scratch /etc/services, made each of the
// ways that the add benchmark compares; each returns its wall time in
// seconds, or ends the program with a message when the result is wrong.
#ifndef QELBENCH_ADD_RUNS_H
#define QELBENCH_ADD_RUNS_H

#include <string>

#include "caproiftcp.h"

namespace qelbench {

// The entry added: "qelcdb1" on port 61234 for the instance "db1".
extern const char* const kService;
// The copy command's access token in the sandbox's token file.
extern const char* const kToken;

[[noreturn]] void die(const std::string& what);

double now();

// The plug-in at `path` loaded with dlopen, as a host loads it.
proIfTable loadPlugin(const std::string& path);

// Makes the root folder and the commands for augtoolAdd.
void prepareAugtool();

// caProIfTcpAdd through the entry table, timed around the call.
double pluginAdd(const proIfTable& table, const std::string& text);

// The same I/O in the same two processes, and nothing else: read the file,
// write the backup copy and the new one to /tmp, have `installer` (a
// command line, run through the shell) install the new one as its last
// word, remove both copies. floor_install is the floor; the real copy
// command in its place shows what the copy command costs above it.
double floorAdd(const std::string& text, const std::string& installer);

// augtool with only its Services lens, adding the entry and saving.
double augtoolAdd(const std::string& augtool, const std::string& text);

// `qeltcp add` as a whole process.
double qeltcpAdd(const std::string& qeltcp, const std::string& text);

// The C library's lookup of the service name for "tcp", which the add
// makes before it reads the file.
double nameLookup(const std::string& text);

// A list of one zero-filled node for each line of `text`, allocated one at
// a time and linked, then released from the last to the first: the
// allocations that the interface fixes, and nothing else.
double bareNodes(const std::string& text);

// `command` alone through the shell, which must refuse it for its usage
// (exit status 1): what starting it costs.
double startOnly(const std::string& command);

}  // namespace qelbench

#endif

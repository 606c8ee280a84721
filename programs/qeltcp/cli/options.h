// Every option of the command line, each defined once: its parser, the
// synopses and --help are made from these, and a command asks for the
// options it was given by these constants (parsed.has(kDryRun)), so that a
// misspelt option does not compile.
#ifndef QELTCP_OPTIONS_H
#define QELTCP_OPTIONS_H

#include "build_config.h"
#include "common/proposed_ports.h"

namespace qeltcp {

// An option, as its parser takes it and as --help and the synopsis show it.
struct OptionDef {
    const char* name;         // without the leading "--"
    const char* placeholder;  // the value's name, "ITEM"; nullptr for an option without one
    const char* help;         // its lines in --help, "\n" between them
    bool repeatable = false;  // may be given more than once, each value counting
    char shortName = '\0';    // "-n" for 'n'; '\0' for none

    constexpr bool takesValue() const { return placeholder != nullptr; }
};

// Anywhere on the line.
inline constexpr OptionDef kPlugin{"plugin", "PATH",
                                   "the plug-in to load (default: $QELTCP_PLUGIN, else the\n"
                                   "one installed with this program)"};
inline constexpr OptionDef kJson{"json", nullptr, "one JSON object a line instead of text (docs/cli.md)"};
inline constexpr OptionDef kTrace{"trace", "FLAGS",
                                  "trace flags for the plug-in (0x40a: entry, exit and\n"
                                  "error probes); its trace lines are shown with each call"};
inline constexpr OptionDef kHelp{"help", nullptr, "this text; with a command, the command's", false, 'h'};
inline constexpr OptionDef kVersion{"version", nullptr, "the version"};

// query.
inline constexpr OptionDef kHost{"host", "H", "the host to look up (default: this host)"};
inline constexpr OptionDef kService{"service", "S", "also look up the tcp port of service S"};
inline constexpr OptionDef kIpv4{"ipv4", nullptr, "resolve to IPv4 addresses only"};
inline constexpr OptionDef kIpv6{"ipv6", nullptr, "resolve to IPv6 addresses only"};

// The range list of gen, verify and setup; --avoid-listening and its
// negation for gen and setup.
inline constexpr OptionDef kTaken{"taken", "ITEM",
                                  "count ITEM as taken besides the services database:\n"
                                  "NAME, PORT, LOW-HIGH, NAME=PORT or NAME=LOW-HIGH",
                                  true, 't'};
inline constexpr OptionDef kTakenFile{"taken-file", "F",
                                      "read one ITEM a line from F (blank lines and # comments\n"
                                      "are passed over)",
                                      true};
inline constexpr OptionDef kAvoidListening{"avoid-listening", nullptr,
                                           "count every TCP port that a socket on this machine\n"
                                           "listens on as taken, and the ports from " CAPROIFTCP_GEN_FIRST_PORT
                                           " up that\n"
                                           "the services database lists"};
inline constexpr OptionDef kNoAvoidListening{"no-avoid-listening", nullptr,
                                             "count only the services database and the items given"};

// The port policy of gen and setup (qeltcp.conf(5)), each overriding the
// file's setting.
inline constexpr OptionDef kAvoid{"avoid", "RANGES",
                                  "never propose these ports: PORT or LOW-HIGH, commas\n"
                                  "between, besides the policy's avoid-ports",
                                  true};
inline constexpr OptionDef kAvoidEphemeral{"avoid-ephemeral", nullptr,
                                           "pass over the unreserved ephemeral range while other\n"
                                           "ports are free (avoid-ephemeral = yes)"};
inline constexpr OptionDef kNoAvoidEphemeral{"no-avoid-ephemeral", nullptr,
                                             "take the ephemeral range like any other\n"
                                             "(avoid-ephemeral = no)"};
inline constexpr OptionDef kNoReuse{"no-reuse", nullptr,
                                    "do not try the instance's previous port first\n"
                                    "(reuse-previous-port = no)"};
inline constexpr OptionDef kNoQuarantine{"no-quarantine", nullptr,
                                         "take ports that other instances freed like any other\n"
                                         "(quarantine-freed-ports = no)"};
inline constexpr OptionDef kPlain{"plain", nullptr,
                                  "no port policy: the plug-in's plain proposal, from the\n"
                                  "range list alone (" CAPROIFTCP_POLICY_FILE " is not read)"};

// The editing commands.
inline constexpr OptionDef kNoComment{"no-comment", nullptr,
                                      "end the line after \"/tcp\", without the instance comment"};
inline constexpr OptionDef kForce{"force", nullptr,
                                  "edit also a line that is no instance line (one without\n"
                                  "the instance comment), and take port 0 or a port that the\n"
                                  "services database gives another name",
                                  false, 'f'};
inline constexpr OptionDef kClean{"clean", nullptr,
                                  "first remove the copies of yours older than a minute that\n"
                                  "earlier runs left in /tmp (this run's own are removed anyway)"};
inline constexpr OptionDef kDryRun{"dry-run", nullptr,
                                   "predict it with the plug-in's own operations on the text of\n"
                                   "/etc/services in memory, and show the result and the diff;\n"
                                   "nothing is written",
                                   false, 'n'};
inline constexpr OptionDef kInstance{"instance", "I",
                                     "the instance named in the new line's comment (default:\n"
                                     "the one in the present line's comment; a present line\n"
                                     "without one gives a new line without one)",
                                     false, 'i'};

// recover.
inline constexpr OptionDef kFrom{"from", "FILE",
                                 "look for lost lines in FILE alone (default: the package\n"
                                 "manager's earlier files and /etc/services-)"};

// sandbox.
inline constexpr OptionDef kServices{"services", "FILE", "start from a copy of FILE"};
inline constexpr OptionDef kKeep{"keep", "DIR", "keep the scratch /etc/services as DIR/services"};

}  // namespace qeltcp

#endif

// The table of subcommands, and the synopses and help texts made from it.
#include "command_table.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "build_config.h"
#include "common/proposed_ports.h"
#include "human_output.h"
#include "policy_options.h"
#include "range_options.h"

namespace qeltcp {
namespace {

// `first` is taken by value, so a caller's temporary or braced list is grown in place and moved
// out as the result. The order is kept, the options of `first` and then those of `more`, and it
// shows: the synopsis and the help list options in the order of the vector.
std::vector<OptionDef> joined(std::vector<OptionDef> first, const std::vector<OptionDef>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// The entries are filled by position, in the order of Command's fields: verb, name, operands,
// least and greatest operand count, options, trailer, summary, details. A text that does not apply
// is "" and not null, because synopsisOf, parseArgs and commandHelp read the first character of
// such texts. The counts are written by hand beside the operand text, so a change to one needs the
// other changed with it. A trailer that is not empty also sets ArgsShape::rest. The order of the
// entries matters for display alone: overallHelp and didYouMean go through the table from the top.
const std::vector<Command> kCommands = {
    {Verb::kQuery,
     "query",
     "",
     0,
     0,
     {kHost, kService, kIpv4, kIpv6},
     "",
     "canonical host name, numeric address and a service's tcp port",
     "Example:\n  qeltcp query --service qelcdb1\n"},
    {Verb::kGen, "gen", "INSTANCE", 1, 1, joined(rangeOptionDefs(true), policyOptionDefs()), "",
     "propose a free service name and port for an instance",
     "INSTANCE has at most 8 characters; the name proposed is \"qelc\" + INSTANCE,\n"
     "with a number behind it when that is taken; ports are tried from " CAPROIFTCP_GEN_FIRST_PORT " up.\n"
     "The port policy of " CAPROIFTCP_POLICY_FILE " (qeltcp.conf(5)) and its options\n"
     "apply, as they do for setup, unless --plain is given.\n"},
    {Verb::kVerify, "verify", "SERVICE PORT", 2, 2, rangeOptionDefs(false), "", "judge a service name and port",
     "Exit status 0 when both are free, or the name is already defined with this\n"
     "very port; 1 for a conflict.\n"},
    {Verb::kAdd,
     "add",
     "INSTANCE SERVICE PORT",
     3,
     3,
     {kNoComment, kForce, kClean, kDryRun},
     "",
     "append the instance's line to /etc/services",
     ""},
    {Verb::kChange,
     "change",
     "OLD_SERVICE OLD_PORT NEW_SERVICE NEW_PORT",
     4,
     4,
     {kInstance, kNoComment, kForce, kClean, kDryRun},
     "",
     "move an instance's line to another name or port",
     ""},
    {Verb::kDelete,
     "delete",
     "SERVICE",
     1,
     1,
     {kForce, kClean, kDryRun},
     "",
     "comment out the service's tcp line",
     "The line stays in the file behind a \"#\".\n"},
    {Verb::kSetup, "setup", "INSTANCE", 1, 1,
     joined(joined(rangeOptionDefs(true), policyOptionDefs()), {kNoComment, kClean, kDryRun}), "",
     "gen, verify and add in one go, then show the new line",
     "TCP ports that sockets on this machine listen on count as taken, and so do\n"
     "the ports from " CAPROIFTCP_GEN_FIRST_PORT " up that the services database lists, unless\n"
     "--no-avoid-listening is given. The port is proposed under the port policy, as\n"
     "gen shows it (qeltcp.conf(5)).\n"},
    {Verb::kApply,
     "apply",
     "FILE",
     1,
     1,
     {kForce, kClean, kDryRun},
     "",
     "bring this machine's instances to the state that FILE gives",
     "FILE (\"-\": standard input) has one instance a line, \"#\" beginning a comment:\n"
     "  INSTANCE                 set up, as setup does (under the port policy), or\n"
     "                           the line it has already\n"
     "  INSTANCE SERVICE PORT    its line is SERVICE on PORT: added, or moved there\n"
     "  INSTANCE absent          its line commented out\n"
     "Instances that FILE does not name are left as they are. Each instance that\n"
     "is not so gets one edit, all under one hold of the edit lock; apply stops at\n"
     "the first that does not succeed and says what was done before it.\n"
     "\nExample:\n  printf 'db1\\ndb2 qelcdb2 50002\\ndb3 absent\\n' | qeltcp apply -\n"},
    {Verb::kShow,
     "show",
     "SERVICE",
     1,
     1,
     {},
     "",
     "a service's lines in /etc/services and its database entries",
     "Exit status 0 when the name is registered (a line of it that is not commented\n"
     "out, or a database entry), 1 when it is not.\n"},
    {Verb::kList,
     "list",
     "",
     0,
     0,
     {},
     "",
     "every instance line of /etc/services, live and commented out",
     "An instance line is a tcp line with the instance comment; each is shown with\n"
     "its instance, service name, port and line number.\n"},
    {Verb::kDoctor,
     "doctor",
     "",
     0,
     0,
     {},
     "",
     "check the installation, and say how to mend each fault",
     "Checks the plug-in, the token (its source, the token file's owner, group and\n"
     "mode, whether you may read it and are in its group), the copy command (on\n"
     "PATH, set-uid root, on a file system that honours set-uid, runnable by you),\n"
     "/etc/services (readable, not a link or a mount point of its own, on a file\n"
     "system that can be written), the instance lines an upgrade of its package\n"
     "took out of it, a name-service cache daemon, the copy names in /tmp, the\n"
     "room in /tmp and /etc, the ephemeral port range, the drop-in of qeltcp\n"
     "reserve and the edit lock. Exit status 0 when nothing is at fault (warnings\n"
     "aside), 4 when something is.\n"},
    {Verb::kRecover,
     "recover",
     "",
     0,
     0,
     {kFrom, kDryRun},
     "",
     "add again the instance lines that an upgrade took out of /etc/services",
     "An upgrade of the package of /etc/services that installs the distribution's\n"
     "file leaves the administrator's beside it (/etc/services.dpkg-old, .dpkg-bak,\n"
     ".ucf-old), and the copy command keeps the one before each install as\n"
     "/etc/services-. Their live instance lines of which /etc/services holds no line,\n"
     "live or commented out, are added again, each by an add of its own; a line\n"
     "whose instance has a line now, or whose name or port is taken now, is passed\n"
     "over and named (exit status 1). Run again, it finds nothing lost.\n"
     "\nExample:\n  qeltcp recover --dry-run\n"},
    {Verb::kReserve,
     "reserve",
     "",
     0,
     0,
     {kDryRun},
     "",
     "reserve the instance ports, now and from boot on (as root)",
     "Writes /etc/sysctl.d/60-qel-instance-ports.conf with every port of a live\n"
     "instance line, and the ports the system reserves besides, as\n"
     "net.ipv4.ip_local_reserved_ports, and applies it: no outgoing connection then\n"
     "takes an instance's port from the kernel's ephemeral range. A port that the\n"
     "file held for an instance that has it no more is let go. The setting is the\n"
     "network namespace's that qeltcp runs in.\n"},
    {Verb::kExplain,
     "explain",
     "OPERATION RESULT",
     2,
     2,
     {},
     "",
     "what a result code of an operation means, without calling anything",
     "OPERATION is query, gen, verify, add, change or delete; RESULT is decimal or\n"
     "0x-hex. The exit status is the one that result would give.\n"
     "\nExample:\n  qeltcp explain add 1040\n"},
    {Verb::kSandbox,
     "sandbox",
     "",
     0,
     0,
     {kServices, kKeep},
     "[-- COMMAND...]",
     "run COMMAND (or a shell) where /etc/services is a scratch copy",
     "In the sandbox /etc/services is a scratch copy of this machine's (or of FILE),\n"
     "/tmp is private, qeltcp's own directory with the copy command qelcacpy comes\n"
     "first on PATH, and a fresh access token is set up for it: every operation\n"
     "works as an ordinary user, and this machine's /etc stays as it is (the rest\n"
     "of its /etc is there to read, not to change). There is no /dev/log: nothing\n"
     "logged inside reaches this machine's log.\n"
     "\nExample:\n  qeltcp sandbox -- qeltcp setup db1\n"},
};

// "--taken ITEM", as the synopsis shows an option.
std::string synopsisLabel(const OptionDef& option) {
    std::string label = std::string("--") + option.name;
    // The placeholder is read only for an option that takes a value; a flag such as --dry-run is
    // shown by its name alone.
    if (option.takesValue()) label += std::string(" ") + option.placeholder;
    return label;
}

// The option's help lines, its label in front of the first, or on a line
// of its own when it is too wide for the column.
std::string optionHelp(const OptionDef& option) {
    constexpr std::size_t kLabelWidth = 19;
    std::string out;
    std::string label = optionLabel(option);
    // At most 18 characters fit beside the help text: "-n, --dry-run" has 13 and does, while a
    // label of 19 would fill the column and leave no space before the text. Clearing a label that
    // is too wide makes the loop below pad an empty one, so the help still starts in its column.
    if (label.size() >= kLabelWidth) {
        out = "  " + label + "\n";
        label.clear();
    }
    const std::string help = option.help;
    // One pass for each line of the help. For "a\nb" (size 3) the first pass takes 0 to 1, the
    // second 2 to 3, and start becomes 4, which ends the loop. With "<=" an empty help still gives
    // one line, so the label is not lost; by the same rule a help that ended in a newline would
    // get a blank line after it. std::min turns the npos of the last line into the end of the
    // text.
    for (std::size_t start = 0; start <= help.size();) {
        const std::size_t end = std::min(help.find('\n', start), help.size());
        out += "  " + padded(label, kLabelWidth) + help.substr(start, end - start) + "\n";
        // Only the first line carries the label; the later ones are padded with the empty label
        // and so line up under the first.
        label.clear();
        start = end + 1;
    }
    return out;
}

std::string optionsHelp(const std::vector<OptionDef>& options) {
    std::string out;
    for (const OptionDef& option : options) out += optionHelp(option);
    return out;
}

}  // namespace

namespace {

// The optimal string alignment distance: insertions, deletions,
// substitutions and swaps of two neighbours, each one slip.
std::size_t slips(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b. The extra
    // row and column stand for the empty prefix, so an empty string needs no case of its own: its
    // distance is the other string's length.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // Getting from i characters to none takes i deletions, and from none to j characters j
    // insertions. The recurrence below starts from these two edges.
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three ways to reach this cell are deleting a's character, inserting b's, or
            // pairing the two, which costs nothing when they are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // A swap of neighbours counts once instead of as two substitutions: "lsit" is 1 from
            // "list", not 2. It builds on the cell two back in both directions, hence the guard on
            // i and j. Swapped characters are not edited again, so "ca" to "abc" is 3.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

}  // namespace

std::string didYouMean(const std::string& name) {
    // "help" is not in the table, so it is added by hand to be suggested like the others.
    std::vector<std::string> names = {"help"};
    for (const Command& command : kCommands) names.emplace_back(command.name);
    // Names of up to 4 letters are one slip from several others.
    const std::size_t most = name.size() <= 4 ? 1 : 2;
    std::size_t best = most + 1;
    std::vector<std::string> nearest;
    for (const std::string& candidate : names) {
        // A beginning of two letters or more counts as a single slip however much is missing:
        // "rec" is four insertions from "recover" but gets 1. A single letter is left to slips(),
        // as it would begin too many names. A candidate shorter than the name cannot match here,
        // since compare() then sees strings of different length.
        const bool begins = name.size() >= 2 && candidate.compare(0, name.size(), name) == 0;
        const std::size_t distance = begins ? 1 : slips(name, candidate);
        // A closer name drops those gathered before it, so the names left at the end all share one
        // distance. Ties stay in table order: "re" gives both 'recover' and 'reserve'.
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        if (distance == best) nearest.push_back(candidate);
    }
    if (nearest.empty()) return "";
    std::string out = " (did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        // The test for the first name has to come before the one for the last, since a single name
        // is both. Three names read "'a', 'b' or 'c'".
        out += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + ("'" + nearest[i] + "'");
    }
    return out + "?)";
}

const Command* findCommand(const std::string& name) {
    // The name must match exactly; a prefix is not accepted here, didYouMean merely suggests it.
    // The pointer goes into the constant table, so it stays valid while the program runs and the
    // caller must not free it.
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

std::string synopsisOf(const Command& command) {
    // The parts follow the order name, operands, options, trailer, and empty ones leave no stray
    // space: reserve gives "reserve [--dry-run]", explain gives "explain OPERATION RESULT".
    std::string synopsis = command.name;
    if (command.operands[0] != '\0') synopsis += std::string(" ") + command.operands;
    for (const OptionDef& option : command.options) {
        // The dots stand outside the bracket, as in "[--taken ITEM]...", because it is the whole
        // option that may be repeated and not its value.
        synopsis += " [" + synopsisLabel(option) + "]" + (option.repeatable ? "..." : "");
    }
    if (command.trailer[0] != '\0') synopsis += std::string(" ") + command.trailer;
    return synopsis;
}

CommandArgs parseArgs(const Command& command, const std::vector<std::string>& args, GlobalOptions& globals) {
    // The shape is built anew from the table entry for each call, so the parser in args.h knows
    // nothing of Command, and the synopsis in its usage errors is the one that --help prints.
    ArgsShape shape;
    shape.synopsis = synopsisOf(command);
    shape.options = command.options;
    shape.minOperands = command.minOperands;
    shape.maxOperands = command.maxOperands;
    // There is no separate flag in the table for commands that run another one: showing a trailer
    // is what allows words after "--". sandbox is the one entry with a trailer.
    shape.rest = command.trailer[0] != '\0';
    return parseCommandArgs(shape, args, globals);
}

std::string overallHelp() {
    // The CAPROIFTCP_ macros here and in the table must expand to string literals, since they are
    // joined to the neighbouring literals at compile time.
    std::string out =
        "usage: qeltcp [--plugin PATH] [--json] [--trace FLAGS] COMMAND [ARGS]\n"
        "\n"
        "The command-line host of the TCP/IP interface plug-in: it loads the plug-in,\n"
        "calls its operations and says what every result means.\n"
        "\nCommands:\n";
    for (const Command& command : kCommands) {
        // The longest names have seven letters, which leaves two spaces before the summary in a
        // column of nine. A longer name may need a wider column.
        out += "  " + padded(command.name, 9) + command.summary + "\n";
    }
    out += "\nOptions, anywhere on the line:\n" + optionsHelp(globalOptionDefs());
    out +=
        "\nExit status: 0 done or already so, 1 refused, 2 bad input (nothing was called),\n"
        "3 try again later, 4 the environment or installation is broken.\n"
        "\nExamples:\n"
        "  qeltcp sandbox -- qeltcp setup db1     try it all without touching the system\n"
        "  qeltcp gen db1 --taken 50000-50009 --avoid-listening\n"
        "  qeltcp add --dry-run db1 qelcdb1 50001\n"
        "  qeltcp --json verify qelcdb1 50001\n"
        "\nMore in man qeltcp, and in the documentation in " CAPROIFTCP_DOC_DIR
        ":\n"
        "docs/cli.md on the output and its JSON, docs/security.md on the copy command.\n";
    return out;
}

std::string commandHelp(const Command& command) {
    std::string summary = command.summary;
    // The table keeps summaries in lower case and without a full stop, as the list in overallHelp
    // shows them; here one becomes a sentence. The cast to unsigned char is needed because toupper
    // is undefined for a negative char other than EOF.
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    std::string out = "usage: qeltcp " + synopsisOf(command) + "\n\n" + summary + ".\n";
    // Commands without options, such as show or list, get no empty "Options:" heading.
    if (!command.options.empty()) out += "\nOptions:\n" + optionsHelp(command.options);
    // The details come last, after the options. The newline added here makes the blank line before
    // them, so the table's texts do not begin with one.
    if (command.details[0] != '\0') out += std::string("\n") + command.details;
    return out;
}

}  // namespace qeltcp

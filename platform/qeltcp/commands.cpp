// The table of subcommands and the help texts.
#include "commands.h"

#include <cctype>

namespace qeltcp {
namespace {

// Holds a fixed table of subcommands and builds the help texts from it. Each row ties a name and
// its texts to the function that runs it, so a lookup by name leads straight to that function. The
// synopsis is more than display text: commandHelp searches it for option names and appends the
// shared help blocks for those it finds. Adding or removing one of these options in a synopsis
// therefore changes the command's help as well.
constexpr const char* kRangeHelp =
    "  --taken ITEM       count ITEM as taken besides the services database:\n"
    "                     NAME, PORT, LOW-HIGH, NAME=PORT or NAME=LOW-HIGH\n"
    "  --taken-file F     read one ITEM a line from F (blank lines and # comments\n"
    "                     are passed over)\n";

// Kept apart from the details of the commands, so that add, change, delete and setup describe the
// option in the same words.
constexpr const char* kDryRunHelp =
    "  --dry-run          run it in a throwaway sandbox on a copy of /etc/services\n"
    "                     and show the result and the diff; nothing is changed\n";

// Each row gives name, synopsis, summary, details and function, in the order of the fields of
// Command. The order of the rows is the order of the list in the overall help. A summary starts in
// lower case and has no full stop, because commandHelp capitalises it and adds the stop, while
// overallHelp prints it as it stands. The details end with a newline, since option blocks may be
// put straight behind them. The table is built during static initialisation, so static
// initialisers in other source files must not rely on it.
const std::vector<Command> kCommands = {
    {"query", "query [--host H] [--service S] [--ipv4|--ipv6]",
     "canonical host name, numeric address and a service's tcp port",
     "  --host H           the host to look up (default: this host)\n"
     "  --service S        also look up the tcp port of service S\n"
     "  --ipv4, --ipv6     resolve to that address family only\n"
     "\nExample:\n  qeltcp query --service qelcdb1\n",
     queryCommand},
    {"gen", "gen INSTANCE [--taken ITEM]... [--taken-file F] [--avoid-listening]",
     "propose a free service name and port for an instance",
     "INSTANCE has at most 8 characters; the name proposed is \"qelc\" + INSTANCE,\n"
     "with a number behind it when that is taken; ports are tried from 50000 up.\n",
     genCommand},
    {"verify", "verify SERVICE PORT [--taken ITEM]... [--taken-file F]",
     "judge a service name and port",
     "Exit status 0 when both are free, or the name is already defined with this\n"
     "very port; 1 for a conflict.\n",
     verifyCommand},
    {"add", "add INSTANCE SERVICE PORT [--no-comment] [--dry-run]",
     "append the instance's line to /etc/services",
     "  --no-comment       end the line after \"/tcp\", without the instance comment\n",
     addCommand},
    {"change",
     "change OLD_SERVICE OLD_PORT NEW_SERVICE NEW_PORT [--instance I] [--no-comment] "
     "[--dry-run]",
     "move an instance's line to another name or port",
     "  --instance I       the instance named in the new line's comment (default:\n"
     "                     the one in the present line's comment; a present line\n"
     "                     without one gives a new line without one)\n"
     "  --no-comment       end the new line after \"/tcp\"\n",
     changeCommand},
    {"delete", "delete SERVICE [--dry-run]", "comment out the service's tcp line",
     "The line stays in the file behind a \"#\".\n", deleteCommand},
    {"setup",
     "setup INSTANCE [--taken ITEM]... [--taken-file F] [--no-avoid-listening] "
     "[--no-comment] [--dry-run]",
     "gen, verify and add in one go, then show the new line",
     "Ports that sockets on this machine are bound to count as taken, and so do\n"
     "the ports from 50000 up that the services database lists, unless\n"
     "--no-avoid-listening is given.\n",
     setupCommand},
    {"show", "show SERVICE",
     "a service's lines in /etc/services and its database entries",
     "Exit status 0 when the name is registered (a line of it that is not commented\n"
     "out, or a database entry), 1 when it is not.\n",
     showCommand},
    {"explain", "explain OPERATION RESULT",
     "what a result code of an operation means, without calling anything",
     "OPERATION is query, gen, verify, add, change or delete; RESULT is decimal or\n"
     "0x-hex. The exit status is the one that result would give.\n"
     "\nExample:\n  qeltcp explain add 1040\n",
     explainCommand},
    {"sandbox", "sandbox [--services FILE] [--keep DIR] [-- COMMAND...]",
     "run COMMAND (or a shell) where /etc/services is a scratch copy",
     "In the sandbox /etc/services is a scratch copy of this machine's (or of FILE),\n"
     "/tmp is private, qeltcp's own directory with the copy command qelcacpy comes\n"
     "first on PATH, and a fresh access token is set up for it: every operation\n"
     "works as an ordinary user, and this machine's /etc stays as it is (the rest\n"
     "of its /etc is there to read, not to change).\n"
     "  --services FILE    start from a copy of FILE\n"
     "  --keep DIR         keep the scratch /etc/services as DIR/services\n"
     "\nExample:\n  qeltcp sandbox -- qeltcp setup db1\n",
     sandboxCommand},
};

// The result has at least one blank behind the text, even when the text fills the column. The size
// test also keeps the subtraction from wrapping round to a huge count. With width 9, "query" gets
// four blanks, and a name of nine letters would get one and push its summary one place to the
// right.
std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

}  // namespace

// Gives out the table itself, not a copy, so references into it stay good while the program runs.
const std::vector<Command>& allCommands() { return kCommands; }

// The name must match in full and in case: "ver" does not find verify. The comparison is of
// characters, not of pointers, because one side is a std::string. The pointer returned leads into
// the constant table and is not the caller's to free.
const Command* findCommand(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// An unknown name gives an empty text and not a null pointer, so the result can be put into a
// message without a test.
const char* synopsisOf(const std::string& name) {
    const Command* command = findCommand(name);
    return command != nullptr ? command->synopsis : "";
}

std::string overallHelp() {
    std::string out =
        "usage: qeltcp [--plugin PATH] [--json] [--trace FLAGS] COMMAND [ARGS]\n"
        "\n"
        "The command-line host of the TCP/IP interface plug-in: it loads the plug-in,\n"
        "calls its operations and says what every result means.\n"
        "\nCommands:\n";
    // The longest names, explain and sandbox, have seven letters, so a width of 9 leaves two
    // blanks behind them. A name of nine letters or more would break the column, and the width
    // would have to grow with it.
    for (const Command& command : kCommands) {
        out += "  " + padded(command.name, 9) + command.summary + "\n";
    }
    out +=
        "\nOptions, anywhere on the line:\n"
        "  --plugin PATH      the plug-in to load (default: ../lib/libcaproiftcp.so\n"
        "                     beside this program)\n"
        "  --json             one JSON object a line instead of text (docs/cli.md)\n"
        "  --trace FLAGS      trace flags for the plug-in (0x40a: entry, exit and\n"
        "                     error probes); its trace lines are shown with each call\n"
        "  --help             this text; with a command, the command's\n"
        "  --version          the version\n"
        "\nExit status: 0 done, 1 refused or failed, 2 bad input (nothing was called).\n"
        "\nExamples:\n"
        "  qeltcp sandbox -- qeltcp setup db1     try it all without touching the system\n"
        "  qeltcp gen db1 --taken 50000-50009 --avoid-listening\n"
        "  qeltcp add --dry-run db1 qelcdb1 50001\n"
        "  qeltcp --json verify qelcdb1 50001\n";
    return out;
}

// Puts the usage line first, then the summary as a sentence, then the command's own details, and
// last the shared option blocks. For gen the second paragraph reads "Propose a free service name
// and port for an instance."
std::string commandHelp(const Command& command) {
    std::string summary = command.summary;
    // Works on a copy, as the table's texts are literals that must not be written to. The inner
    // cast is needed because toupper is undefined for negative values, which a plain char can
    // hold.
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    std::string out = std::string("usage: qeltcp ") + command.synopsis + "\n\n" + summary +
                      ".\n\n" + command.details;
    const std::string synopsis = command.synopsis;
    // A plain substring search, which "--taken-file" would satisfy too. It matches gen, verify and
    // setup, and one block describes both options.
    if (synopsis.find("--taken") != std::string::npos) out += kRangeHelp;
    // The two leading dashes matter. The synopsis of setup has "--no-avoid-listening", where only
    // one dash stands before "avoid", so it does not match and this block goes to gen alone. The
    // details of setup explain its opposite default themselves.
    if (synopsis.find("--avoid-listening") != std::string::npos) {
        out += "  --avoid-listening  count every port that a socket on this machine is bound\n"
               "                     to as taken (from /proc/net/tcp, tcp6, udp, udp6), and\n"
               "                     the ports from 50000 up that the services database lists\n";
    }
    // Comes last, so the block for a trial run closes the help of setup, which also gets the block
    // for taken items.
    if (synopsis.find("--dry-run") != std::string::npos) out += kDryRunHelp;
    return out;
}

}  // namespace qeltcp

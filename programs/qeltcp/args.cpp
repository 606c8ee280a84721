// Parsing of the command line.
#include "args.h"

#include "errors.h"
#include "values.h"

namespace qeltcp {
namespace {

// The length test keeps a bare "--" out, which ends the options and is not one itself.
bool isOption(const std::string& arg) { return arg.size() > 2 && arg.compare(0, 2, "--") == 0; }

// "-x" looks like an option too; "-5" is taken as an operand, so that a
// negative port is called what it is.
bool looksLikeOption(const std::string& arg) {
    // A lone "-" has no second character and so counts as an operand.
    return isOption(arg) || (arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9'));
}

// "--name=value" splits at the "="; "--name" has no inline value.
std::pair<std::string, std::optional<std::string>> splitOption(const std::string& arg) {
    // Only the first "=" splits, so a value may hold others: "--item=a=b" gives "item" and "a=b".
    // "--item=" gives an empty value, which is not the same as none.
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos) return {arg.substr(2), std::nullopt};
    return {arg.substr(2, equals - 2), arg.substr(equals + 1)};
}

// Names must match in full; a prefix is not enough. The pointer returned points into defs and is
// good only while that vector lives unchanged.
const OptionDef* findDef(const std::vector<OptionDef>& defs, const std::string& name) {
    for (const OptionDef& def : defs) {
        if (name == def.name) return &def;
    }
    return nullptr;
}

// Each name here is matched again as text in applyGlobal, so an option added or renamed needs its
// branch there too.
const std::vector<OptionDef> kGlobalDefs = {
    {"plugin", "PATH", "the plug-in to load (default: $QELTCP_PLUGIN, else the\none installed with this program)"},
    {"json", nullptr, "one JSON object a line instead of text (docs/cli.md)"},
    {"trace", "FLAGS",
     "trace flags for the plug-in (0x40a: entry, exit and\nerror probes); its trace lines are shown with each call"},
    {"help", nullptr, "this text; with a command, the command's"},
    {"version", nullptr, "the version"},
};

void applyGlobal(GlobalOptions& globals, const std::string& name, const std::string& value) {
    if (name == "plugin") {
        // An empty path already stands for the installed plug-in, so "--plugin=" is refused and
        // not taken as that default.
        if (value.empty()) throw UsageError("--plugin needs a path");
        globals.pluginPath = value;
    } else if (name == "json") {
        globals.json = true;
    } else if (name == "trace") {
        globals.traceFlags = parseTraceFlags(value);
    } else if (name == "help") {
        globals.help = true;
    } else {
        // The caller passes only names found in kGlobalDefs, which leaves "version" for this
        // branch.
        globals.version = true;
    }
}

}  // namespace

const std::vector<OptionDef>& globalOptionDefs() { return kGlobalDefs; }

// Takes the global options out wherever they stand before "--" and leaves the other words in their
// order for CommandArgs, which judges them against the command's own options.
CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine line;
    bool ended = false;  // after "--", everything belongs to the subcommand
    for (int i = 1; i < argc; ++i) {
        // Rewritten before the isOption test, which knows only the long form. After "--" the word
        // stays "-h", as it may belong to another command.
        const std::string arg = !ended && std::string(argv[i]) == "-h" ? "--help" : argv[i];
        if (ended || !isOption(arg)) {
            // The "--" itself goes into args, because ended is already true at the next test.
            // CommandArgs::take needs it there to find where rest_ begins.
            ended = ended || arg == "--";
            if (line.command.empty() && !ended) {
                line.command = arg;
            } else {
                line.args.push_back(arg);
            }
            continue;
        }
        auto [name, inlineValue] = splitOption(arg);
        const OptionDef* def = findDef(kGlobalDefs, name);
        if (def == nullptr) {
            line.args.push_back(arg);  // the subcommand's, or unknown: it will say
            continue;
        }
        if (def->takesValue() && !inlineValue) {
            if (i + 1 >= argc) throw UsageError("--" + name + " needs a value");
            // The next word is the value whatever it looks like: "--trace --json" hands "--json"
            // to the trace flags.
            inlineValue = argv[++i];
        }
        if (!def->takesValue() && inlineValue) throw UsageError("--" + name + " takes no value");
        applyGlobal(line.globals, name, inlineValue.value_or(""));
    }
    return line;
}

CommandArgs::CommandArgs(const std::string& synopsis, const std::vector<std::string>& args,
                         const std::vector<OptionDef>& options, std::size_t minOperands,
                         std::size_t maxOperands)
    : synopsis_(synopsis) {
    // The operands can be counted only after this. Words after "--" go to rest_ and do not count.
    // synopsis_ is set before the body runs, so fail can already use it.
    take(args, options);
    if (operands_.size() < minOperands) fail("too few arguments");
    if (operands_.size() > maxOperands) fail("unexpected argument '" + operands_[maxOperands] + "'");
}

void CommandArgs::take(const std::vector<std::string>& args,
                       const std::vector<OptionDef>& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            // Drops this first "--" and keeps later ones: "a -- b --" leaves "b" and "--" in
            // rest_.
            rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            return;
        }
        if (!looksLikeOption(arg)) {
            operands_.push_back(arg);
            continue;
        }
        auto [name, inlineValue] = splitOption(arg);
        // A word such as "-x" gets here without being an option of the "--" form. It is never
        // looked up, and so is refused as unknown under its full spelling.
        const OptionDef* def = isOption(arg) ? findDef(options, name) : nullptr;
        if (def == nullptr) fail("unknown option '" + arg + "'");
        if (def->takesValue() && !inlineValue) {
            if (i + 1 >= args.size()) fail("--" + name + " needs a value");
            inlineValue = args[++i];
        }
        if (!def->takesValue() && inlineValue) fail("--" + name + " takes no value");
        // The multimap keeps repeated options side by side, in the order given, which value and
        // values rely on.
        values_.emplace(name, inlineValue.value_or(""));
    }
}

std::optional<std::string> CommandArgs::value(const std::string& option) const {
    const std::vector<std::string> all = values(option);
    if (all.empty()) return std::nullopt;
    // The last one wins: after "--item a --item b" this is "b", while values returns both.
    return all.back();
}

std::vector<std::string> CommandArgs::values(const std::string& option) const {
    std::vector<std::string> all;
    const auto [first, last] = values_.equal_range(option);
    for (auto it = first; it != last; ++it) all.push_back(it->second);
    return all;
}

void CommandArgs::fail(const std::string& message) const {
    throw UsageError(message + " (usage: qeltcp " + synopsis_ + ")");
}

}  // namespace qeltcp

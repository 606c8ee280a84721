// Parsing of the command line with getopt_long.
//
// glibc's getopt_long is used rather than a parser of our own or a C++
// library: it is in the C library that both ABIs already link, it is the
// very definition of the conventions administrators expect (bundled short
// options, unique prefixes of long ones, "--"), and it leaves the table of
// options, and so --help and the synopses made from it, to us. It runs in
// the mode that hands back operands in order, so that POSIXLY_CORRECT in
// the environment changes nothing and the words after "--" stay apart.
#include "args.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

#include "errors.h"
#include "value_checks.h"

namespace qeltcp {
namespace {

const std::vector<OptionDef> kGlobalDefs = {kPlugin, kJson, kTrace, kHelp, kVersion};

bool same(const OptionDef& a, const OptionDef& b) { return std::strcmp(a.name, b.name) == 0; }

void applyGlobal(GlobalOptions& globals, const OptionDef& def, const std::string& value) {
    if (same(def, kPlugin)) {
        if (value.empty()) throw UsageError("--plugin needs a path");
        globals.pluginPath = value;
    } else if (same(def, kJson)) {
        globals.json = true;
    } else if (same(def, kTrace)) {
        globals.traceFlags = parseTraceFlags(value);
    } else if (same(def, kHelp)) {
        globals.help = true;
    } else if (same(def, kVersion)) {
        globals.version = true;
    }
}

bool isGlobal(const OptionDef& def) {
    for (const OptionDef& global : kGlobalDefs) {
        if (same(global, def)) return true;
    }
    return false;
}

// What getopt_long reports, word by word.
struct Handlers {
    // An option and its value ("" for one without).
    std::function<void(const OptionDef&, const std::string&)> option;
    // An operand before "--"; false stops the scan there.
    std::function<bool(const std::string&)> operand;
    // A usage error.
    std::function<void(const std::string&)> fail;
};

// "--no" matching more than one long name.
std::string ambiguity(const std::vector<OptionDef>& defs, const std::string& word) {
    const std::string prefix =
        word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
    std::string names;
    std::size_t count = 0;
    for (const OptionDef& def : defs) {
        if (std::strncmp(def.name, prefix.c_str(), prefix.size()) != 0) continue;
        names += std::string(count++ == 0 ? "" : ", ") + "--" + def.name;
    }
    return count > 1 ? names : "";
}

// Runs getopt_long over `words` (the first is the name it skips). Returns
// the index of the first word it did not take: the operand that stopped
// it, or the first word after "--", or the end.
std::size_t scan(const std::vector<std::string>& words, const std::vector<OptionDef>& defs, const Handlers& on) {
    // getopt wants writable words; these live as long as the scan.
    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<char*> argv;
    for (const std::string& word : words) {
        storage.push_back(std::make_unique<char[]>(word.size() + 1));
        std::memcpy(storage.back().get(), word.c_str(), word.size() + 1);
        argv.push_back(storage.back().get());
    }
    argv.push_back(nullptr);

    // "-": operands come back in order as code 1; ":": a missing value is ':'.
    std::string shortOptions = "-:";
    std::vector<option> longOptions;
    constexpr int kFirstCode = 256;
    const auto codeOf = [&](std::size_t i) {
        return defs[i].shortName != '\0' ? defs[i].shortName : kFirstCode + static_cast<int>(i);
    };
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const int hasArg = defs[i].takesValue() ? required_argument : no_argument;
        longOptions.push_back({defs[i].name, hasArg, nullptr, codeOf(i)});
        if (defs[i].shortName != '\0') {
            shortOptions += defs[i].shortName;
            if (defs[i].takesValue()) shortOptions += ':';
        }
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
    const auto defOf = [&](int code) -> const OptionDef* {
        for (std::size_t i = 0; i < defs.size(); ++i) {
            if (codeOf(i) == code) return &defs[i];
        }
        return nullptr;
    };

    const int argc = static_cast<int>(words.size());
    optind = 0;  // a fresh scan: glibc starts over
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1) return static_cast<std::size_t>(optind);
        if (code == 1) {
            if (!on.operand(optarg)) return static_cast<std::size_t>(optind - 1);
            continue;
        }
        if (code == ':') {
            const OptionDef* def = defOf(optopt);
            on.fail(std::string("--") + (def != nullptr ? def->name : "?") + " needs a value");
        }
        if (code == '?') {
            const OptionDef* def = optopt != 0 ? defOf(optopt) : nullptr;
            if (def != nullptr) on.fail(std::string("--") + def->name + " takes no value");
            if (optopt != 0) {
                std::string message = std::string("unknown option '-") + static_cast<char>(optopt) + "'";
                if (optopt >= '0' && optopt <= '9') {
                    message += " (an operand that begins with '-' goes after '--')";
                }
                on.fail(message);
            }
            const std::string word = argv[static_cast<std::size_t>(optind - 1)];
            const std::string candidates = ambiguity(defs, word);
            if (!candidates.empty()) on.fail("ambiguous option '" + word + "' (" + candidates + ")");
            on.fail("unknown option '" + word + "'");
        }
        const OptionDef* def = defOf(code);
        if (def != nullptr) on.option(*def, optarg != nullptr ? optarg : "");
    }
}

}  // namespace

const std::vector<OptionDef>& globalOptionDefs() { return kGlobalDefs; }

std::string optionLabel(const OptionDef& option) {
    std::string label = std::string("--") + option.name;
    if (option.takesValue()) label += std::string(" ") + option.placeholder;
    if (option.shortName != '\0') label = std::string("-") + option.shortName + ", " + label;
    return label;
}

bool mentionsJson(int argc, char** argv) {
    // As getopt_long takes it: "--json" or a prefix of it no other global
    // option shares ("--js").
    const auto isJson = [](const char* word) {
        if (std::strncmp(word, "--", 2) != 0 || word[2] == '\0') return false;
        const char* prefix = word + 2;
        const std::size_t length = std::strlen(prefix);
        if (length > std::strlen(kJson.name) || std::strncmp(kJson.name, prefix, length) != 0) return false;
        for (const OptionDef& def : kGlobalDefs) {
            if (!same(def, kJson) && std::strncmp(def.name, prefix, length) == 0) return false;
        }
        return true;
    };
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (isJson(argv[i])) return true;
    }
    return false;
}

CommandLine parseCommandLine(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    if (words.empty()) words.push_back("qeltcp");
    CommandLine line;
    // --dry-run may stand before the command too, as the global options do;
    // it goes to the command, which says so if it takes none.
    std::vector<OptionDef> defs = kGlobalDefs;
    defs.push_back(kDryRun);
    bool dryRun = false;
    Handlers on;
    on.option = [&](const OptionDef& def, const std::string& value) {
        if (same(def, kDryRun)) {
            dryRun = true;
        } else {
            applyGlobal(line.globals, def, value);
        }
    };
    on.operand = [](const std::string&) { return false; };
    on.fail = [](const std::string& message) {
        // Most likely a command's option put in front of the command.
        if (message.rfind("unknown option", 0) == 0) {
            throw UsageError(message + " before the command (a command's options follow it)");
        }
        throw UsageError(message);
    };
    const std::size_t at = scan(words, defs, on);
    if (at < words.size()) {
        line.command = words[at];
        line.args.assign(words.begin() + static_cast<std::ptrdiff_t>(at) + 1, words.end());
    }
    if (dryRun) line.args.insert(line.args.begin(), std::string("--") + kDryRun.name);
    return line;
}

CommandArgs parseCommandArgs(const ArgsShape& shape, const std::vector<std::string>& args, GlobalOptions& globals) {
    CommandArgs parsed;
    parsed.synopsis_ = shape.synopsis;
    for (const OptionDef& option : shape.options) parsed.accepted_.emplace_back(option.name);
    std::vector<OptionDef> defs = shape.options;
    defs.insert(defs.end(), kGlobalDefs.begin(), kGlobalDefs.end());

    std::vector<std::string> words = {shape.synopsis.substr(0, shape.synopsis.find(' '))};
    words.insert(words.end(), args.begin(), args.end());
    Handlers on;
    on.option = [&](const OptionDef& def, const std::string& value) {
        if (isGlobal(def)) {
            applyGlobal(globals, def, value);
        } else {
            parsed.values_.emplace(def.name, value);
        }
    };
    // A command that runs another takes it after "--" only.
    on.operand = [&](const std::string& operand) {
        if (shape.rest) parsed.fail("unexpected argument '" + operand + "' (the command goes after '--')");
        parsed.operands_.push_back(operand);
        return true;
    };
    on.fail = [&](const std::string& message) { parsed.fail(message); };
    const std::size_t at = scan(words, defs, on);
    const std::vector<std::string> after(words.begin() + static_cast<std::ptrdiff_t>(at), words.end());
    if (shape.rest) {
        parsed.rest_ = after;
    } else {
        parsed.operands_.insert(parsed.operands_.end(), after.begin(), after.end());
    }
    if (globals.help) return parsed;
    if (parsed.operands_.size() < shape.minOperands) parsed.fail("too few arguments");
    if (parsed.operands_.size() > shape.maxOperands) {
        parsed.fail("unexpected argument '" + parsed.operands_[shape.maxOperands] + "'");
    }
    return parsed;
}

std::optional<std::string> CommandArgs::value(const OptionDef& option) const {
    const std::vector<std::string> all = values(option);
    if (all.empty()) return std::nullopt;
    return all.back();
}

bool CommandArgs::takes(const OptionDef& option) const {
    return std::find(accepted_.begin(), accepted_.end(), option.name) != accepted_.end();
}

std::vector<std::string> CommandArgs::values(const OptionDef& option) const {
    if (!takes(option)) {
        throw std::logic_error(std::string("the command ") + synopsis_.substr(0, synopsis_.find(' ')) + " takes no --" +
                               option.name);
    }
    std::vector<std::string> all;
    const auto [first, last] = values_.equal_range(option.name);
    for (auto it = first; it != last; ++it) all.push_back(it->second);
    return all;
}

void CommandArgs::fail(const std::string& message) const {
    throw UsageError(message + " (usage: qeltcp " + synopsis_ + ")");
}

}  // namespace qeltcp

// The command line: global options, the subcommand, and each subcommand's
// own options and operands.
//
// Options are written "--name VALUE" or "--name=VALUE"; "--" ends them. A
// global option may stand before or after the subcommand.
#ifndef QELTCP_ARGS_H
#define QELTCP_ARGS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qeltcp {

struct GlobalOptions {
    std::string pluginPath;  // empty: the plug-in installed beside qeltcp
    bool json = false;
    std::optional<uint32_t> traceFlags;
    bool help = false;
    bool version = false;
};

struct CommandLine {
    GlobalOptions globals;
    std::string command;            // empty when none was given
    std::vector<std::string> args;  // everything after it but the global options
};

// Throws UsageError for a malformed global option.
CommandLine parseCommandLine(int argc, char** argv);

// An option, as its parser takes it and as --help and the synopsis show it.
struct OptionDef {
    const char* name;         // without the leading "--"
    const char* placeholder;  // the value's name, "ITEM"; nullptr for an option without one
    const char* help;         // its lines in --help, "\n" between them
    bool repeatable = false;  // may be given more than once, each value counting

    bool takesValue() const { return placeholder != nullptr; }
};

// The options that may stand anywhere on the line.
const std::vector<OptionDef>& globalOptionDefs();

// One subcommand's arguments, checked against its options and the number
// of operands it takes. Throws UsageError naming the first problem.
class CommandArgs {
public:
    // `synopsis` is the command's, as usage messages show it.
    CommandArgs(const std::string& synopsis, const std::vector<std::string>& args,
                const std::vector<OptionDef>& options, std::size_t minOperands,
                std::size_t maxOperands);

    bool has(const std::string& option) const { return values_.count(option) != 0; }
    // The last value given for the option; nullopt when it was not given.
    std::optional<std::string> value(const std::string& option) const;
    // Every value given for the option, in command-line order.
    std::vector<std::string> values(const std::string& option) const;
    const std::string& operand(std::size_t i) const { return operands_.at(i); }
    // Arguments after "--", for commands that run another command.
    const std::vector<std::string>& rest() const { return rest_; }

    // A usage error about this command: "gen: MESSAGE".
    [[noreturn]] void fail(const std::string& message) const;

private:
    void take(const std::vector<std::string>& args, const std::vector<OptionDef>& options);

    std::string synopsis_;
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> operands_;
    std::vector<std::string> rest_;
};

}  // namespace qeltcp

#endif

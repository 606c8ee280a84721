// The range-list options.
#include "range_options.h"

#include "bound_ports.h"

namespace qeltcp {

// Carries the options about taken ports from the command line to a finished list in three steps:
// the definitions to parse with, a request read from the parsed arguments, and the list built from
// that request. Sockets are looked up only in the last step.
std::vector<OptionDef> rangeOptionDefs(bool listening) {
    std::vector<OptionDef> defs = {{"taken", true}, {"taken-file", true}};
    if (listening) {
        // Both spellings are defined together, so a command accepts either one whatever its
        // default is.
        defs.push_back({"avoid-listening", false});
        defs.push_back({"no-avoid-listening", false});
    }
    return defs;
}

RangeRequest rangeRequestOf(const CommandArgs& args, bool avoidBoundByDefault) {
    RangeRequest request;
    request.taken = collectTaken(args.values("taken"), args.values("taken-file"));
    if (args.has("avoid-listening") && args.has("no-avoid-listening")) {
        args.fail("--avoid-listening and --no-avoid-listening exclude each other");
    }
    // An option that was given beats the default. With a default of true and neither option the
    // result is true, and --no-avoid-listening makes it false.
    request.avoidBound = args.has("avoid-listening") ||
                         (avoidBoundByDefault && !args.has("no-avoid-listening"));
    return request;
}

RangeList buildRangeList(const RangeRequest& request, std::string* origin) {
    RangeList list;
    addToList(list, request.taken);
    std::string given = request.taken.empty() ? "" : std::to_string(request.taken.size()) +
                                                       " given";
    // Stays empty unless bound ports were asked for. Once they were, even a count of 0 is
    // reported. Two given entries and one bound port read "2 given, and 1 port that sockets on
    // this machine are bound to".
    std::string bound;
    if (request.avoidBound) {
        const std::vector<PortRange> ranges = boundPortRanges();
        for (const PortRange& range : ranges) list.add("", range.low, range.high);
        const std::size_t count = portCount(ranges);
        bound = std::to_string(count) + (count == 1 ? " port" : " ports") +
                " that sockets on this machine are bound to";
    }
    *origin = given.empty() || bound.empty() ? given + bound : given + ", and " + bound;
    return list;
}

}  // namespace qeltcp

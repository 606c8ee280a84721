// The policy options.
#include "policy_options.h"

#include "errors.h"

namespace qeltcp {

// Turns the policy options of one run into a PolicyRequest. The options are checked against each
// other and the --avoid values parsed before the policy file is read; the file's settings are then
// the base on which the options are laid. The list returned here also drives the check that
// --plain stands alone.
std::vector<OptionDef> policyOptionDefs() {
    return {kAvoid, kAvoidEphemeral, kNoAvoidEphemeral, kNoReuse, kNoQuarantine, kPlain};
}

PolicyRequest policyRequestOf(const CommandArgs& args) {
    if (args.has(kAvoidEphemeral) && args.has(kNoAvoidEphemeral)) {
        args.fail("--avoid-ephemeral and --no-avoid-ephemeral exclude each other");
    }
    std::vector<PortRange> avoid;
    for (const std::string& value : args.values(kAvoid)) {
        try {
            const std::vector<PortRange> ranges = parsePortRanges(value);
            avoid.insert(avoid.end(), ranges.begin(), ranges.end());
        } catch (const UsageError& problem) {
            args.fail("--avoid '" + value + "': " + problem.what());
        }
    }
    PolicyRequest request;
    if (args.has(kPlain)) {
        // An option added to policyOptionDefs() is refused beside --plain without a change here.
        // kPlain is in that list itself and has to be skipped.
        for (const OptionDef& option : policyOptionDefs()) {
            if (std::string(option.name) != kPlain.name && args.has(option)) {
                args.fail(std::string("--plain and --") + option.name + " exclude each other");
            }
        }
        request.plain = true;
        return request;
    }
    request.policy = readPortPolicy();
    PortPolicy& policy = request.policy;
    // --avoid adds to the file's ranges, while the switches below replace its settings:
    // 50000-50099 in the file and --avoid 50050-50149 give 50000-50149.
    policy.avoid.insert(policy.avoid.end(), avoid.begin(), avoid.end());
    policy.avoid = joinedRanges(policy.avoid);
    if (args.has(kAvoidEphemeral)) policy.avoidEphemeral = true;
    if (args.has(kNoAvoidEphemeral)) policy.avoidEphemeral = false;
    if (args.has(kNoReuse)) policy.reusePrevious = false;
    if (args.has(kNoQuarantine)) policy.quarantineFreed = false;
    return request;
}

}  // namespace qeltcp

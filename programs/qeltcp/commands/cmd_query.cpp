// qeltcp query: the host's canonical name and address, a service's port.
#include "args.h"
#include "commands.h"
#include "lookups.h"
#include "value_checks.h"

namespace qeltcp {

// The record and the words are built side by side and must stay in step: with --service x --ipv4
// the words are query --service x --ipv4. An option not given adds no word and leaves its field as
// emptyRecord made it.
int queryCommand(const CommandArgs& parsed, Session& session) {
    // Without this check the else-if below would let --ipv4 win and drop --ipv6 silently.
    if (parsed.has(kIpv4) && parsed.has(kIpv6)) parsed.fail("--ipv4 and --ipv6 exclude each other");
    tcpipRecord record = emptyRecord();
    Words words = {"query"};
    if (const auto host = parsed.value(kHost)) {
        setField(record.hostName, checkHostName(*host));
        words.insert(words.end(), {"--host", *host});
    }
    if (const auto service = parsed.value(kService)) {
        setField(record.serviceName, checkServiceName("service name", *service));
        words.insert(words.end(), {"--service", *service});
    }
    if (parsed.has(kIpv4)) {
        record.protocol = CAPROIFTCP_PROTOCOL_IPV4;
        words.push_back("--ipv4");
    } else if (parsed.has(kIpv6)) {
        record.protocol = CAPROIFTCP_PROTOCOL_IPV6;
        words.push_back("--ipv6");
    }
    const CallReport report = callQuery(session, record, words);
    session.print(report);
    return session.finish(endingOfCall(report));
}

}  // namespace qeltcp

// caProIfTcpQuery: the host's canonical name and numeric address, and the
// TCP port under which the record's service name is registered.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "caproiftcp.h"
#include "common/field_text.h"
#include "interface/result_codes.h"
#include "interface/trace.h"
#include "ops/service_db.h"

using caproiftcp::trace::Frame;
using caproiftcp::trace::FunctionId;

namespace caproiftcp {
namespace {

enum Probe : int32_t {
    kProbeHostName = 10,
    kProbeResolvedName = 15,
    kProbeResolveCode = 17,
    kProbeNoCanonicalName = 20,
    kProbeNameInfoCode = 25,
    kProbeService = 30,
};

// A protocol other than the two constants is no error: AF_UNSPEC lets getaddrinfo return either
// family, and the first entry then decides which kind of address is reported.
int familyFor(uint8_t protocol) {
    if (protocol == CAPROIFTCP_PROTOCOL_IPV4) return AF_INET;
    if (protocol == CAPROIFTCP_PROTOCOL_IPV6) return AF_INET6;
    return AF_UNSPEC;
}

void probeHostName(const Frame& frame, int32_t probe, const tcpipRecord& rec) {
    frame.probe(probe, rec.hostName, static_cast<uint32_t>(strnlen(rec.hostName, sizeof rec.hostName)));
}

// The first resolved entry gives the canonical name and the address.
int32_t describeFirstEntry(tcpipRecord& rec, const addrinfo& first, const Frame& frame) {
    // A canonical name too long for hostName counts as none at all.
    if (first.ai_canonname == nullptr || !copyIfFits(rec.hostName, first.ai_canonname)) {
        probeHostName(frame, kProbeNoCanonicalName, rec);
        return kQueryUnresolved;
    }
    const int rc = getnameinfo(first.ai_addr, first.ai_addrlen, rec.hostAddress, sizeof rec.hostAddress, nullptr, 0,
                               NI_NUMERICHOST);
    if (rc != 0) {
        frame.probeWord(kProbeNameInfoCode, static_cast<int32_t>(rc));
        return kQueryAddressUnprintable;
    }
    return 0;
}

int32_t resolveHost(tcpipRecord& rec, const Frame& frame) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = familyFor(rec.protocol);
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_CANONNAME;

    const FieldText<sizeof rec.hostName> name(rec.hostName);
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        probeHostName(frame, kProbeResolvedName, rec);
        frame.probeWord(kProbeResolveCode, static_cast<int32_t>(rc));
        return kQueryUnresolved;
    }
    // The canonical name and address live in the list, so it is freed only after they are copied
    // out, whichever result comes back.
    const int32_t value = describeFirstEntry(rec, *list, frame);
    freeaddrinfo(list);
    return value;
}

int32_t queryHost(tcpipRecord& rec, const Frame& frame) {
    // An empty hostName asks for the local host; its name is written into the record and then
    // resolved like a given one.
    if (rec.hostName[0] == '\0') {
        const int rc = gethostname(rec.hostName, sizeof rec.hostName);
        // gethostname may leave a truncated name unterminated, so the last byte is set before
        // anything reads the field.
        rec.hostName[sizeof rec.hostName - 1] = '\0';
        if (rc != 0) {
            frame.probeWord(kProbeHostName, static_cast<int32_t>(rc));
            return kQueryHostNameUnavailable;
        }
    }
    return resolveHost(rec, frame);
}

int32_t queryPort(tcpipRecord& rec, const Frame& frame) {
    const FieldText<sizeof rec.serviceName> service(rec.serviceName);
    // No service name is no error: port keeps the 0 that query stored.
    if (service.empty()) return 0;
    if (!servicedb::tcpPort(service.c_str(), &rec.port)) {
        frame.probe(kProbeService, rec.serviceName, sizeof rec.serviceName);
        return kQueryServiceUnknown;
    }
    return 0;
}

int32_t query(tcpipRecord& rec, const Frame& frame) {
    rec.port = 0;
    std::memset(rec.hostAddress, 0, sizeof rec.hostAddress);
    const int32_t host = queryHost(rec, frame);
    // A host failure does not stop the port lookup; the two codes are added, so with host 0 the
    // result is queryPort's code alone.
    return host + queryPort(rec, frame);
}

}  // namespace
}  // namespace caproiftcp

extern "C" int32_t caProIfTcpQuery(tcpipRecord* record) {
    return caproiftcp::trace::traced(FunctionId::kQuery,
                                     [record](const Frame& frame) { return caproiftcp::query(*record, frame); });
}

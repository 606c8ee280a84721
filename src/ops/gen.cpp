// caProIfTcpGen: proposes a service name and a port for a new instance that
// are free both in the system's services database and in the host's range
// list. The database is asked first; the list search then carries the
// counter on and never asks the database again.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "caproiftcp.h"
#include "common/field_text.h"
#include "common/proposed_ports.h"
#include "interface/result_codes.h"
#include "interface/trace.h"
#include "ops/range_list.h"
#include "ops/service_db.h"

using caproiftcp::trace::Frame;
using caproiftcp::trace::FunctionId;

namespace caproiftcp {
namespace {

constexpr char kPrefix[] = "qelc";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr int32_t kNameCounterBound = 100;  // B, B0 .. B98
constexpr int32_t kFirstPort = static_cast<int32_t>(kGenFirstPort);
constexpr int32_t kPortCounterBound = static_cast<int32_t>(kGenLastPort) + 1;
constexpr int32_t kProbeCounter = 10;

// The name being tried, in a buffer as wide as serviceName: the base name B
// ("qelc" and the instance name), or B with a number at the base length.
struct Candidate {
    char text[CAPROIFTCP_SERVICE_NAME_FIELD];
    std::size_t baseLength;
};

static_assert(sizeof(Candidate::text) == sizeof(tcpipRecord::serviceName),
              "a candidate is as wide as the field it goes into");

// Builds B; an instance name too long for B to fit leaves no candidate.
int32_t startCandidate(Candidate& candidate, const tcpipRecord& rec) {
    std::memset(candidate.text, 0, sizeof candidate.text);
    const FieldText<sizeof rec.instanceName> instance(rec.instanceName);
    candidate.baseLength = kPrefixLength + instance.size();
    if (candidate.baseLength >= sizeof candidate.text) return kGenNoFreeName;
    std::memcpy(candidate.text, kPrefix, kPrefixLength);
    std::memcpy(candidate.text + kPrefixLength, instance.c_str(), instance.size() + 1);
    return 0;
}

// The current candidate is taken: writes the counter's number at the base
// length and counts on. The search is over when the counter reaches its
// bound, or when the number would not fit; numbers only grow longer, so
// then no later one fits either, and the counter stays at that number.
int32_t numberOn(Candidate& candidate, int32_t& counter) {
    char number[12];  // any int32_t with its sign and terminator
    const auto length = static_cast<std::size_t>(std::snprintf(number, sizeof number, "%d", counter));
    if (candidate.baseLength + length >= sizeof candidate.text) return kGenNoFreeName;
    std::memcpy(candidate.text + candidate.baseLength, number, length + 1);
    ++counter;
    return counter < kNameCounterBound ? 0 : kGenNoFreeName;
}

int32_t nameFromDatabase(Candidate& candidate, int32_t& counter) {
    while (servicedb::nameKnown(candidate.text)) {
        if (numberOn(candidate, counter) != 0) return kGenNoFreeName;
    }
    return 0;
}

// Every hit starts the walk again at the head, since the new candidate may
// be held by a node that the last walk had already passed.
int32_t nameFromList(Candidate& candidate, int32_t& counter, svceRangeRecord* head) {
    while (ranges::firstNamed(head, candidate.text) != nullptr) {
        if (numberOn(candidate, counter) != 0) return kGenNoFreeName;
    }
    return 0;
}

int32_t generateName(tcpipRecord& rec, const Frame& frame) {
    Candidate candidate;
    int32_t counter = 0;
    int32_t rc = startCandidate(candidate, rec);
    if (rc == 0) rc = nameFromDatabase(candidate, counter);
    if (rc == 0) rc = nameFromList(candidate, counter, rec.rangeList);
    if (rc != 0) {
        frame.probeWord(kProbeCounter, counter);
        return rc;
    }
    std::memcpy(rec.serviceName, candidate.text, sizeof rec.serviceName);
    return 0;
}

int32_t portFromDatabase(int32_t& port) {
    while (servicedb::portKnown(static_cast<uint32_t>(port))) {
        if (++port >= kPortCounterBound) return kGenNoFreePort;
    }
    return 0;
}

// A hit moves on by one port, not past the range, and walks from the head.
int32_t portFromList(int32_t& port, svceRangeRecord* head) {
    while (ranges::firstHolding(head, static_cast<uint32_t>(port)) != nullptr) {
        if (++port >= kPortCounterBound) return kGenNoFreePort;
    }
    return 0;
}

int32_t generatePort(tcpipRecord& rec, const Frame& frame) {
    int32_t port = kFirstPort;
    int32_t rc = portFromDatabase(port);
    if (rc == 0) rc = portFromList(port, rec.rangeList);
    if (rc != 0) {
        frame.probeWord(kProbeCounter, port);
        return rc;
    }
    rec.port = static_cast<uint32_t>(port);
    return 0;
}

int32_t gen(tcpipRecord& rec, const Frame& frame) {
    std::memset(rec.serviceName, 0, sizeof rec.serviceName);
    rec.port = 0;
    const int32_t rc = generateName(rec, frame);
    if (rc != 0) return rc;
    return generatePort(rec, frame);
}

}  // namespace
}  // namespace caproiftcp

extern "C" int32_t caProIfTcpGen(tcpipRecord* record) {
    return caproiftcp::trace::traced(FunctionId::kGen,
                                     [record](const Frame& frame) { return caproiftcp::gen(*record, frame); });
}

// caProIfTcpVerify: judges a proposed service name and port against the
// system's services database and the host's range list. The name is checked
// first; a name already defined with this very port ends the check.
#include "caproiftcp.h"
#include "common/field_text.h"
#include "interface/result_codes.h"
#include "interface/trace.h"
#include "ops/range_list.h"
#include "ops/service_db.h"

using caproiftcp::trace::Frame;
using caproiftcp::trace::FunctionId;

namespace caproiftcp {
namespace {

// 0, kVerifyNameDefinedWithPort or kVerifyNameInUse. Only the first node
// that carries the name decides; its range is looked at only then.
int32_t checkName(const char* name, uint32_t port, svceRangeRecord* head) {
    uint32_t registered = 0;
    if (servicedb::tcpPort(name, &registered)) {
        return registered == port ? kVerifyNameDefinedWithPort : kVerifyNameInUse;
    }
    if (servicedb::udpNameKnown(name)) return kVerifyNameInUse;
    svceRangeRecord* node = ranges::firstNamed(head, name);
    if (node == nullptr) return 0;
    return ranges::rangeHolds(*node, port) ? kVerifyNameDefinedWithPort : kVerifyNameInUse;
}

// 0, kVerifyPortInUse or kVerifyPortOutOfRange.
int32_t checkPort(uint32_t port, svceRangeRecord* head) {
    if (port > CAPROIFTCP_PORT_MAX) return kVerifyPortOutOfRange;
    if (servicedb::portKnown(port)) return kVerifyPortInUse;
    if (ranges::firstHolding(head, port) != nullptr) return kVerifyPortInUse;
    return 0;
}

int32_t verify(const tcpipRecord& rec) {
    const FieldText<sizeof rec.serviceName> name(rec.serviceName);
    const int32_t nameValue = checkName(name.c_str(), rec.port, rec.rangeList);
    if (nameValue == kVerifyNameDefinedWithPort) return nameValue;
    return nameValue + checkPort(rec.port, rec.rangeList);
}

}  // namespace
}  // namespace caproiftcp

extern "C" int32_t caProIfTcpVerify(tcpipRecord* record) {
    return caproiftcp::trace::traced(FunctionId::kVerify,
                                     [record](const Frame&) { return caproiftcp::verify(*record); });
}

// caProIfTcpAdd: puts the instance's line at the end of /etc/services. A
// name that the services database has on another port moves: its first line
// of that port is commented out, and the new line is appended.
#include "caproiftcp.h"
#include "common/field_text.h"
#include "interface/result_codes.h"
#include "interface/trace.h"
#include "ops/service_db.h"
#include "ops/services_edit.h"

using caproiftcp::trace::Frame;
using caproiftcp::trace::FunctionId;

namespace caproiftcp {
namespace {

enum Probe : int32_t {
    kProbePortOutOfRange = 10,
    kProbeReader = 20,
    kProbeWriter = 30,
};

// Reads, edits and writes the file: the finding plus the reader's, the
// edit's or the writer's code. A name that moves has its first "tcp" line
// written with the registered port commented out, if there is one.
int32_t editFile(const tcpipRecord& rec, const char* name, int32_t finding, uint32_t registered, const Frame& frame) {
    const auto edit = [&](svceRecord* list) {
        svceRecord* oldLine = nullptr;
        if (finding == kAddMovedFromOtherPort) {
            oldLine = firstEntry(list, [&](const svceRecord& e) {
                return passesNameRule(e, name) && passesPortTextRule(e, registered) && passesProtocolRule(e);
            });
        }
        return ListEdit{finding, replaceEntry(list, oldLine, &rec)};
    };
    const auto probe = [&frame](EditStage stage, int32_t code) {
        frame.probeWord(stage == EditStage::kRead ? kProbeReader : kProbeWriter, code);
    };
    ServicesEdit file;
    return file.apply(finding, edit, probe);
}

int32_t add(const tcpipRecord& rec, const Frame& frame) {
    if (rec.port > CAPROIFTCP_PORT_MAX) {
        frame.probe(kProbePortOutOfRange, &rec.port, sizeof rec.port);
        return kAddPortOutOfRange;
    }
    const FieldText<sizeof rec.serviceName> name(rec.serviceName);
    uint32_t registered = 0;
    if (!servicedb::tcpPort(name.c_str(), &registered)) return editFile(rec, name.c_str(), 0, 0, frame);
    if (registered == rec.port) return kAddAlreadyRegistered;
    return editFile(rec, name.c_str(), kAddMovedFromOtherPort, registered, frame);
}

}  // namespace
}  // namespace caproiftcp

extern "C" int32_t caProIfTcpAdd(tcpipRecord* record) {
    return caproiftcp::trace::traced(FunctionId::kAdd,
                                     [record](const Frame& frame) { return caproiftcp::add(*record, frame); });
}

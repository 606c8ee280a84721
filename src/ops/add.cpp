// caProIfTcpAdd: puts the instance's line at the end of /etc/services. A
// name that the services database has on another port moves: its first line
// of that port is commented out, and the new line is appended.
#include "caproiftcp.h"
#include "common/field_text.h"
#include "interface/result_codes.h"
#include "interface/trace.h"
#include "ops/service_db.h"
#include "ops/services_edit.h"
#include "services/entry_edit.h"

using caproiftcp::trace::Frame;
using caproiftcp::trace::FunctionId;

namespace caproiftcp {
namespace {

enum Probe : int32_t {
    kProbePortOutOfRange = 10,
    kProbeReader = 20,
    kProbeWriter = 30,
};

// Comments out the name's first "tcp" line written with the registered
// port, if there is one. 0, or kReaderNoMemoryForNode.
int32_t commentOutRegistered(svceRecord* list, const char* name, uint32_t registered) {
    svceRecord* old = firstEntry(list, [&](const svceRecord& e) {
        return passesNameRule(e, name) && passesPortTextRule(e, registered) &&
               passesProtocolRule(e);
    });
    if (old == nullptr) return 0;
    return caProIfTcpCommentOutEntry(old);
}

// The edits of the list: 0, or kReaderNoMemoryForNode with nothing to
// install.
int32_t editList(ServicesEdit& file, const tcpipRecord& rec, const char* name, int32_t finding,
                 uint32_t registered) {
    // Composed before anything is commented out, so that no memory for it
    // leaves the file as it was.
    svceRecord* entry = caProIfTcpComposeEntry(&rec);
    if (entry == nullptr) return kReaderNoMemoryForNode;
    if (finding == kAddMovedFromOtherPort && commentOutRegistered(file.list(), name, registered) != 0) {
        caProIfTcpFreeMemory(&entry);
        return kReaderNoMemoryForNode;
    }
    caProIfTcpAppendEntry(file.list(), entry);
    return 0;
}

// Reads, edits and writes the file: the finding plus the reader's or the
// writer's code.
int32_t editFile(const tcpipRecord& rec, const char* name, int32_t finding, uint32_t registered,
                 const Frame& frame) {
    ServicesEdit file;
    const int32_t readCode = file.read();
    if (readCode != 0) {
        frame.probeWord(kProbeReader, readCode);
        return finding + readCode;
    }
    const int32_t editCode = editList(file, rec, name, finding, registered);
    if (editCode != 0) return finding + editCode;
    const int32_t writeCode = file.write();
    if (writeCode != 0) frame.probeWord(kProbeWriter, writeCode);
    return finding + writeCode;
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
    return caproiftcp::trace::traced(FunctionId::kAdd, [record](const Frame& frame) {
        return caproiftcp::add(*record, frame);
    });
}

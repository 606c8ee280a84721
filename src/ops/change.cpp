// caProIfTcpChange: moves an instance's line from the old record's name and
// port to the new record's. The file is edited only when the old line is
// there exactly once and the new line at most once; otherwise it is
// installed again unchanged, and the findings say why.
#include <cstring>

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

using Name = FieldText<CAPROIFTCP_SERVICE_NAME_FIELD>;

// An entry's line: its name and port, "tcp".
struct Wanted {
    const char* name;
    uint32_t port;

    bool matches(const svceRecord& e) const {
        return passesNameRule(e, name) && passesPortNumberRule(e, port) && passesProtocolRule(e);
    }
};

struct Counts {
    int32_t oldLines;
    int32_t newLines;
};

int32_t findings(const Counts& counts) {
    int32_t value = 0;
    if (counts.oldLines == 0) value += kChangeOldEntryMissing;
    if (counts.newLines == 1) value += kChangeNewLineOnce;
    if (counts.oldLines > 1 || counts.newLines > 1) value += kChangeLinesDoubled;
    return value;
}

// The old line is commented out and, when the new one is not there yet, the
// new one appended, only when the old line is there exactly once and the
// new line at most once; otherwise the file is installed unchanged.
int32_t editFile(const Wanted& old, const Wanted& wanted, const tcpipRecord& newRec) {
    const auto edit = [&](svceRecord* list) {
        const Counts counts{
            countEntries(list, [&](const svceRecord& e) { return old.matches(e); }),
            countEntries(list, [&](const svceRecord& e) { return wanted.matches(e); }),
        };
        if (counts.oldLines != 1 || counts.newLines > 1) return ListEdit{findings(counts), 0};
        svceRecord* oldLine = firstEntry(list, [&](const svceRecord& e) { return old.matches(e); });
        const tcpipRecord* appended = counts.newLines == 0 ? &newRec : nullptr;
        return ListEdit{findings(counts), replaceEntry(list, oldLine, appended)};
    };
    ServicesEdit file;
    return file.apply(0, edit);
}

int32_t change(const tcpipRecord& oldRec, const tcpipRecord& newRec) {
    const Name oldName(oldRec.serviceName);
    const Name newName(newRec.serviceName);
    if (std::strcmp(oldName.c_str(), newName.c_str()) == 0 && oldRec.port == newRec.port) {
        return kChangeSameEntry;
    }
    uint32_t registered = 0;
    if (!servicedb::tcpPort(oldName.c_str(), &registered)) return kChangeOldEntryMissing;
    if (registered != oldRec.port) return kChangeOldPortDiffers;
    if (newRec.port > CAPROIFTCP_PORT_MAX) return kChangePortOutOfRange;
    return editFile({oldName.c_str(), oldRec.port}, {newName.c_str(), newRec.port}, newRec);
}

}  // namespace
}  // namespace caproiftcp

extern "C" int32_t caProIfTcpChange(tcpipRecord* oldRecord, tcpipRecord* newRecord) {
    return caproiftcp::trace::traced(FunctionId::kChange, [oldRecord, newRecord](const Frame&) {
        return caproiftcp::change(*oldRecord, *newRecord);
    });
}

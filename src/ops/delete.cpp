// caProIfTcpDelete: comments out the instance's line. The line is known by
// its service name and "tcp" alone, whatever its port, and is commented out
// only when the file holds exactly one; otherwise the file is installed
// again unchanged, and the finding says why.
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

int32_t finding(int32_t lines) {
    if (lines == 0) return kDeleteNoEntry;
    return lines > 1 ? kDeleteSeveralLines : 0;
}

int32_t editFile(const char* name) {
    const auto isInstanceLine = [name](const svceRecord& e) {
        return passesNameRule(e, name) && passesProtocolRule(e);
    };
    const auto edit = [&](svceRecord* list) {
        const int32_t lines = countEntries(list, isInstanceLine);
        if (lines != 1) return ListEdit{finding(lines), 0};
        // With one such line, the first one found is the one counted.
        svceRecord* instanceLine = firstEntry(list, isInstanceLine);
        return ListEdit{finding(lines), replaceEntry(list, instanceLine, nullptr)};
    };
    ServicesEdit file;
    return file.apply(0, edit);
}

int32_t deleteEntry(const tcpipRecord& rec) {
    const FieldText<sizeof rec.serviceName> name(rec.serviceName);
    uint32_t registered = 0;
    if (!servicedb::tcpPort(name.c_str(), &registered)) return kDeleteNoEntry;
    return editFile(name.c_str());
}

}  // namespace
}  // namespace caproiftcp

extern "C" int32_t caProIfTcpDelete(tcpipRecord* record) {
    return caproiftcp::trace::traced(FunctionId::kDelete,
                                     [record](const Frame&) { return caproiftcp::deleteEntry(*record); });
}

// caProIfTcpComposeEntry: the line that the library writes for an instance.
#include <cstdio>
#include <cstdlib>

#include "common/composed_line.h"
#include "common/field_text.h"
#include "services/entry_edit.h"
#include "services/entry_line.h"

namespace caproiftcp {
namespace {

std::size_t composeLine(const tcpipRecord& record, char (&text)[kComposedLineMax + 1]) {
    const FieldText<sizeof record.serviceName> name(record.serviceName);
    int length = std::snprintf(text, sizeof text, "%-*s%u/tcp", static_cast<int>(kNameColumn), name.c_str(),
                               static_cast<unsigned>(record.port));
    if (record.suppressComment == 0) {
        const FieldText<sizeof record.instanceName> instance(record.instanceName);
        length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "%s%s", kInstanceComment,
                                instance.c_str());
    }
    return static_cast<std::size_t>(length);
}

}  // namespace

svceRecord* caProIfTcpComposeEntry(const tcpipRecord* record) {
    char text[kComposedLineMax + 1];
    const std::size_t length = composeLine(*record, text);
    svceRecord* entry = newEntry();
    if (entry == nullptr) return nullptr;
    // A line longer than `line` holds is kept whole, as a long line read is.
    if (setEntryLine(*entry, text, length) != 0) {
        std::free(entry);
        return nullptr;
    }
    return entry;
}

}  // namespace caproiftcp

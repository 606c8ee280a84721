// caProIfTcpAppendEntry: a new entry always becomes the last line.
#include "services/entry_edit.h"

namespace caproiftcp {

void caProIfTcpAppendEntry(svceRecord* list, svceRecord* entry) {
    svceRecord* last = list;
    while (last->next != nullptr) last = last->next;
    last->next = entry;
}

}  // namespace caproiftcp

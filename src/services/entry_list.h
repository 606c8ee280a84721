// Building the list of entries from the text of the services file.
#ifndef CAPROIFTCP_ENTRY_LIST_H
#define CAPROIFTCP_ENTRY_LIST_H

#include <cstddef>
#include <cstdint>

#include "services/svce_record.h"

namespace caproiftcp {

// Makes one node per line of the `size` characters at `text` (size > 0) and
// sets *list to the first node as soon as it exists. A last line without a
// newline is a line too. 0, or kReaderNoMemoryForNode: *list is then left
// unset when the first node failed, and null with everything released when
// a later one did.
int32_t buildEntryList(const char* text, std::size_t size, svceRecord** list);

}  // namespace caproiftcp

#endif

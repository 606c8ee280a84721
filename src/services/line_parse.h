// Splitting one line of the services file into the fields of its entry.
#ifndef CAPROIFTCP_LINE_PARSE_H
#define CAPROIFTCP_LINE_PARSE_H

#include "services/svce_record.h"

namespace caproiftcp {

// Fills name, port, proto and rest of a zero-filled entry from the whole
// line [begin, end), stopping at the first step that does not apply.
void parseEntryLine(svceRecord& entry, const char* begin, const char* end);

}  // namespace caproiftcp

#endif

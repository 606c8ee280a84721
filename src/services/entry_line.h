// The text of an entry's line: `line` holds it whole when it fits, and a
// heap copy holds it whole when it does not.
#ifndef CAPROIFTCP_ENTRY_LINE_H
#define CAPROIFTCP_ENTRY_LINE_H

#include <cstddef>

#include "services/svce_record.h"

namespace caproiftcp {

// A new entry, every byte zero (so every field empty and `next` null); null
// when there is no memory for it.
svceRecord* newEntry();

// The entry's whole line, zero-terminated.
const char* entryText(const svceRecord& entry);

// Sets the entry's line to the `length` characters at `text`, which need not
// be terminated. Returns 0, or -1 when a line too long for `line` finds no
// memory for its heap copy; the entry is unchanged then.
int setEntryLine(svceRecord& entry, const char* text, std::size_t length);

// Makes `whole`, a terminated heap text longer than `line` holds, the
// entry's line. The entry owns it from then on.
void adoptLongLine(svceRecord& entry, char* whole);

}  // namespace caproiftcp

#endif

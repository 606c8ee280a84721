// Editing the list of entries between a read and a write: recognising an
// instance's entry, commenting an entry out, composing an instance's new
// entry and appending it. No edit removes or reorders an entry.
//
//     svceRecord* entry = caProIfTcpComposeEntry(&record);   // before any edit
//     if (entry == nullptr) ...                              // no memory
//     for (svceRecord* e = list; e != nullptr; e = e->next) {
//         if (passesNameRule(*e, name) && passesPortNumberRule(*e, port) &&
//             passesProtocolRule(*e)) {
//             if (caProIfTcpCommentOutEntry(e) != 0) ...     // no memory
//             break;
//         }
//     }
//     caProIfTcpAppendEntry(list, entry);
#ifndef CAPROIFTCP_ENTRY_EDIT_H
#define CAPROIFTCP_ENTRY_EDIT_H

#include <cstdint>

#include "caproiftcp.h"
#include "common/instance_comment.h"
#include "services/svce_record.h"

namespace caproiftcp {

// A new entry for the record, owned by the caller until it is appended: its
// line is serviceName in a 16-character column, port ("%u"), "/tcp" and,
// when suppressComment is 0, the instance comment and instanceName. Every
// other field is empty. Null when there is no memory for it.
svceRecord* caProIfTcpComposeEntry(const tcpipRecord* record);

// Links `entry` behind the last entry of the list that begins at `list`.
void caProIfTcpAppendEntry(svceRecord* list, svceRecord* entry);

// Puts "#" in front of the entry's whole line; nothing of the line is lost.
// Only the line changes. 0, or kReaderNoMemoryForNode when a line that grows
// too long for `line` finds no memory for its copy (the entry is unchanged).
int32_t caProIfTcpCommentOutEntry(svceRecord* entry);

// The matching rules: exact comparisons, case counting.

// name equals serviceName.
bool passesNameRule(const svceRecord& entry, const char* serviceName);
// port equals `port` as "%u" writes it: no leading zeros, no blanks.
bool passesPortTextRule(const svceRecord& entry, uint32_t port);
// port, read as atoi reads it, equals `port`.
bool passesPortNumberRule(const svceRecord& entry, uint32_t port);
// port as the port-number rule reads it, into *port; false for a negative
// number, which matches no port.
bool portNumberOf(const svceRecord& entry, uint32_t* port);
// proto is "tcp".
bool passesProtocolRule(const svceRecord& entry);

}  // namespace caproiftcp

#endif

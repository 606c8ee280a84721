// The services-file functions that the plug-in exports beside its entry
// points, under their C++ names. None of them traces.
//
// An editing operation uses them in this order:
//
//     char servicesPath[kPathBufferSize] = {};
//     char backupPath[kPathBufferSize] = {};
//     svceRecord* list;
//     int32_t rc = caProIfTcpReadFile(servicesPath, backupPath, &list);
//     if (rc != 0) return rc;            // nothing to release
//     ... edit the list (entry_edit.h) ...
//     return caProIfTcpWriteFile(servicesPath, backupPath, &list);  // releases it
#ifndef CAPROIFTCP_SERVICES_FILE_H
#define CAPROIFTCP_SERVICES_FILE_H

#include <cstdint>

#include "caproiftcp.h"
#include "services/svce_record.h"

// Exported by the plug-in's own build (CAPROIFTCP_BUILDING); a plain
// declaration where the same sources are built into another program.
#if defined(CAPROIFTCP_BUILDING)
#define CAPROIFTCP_SERVICES_EXPORT __attribute__((visibility("default")))
#else
#define CAPROIFTCP_SERVICES_EXPORT
#endif

// Reads /etc/services whole into a list of one node per line and writes a
// backup copy of it to a free /tmp/services.N. 0: servicesPath holds
// "/etc/services", backupPath the backup copy's path and *list the first
// node. Otherwise one of the reader's codes 5 to 13, with nothing left to
// release.
CAPROIFTCP_SERVICES_EXPORT int32_t caProIfTcpReadFile(char* servicesPath, char* backupPath, svceRecord** list);

// Writes the list to a new copy, releases it, and has the copy command
// install the copy; after an installation it removes both copies. 0 or 16:
// installed. Otherwise one of the writer's codes or the command's status.
// *list is null afterwards, whatever the result. servicesPath is ignored.
CAPROIFTCP_SERVICES_EXPORT int32_t caProIfTcpWriteFile(char* servicesPath, char* backupPath, svceRecord** list);

// Releases every node of the list, last to first, and sets *list to null.
CAPROIFTCP_SERVICES_EXPORT void caProIfTcpFreeMemory(svceRecord** list);

#endif

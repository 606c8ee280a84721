// Temporary copies of a list: /tmp/services.0 to /tmp/services.999, each
// created exclusively and never writable by group or others, holding each
// entry's line followed by a newline.
#ifndef CAPROIFTCP_TEMP_COPY_H
#define CAPROIFTCP_TEMP_COPY_H

#include <cstdio>

#include "services/svce_record.h"

namespace caproiftcp {

// How writing a temporary copy ended.
enum TempCopyOutcome : int {
    kTempCopyDone = 0,
    kTempCopyNoFreeName = 1,   // all 1000 names taken, or a probe would not close
    kTempCopyNotCreated = 2,   // creating the free name failed
    kTempCopyWriteFailed = 3,  // a line or its newline was not written
    kTempCopyCloseFailed = 4,
};

// Creates a copy of the list at a free name, which `path` (kPathBufferSize
// characters) holds afterwards, or the last candidate tried when none was
// free. Every outcome above; the copy is closed in every case.
int writeTempCopy(char* path, const svceRecord* head);

// Fills `path` with a free temporary name and creates that file exclusively
// for writing: kTempCopyDone with *stream open, kTempCopyNoFreeName or
// kTempCopyNotCreated.
int caProIfTcpCreateTempCopy(char* path, std::FILE** stream);

// Writes the list that begins at `head` to `stream`, each line followed by a
// newline: kTempCopyDone or kTempCopyWriteFailed. The stream stays open.
int caProIfTcpWriteLines(std::FILE* stream, const svceRecord* head);

}  // namespace caproiftcp

#endif

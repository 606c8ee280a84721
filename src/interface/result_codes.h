// Result codes: every value that an entry point, the services-file reader
// and writer, or the copy command can give. They are part of the interface:
// each keeps its number for good, and none is reused for another meaning.
//
// Lookup operations add up condition values below 16. Editing operations
// add a finding (a multiple of 256) to the reader's or writer's code, which
// is below 256; so a result splits into its parts without ambiguity.
#ifndef CAPROIFTCP_RESULT_CODES_H
#define CAPROIFTCP_RESULT_CODES_H

#include <cstdint>

namespace caproiftcp {

// caProIfTcpQuery: conditions, added up.
enum QueryCondition : int32_t {
    kQueryHostNameUnavailable = 1,  // the local host name could not be fetched
    kQueryServiceUnknown = 2,       // serviceName names no TCP service
    kQueryUnresolved = 4,           // no resolution, or no canonical name
    kQueryAddressUnprintable = 8,   // the address did not fit as numeric text
};

// caProIfTcpGen: one outcome.
enum GenResult : int32_t {
    kGenNoFreeName = 1,  // none of B, B0 .. B98 was free
    kGenNoFreePort = 2,  // none of 50000 .. 65533 was free
};

// caProIfTcpVerify: conditions, added up.
enum VerifyCondition : int32_t {
    kVerifyNameDefinedWithPort = 1,  // the pair is in place already
    kVerifyNameInUse = 2,            // the name is in use otherwise
    kVerifyPortInUse = 4,
    kVerifyPortOutOfRange = 8,  // above 65534
};

// Services-file reader: 0 or one of these.
enum ReaderCode : int32_t {
    kReaderCannotOpen = 5,
    kReaderIncompleteRead = 6,  // also an empty file, or one with a NUL byte
    kReaderCloseFailed = 7,
    kReaderNoMemoryForText = 8,
    kReaderNoMemoryForNode = 9,
    kReaderNoFreeTempName = 10,
    kReaderBackupNotCreated = 11,
    kReaderBackupWriteFailed = 12,
    kReaderBackupCloseFailed = 13,
};

// Services-file writer: 0, 16, one of these, or the copy command's status.
enum WriterCode : int32_t {
    kWriterInstalledUnchanged = 16,  // the copy command's status 16
    kWriterNoFreeTempName = 32,
    kWriterCopyNotCreated = 48,
    kWriterCopyWriteFailed = 64,
    kWriterCopyCloseFailed = 80,
    kWriterNoAccessToken = 96,
    kWriterCopyNotRemoved = 112,
    kWriterCommandKilled = 128,
    kWriterBackupNotRemoved = 144,
    kWriterShellFailed = 255,
};

// Findings of the editing operations, multiples of 256.
enum EditFinding : int32_t {
    kChangeSameEntry = 0x100,         // change: old and new are one entry
    kAddAlreadyRegistered = 0x200,    // add: the name has this port already
    kAddMovedFromOtherPort = 0x400,   // add: the name had another port
    kChangeNewLineOnce = 0x400,       // change: the new line was there once
    kDeleteNoEntry = 0x800,           // delete: no "tcp" entry of the name
    kAddPortOutOfRange = 0x1000,      // add: port above 65534
    kChangeOldEntryMissing = 0x1000,  // change: old name or line not there
    kDeleteSeveralLines = 0x1000,     // delete: two or more lines
    kChangeOldPortDiffers = 0x2000,   // change: the old name has another port
    kChangeLinesDoubled = 0x4000,     // change: old or new line twice or more
    kChangePortOutOfRange = 0x8000,   // change: new port above 65534
};

// Exit statuses of the copy command qelcacpy. After 4 the operation can be
// run again at once (it reads the changed file anew); after 14, later.
// 14 and 15 keep clear of the reader's codes, which an add's result may
// hold in the same place.
enum CopyStatus : int32_t {
    kCopyInstalled = 0,
    kCopyUsage = 1,
    kCopyAccessDenied = 2,  // the token, or the caller is neither root nor in the token file's group
    kCopyBadSource = 3,
    kCopyConflict = 4,  // the services file changed since the copy was taken
    kCopyIoFailure = 5,
    kCopyBusy = 14,     // another installer held the lock past the wait's deadline
    kCopyBadLine = 15,  // more lines added or commented out than one copy may, or an added line
                        // that is not an entry, a comment or blank
    kCopyUnchanged = 16,
};

// The split of an editing operation's result.
inline constexpr int32_t finding(int32_t result) { return result & ~0xFF; }
inline constexpr int32_t fileCode(int32_t result) { return result & 0xFF; }

}  // namespace caproiftcp

#endif

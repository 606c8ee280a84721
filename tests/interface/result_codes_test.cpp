// The numbers of the result codes. Hosts, scripts and stored logs know the
// codes by number, so a number never changes; every other test writes the
// codes by name.
#include "interface/result_codes.h"

namespace {

using namespace caproiftcp;

// Pins the result codes to their numbers at compile time, so a changed value stops the build and
// nothing has to run. The groups follow the operations that return the codes. The query codes here
// and the verify codes below are single bits from 1 to 8, so a sum such as 6 splits in one way
// only, into 2 and 4.
static_assert(kQueryHostNameUnavailable == 1);
static_assert(kQueryServiceUnknown == 2);
static_assert(kQueryUnresolved == 4);
static_assert(kQueryAddressUnprintable == 8);

static_assert(kGenNoFreeName == 1);
static_assert(kGenNoFreePort == 2);

static_assert(kVerifyNameDefinedWithPort == 1);
static_assert(kVerifyNameInUse == 2);
static_assert(kVerifyPortInUse == 4);
static_assert(kVerifyPortOutOfRange == 8);

// The reader's codes run from 5 to 13, below the writer's lowest code, 16, so the two groups do
// not overlap.
static_assert(kReaderCannotOpen == 5);
static_assert(kReaderIncompleteRead == 6);
static_assert(kReaderCloseFailed == 7);
static_assert(kReaderNoMemoryForText == 8);
static_assert(kReaderNoMemoryForNode == 9);
static_assert(kReaderNoFreeTempName == 10);
static_assert(kReaderBackupNotCreated == 11);
static_assert(kReaderBackupWriteFailed == 12);
static_assert(kReaderBackupCloseFailed == 13);

// Apart from 255, the writer's codes are multiples of 16, from 16 to 144.
static_assert(kWriterInstalledUnchanged == 16);
static_assert(kWriterNoFreeTempName == 32);
static_assert(kWriterCopyNotCreated == 48);
static_assert(kWriterCopyWriteFailed == 64);
static_assert(kWriterCopyCloseFailed == 80);
static_assert(kWriterNoAccessToken == 96);
static_assert(kWriterCopyNotRemoved == 112);
static_assert(kWriterCommandKilled == 128);
static_assert(kWriterBackupNotRemoved == 144);
static_assert(kWriterShellFailed == 255);

// These codes are single bits from 0x100 upwards, clear of the low byte that holds the reader's
// and writer's codes.
static_assert(kChangeSameEntry == 0x100);
static_assert(kAddAlreadyRegistered == 0x200);
static_assert(kAddMovedFromOtherPort == 0x400);
// The add and change codes share 0x400, and add, change and delete share 0x1000, so a number can
// be read only together with the operation that returned it.
static_assert(kChangeNewLineOnce == 0x400);
static_assert(kDeleteNoEntry == 0x800);
static_assert(kAddPortOutOfRange == 0x1000);
static_assert(kChangeOldEntryMissing == 0x1000);
static_assert(kDeleteSeveralLines == 0x1000);
static_assert(kChangeOldPortDiffers == 0x2000);
static_assert(kChangeLinesDoubled == 0x4000);
static_assert(kChangePortOutOfRange == 0x8000);

static_assert(kCopyInstalled == 0);
static_assert(kCopyUsage == 1);
static_assert(kCopyAccessDenied == 2);
static_assert(kCopyBadSource == 3);
static_assert(kCopyConflict == 4);
static_assert(kCopyIoFailure == 5);
static_assert(kCopyBusy == 14);
static_assert(kCopyBadLine == 15);
static_assert(kCopyUnchanged == 16);

}  // namespace

// Full file systems. With /tmp full, writing the backup copy or the new
// copy fails and the add says which with the reader's or the writer's
// code; with /etc full, the copy command cannot write the new services file
// and says so. Either way /etc/services and its backup are as they were,
// and once there is room again the same add goes through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "edit_fixture.h"
#include "full_file_system.h"
#include "hosts.h"
#include "interface/result_codes.h"
#include "sandbox_env.h"
#include "services_api.h"
#include "services_data.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

constexpr const char* kSmall = "ssh\t22/tcp\n";  // written when its copy is closed
constexpr const char* kEarlier = "# an earlier services file\n";

// Larger than the stream buffer of a copy (64 KiB), so that its copy is
// written while the lines are.
std::string bigFile() { return readFile(servicesDataPath("freebsd.services")); }

std::size_t pagesOf(const std::string& text) {
    return (text.size() + FullFileSystem::kPage - 1) / FullFileSystem::kPage;
}

struct DiskCase {
    const char* title;
    const char* dir;
    std::string services;
    FullFileSystem::Shortage shortage;
    bool roomForOneCopy;  // pages for the backup copy stay free
    int32_t result;
    std::size_t copiesLeft;
};

class FullDiskTest : public EditTest {};

TEST_F(FullDiskTest, NothingIsReplacedWhenThereIsNoRoom) {
    QELTEST_NEED_SERVICES_DATA();
    using F = FullFileSystem;
    const std::string big = bigFile();
    const DiskCase cases[] = {
        {"/tmp without blocks, backup flushed on closing", "/tmp", kSmall, F::kNoBlocks, false,
         kReaderBackupCloseFailed, 1},
        {"/tmp without blocks, backup flushed while writing", "/tmp", big, F::kNoBlocks, false,
         kReaderBackupWriteFailed, 1},
        {"/tmp without inodes", "/tmp", big, F::kNoInodes, false, kReaderBackupNotCreated, 0},
        {"/tmp with room for the backup only, copy flushed on closing", "/tmp", kSmall, F::kSomePages, true,
         kWriterCopyCloseFailed, 2},
        {"/tmp with room for the backup only, copy flushed while writing", "/tmp", big, F::kSomePages, true,
         kWriterCopyWriteFailed, 2},
        {"/etc without blocks", "/etc", big, F::kNoBlocks, false, kCopyIoFailure, 2},
        {"/etc without inodes", "/etc", big, F::kNoInodes, false, kCopyIoFailure, 2},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.title);
        services::removeTempCopies();
        given(c.services);
        writeEtcFile("services-", kEarlier);
        // The copy command creates its lock file once; it must not need an inode here.
        writeEtcFile("services.lock", "");
        HostRecord rec = record("qelcdb1", 50001);
        {
            const FullFileSystem full(c.dir, c.shortage, c.roomForOneCopy ? pagesOf(c.services) : 0);
            ASSERT_EQ(full.error(), "");
            const Aftermath after = add(rec);
            EXPECT_EQ(after.result, c.result);
            EXPECT_EQ(after.services, c.services);
            EXPECT_EQ(readFile("/etc/services-"), kEarlier);
            EXPECT_EQ(after.copies.size(), c.copiesLeft);
            for (const char* work : {"/etc/services+", "/etc/services-+"}) {
                EXPECT_EQ(access(work, F_OK), -1) << work << ": a work file stayed in /etc";
            }
        }
        services::removeTempCopies();
        const Aftermath after = add(rec);
        EXPECT_EQ(after.result, 0);
        EXPECT_EQ(after.services, c.services + instanceLine("qelcdb1", 50001, "db1") + "\n");
    }
}

}  // namespace

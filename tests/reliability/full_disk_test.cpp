// Full file systems. With /tmp full, writing the backup copy or the new
// copy fails and the add says which with the reader's or the writer's
// code; with /etc full, the copy command cannot write the new services file
// and says so. Either way /etc/services and its backup are as they were,
// and once there is room again the same add goes through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "case_names.h"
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

using qeltest::cases::operator<<;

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
    bool big;  // bigFile(), or kSmall
    FullFileSystem::Shortage shortage;
    bool roomForOneCopy;  // pages for the backup copy stay free
    int32_t result;
    std::size_t copiesLeft;
};

using F = FullFileSystem;

const DiskCase kDiskCases[] = {
    {"/tmp without blocks, backup flushed on closing", "/tmp", false, F::kNoBlocks, false, kReaderBackupCloseFailed, 1},
    {"/tmp without blocks, backup flushed while writing", "/tmp", true, F::kNoBlocks, false, kReaderBackupWriteFailed,
     1},
    {"/tmp without inodes", "/tmp", true, F::kNoInodes, false, kReaderBackupNotCreated, 0},
    {"/tmp with room for the backup only, copy flushed on closing", "/tmp", false, F::kSomePages, true,
     kWriterCopyCloseFailed, 2},
    {"/tmp with room for the backup only, copy flushed while writing", "/tmp", true, F::kSomePages, true,
     kWriterCopyWriteFailed, 2},
    {"/etc without blocks", "/etc", true, F::kNoBlocks, false, kCopyIoFailure, 2},
    {"/etc without inodes", "/etc", true, F::kNoInodes, false, kCopyIoFailure, 2},
};

class FullDiskTest : public EditTest, public testing::WithParamInterface<DiskCase> {};

TEST_P(FullDiskTest, NothingIsReplacedWhenThereIsNoRoom) {
    const DiskCase& c = GetParam();
    if (c.big) {
        QELTEST_NEED_SERVICES_DATA();
    }
    const std::string services = c.big ? bigFile() : kSmall;
    given(services);
    writeEtcFile("services-", kEarlier);
    // The copy command creates its lock file once; it must not need an inode here.
    writeEtcFile("services.lock", "");
    HostRecord rec = record("qelcdb1", 50001);
    {
        const FullFileSystem full(c.dir, c.shortage, c.roomForOneCopy ? pagesOf(services) : 0);
        ASSERT_EQ(full.error(), "");
        const Aftermath after = add(rec);
        EXPECT_EQ(after.result, c.result);
        EXPECT_EQ(after.services, services);
        EXPECT_EQ(readFile("/etc/services-"), kEarlier);
        EXPECT_EQ(after.copies.size(), c.copiesLeft);
        for (const char* work : {"/etc/services+", "/etc/services-+"}) {
            EXPECT_EQ(access(work, F_OK), -1) << work << ": a work file stayed in /etc";
        }
    }
    services::removeTempCopies();
    const Aftermath after = add(rec);
    EXPECT_EQ(after.result, 0);
    EXPECT_EQ(after.services, services + instanceLine("qelcdb1", 50001, "db1") + "\n");
}

INSTANTIATE_TEST_SUITE_P(, FullDiskTest, testing::ValuesIn(kDiskCases), ByTitle());

}  // namespace

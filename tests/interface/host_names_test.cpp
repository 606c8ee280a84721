// A host may define functions of the names the plug-in exports: its own
// build of the services functions, say, exported from the program. The
// plug-in's calls of its own functions, and the entry table it fills, must
// still reach the plug-in's, never the host's. This program is such a host:
// it defines and exports (ENABLE_EXPORTS) an entry point and the three
// services functions, each counting its calls.
#include <gtest/gtest.h>

#include <string>

#include "caproiftcp.h"
#include "edit_fixture.h"
#include "plugin.h"
#include "services/svce_record.h"

namespace {

int g_hostCalls = 0;

}  // namespace

// The host's own functions of the plug-in's names, which the plug-in must
// pass by.
extern "C" int32_t caProIfTcpAdd(tcpipRecord* /*record*/) {
    ++g_hostCalls;
    return -1;
}
int32_t caProIfTcpReadFile(char* /*servicesPath*/, char* /*backupPath*/, svceRecord** /*list*/) {
    ++g_hostCalls;
    return 13;
}
int32_t caProIfTcpWriteFile(char* /*servicesPath*/, char* /*backupPath*/, svceRecord** /*list*/) {
    ++g_hostCalls;
    return 144;
}
void caProIfTcpFreeMemory(svceRecord** /*list*/) { ++g_hostCalls; }

using namespace qeltest;

namespace {

class HostNamesTest : public EditTest {};

TEST_F(HostNamesTest, ThePluginsCallsOfItsOwnFunctionsStayInThePlugin) {
    given("ftp\t\t21/tcp\n");
    const proIfTable& table = Plugin::get().table();
    EXPECT_EQ(reinterpret_cast<void*>(table.add), Plugin::get().symbol("caProIfTcpAdd"));
    EXPECT_NE(reinterpret_cast<void*>(table.add), reinterpret_cast<void*>(&caProIfTcpAdd))
        << "the table holds the host's function";

    HostRecord rec = record("qelcdb1", 50001);
    const Aftermath after = add(rec);
    EXPECT_EQ(after.result, 0);
    EXPECT_EQ(after.services,
              "ftp\t\t21/tcp\n"
              "qelcdb1         50001/tcp   # Connection port for QEL instance db1\n");
    EXPECT_TRUE(after.copies.empty());
    EXPECT_EQ(g_hostCalls, 0) << "the plug-in called the host's functions of its names";
}

}  // namespace

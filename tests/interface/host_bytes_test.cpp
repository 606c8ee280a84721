// No entry point touches a byte that belongs to the host: neither in the
// request record nor in the nodes of its range list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugin.h"
#include "records.h"
#include "sandbox_env.h"
#include "trace_recorder.h"

using namespace qeltest;

namespace {

TEST(HostBytes, UntouchedByEveryEntryPoint) {
    writeEtcFile("services", "qelcdb1\t50001/tcp\n");
    const proIfTable table = Plugin::get().table();
    using Op = int32_t (*)(tcpipRecord*);
    const struct {
        const char* name;
        Op op;
    } ops[] = {
        {"caProIfTcpQuery", table.query}, {"caProIfTcpGen", table.gen},
        {"caProIfTcpVerify", table.verify}, {"caProIfTcpAdd", table.add},
        {"caProIfTcpDelete", table.del},
    };
    for (const uint32_t flags : {0u, 0xFFFFFFFFu}) {
        TraceRecorder::reset(flags);
        for (const auto& c : ops) {
            SCOPED_TRACE(c.name);
            HostRecord rec;
            HostRangeNode first("qelcdb2", 50000, 0), second("", 50001, 50002);
            first->next = second.get();
            rec->rangeList = first.get();
            rec.setInstance("db1");
            rec.setService("qelcdb9");
            rec->port = 65535;  // refused by the editing operations: nothing is written
            const std::vector<unsigned char> before = rec.hostBytes();
            c.op(&rec.rec());
            EXPECT_EQ(rec.hostBytes(), before);
            EXPECT_TRUE(first.hostBytesIntact());
            EXPECT_TRUE(second.hostBytesIntact());
            EXPECT_EQ(rec->rangeList, first.get());
            EXPECT_EQ(first->next, second.get());
        }
        {
            HostRecord oldRec, newRec;
            oldRec.setService("qelcdb9");
            newRec.setService("qelcdb9");
            newRec.setInstance("db9");
            const auto oldBefore = oldRec.hostBytes();
            const auto newBefore = newRec.hostBytes();
            table.change(&oldRec.rec(), &newRec.rec());
            EXPECT_EQ(oldRec.hostBytes(), oldBefore);
            EXPECT_EQ(newRec.hostBytes(), newBefore);
        }
    }
}

}  // namespace

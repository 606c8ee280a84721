// Start and end of use, and the entry table as a host sees it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "plugin.h"
#include "records.h"
#include "trace_recorder.h"

using namespace qeltest;

namespace {

// Looks up entry points by their exported names and checks the table that caProIfTcpInit fills
// against those exports, slot by slot. It then checks a repeated start, the bytes around the
// table, the end of use under several trace flags, and that a query gives the same result and
// record through the table as by name. The comparison reads the table as eight pointers in the
// order of kSlotNames, so a changed layout needs both changed together.
std::vector<void*> slots(const proIfTable& table) {
    std::vector<void*> out(8);
    std::memcpy(out.data(), &table, sizeof table);
    return out;
}

const char* const kSlotNames[8] = {"caProIfTcpInit", "caProIfTcpQuery",  "caProIfTcpGen",    "caProIfTcpVerify",
                                   "caProIfTcpAdd",  "caProIfTcpChange", "caProIfTcpDelete", "caProIfTcpTerm"};

TEST(Init, FillsEverySlotWithItsEntryPoint) {
    auto init = entryPoint<int32_t (*)(void*, proIfTable*)>("caProIfTcpInit");
    ASSERT_NE(init, nullptr);
    proIfTable table;
    // A fill other than zero, so that a slot init leaves unwritten fails the comparison with its
    // export.
    std::memset(&table, 0xEE, sizeof table);
    EXPECT_EQ(init(nullptr, &table), 0);
    const std::vector<void*> filled = slots(table);
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(kSlotNames[i]);
        void* exported = Plugin::get().symbol(kSlotNames[i]);
        ASSERT_NE(exported, nullptr) << "not exported";
        EXPECT_EQ(filled[i], exported);
    }
}

TEST(Init, SecondCallLeavesTheTableAsItWas) {
    auto init = entryPoint<int32_t (*)(void*, proIfTable*)>("caProIfTcpInit");
    proIfTable table;
    std::memset(&table, 0, sizeof table);
    ASSERT_EQ(init(nullptr, &table), 0);
    proIfTable again = table;
    int ignored = 0;
    // The first call passed null as the first argument and this one passes a valid pointer; the
    // table must come out the same.
    EXPECT_EQ(init(&ignored, &again), 0);
    EXPECT_EQ(std::memcmp(&table, &again, sizeof table), 0);
}

TEST(Init, WritesNothingAroundTheTable) {
    auto init = entryPoint<int32_t (*)(void*, proIfTable*)>("caProIfTcpInit");
    // The table starts 32 bytes into the block, which leaves 32 guard bytes on either side of it.
    unsigned char block[sizeof(proIfTable) + 64];
    std::memset(block, 0x5A, sizeof block);
    ASSERT_EQ(init(nullptr, reinterpret_cast<proIfTable*>(block + 32)), 0);
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(block[i], 0x5A) << i;
    for (std::size_t i = 32 + sizeof(proIfTable); i < sizeof block; ++i) EXPECT_EQ(block[i], 0x5A) << i;
}

class TermTest : public testing::TestWithParam<uint32_t> {};

TEST_P(TermTest, AnswersZeroWithTracingOnOrOff) {
    auto term = entryPoint<int32_t (*)()>("caProIfTcpTerm");
    TraceRecorder::reset(GetParam());
    EXPECT_EQ(term(), 0);
}

std::string byFlags(const testing::TestParamInfo<uint32_t>& flags) {
    // The longest name, Flags0xffffffff, has 15 characters and fills the buffer together with its
    // terminator.
    char name[16];
    std::snprintf(name, sizeof name, "Flags0x%x", flags.param);
    return name;
}

INSTANTIATE_TEST_SUITE_P(, TermTest, testing::Values(0u, 0x402u, 0xFFFFFFFFu), byFlags);

TEST(Table, SlotOneIsTheQueryByName) {
    auto byName = entryPoint<int32_t (*)(tcpipRecord*)>("caProIfTcpQuery");
    const proIfTable table = Plugin::get().table();
    HostRecord a, b;
    a.setService("no-such-service");
    b.setService("no-such-service");
    const int32_t viaTable = table.query(&a.rec());
    const int32_t direct = byName(&b.rec());
    EXPECT_EQ(viaTable, direct);
    EXPECT_EQ(std::memcmp(&a.rec(), &b.rec(), sizeof(tcpipRecord)), 0);
}

}  // namespace

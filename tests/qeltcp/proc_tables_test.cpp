// What qeltcp reads from /proc: the ports that sockets listen on, for
// --avoid-listening where netlink cannot be used, and the ephemeral port
// range with its reserved ports, for the note on a proposed port. Fixture
// directories stand in for /proc/net and /proc/sys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ephemeral.h"
#include "ephemeral_notice.h"
#include "listening_ports.h"

namespace qeltcp {

bool operator==(const PortRange& a, const PortRange& b) { return a.low == b.low && a.high == b.high; }

namespace {

class ProcTablesTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qeltcp-proc.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

    std::string put(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::system(("mkdir -p $(dirname " + path + ")").c_str());
        std::ofstream(path) << text;
        return path;
    }

    std::string dir_;
};

const char* const kHeading = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid\n";

TEST_F(ProcTablesTest, ListeningPortsOfTheTcpTablesThatAreThere) {
    // tcp: ports 0x1F90 (8080) and 0xC351 (50001) listening (state 0A);
    // 0xC350 (50000) connected, which is no listener; port 0, which no
    // socket is bound to; a line too short to hold an address.
    put("net/tcp", std::string(kHeading) +
                       "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0\n"
                       "   1: 00000000:C351 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0\n"
                       "   2: 00000000:C350 0100007F:9C40 01 00000000:00000000 00:00000000 00000000 0\n"
                       "   3: 00000000:0000 00000000:0000 0A 00000000:00000000 00:00000000 00000000 0\n"
                       "   4:\n");
    // tcp6, with the long IPv6 address: 50002 joins 50001, 8080 is there
    // twice. udp is not read: a udp socket does not keep a port from a
    // listener.
    put("net/tcp6", std::string(kHeading) +
                        "   0: 00000000000000000000000000000000:C352 "
                        "00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 0\n"
                        "   1: 00000000000000000000000001000000:1F90 "
                        "00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 0\n");
    put("net/udp",
        std::string(kHeading) + "   0: 00000000:C353 00000000:0000 07 00000000:00000000 00:00000000 00000000 0\n");
    const std::vector<PortRange> ranges = rangesOf(listeningPortsOfProc(dir_ + "/net"));
    EXPECT_EQ(ranges, (std::vector<PortRange>{{8080, 8080}, {50001, 50002}}));
    EXPECT_EQ(portCount(ranges), 3u);
    // A machine without IPv6 has no tcp6, and one without /proc nothing.
    std::remove((dir_ + "/net/tcp6").c_str());
    EXPECT_EQ(rangesOf(listeningPortsOfProc(dir_ + "/net")), (std::vector<PortRange>{{8080, 8080}, {50001, 50001}}));
    EXPECT_TRUE(listeningPortsOfProc(dir_ + "/nothing").empty());
}

TEST_F(ProcTablesTest, EphemeralSettingsAndTheNoteOnAPort) {
    EXPECT_FALSE(readEphemeralSettings(dir_).has_value());
    put("net/ipv4/ip_local_port_range", "32768\t60999\n");
    const std::optional<EphemeralSettings> bare = readEphemeralSettings(dir_);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->low, 32768u);
    EXPECT_EQ(bare->high, 60999u);
    EXPECT_EQ(bare->reserved, "");

    put("net/ipv4/ip_local_reserved_ports", "8080,50010-50020\n");
    const std::optional<EphemeralSettings> settings = readEphemeralSettings(dir_);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->reserved, "8080,50010-50020");

    const std::vector<std::pair<uint32_t, bool>> notes = {
        {32767, false}, {32768, true}, {50000, true}, {50010, false}, {50015, false},
        {50020, false}, {50021, true}, {60999, true}, {61000, false},
    };
    for (const auto& [port, noted] : notes) {
        EXPECT_EQ(ephemeralNotice(*settings, port).has_value(), noted) << port;
    }
    // The kernel takes the list whole, so the command keeps what is there.
    const std::optional<Notice> notice = ephemeralNotice(*settings, 50000);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->kind, "ephemeral-port");
    EXPECT_EQ(notice->command, "sysctl -w net.ipv4.ip_local_reserved_ports=8080,50000,50010-50020");
    EXPECT_EQ(ephemeralNotice(*settings, 50021)->command,
              "sysctl -w net.ipv4.ip_local_reserved_ports=8080,50010-50021");
    EXPECT_EQ(ephemeralNotice(*bare, 50000)->command, "sysctl -w net.ipv4.ip_local_reserved_ports=50000");
}

TEST(ReservedPortsTest, ListItemsThatAreNoNumbersArePassedOver) {
    EXPECT_TRUE(listHolds("x,50000", 50000));
    EXPECT_TRUE(listHolds("50000-x,50005", 50005));
    EXPECT_FALSE(listHolds("50000-x", 50000));
    EXPECT_FALSE(listHolds("", 50000));
}

}  // namespace
}  // namespace qeltcp

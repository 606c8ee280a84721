// The kernel's lists of ports as qeltcp reads and writes them, and the
// drop-in of qeltcp reserve: its text read back, and the list that reserve
// sets from the running one, the drop-in before and the live instance
// ports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "port_list.h"
#include "reserve_drop_in.h"

namespace {

using qeltcp::DropIn;
using qeltcp::parseDropIn;
using qeltcp::parsePortList;
using qeltcp::portListText;
using qeltcp::PortRange;
using qeltest::cases::operator<<;

// One row for parsePortList and portListText: the text goes in through the first, and what it
// yields must come out of the second as the normal form, sorted and with touching or overlapping
// ranges merged.
struct ListCase {
    const char* title;
    std::string text;
    std::string normal;  // as written back
    // False does not mean that nothing was read: the items that could be read are still expected
    // in the normal form.
    bool wellFormed;
};

// The malformed rows fix how much a bad item costs: that item alone is dropped, whole.
// "50000-,50005" leaves 50005 and not 50000, and "50010-50000,8080" leaves 8080 without turning
// the range round.
const ListCase kLists[] = {
    {"none", "", "", true},
    {"a newline alone, as the kernel shows none", "\n", "", true},
    {"one port", "50000", "50000", true},
    {"ranges in order", "8080,50000-50009\n", "8080,50000-50009", true},
    {"ports out of order and neighbours joined", "50002,50000,50001,8080", "8080,50000-50002", true},
    {"overlapping ranges", "50000-50005,50003-50010", "50000-50010", true},
    {"port 0 and the highest port", "0,65535", "0,65535", true},
    {"blanks around items", " 8080 , 9000-9001 ", "8080,9000-9001", true},
    {"a port above the highest", "65536,8080", "8080", false},
    {"a range backwards", "50010-50000,8080", "8080", false},
    {"a word", "x,50000", "50000", false},
    {"a range with no end", "50000-,50005", "50005", false},
    {"a sign", "+50000", "", false},
    {"an empty item", "8080,,9000", "8080,9000", false},
};

class PortListTest : public testing::TestWithParam<ListCase> {};

TEST_P(PortListTest, ReadsAndWritesTheKernelsForm) {
    const ListCase& c = GetParam();
    // Starts as the opposite of what is expected, so a parse that never sets the flag fails the
    // row.
    bool wellFormed = !c.wellFormed;
    const std::vector<PortRange> ranges = parsePortList(c.text, &wellFormed);
    EXPECT_EQ(portListText(ranges), c.normal);
    EXPECT_EQ(wellFormed, c.wellFormed);
    // Written back, it reads as itself.
    EXPECT_EQ(portListText(parsePortList(c.normal)), c.normal);
}

INSTANTIATE_TEST_SUITE_P(, PortListTest, testing::ValuesIn(kLists), qeltest::ByTitle());

// The two lists overlap in 50005-50009. United, 50000-50009 and 50005-50020 become one range;
// taken from each other, the first keeps 50000-50004 and the second 50010-50020. 65535 is in the
// second list only and 8080 in the first only, so each survives its own subtraction.
TEST(PortSetsTest, UnitedAndWithout) {
    const std::vector<PortRange> a = parsePortList("8080,50000-50009");
    const std::vector<PortRange> b = parsePortList("50005-50020,65535");
    EXPECT_EQ(portListText(qeltcp::unitedRanges(a, b)), "8080,50000-50020,65535");
    EXPECT_EQ(portListText(qeltcp::rangesWithout(a, b)), "8080,50000-50004");
    EXPECT_EQ(portListText(qeltcp::rangesWithout(b, a)), "50010-50020,65535");
    EXPECT_EQ(portListText(qeltcp::rangesWithout(a, a)), "");
    // The upper end of a range belongs to it: 50009 is held, the port after it is not.
    EXPECT_TRUE(qeltcp::rangesHold(a, 50009));
    EXPECT_FALSE(qeltcp::rangesHold(a, 50010));
}

TEST(DropInTest, ItsTextReadsBackAsWhatItWasWrittenFor) {
    // The first list is everything to reserve, the second the part of it that belongs to
    // instances; 8080 is in the first alone.
    const std::string text = qeltcp::dropInText(parsePortList("8080,50000-50001"), parsePortList("50000-50001"));
    // The newlines on both sides make the setting a whole line of its own, with some other line
    // ahead of it.
    EXPECT_NE(text.find("\nnet.ipv4.ip_local_reserved_ports = 8080,50000-50001\n"), std::string::npos) << text;
    const DropIn read = parseDropIn(text);
    ASSERT_TRUE(read.setting.has_value());
    EXPECT_EQ(portListText(*read.setting), "8080,50000-50001");
    EXPECT_TRUE(read.settingWellFormed);
    ASSERT_TRUE(read.instancePorts.has_value());
    EXPECT_EQ(portListText(*read.instancePorts), "50000-50001");
    // With nothing to reserve, both are there and empty.
    const DropIn empty = parseDropIn(qeltcp::dropInText({}, {}));
    // Present but empty differs from absent: a drop-in without a readable list of instance ports
    // reads back as nullopt, as the next test shows.
    ASSERT_TRUE(empty.setting && empty.instancePorts);
    EXPECT_TRUE(empty.setting->empty() && empty.instancePorts->empty());
}

TEST(DropInTest, ReadAsSysctlReadsIt) {
    // The last setting counts; "/" for "." and a "-" in front are sysctl.d's
    // forms of the key; comments of either kind and other keys are passed over.
    const DropIn read = parseDropIn(
        "; a comment\n"
        "net.ipv4.ip_local_reserved_ports = 1\n"
        "net.ipv4.ip_local_port_range = 32768 60999\n"
        "  -net/ipv4/ip_local_reserved_ports=8080, 9000-9001  \n");
    ASSERT_TRUE(read.setting.has_value());
    // Port 1 from the earlier line is gone, so a later setting replaces the one before and is not
    // united with it. The blank after the comma does no harm.
    EXPECT_EQ(portListText(*read.setting), "8080,9000-9001");
    EXPECT_FALSE(read.instancePorts.has_value());
    EXPECT_FALSE(parseDropIn("# nothing\n").setting.has_value());
    // The two lines fail differently: a bad item in the setting clears settingWellFormed, while an
    // instance list with nothing readable counts as not there at all.
    const DropIn bad = parseDropIn("net.ipv4.ip_local_reserved_ports = 8080,x\n# instance ports: y\n");
    EXPECT_FALSE(bad.settingWellFormed);
    EXPECT_FALSE(bad.instancePorts.has_value());
}

// One call of reservedAfter: the ports reserved now, less those the old drop-in names as instance
// ports, joined with the live ones.
struct AfterCase {
    const char* title;
    std::string running;
    std::optional<std::string> dropIn;  // the drop-in before; nullopt for none
    std::string live;
    std::string after;
};

// Second row traced: 8080,50000-50002 less 50000-50002 leaves 8080, and the live 50000 and 50002
// join it, so 50001 goes. In the third row 9000 stays because the old drop-in does not name it as
// an instance port.
const AfterCase kAfter[] = {
    {"no drop-in: what is reserved stays, the instances' ports join it", "8080", std::nullopt, "50000-50001",
     "8080,50000-50001"},
    {"a port the drop-in held for an instance that has it no more goes", "8080,50000-50002",
     "# instance ports: 50000-50002\nnet.ipv4.ip_local_reserved_ports = 8080,50000-50002\n", "50000,50002",
     "8080,50000,50002"},
    {"ports reserved since the drop-in was written stay", "8080,9000,50000", "# instance ports: 50000\n", "50000",
     "8080,9000,50000"},
    {"a drop-in that does not say which are the instances' takes nothing away", "8080,50000",
     "net.ipv4.ip_local_reserved_ports = 8080,50000\n", "", "8080,50000"},
    {"an instance port that the running system lacks joins", "", "# instance ports: 50000\n", "50000", "50000"},
    {"nothing at all", "", std::nullopt, "", ""},
};

class ReservedAfterTest : public testing::TestWithParam<AfterCase> {};

TEST_P(ReservedAfterTest, KeepsWhatIsReservedBesides) {
    const AfterCase& c = GetParam();
    std::optional<DropIn> old;
    // Without a drop-in, old stays nullopt, which is not the same input as a drop-in that lacks
    // the instance line; the first and fourth rows expect both to remove nothing.
    if (c.dropIn) old = parseDropIn(*c.dropIn);
    EXPECT_EQ(portListText(qeltcp::reservedAfter(parsePortList(c.running), old, parsePortList(c.live))), c.after);
}

INSTANTIATE_TEST_SUITE_P(, ReservedAfterTest, testing::ValuesIn(kAfter), qeltest::ByTitle());

}  // namespace

// caProIfTcpQuery against the sandbox's resolver and services database, with
// the C library calls that fixtures cannot make fail interposed.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "case_names.h"
#include "interface/result_codes.h"
#include "libc_fakes.h"
#include "plugin.h"
#include "records.h"
#include "sandbox_env.h"
#include "trace_recorder.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

// Calls the plug-in's query on a record and checks what it puts into hostName, hostAddress and
// port, which probes it raises and which C library calls it makes. QueryTest holds the record and
// the shared checks; some tests use the sandbox's resolver as it is, others replace a single call
// through libc::fakes(). The path under test is to fetch the local name if no host is given,
// resolve it, turn the first address into text, free the list and then look up the service. Host
// and service failures are independent, so their codes add up.
constexpr const char* kServices =
    "# fixture\n"
    "qelcdb1\t\t50001/tcp\t# the instance\n"
    "qelcdb1\t\t50001/udp\n"
    "udponly\t\t50002/udp\n"
    "topport\t\t65535/tcp\n";

// A numeric IPv6 address whose text with its scope needs more than 39
// characters.
constexpr const char* kLongAddress = "fe80:1111:2222:3333:4444:5555:6666:7777%lo";

class QueryTest : public testing::Test {
protected:
    void SetUp() override {
        writeEtcFile("services", kServices);
        libc::reset();
        TraceRecorder::reset(0x8);
    }

    int32_t query() {
        const std::vector<unsigned char> before = rec_.hostBytes();
        const int32_t result = Plugin::get().table().query(&rec_.rec());
        // hostBytes() does not include the output fields, since query rewrites hostName,
        // hostAddress and port; it covers what query must leave alone.
        EXPECT_EQ(rec_.hostBytes(), before) << "host's bytes changed";
        return result;
    }

    std::vector<int32_t> probes() const {
        std::vector<int32_t> numbers;
        for (const TraceEvent& e : TraceRecorder::of(TraceEvent::kError)) numbers.push_back(e.probe);
        return numbers;
    }

    // Every list that getaddrinfo handed out was freed once, and before the
    // service lookup.
    void expectListsFreedOnce() const {
        const libc::ResolverLog& log = libc::resolverLog();
        // Comparing the two logs catches a list that was leaked as well as one freed twice. With
        // no list handed out both are empty and the check passes.
        EXPECT_EQ(log.freed, log.returned);
        const auto& calls = libc::callOrder();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i] != "getservbyname") continue;
            for (std::size_t j = i + 1; j < calls.size(); ++j) EXPECT_NE(calls[j], "freeaddrinfo");
        }
    }

    HostRecord rec_;
};

// Looks at the whole field, where a string comparison would stop at the first zero and miss old
// bytes behind it.
bool allZero(const char* field, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (field[i] != '\0') return false;
    }
    return true;
}

// addressAfter has three meanings: a text to match, "" for a field of zeros, and a null pointer
// where the content is left open and only its termination is checked.
struct OutcomeCase {
    const char* title;
    uint8_t protocol;
    const char* host;     // "" for the local host
    const char* service;  // "" for no port lookup
    int32_t result;
    const char* hostAfter;
    const char* addressAfter;  // "" for all zero
    uint32_t portAfter;
    std::vector<int32_t> probes;
};

// A host that fails to resolve does not stop the port lookup: v6only with protocol 9 gives
// kQueryUnresolved, keeps the name as given and still returns port 50001. An unknown service adds
// its code, and probe 30 comes last. The long address is 39 characters plus "%lo", 42 in all,
// which a field of 40 bytes cannot take; that gives kQueryAddressUnprintable and probe 25, not the
// unresolved code.
const OutcomeCase kOutcomes[] = {
    {"local host and a known service", 0, "", "qelcdb1", 0, "qelhost.example.test", "192.0.2.10", 50001, {}},
    {"local host and an unknown service",
     0,
     "",
     "nosuch",
     kQueryServiceUnknown,
     "qelhost.example.test",
     "192.0.2.10",
     0,
     {30}},
    {"a service known only under udp",
     0,
     "",
     "udponly",
     kQueryServiceUnknown,
     "qelhost.example.test",
     "192.0.2.10",
     0,
     {30}},
    {"no service asked", 0, "", "", 0, "qelhost.example.test", "192.0.2.10", 0, {}},
    {"the highest port", 0, "", "topport", 0, "qelhost.example.test", "192.0.2.10", 65535, {}},
    {"a given host name", 0, "v4only", "qelcdb1", 0, "v4only.example.test", "198.51.100.4", 50001, {}},
    {"a given numeric address", 0, "198.51.100.4", "", 0, "198.51.100.4", "198.51.100.4", 0, {}},
    {"IPv6 only, IPv6 host", 10, "v6only", "", 0, "v6only.example.test", "2001:db8::6", 0, {}},
    {"IPv4 only, IPv4 host", 9, "v4only", "", 0, "v4only.example.test", "198.51.100.4", 0, {}},
    {"IPv4 only, IPv6-only host", 9, "v6only", "qelcdb1", kQueryUnresolved, "v6only", "", 50001, {15, 17}},
    {"IPv6 only, IPv4-only host", 10, "v4only", "", kQueryUnresolved, "v4only", "", 0, {15, 17}},
    {"an unresolvable host and a known service",
     0,
     "no-such-host",
     "qelcdb1",
     kQueryUnresolved,
     "no-such-host",
     "",
     50001,
     {15, 17}},
    {"an unresolvable host and an unknown service",
     0,
     "no-such-host",
     "nosuch",
     kQueryUnresolved + kQueryServiceUnknown,
     "no-such-host",
     "",
     0,
     {15, 17, 30}},
    {"an address too long for the field",
     10,
     kLongAddress,
     "qelcdb1",
     kQueryAddressUnprintable,
     kLongAddress,
     nullptr,
     50001,
     {25}},
    {"an address too long and an unknown service",
     10,
     kLongAddress,
     "nosuch",
     kQueryAddressUnprintable + kQueryServiceUnknown,
     kLongAddress,
     nullptr,
     0,
     {25, 30}},
};

class OutcomeTest : public QueryTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(OutcomeTest, AgainstTheRealResolver) {
    const OutcomeCase& c = GetParam();
    rec_->protocol = c.protocol;
    rec_.setHost(c.host);
    rec_.setService(c.service);
    rec_->port = 4242;  // left from an earlier call: never returned
    // Old content in the address makes a field that query did not set visible; the rows without an
    // address expect zeros over all of it.
    std::memset(rec_->hostAddress, 'x', sizeof rec_->hostAddress);

    EXPECT_EQ(query(), c.result);
    EXPECT_STREQ(rec_->hostName, c.hostAfter);
    // The null test has to come first, because the next branch dereferences addressAfter.
    if (c.addressAfter == nullptr) {
        // What the failed conversion left; it ends within the field.
        EXPECT_LT(strnlen(rec_->hostAddress, sizeof rec_->hostAddress), sizeof rec_->hostAddress);
    } else if (*c.addressAfter == '\0') {
        EXPECT_TRUE(allZero(rec_->hostAddress, sizeof rec_->hostAddress));
    } else {
        EXPECT_STREQ(rec_->hostAddress, c.addressAfter);
    }
    EXPECT_EQ(rec_->port, c.portAfter);
    EXPECT_STREQ(rec_->serviceName, c.service);
    EXPECT_EQ(rec_->protocol, c.protocol);
    EXPECT_EQ(probes(), c.probes);
    EXPECT_EQ(libc::resolverLog().gethostnameCalls, *c.host == '\0' ? 1 : 0);
    expectListsFreedOnce();
}

INSTANTIATE_TEST_SUITE_P(, OutcomeTest, testing::ValuesIn(kOutcomes), ByTitle());

TEST_F(QueryTest, ProbesCarryTheirData) {
    rec_.setHost("no-such-host");
    rec_.setService("nosuch");
    ASSERT_EQ(query(), kQueryUnresolved + kQueryServiceUnknown);
    const auto errors = TraceRecorder::of(TraceEvent::kError);
    ASSERT_EQ(errors.size(), 3u);
    // The comparison covers the length too, so the host name must arrive without its terminator,
    // unlike the service name in the third probe.
    EXPECT_EQ(std::string(errors[0].data.begin(), errors[0].data.end()), "no-such-host");
    EXPECT_EQ(errors[1].word(), EAI_NONAME);
    // The whole service name field, terminator and the zeros behind it included.
    EXPECT_EQ(errors[2].data, std::vector<unsigned char>(rec_->serviceName, rec_->serviceName + 15));
    for (const TraceEvent& e : errors) EXPECT_EQ(e.functionId, 0x1B4000C7u);
}

// The record's protocol and the address family that the lookup asks for.
struct Hint {
    const char* title;
    uint8_t protocol;
    int family;
};

// Of the values tried, only 9 and 10 select a family; 0, 1 and 255 leave the choice to the
// resolver.
const Hint kHints[] = {
    {"protocol 0: either family", 0, AF_UNSPEC},
    {"protocol 1: either family", 1, AF_UNSPEC},
    {"protocol 9: IPv4", 9, AF_INET},
    {"protocol 10: IPv6", 10, AF_INET6},
    {"protocol 255: either family", 255, AF_UNSPEC},
};

class HintTest : public QueryTest, public testing::WithParamInterface<Hint> {};

TEST_P(HintTest, LookupHints) {
    rec_->protocol = GetParam().protocol;
    rec_.setHost("dual");
    query();
    const libc::ResolverLog& log = libc::resolverLog();
    ASSERT_EQ(log.getaddrinfoCalls, 1);
    EXPECT_EQ(log.node, "dual");
    // No service is passed to the resolver, because the port comes from a separate getservbyname
    // call.
    EXPECT_TRUE(log.serviceWasNull);
    EXPECT_EQ(log.hints.ai_family, GetParam().family);
    EXPECT_EQ(log.hints.ai_socktype, SOCK_STREAM);
    EXPECT_EQ(log.hints.ai_protocol, IPPROTO_TCP);
    EXPECT_EQ(log.hints.ai_flags, AI_CANONNAME);
    // POSIX wants the members that are not hints to be zero or null when getaddrinfo is called.
    EXPECT_EQ(log.hints.ai_addrlen, 0u);
    EXPECT_EQ(log.hints.ai_addr, nullptr);
    EXPECT_EQ(log.hints.ai_canonname, nullptr);
    EXPECT_EQ(log.hints.ai_next, nullptr);
}

INSTANTIATE_TEST_SUITE_P(, HintTest, testing::ValuesIn(kHints), ByTitle());

// The order of the entries for a host with both families is up to the resolver, so the test asks
// it with the same hints and takes the first entry as the expected address. hints{} leaves
// ai_family at AF_UNSPEC, which is also what protocol 1 leads to.
TEST_F(QueryTest, EitherFamilyTakesTheFirstResolvedEntry) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    ASSERT_EQ(getaddrinfo("dual", nullptr, &hints, &list), 0);
    char expected[64];
    ASSERT_EQ(getnameinfo(list->ai_addr, list->ai_addrlen, expected, sizeof expected, nullptr, 0, NI_NUMERICHOST), 0);
    freeaddrinfo(list);

    rec_->protocol = 1;
    rec_.setHost("dual");
    EXPECT_EQ(query(), 0);
    EXPECT_STREQ(rec_->hostName, "dual.example.test");
    EXPECT_STREQ(rec_->hostAddress, expected);
}

struct NoHostName {
    const char* title;
    const char* service;
    int32_t result;
    uint32_t port;
};

// Without a local name nothing is resolved, but the service is still looked up: the first row
// returns port 50001 and the second adds the two codes.
const NoHostName kNoHostName[] = {
    {"a known service", "qelcdb1", kQueryHostNameUnavailable, 50001},
    {"an unknown service", "nosuch", kQueryHostNameUnavailable + kQueryServiceUnknown, 0},
    {"no service", "", kQueryHostNameUnavailable, 0},
};

class NoHostNameTest : public QueryTest, public testing::WithParamInterface<NoHostName> {};

TEST_P(NoHostNameTest, FailingHostNameFetch) {
    libc::fakes().gethostname = [](char* name, std::size_t) {
        std::strcpy(name, "partial");
        return -1;
    };
    rec_.setService(GetParam().service);
    EXPECT_EQ(query(), GetParam().result);
    EXPECT_STREQ(rec_->hostName, "partial");
    EXPECT_TRUE(allZero(rec_->hostAddress, sizeof rec_->hostAddress));
    EXPECT_EQ(rec_->port, GetParam().port);
    EXPECT_EQ(libc::resolverLog().getaddrinfoCalls, 0);
    const auto errors = TraceRecorder::of(TraceEvent::kError);
    ASSERT_GE(errors.size(), 1u);
    EXPECT_EQ(errors[0].probe, 10);
    EXPECT_EQ(errors[0].word(), -1);
}

INSTANTIATE_TEST_SUITE_P(, NoHostNameTest, testing::ValuesIn(kNoHostName), ByTitle());

TEST_F(QueryTest, HostNameFetchIsGivenTheWholeFieldAndTerminated) {
    std::size_t given = 0;
    libc::fakes().gethostname = [&given](char* name, std::size_t len) {
        given = len;
        // All 256 bytes are filled, so only a zero that query itself puts into the last byte
        // brings the length down to 255.
        std::memset(name, 'h', len);  // a truncated name without terminator
        return 0;
    };
    query();
    EXPECT_EQ(given, 256u);
    EXPECT_EQ(strnlen(rec_->hostName, sizeof rec_->hostName), 255u);
}

// Adjusts the real answer's first entry's canonical name.
void replaceCanonicalName(const char* name) {
    // The lambda keeps the pointer and not the text, so the name must live until query has run.
    // The new name comes from strdup because the list later goes to freeaddrinfo, which releases
    // ai_canonname with it. When the real call fails there is no list, so *res is left alone.
    libc::fakes().getaddrinfo = [name](const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
        const int rc = libc::real::getaddrinfo(node, service, hints, res);
        if (rc != 0) return rc;
        std::free((*res)->ai_canonname);
        (*res)->ai_canonname = name == nullptr ? nullptr : strdup(name);
        return rc;
    };
}

// hostName has 256 bytes: 255 characters and the terminator fit, 256 characters do not. Both
// strings stand ahead of kCanonicalNames and live as long as it does, because the table keeps only
// their c_str() pointers.
const std::string kLongestName(255, 'c');
const std::string kTooLongName(256, 'c');

struct CanonicalName {
    const char* title;
    const char* canonical;
    int32_t result;
    std::string hostAfter;
};

const CanonicalName kCanonicalNames[] = {
    {"missing", nullptr, kQueryUnresolved, "qelhost"},
    {"one character too long", kTooLongName.c_str(), kQueryUnresolved, "qelhost"},
    {"as long as fits", kLongestName.c_str(), 0, kLongestName},
};

class CanonicalNameTest : public QueryTest, public testing::WithParamInterface<CanonicalName> {};

// An answer without a usable canonical name counts as unresolved although getaddrinfo succeeded.
// hostName then keeps "qelhost", the name that gethostname gave, no address is converted, and the
// list must still be freed before the port lookup gives 50001.
TEST_P(CanonicalNameTest, MissingOrTooLong) {
    const CanonicalName& c = GetParam();
    rec_.setService("qelcdb1");
    replaceCanonicalName(c.canonical);
    EXPECT_EQ(query(), c.result);
    EXPECT_EQ(std::string(rec_->hostName), c.hostAfter);
    EXPECT_EQ(rec_->port, 50001u);
    expectListsFreedOnce();
    // Makes sure that a list was really handed out; expectListsFreedOnce() alone would also pass
    // with none.
    EXPECT_EQ(libc::resolverLog().freed.size(), 1u);
    if (c.result == kQueryUnresolved) {
        EXPECT_TRUE(allZero(rec_->hostAddress, sizeof rec_->hostAddress));
        const auto errors = TraceRecorder::of(TraceEvent::kError);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].probe, 20);
        EXPECT_EQ(std::string(errors[0].data.begin(), errors[0].data.end()), "qelhost");
        EXPECT_EQ(libc::resolverLog().getnameinfoCalls, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, CanonicalNameTest, testing::ValuesIn(kCanonicalNames), ByTitle());

struct ResolverFailure {
    const char* title;
    int code;
};

const ResolverFailure kResolverFailures[] = {
    {"EAI_AGAIN", EAI_AGAIN},
    {"EAI_FAIL", EAI_FAIL},
    {"EAI_MEMORY", EAI_MEMORY},
};

class ResolverFailureTest : public QueryTest, public testing::WithParamInterface<ResolverFailure> {};

// The fake returns its code without setting the result pointer, so there is no list to free and
// freed must stay empty. The result is kQueryUnresolved for each of the codes; only the data of
// probe 17 tells them apart.
TEST_P(ResolverFailureTest, ItsCodeIsPassedInAProbe) {
    const int code = GetParam().code;
    libc::fakes().getaddrinfo = [code](const char*, const char*, const addrinfo*, addrinfo**) { return code; };
    EXPECT_EQ(query(), kQueryUnresolved);
    EXPECT_STREQ(rec_->hostName, "qelhost");
    EXPECT_TRUE(libc::resolverLog().freed.empty());
    const auto errors = TraceRecorder::of(TraceEvent::kError);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].probe, 15);
    EXPECT_EQ(errors[1].probe, 17);
    EXPECT_EQ(errors[1].word(), code);
}

INSTANTIATE_TEST_SUITE_P(, ResolverFailureTest, testing::ValuesIn(kResolverFailures), ByTitle());

TEST_F(QueryTest, AddressConversionFailure) {
    // The arguments are checked inside the fake: 40 bytes for the address, terminator included,
    // and 0 for a service text, which is not wanted.
    libc::fakes().getnameinfo = [](const sockaddr*, socklen_t, char* host, socklen_t hostlen, char*, socklen_t servlen,
                                   int flags) {
        EXPECT_EQ(hostlen, 40u);
        EXPECT_EQ(servlen, 0u);
        EXPECT_EQ(flags, NI_NUMERICHOST);
        std::strcpy(host, "left");
        return EAI_FAIL;
    };
    rec_.setService("qelcdb1");
    EXPECT_EQ(query(), kQueryAddressUnprintable);
    // The canonical name is already in hostName when the conversion fails, and it stays there; the
    // list is freed and the port looked up all the same.
    EXPECT_STREQ(rec_->hostName, "qelhost.example.test");
    EXPECT_STREQ(rec_->hostAddress, "left");  // not cleared again
    EXPECT_EQ(rec_->port, 50001u);
    expectListsFreedOnce();
    const auto errors = TraceRecorder::of(TraceEvent::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].probe, 25);
    EXPECT_EQ(errors[0].word(), EAI_FAIL);
}

TEST_F(QueryTest, CallOrder) {
    rec_.setService("qelcdb1");
    query();
    EXPECT_EQ(libc::callOrder(),
              (std::vector<std::string>{"gethostname", "getaddrinfo", "getnameinfo", "freeaddrinfo", "getservbyname"}));
    // One lookup under tcp settles a known service; -1 fills the port position of a lookup by
    // name.
    EXPECT_EQ(libc::serviceLookups(), (std::vector<libc::ServiceLookup>{{"qelcdb1", -1, "tcp", true}}));
}

}  // namespace

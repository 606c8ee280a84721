// Concurrent edits. Eight hosts add their instances at one moment, each
// through the plug-in and the real copy command, round after round. The
// copy command refuses a copy taken from a file that changed meanwhile
// (status 4), the host tries again, and in the end every instance's line is
// in the file exactly once and no line of it was ever lost. Hosts racing
// for the last free temporary names never write the same copy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "interface/result_codes.h"
#include "hosts.h"
#include "sandbox_env.h"
#include "services_api.h"
#include "services_data.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

constexpr int kHosts = 8;
constexpr int kRounds = 25;
constexpr int kRetries = 100;

struct Instance {
    std::string service;
    unsigned port;
    std::string name;
    std::string line() const { return instanceLine(service, port, name); }
};

// How a file's lines stand against the original and the lines added to it:
// how many of the expected lines are missing, and whether there is any
// line that no one wrote, or one twice.
struct Tally {
    std::size_t lost = 0;
    bool foreignOrDoubled = false;
};

// `text` must be `original` followed by each of `added` at most once (all
// of `required` among them), in any order.
Tally tally(const std::string& text, const std::vector<std::string>& original, const std::set<std::string>& added,
            const std::set<std::string>& required) {
    Tally t;
    const std::vector<std::string> lines = linesOf(text);
    for (std::size_t i = 0; i < original.size(); ++i) {
        if (i >= lines.size() || lines[i] != original[i]) ++t.lost;
    }
    std::set<std::string> seen;
    for (std::size_t i = std::min(original.size(), lines.size()); i < lines.size(); ++i) {
        if (added.count(lines[i]) == 0 || !seen.insert(lines[i]).second) t.foreignOrDoubled = true;
    }
    for (const std::string& line : required) t.lost += seen.count(line) == 0 ? 1u : 0u;
    return t;
}

class ConcurrencyTest : public testing::Test {
protected:
    void SetUp() override {
        services::removeTempCopies();
        unlink("/etc/services-");
    }
};

class ConcurrentAddTest : public ConcurrencyTest {
protected:
    void SetUp() override {
        ConcurrencyTest::SetUp();
        ASSERT_TRUE(command_.usable()) << "this build keeps the token file outside /etc";
    }
    RealCopyCommand command_;
};

TEST_F(ConcurrentAddTest, EightHostsAtOnceLoseNoLine) {
    QELTEST_NEED_SERVICES_DATA();
    const std::string original = readFile(servicesDataPath("debian-netbase.services"));
    writeEtcFile("services", original);
    const std::vector<std::string> originalLines = linesOf(original);
    std::set<std::string> added;
    int runs = 0, attempts = 0, conflicts = 0;
    std::size_t lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<Instance> instances;
        for (int h = 0; h < kHosts; ++h) {
            const std::string id = "r" + std::to_string(round) + "h" + std::to_string(h);
            instances.push_back({"qelc" + id, 40000u + static_cast<unsigned>(round * kHosts + h), id});
        }
        StartGate gate;
        std::vector<std::unique_ptr<Running>> hosts;
        for (const Instance& i : instances) {
            hosts.push_back(std::make_unique<Running>(
                hostCommand({"add", i.service, std::to_string(i.port), i.name, std::to_string(kRetries)}, &gate)));
        }
        gate.open();
        int roundConflicts = 0;
        for (std::size_t h = 0; h < hosts.size(); ++h) {
            const Outcome outcome = hosts[h]->finish();
            const AddReport report = addReport(outcome);
            EXPECT_EQ(report.result, 0) << instances[h].service << ": " << outcome;
            ++runs;
            attempts += report.attempts;
            roundConflicts += report.conflicts;
            added.insert(instances[h].line());
        }
        const Tally now = tally(readFile("/etc/services"), originalLines, added, added);
        EXPECT_FALSE(now.foreignOrDoubled) << "round " << round;
        lost += now.lost;
        // The backup is a whole earlier file: the original and lines added by then.
        const Tally backup = tally(readFile("/etc/services-"), originalLines, added, {});
        EXPECT_EQ(backup.lost, 0u) << "round " << round;
        EXPECT_FALSE(backup.foreignOrDoubled) << "round " << round;
        // A refused copy and its backup stay, as after any status but 0 and 16.
        EXPECT_EQ(services::tempCopies().size(), 2u * static_cast<unsigned>(roundConflicts)) << "round " << round;
        services::removeTempCopies();
        conflicts += roundConflicts;
    }
    std::cout << "concurrent adds: " << runs << " hosts in " << kRounds << " rounds of " << kHosts << ", " << attempts
              << " attempts, " << conflicts << " conflicts, " << lost << " lines lost\n";
    RecordProperty("hosts", runs);
    RecordProperty("conflicts", conflicts);
    RecordProperty("lines_lost", static_cast<int>(lost));
    EXPECT_EQ(lost, 0u);
    // Hosts that start together must have raced: the losers saw conflicts.
    EXPECT_GT(conflicts, 0);
    EXPECT_EQ(linesOf(readFile("/etc/services")).size(), originalLines.size() + added.size());
}

constexpr int kTempNames = 1000;
constexpr int kRaceRounds = 10;
constexpr const char* kRaceServices = "ssh\t22/tcp\n";

std::string copyName(int n) { return "/tmp/services." + std::to_string(n); }

// Two hosts each read (a backup copy) and write (a new copy with a line of
// their own), with only the last few names free and no access token, so
// that both copies of each stay for the test to see.
class LastFreeNamesTest : public ConcurrencyTest, public testing::WithParamInterface<int> {};

TEST_P(LastFreeNamesTest, HostsRacingForThemNeverWriteTheSameCopy) {
    const int free = GetParam();
    unsetenv("QEL_COPY_ACCESS_TOKEN");
    writeEtcFile("services", kRaceServices);
    int claimedTwice = 0;
    for (int round = 0; round < kRaceRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        services::removeTempCopies();
        for (int n = 0; n < kTempNames - free; ++n) writeFile(copyName(n), "taken\n");
        const std::string lines[] = {"hostA 1/tcp", "hostB 2/tcp"};
        StartGate gate;
        Running a(hostCommand({"copy", lines[0]}, &gate)), b(hostCommand({"copy", lines[1]}, &gate));
        gate.open();
        const CopyReport reports[] = {copyReport(a.finish()), copyReport(b.finish())};

        // What each free name holds now, and who claimed it.
        std::map<std::string, int> claims;
        bool someoneFoundNoName = false;
        for (int h = 0; h < 2; ++h) {
            const CopyReport& r = reports[h];
            ASSERT_TRUE(r.read == 0 || r.read == kReaderNoFreeTempName) << r.read;
            someoneFoundNoName |= r.read == kReaderNoFreeTempName || r.write == kWriterNoFreeTempName;
            if (r.read != 0) continue;
            ASSERT_TRUE(r.write == kWriterNoAccessToken || r.write == kWriterNoFreeTempName) << r.write;
            ++claims[r.backup];
            EXPECT_EQ(readFile(r.backup), kRaceServices) << r.backup;
        }
        int copiesWithLine[2] = {0, 0}, occupied = 0, backups = 0;
        for (int n = kTempNames - free; n < kTempNames; ++n) {
            if (access(copyName(n).c_str(), F_OK) != 0) continue;
            ++occupied;
            const std::string text = readFile(copyName(n));
            backups += text == kRaceServices ? 1 : 0;
            for (int h = 0; h < 2; ++h) copiesWithLine[h] += text == kRaceServices + lines[h] + "\n" ? 1 : 0;
        }
        for (const auto& [path, count] : claims) claimedTwice += count > 1 ? 1 : 0;
        EXPECT_EQ(backups, static_cast<int>(claims.size()));
        for (int h = 0; h < 2; ++h) {
            EXPECT_EQ(copiesWithLine[h], reports[h].write == kWriterNoAccessToken ? 1 : 0) << h;
        }
        EXPECT_EQ(occupied, backups + copiesWithLine[0] + copiesWithLine[1]) << "a copy of mixed content";
        // A host finds no name only when every one was taken by then.
        if (someoneFoundNoName) {
            EXPECT_EQ(occupied, free);
        }
    }
    std::cout << "temporary names: " << kRaceRounds << " races of two hosts for " << free << " free names, "
              << claimedTwice << " names claimed twice\n";
    EXPECT_EQ(claimedTwice, 0);
    services::removeTempCopies();
}

std::string byFreeNames(const testing::TestParamInfo<int>& free) { return std::to_string(free.param) + "Free"; }

INSTANTIATE_TEST_SUITE_P(, LastFreeNamesTest, testing::Values(1, 2, 3, 4), byFreeNames);

}  // namespace

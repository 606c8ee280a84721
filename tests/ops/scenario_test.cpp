// An administrator's day with one instance, on a real distribution's
// services file: propose a name and port, add the line, verify it, move it
// to another port, delete it. After each step the services database and the
// file say what the step did, and no line of the original file is lost.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "plugin.h"
#include "sandbox_env.h"
#include "services_data.h"

using namespace qeltest;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every line of `before` is in `after`, in order, as it was or with "#" in
// front; whatever follows is new.
void expectNothingLost(const std::string& before, const std::string& after) {
    const auto old = linesOf(before), now = linesOf(after);
    ASSERT_GE(now.size(), old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        EXPECT_TRUE(now[i] == old[i] || now[i] == "#" + old[i]) << "line " << i + 1 << ": " << now[i];
    }
}

class ScenarioTest : public EditTest {};

TEST_F(ScenarioTest, SetUpMoveAndRemoveAnInstance) {
    QELTEST_NEED_SERVICES_DATA();
    const std::string distribution = readFile(servicesDataPath("debian-netbase.services"));
    ASSERT_FALSE(distribution.empty());
    given(distribution);
    const proIfTable& table = Plugin::get().table();

    HostRecord rec = record("", 0, "db1");
    ASSERT_EQ(table.gen(&rec.rec()), 0);
    EXPECT_STREQ(rec->serviceName, "qelcdb1");
    const uint32_t port = rec->port;
    EXPECT_GE(port, 50000u);

    EXPECT_EQ(add(rec).result, 0);
    EXPECT_EQ(registeredPort("qelcdb1"), static_cast<int>(port));
    const std::string added = readFile("/etc/services");
    EXPECT_EQ(added, distribution + "qelcdb1         " + std::to_string(port) +
                         "/tcp   # Connection port for QEL instance db1\n");

    EXPECT_EQ(table.verify(&rec.rec()), 1) << "the pair is in place";

    HostRecord moved = record("qelcdb1", port + 10, "db1");
    EXPECT_EQ(change(rec, moved).result, 0);
    EXPECT_EQ(registeredPort("qelcdb1"), static_cast<int>(port + 10));
    const std::string changed = readFile("/etc/services");
    expectNothingLost(added, changed);
    EXPECT_EQ(linesOf(changed).size(), linesOf(added).size() + 1);

    EXPECT_EQ(remove(moved).result, 0);
    EXPECT_EQ(registeredPort("qelcdb1"), -1);
    const std::string removed = readFile("/etc/services");
    expectNothingLost(changed, removed);
    EXPECT_EQ(linesOf(removed).size(), linesOf(changed).size());
    expectNothingLost(distribution, removed);

    EXPECT_EQ(remove(moved).result, 2048) << "nothing left to delete";
    EXPECT_EQ(readFile("/etc/services"), removed);
}

}  // namespace

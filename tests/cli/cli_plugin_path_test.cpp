// Which plug-in qeltcp loads: --plugin, else QELTCP_PLUGIN, else the one
// installed with it (here: the build's, at the same relative place); and
// what it says of a plug-in of the other ABI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "process_runner.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

// Neither path exists, and that is the point: the load fails and the message names the path tried,
// which tells whether the option or the variable was followed.
constexpr const char* kFromOption = "/nonexistent/option/libcaproiftcp.so";
constexpr const char* kFromEnvironment = "/nonexistent/environment/libcaproiftcp.so";

struct Choice {
    // Becomes the test's name through the generator below, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> env;
    const char* loaded;  // the path that qeltcp fails to load; nullptr: the build's plug-in
};

class CliPluginPathTest : public testing::TestWithParam<Choice> {
protected:
    void SetUp() override { writeEtcFile("services", "qelcdb1\t50001/tcp\n"); }
};

TEST_P(CliPluginPathTest, LoadsTheChosenPlugin) {
    std::vector<std::string> args = GetParam().options;
    args.insert(args.end(), {"gen", "db2"});
    const Finished run = runQeltcp(args, GetParam().env);
    if (GetParam().loaded == nullptr) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_EQ(run.status, 4);
        EXPECT_NE(run.err.find(std::string("cannot load the plug-in: ") + GetParam().loaded), std::string::npos)
            << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CliPluginPathTest,
    testing::Values(Choice{"Default", {}, {}, nullptr},
                    Choice{"EmptyVariableMeansDefault", {}, {"QELTCP_PLUGIN="}, nullptr},
                    Choice{"Variable", {}, {std::string("QELTCP_PLUGIN=") + kFromEnvironment}, kFromEnvironment},
                    Choice{"OptionBeforeVariable",
                           {std::string("--plugin=") + kFromOption},
                           {std::string("QELTCP_PLUGIN=") + kFromEnvironment},
                           kFromOption}),
    [](const testing::TestParamInfo<Choice>& choice) { return choice.param.name; });

// A plug-in that is named and does not load is an error whatever the
// command, also one that calls nothing (list, show, explain) or runs
// another (sandbox); the doctor names it among its faults.
struct Named {
    const char* title;
    std::vector<std::string> words;
    std::vector<std::string> env;
    std::string says;  // on standard error, or in the JSON output
};
using qeltest::cases::operator<<;

const std::string kMissing = std::string("cannot load the plug-in: ") + kFromOption;
const std::string kOption = std::string("--plugin=") + kFromOption;

const Named kNamed[] = {
    {"list", {kOption, "list"}, {}, kMissing},
    {"list in JSON", {kOption, "--json", "list"}, {}, R"("status":"broken","exitStatus":4)"},
    {"list with the variable",
     {"list"},
     {std::string("QELTCP_PLUGIN=") + kFromEnvironment},
     std::string("cannot load the plug-in: ") + kFromEnvironment},
    {"show", {kOption, "show", "qelcdb1"}, {}, kMissing},
    {"explain", {kOption, "explain", "add", "0"}, {}, kMissing},
    {"sandbox", {kOption, "sandbox", "--", "echo", "qelcdb1"}, {}, kMissing},
    {"a shared object that is no plug-in",
     {std::string("--plugin=") + QELTEST_TRACE_LIBRARY, "list"},
     {},
     "is not the plug-in: it has no caProIfTcpInit"},
    {"doctor", {kOption, "--json", "doctor"}, {}, R"({"check":"plugin","verdict":"fault")"},
};

class CliNamedPluginTest : public testing::TestWithParam<Named> {
protected:
    void SetUp() override { writeEtcFile("services", "qelcdb1\t50001/tcp\t# Connection port for QEL instance db1\n"); }
};

TEST_P(CliNamedPluginTest, ThatDoesNotLoadIsBroken) {
    const Finished run = runQeltcp(GetParam().words, GetParam().env);
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    EXPECT_NE((run.err + run.out).find(GetParam().says), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.out.find("qelcdb1"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(, CliNamedPluginTest, testing::ValuesIn(kNamed), ByTitle());

TEST(CliPluginAbiTest, APluginOfTheOtherAbiNamesTheOneToUse) {
    const bool own32 = sizeof(void*) == 4;
    const std::string own = own32 ? "32-bit x86 (i386)" : "x86-64";
    const std::string other = own32 ? "x86-64" : "32-bit x86 (i386)";
    const Finished run = runQeltcp({std::string("--plugin=") + QELTEST_OTHER_ABI_OBJECT, "gen", "db2"});
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.err.find(std::string(QELTEST_OTHER_ABI_OBJECT) + " is built for " + other + ", and this qeltcp for " +
                           own + ": give it the " + own + " plug-in (by default " + CAPROIFTCP_PLUGIN_PATH + ")"),
              std::string::npos)
        << run.err;
}

}  // namespace

// Which plug-in qeltcp loads: --plugin, else QELTCP_PLUGIN, else the one
// installed with it (here: the build's, at the same relative place); and
// what it says of a plug-in of the other ABI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_runner.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

constexpr const char* kFromOption = "/nonexistent/option/libcaproiftcp.so";
constexpr const char* kFromEnvironment = "/nonexistent/environment/libcaproiftcp.so";

struct Choice {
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

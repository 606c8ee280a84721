// Real services files from several systems (QELTEST_SERVICES_DATA, never
// changed): each is read and written back through the tests' own copy
// command byte for byte, and every entry that the reader splits into a
// name, a port and "tcp" or "udp" is one that the C library's services
// database finds by that name, but for the disagreements that
// docs/services-file.md lists.
#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "case_names.h"
#include "copy_command.h"
#include "sandbox_env.h"
#include "services_api.h"
#include "services_data.h"

using namespace qeltest;
using services::Session;

namespace {

std::string dataFile(const std::string& name) { return readFile(servicesDataPath(name)); }

std::size_t lineCount(const std::string& text) {
    const auto newlines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return newlines + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

TEST(RealFiles, ThereAreSome) {
    QELTEST_NEED_SERVICES_DATA();
    EXPECT_GE(servicesDataFiles().size(), 8u) << "no services files in " << QELTEST_SERVICES_DATA;
}

class RealFileTest : public testing::TestWithParam<std::string> {};

TEST_P(RealFileTest, ReadAndWrittenBackUnchanged) {
    const std::string content = dataFile(GetParam());
    writeEtcFile("services", content);
    services::removeTempCopies();
    FakeCopyCommand command;
    Session s;
    ASSERT_EQ(s.read(), 0);
    EXPECT_EQ(services::nodes(s.list).size(), lineCount(content));
    EXPECT_TRUE(readFile(s.backupPath) == content) << "the backup copy differs";
    ASSERT_EQ(s.write(), 0);
    const std::string expected = content.back() == '\n' ? content : content + "\n";
    EXPECT_TRUE(command.copy() == expected) << "the written copy differs";
    EXPECT_TRUE(services::tempCopies().empty());
}

std::string byFileName(const testing::TestParamInfo<std::string>& file) { return caseName(file.param); }

// One case for each file; where the folder is missing there are none, and
// RealFiles.ThereAreSome says why.
INSTANTIATE_TEST_SUITE_P(, RealFileTest, testing::ValuesIn(servicesDataFiles()), byFileName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealFileTest);

using ServiceKey = std::pair<std::string, std::string>;  // name or alias, protocol

// Every name and alias with its protocol, as the C library reads the file.
std::set<ServiceKey> libraryServices() {
    std::set<ServiceKey> keys;
    setservent(0);
    while (const servent* entry = getservent()) {
        keys.emplace(entry->s_name, entry->s_proto);
        for (char** alias = entry->s_aliases; *alias != nullptr; ++alias) {
            keys.emplace(*alias, entry->s_proto);
        }
    }
    endservent();
    return keys;
}

// "file:line name/proto" of an entry that the library does not find.
std::string describe(const std::string& file, std::size_t line, const svceRecord& node) {
    return file + ":" + std::to_string(line) + " " + node.name + "/" + node.proto;
}

// The disagreements by design; docs/services-file.md says why.
const std::set<std::string> kDisagreements = {
    // clc-build-daemon: a name of 16 characters, held as its first 15.
    "debian-netbase.services:341 clc-build-daemo/tcp",
};

TEST(RealFiles, TheCLibraryFindsEveryEntryByItsName) {
    QELTEST_NEED_SERVICES_DATA();
    std::set<std::string> disagreements;
    std::size_t checked = 0;
    for (const std::string& name : servicesDataFiles()) {
        SCOPED_TRACE(name);
        writeEtcFile("services", dataFile(name));
        const std::set<ServiceKey> library = libraryServices();
        Session s;
        ASSERT_EQ(s.read(), 0);
        std::size_t line = 0;
        for (const svceRecord* node : services::nodes(s.list)) {
            ++line;
            if (node->proto[0] == '\0') continue;
            ++checked;
            const bool found = library.count({node->name, node->proto}) != 0;
            if (!found) disagreements.insert(describe(name, line, *node));
            // The enumeration stands for getservbyname: try that itself on a
            // sample, and on every disagreement.
            if (!found || checked % 100 == 0) {
                EXPECT_EQ(getservbyname(node->name, node->proto) != nullptr, found) << describe(name, line, *node);
            }
        }
        s.release();
        services::removeTempCopies();
    }
    EXPECT_GT(checked, 45000u);
    EXPECT_EQ(disagreements, kDisagreements);
}

}  // namespace

// What qeltcp calls registered is what the services database answers:
// names that would break their line are refused before anything is
// called, a line that the resolver does not see is named as such, a port
// that any line holds is not proposed or taken, and an instance keeps one
// live line. Each file here holds lines that administrators write by hand.
#include <gtest/gtest.h>
#include <netdb.h>

#include <optional>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"

using namespace qeltest;

namespace {

// A line that the plug-in reads as qelcdb#1 on 50000, and the C library as
// the name qelcdb without a port.
constexpr const char* kHashLine = "qelcdb#1        50000/tcp   # Connection port for QEL instance db#1\n";

// Asks the C library, not the text of /etc/services, so it gives the port that other programs
// would get for the name, or nothing when no tcp entry is found. s_port is an int that holds the
// port in network byte order, hence the cut to 16 bits before ntohs.
std::optional<int> resolvedPort(const char* name) {
    const servent* entry = getservbyname(name, "tcp");
    if (entry == nullptr) return std::nullopt;
    return ntohs(static_cast<uint16_t>(entry->s_port));
}

// Counts line ends, so a last line without one would not count; the services texts in kRefusals
// all end with one.
std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class CliRegistrationTest : public EditFixture {};

TEST_F(CliRegistrationTest, ShowAndListCallALineRegisteredOnlyWhenTheDatabaseAnswersIt) {
    given(std::string("ssh\t\t22/tcp\n") + kHashLine +
          "qelcdb2 50004/tcp # Connection port for QEL instance db2\n"
          "qelcdb2 50005/tcp # Connection port for QEL instance db2\n");
    const std::string list = output({"--json", "list"}, 0);
    EXPECT_NE(list.find(R"("serviceName":"qelcdb#1","port":50000,"line":2,"commentedOut":false,"registered":false,)"
                        R"("unseenBecause":"the C library cuts the line at its \"#\", so it reads the name qelcdb )"
                        R"(without a port"})"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find(R"("port":50004,"line":3,"commentedOut":false,"registered":true,"unseenBecause":null})"),
              std::string::npos)
        << list;
    // Both lines are named qelcdb2 and a lookup by name yields the first, so 50005 is well formed
    // but out of reach. The reason names the port that wins.
    EXPECT_NE(list.find(R"("port":50005,"line":4,"commentedOut":false,"registered":false,"unseenBecause":"the )"
                        R"(services database answers qelcdb2/tcp with port 50004, from a line before this one"})"),
              std::string::npos)
        << list;

    // show ends with status 1 for a service the database does not answer, while list above ends
    // with 0 although two of its lines are such.
    const Finished hashed = runQeltcp({"show", "qelcdb#1"});
    EXPECT_EQ(hashed.status, 1) << hashed.out << hashed.err;
    EXPECT_EQ(firstLine(hashed.out), "show qelcdb#1: not registered");
    EXPECT_NE(unwrapped(hashed.out).find("not registered: the C library cuts the line at its \"#\""), std::string::npos)
        << hashed.out;
    EXPECT_EQ(firstLine(output({"show", "qelcdb2"}, 0)), "show qelcdb2: registered");
}

TEST_F(CliRegistrationTest, SetupPassesOverAPortThatALineHoldsThoughTheResolverCannotReadIt) {
    given(std::string("ssh\t\t22/tcp\n") + kHashLine);
    const std::string before = readFile("/etc/services");
    const Finished run = runQeltcp({"--json", "setup", "db5"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(R"("type":"result","command":"setup","status":"done")"), std::string::npos) << run.out;
    // One attempt means that 50001 was the first port tried: 50000 was ruled out beforehand by the
    // line that holds it, not by a failed edit.
    EXPECT_NE(run.out.find(R"("attempts":1,)"), std::string::npos) << run.out;
    const std::string after = readFile("/etc/services");
    // Comparing the whole text shows that the old lines stay byte for byte and that one line is
    // appended. With 50000 and 50001 now held, gen has to go on to 50002.
    EXPECT_EQ(after, before + "qelcdb5         50001/tcp   # Connection port for QEL instance db5\n");
    EXPECT_EQ(resolvedPort("qelcdb5"), 50001);
    // gen on its own proposes what setup takes.
    EXPECT_NE(output({"gen", "db6"}, 0).find("  port: 50002\n"), std::string::npos);
}

// An add that must be refused as given and must succeed once --force is appended to the same
// arguments.
struct Refusal {
    const char* title;
    std::string services;
    std::vector<std::string> args;
    std::string reason;  // in the output, unwrapped
};

// GoogleTest calls this overload when it prints a parameter, so a failure shows the title instead
// of the bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.title; }

const Refusal kRefusals[] = {
    {"an add onto a port that a line the resolver cannot read holds",
     std::string("ssh\t\t22/tcp\n") + kHashLine,
     {"add", "db6", "qelcdb6", "50000"},
     "port 50000 is held by line 2, \"qelcdb#1        50000/tcp   # Connection port for QEL instance db#1\", "
     "which the services database does not see; a line for the port would share it with qelcdb#1; give --force"},
    {"a second live line for an instance",
     "ssh\t\t22/tcp\nqelcdb1 50010/tcp # Connection port for QEL instance db1\n",
     {"add", "db1", "qelcother", "50040"},
     "instance db1 has a live line already, line 2, \"qelcdb1 50010/tcp # Connection port for QEL instance db1\"; "
     "a second line of qelcother would give it two. Move it instead: qeltcp change qelcdb1 50010 qelcother PORT; "
     "give --force"},
};

class RefusalTest : public CliRegistrationTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, ChangesNothingUnlessForced) {
    const Refusal& c = GetParam();
    given(c.services);
    const Finished refused = runQeltcp(c.args);
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(unwrapped(refused.out).find(c.reason), std::string::npos) << refused.out;
    // The refusal must leave the file byte for byte, which also means that the forced run below
    // starts from the same text.
    EXPECT_EQ(readFile("/etc/services"), c.services);

    std::vector<std::string> forced = c.args;
    forced.push_back("--force");
    EXPECT_EQ(runQeltcp(forced).status, 0);
    // Both cases start with two lines, so the forced add must leave three: one more, with none
    // taken away.
    EXPECT_EQ(lineCount(readFile("/etc/services")), lineCount(c.services) + 1);
}

INSTANTIATE_TEST_SUITE_P(, RefusalTest, testing::ValuesIn(kRefusals), ByTitle());

TEST_F(CliRegistrationTest, ALineWithoutTheInstanceCommentIsNotTheInstances) {
    given("ssh\t\t22/tcp\nqelcdb1 50010/tcp # Connection port for QEL instance db1\n");
    // Apart from --no-comment these are the arguments that kRefusals expects to be refused. A line
    // belongs to an instance by its comment, so without one it is no second line of db1 and needs
    // no --force.
    EXPECT_EQ(runQeltcp({"add", "db1", "qelcother", "50040", "--no-comment"}).status, 0);
    // The same name moves: the plug-in comments the old line out.
    EXPECT_EQ(runQeltcp({"add", "db1", "qelcdb1", "50041"}).status, 0);
    // The old line stands earlier in the file, so if it were still live the lookup would answer
    // 50010.
    EXPECT_EQ(resolvedPort("qelcdb1"), 50041);
}

TEST_F(CliRegistrationTest, ANameOfAnUnusualFormIsTakenWithANote) {
    const std::string note = "service name 'qelc_x' is not of the usual form of service names";
    // The note does not stop the edit: the status is 0 and the name resolves. The underscore in
    // qelc_x draws it, while the hyphen in qelc-y does not.
    EXPECT_NE(unwrapped(output({"add", "x", "qelc_x", "50020"}, 0)).find(note), std::string::npos);
    EXPECT_EQ(resolvedPort("qelc_x"), 50020);
    EXPECT_EQ(unwrapped(output({"add", "y", "qelc-y", "50021"}, 0)).find("usual form"), std::string::npos);
}

}  // namespace

// qeltcp doctor on an installation done right, and on each way of getting
// it wrong: real files, real mounts (a set-uid copy command on a file
// system that honours it and on one that does not, a services file that is
// a mount point, a read-only and an overlay /etc), a real second user, and
// a cache daemon as the copy command sees one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "case_names.h"
#include "cli_edit_fixture.h"
#include "fake_cache_daemon.h"
#include "full_file_system.h"
#include "private_network.h"
#include "process_runner.h"
#include "requirements.h"
#include "sandbox_env.h"

using namespace qeltest;

namespace {

constexpr unsigned kNobody = 65534;
constexpr const char* kSuidDir = "/tmp/suid";  // a mount without nosuid
constexpr const char* kInstalled = "/tmp/suid/qelcacpy";
const std::string kPath = std::string("PATH=") + kSuidDir + ":" + QELTEST_BIN_DIR + ":/usr/bin:/bin";

// The mount that path lies on (0 for none), as the kernel numbers it.
uint64_t mountIdOf(const char* path) {
    struct statx st;
    if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &st) != 0) return 0;
    return (st.stx_mask & STATX_MNT_ID) != 0 ? st.stx_mnt_id : 0;
}

// Takes away what was mounted on path after its mount was `before`, and
// nothing more: below the sandbox's own /etc lies the machine's.
void unmountDownTo(const char* path, uint64_t before) {
    while (mountIdOf(path) != before && umount2(path, MNT_DETACH) == 0) {
    }
    ASSERT_EQ(mountIdOf(path), before) << "cannot take back what the case mounted on " << path;
}

struct Broken {
    const char* title;
    bool asNobody;
    std::function<void()> breakIt;
    std::vector<std::string> env;
    std::string check;               // the check that tells
    std::string verdict;             // "fault", "warning" or "ok"
    std::string says;                // in its text
    std::string fix;                 // in its fix ("" for none expected)
    std::vector<gid_t> groups = {};  // nobody's further groups
};
using qeltest::cases::operator<<;

// A file system of the sandbox (/tmp or /etc) made small and full for the
// rest of the case.
std::unique_ptr<FullFileSystem> full;

void fill(const char* dir, FullFileSystem::Shortage shortage, std::size_t pages = 0) {
    full = std::make_unique<FullFileSystem>(dir, shortage, pages);
    if (!full->error().empty()) ADD_FAILURE() << full->error();
}

class CliDoctorTest : public EditFixture {
protected:
    void SetUp() override {
        EditFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        QELTEST_NEED(isRealRoot(), kNeedsRealRoot);
        QELTEST_NEED(runProgramAs(kNobody, qeltcpPath(), {"--version"}).status == 0,
                     "the build tree is not open to user "
                         << kNobody
                         << " (it lies below a directory that others cannot enter: clone it where they can)");
        // The installation as it should be: the copy command set-uid root
        // for its group, the token file root's and the group's, the
        // instance's port reserved.
        ASSERT_EQ(mkdir(kSuidDir, 0755), 0);
        ASSERT_EQ(mount("suid", kSuidDir, "tmpfs", MS_NODEV, "mode=0755"), 0);
        writeFile(kInstalled, readFile(binDir() + "/qelcacpy"), 04750);
        ASSERT_EQ(chown(kInstalled, 0, kNobody), 0);
        ASSERT_EQ(chmod(kInstalled, 04750), 0);
        token_.write(std::string(kToken) + "\n");
        ASSERT_EQ(chown(CAPROIFTCP_TOKEN_FILE, 0, kNobody), 0);
        ASSERT_EQ(chmod(CAPROIFTCP_TOKEN_FILE, 0640), 0);
        // The ports the machine reserves are its own: the cases set theirs
        // in a network namespace of the test's.
        enterPrivateNetwork();
        setReservedPorts("50001");
        unlink("/tmp/qeltcp.lock");
        etcMount_ = mountIdOf("/etc");
        servicesMount_ = mountIdOf("/etc/services");
        groupMount_ = mountIdOf("/etc/group");
    }

    void TearDown() override {
        services::removeTempCopies();
        full.reset();
        if (etcMount_ != 0) {
            unmountDownTo("/etc", etcMount_);
            unmountDownTo("/etc/services", servicesMount_);
            unmountDownTo("/etc/group", groupMount_);
        }
        umount2(kSuidDir, MNT_DETACH);
        rmdir(kSuidDir);
    }

    static Finished doctor(bool asNobody, const std::vector<std::string>& env, const std::vector<gid_t>& groups = {}) {
        return qeltcp(asNobody, {"--json", "doctor"}, env, groups);
    }

    static Finished qeltcp(bool asNobody, const std::vector<std::string>& args, const std::vector<std::string>& env,
                           const std::vector<gid_t>& groups = {}) {
        std::vector<std::string> all = {kPath};
        all.insert(all.end(), env.begin(), env.end());
        if (asNobody) return runProgramAs(kNobody, qeltcpPath(), args, all, groups);
        return runProgram(qeltcpPath(), args, all);
    }

private:
    uint64_t etcMount_ = 0;
    uint64_t servicesMount_ = 0;
    uint64_t groupMount_ = 0;
};

// The group database with a group 4321 that lists nobody, bound over the
// machine's /etc/group.
void listNobodyInGroup4321() {
    writeFile("/tmp/group", readFile("/etc/group") + "qeltestgroup:x:4321:nobody\n");
    mount("/tmp/group", "/etc/group", nullptr, MS_BIND, nullptr);
}

TEST_F(CliDoctorTest, AnInstallationDoneRightIsWellForRootAndForAMemberOfTheGroup) {
    for (bool asNobody : {false, true}) {
        SCOPED_TRACE(asNobody ? "nobody" : "root");
        const Finished run = doctor(asNobody, {});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(R"("faults":0,"warnings":0)"), std::string::npos) << run.out;
    }
    const Finished human = runProgram(qeltcpPath(), {"doctor"}, {kPath});
    EXPECT_EQ(human.out.rfind("doctor: all is well\n  ok      plugin:", 0), 0u) << human.out;
}

std::vector<Broken> brokenInstallations() {
    const std::string token = CAPROIFTCP_TOKEN_FILE;
    return {
        {"no token file",
         false,
         [=] { unlink(token.c_str()); },
         {},
         "token-file",
         "fault",
         "cannot be examined: No such file or directory; the copy command denies every install",
         "as root: " CAPROIFTCP_TOKEN_TOOL},
        {"a token file its group may write",
         false,
         [=] { chmod(token.c_str(), 0660); },
         {},
         "token-file",
         "fault",
         "mode 0660: writable by its group, so the copy command refuses it",
         "chmod 0640 " + token},
        {"a token file others may read",
         false,
         [=] { chmod(token.c_str(), 0644); },
         {},
         "token-file",
         "fault",
         "readable by others, who could take the token",
         "chmod 0640 " + token},
        {"a token file of another user",
         false,
         [=] { (void)chown(token.c_str(), 4321, kNobody); },
         {},
         "token-file",
         "fault",
         "the copy command accepts only a file of root's",
         "chown root " + token},
        {"a token file without a token",
         false,
         [=] { writeFile(token, "short\n", 0640); },
         {},
         "token-file",
         "fault",
         "does not begin with a token of 16 letters or digits",
         CAPROIFTCP_TOKEN_TOOL},
        {"a malformed token in the environment",
         false,
         [] {},
         {"QEL_COPY_ACCESS_TOKEN=short"},
         "token-source",
         "fault",
         "is set but is not 16 letters or digits",
         "unset QEL_COPY_ACCESS_TOKEN"},
        {"another token in the environment",
         false,
         [] {},
         {"QEL_COPY_ACCESS_TOKEN=Another0Token123"},
         "token-match",
         "fault",
         "is not the token in",
         "unset QEL_COPY_ACCESS_TOKEN"},
        {"a token file the user cannot read",
         true,
         [=] { (void)chown(token.c_str(), 0, 0); },
         {},
         "token-readable",
         "fault",
         "nobody cannot read " + token + " (root:root, mode 0640)",
         "usermod -a -G root nobody"},
        {"a user outside the token file's group",
         true,
         [=] { (void)chown(token.c_str(), 0, 4321); },
         {},
         "token-group",
         "fault",
         "nobody is not in group group 4321 of " + token,
         "usermod -a -G group 4321 nobody"},
        // The session has the group, the group database does not list the
        // user in it: one started before the user was removed.
        {"a session of a user since removed from the group",
         true,
         [=] { (void)chown(token.c_str(), 0, 4321); },
         {},
         "token-group",
         "fault",
         "this session of nobody has group group 4321 of " + token + ", but the group database no longer lists",
         "",
         {4321}},
        // Listed in the group database, but the session does not have the
        // group: one started before the user was added.
        {"a session of a user since added to the group",
         true,
         [=] {
             listNobodyInGroup4321();
             (void)chown(token.c_str(), 0, 4321);
         },
         {},
         "token-group",
         "fault",
         "nobody is in group qeltestgroup of " + token +
             " in the group database, but this session does not have the group: it started before nobody was added",
         "log in again, or run newgrp qeltestgroup"},
        {"a token file the session of a user since added to its group cannot read",
         true,
         [=] {
             listNobodyInGroup4321();
             (void)chown(token.c_str(), 0, 4321);
         },
         {},
         "token-readable",
         "fault",
         "nobody cannot read " + token +
             " (root:qeltestgroup, mode 0640), though the group database lists nobody in its group qeltestgroup: "
             "this session started before nobody was added",
         "newgrp qeltestgroup"},
        {"no copy command on the path",
         false,
         [] {},
         {"PATH=/usr/bin:/bin"},
         "copy-command-path",
         "fault",
         "qelcacpy is not on PATH",
         std::string("export PATH=") + QELTEST_BIN_DIR + ":$PATH"},
        // The shell passes over a file of the name that it cannot run, and
        // runs the next one on PATH.
        {"a copy command on the path before it that cannot be run",
         false,
         [] {
             mkdir("/tmp/first", 0755);
             writeFile("/tmp/first/qelcacpy", "not a program\n", 0644);
         },
         {std::string("PATH=/tmp/first:") + kPath.substr(5)},
         "copy-command-path",
         "ok",
         "the plug-in's shell finds /tmp/suid/qelcacpy",
         ""},
        {"a copy command that is not set-uid",
         true,
         [] { chmod(kInstalled, 0755); },
         {},
         "copy-command-setuid",
         "fault",
         "is not set-uid root, so run by nobody it cannot take its lock",
         std::string("chmod 4750 ") + kInstalled},
        {"a copy command the session of a user since added to its group may not run",
         true,
         [] {
             listNobodyInGroup4321();
             (void)chown(kInstalled, 0, 4321);
             chmod(kInstalled, 04750);
         },
         // None that the shell could run in its place further on.
         {std::string("PATH=") + kSuidDir + ":/usr/bin:/bin"},
         "copy-command-execute",
         "fault",
         "nobody may not run /tmp/suid/qelcacpy (root:qeltestgroup, mode 4750), though the group database lists "
         "nobody in its group qeltestgroup",
         "log in again, or run newgrp qeltestgroup"},
        {"a copy command on a nosuid mount",
         true,
         [] {
             mkdir("/tmp/nosuid", 0755);
             writeFile("/tmp/nosuid/qelcacpy", readFile(kInstalled), 04755);
         },
         {"PATH=/tmp/nosuid:/usr/bin:/bin"},
         "copy-command-mount",
         "fault",
         "lies on a file system mounted nosuid",
         "remount"},
        {"a copy command the user may not run",
         true,
         [] { (void)chown(kInstalled, 0, 0); },
         // None that the shell could run in its place further on.
         {std::string("PATH=") + kSuidDir + ":/usr/bin:/bin"},
         "copy-command-execute",
         "fault",
         "nobody may not run /tmp/suid/qelcacpy",
         "usermod -a -G root nobody"},
        {"a services file the user cannot read",
         true,
         [] { chmod("/etc/services", 0600); },
         {},
         "services-readable",
         "fault",
         "nobody cannot read /etc/services: Permission denied",
         "chmod 0644 /etc/services"},
        {"a services file that is a mount point",
         false,
         [] {
             writeFile("/tmp/injected", readFile("/etc/services"));
             mount("/tmp/injected", "/etc/services", nullptr, MS_BIND, nullptr);
         },
         {},
         "services-file",
         "fault",
         "is itself a mount point, of",
         "mount the directory"},
        {"a services file that is a link",
         false,
         [] {
             writeFile("/tmp/real-services", readFile("/etc/services"));
             unlink("/etc/services");
             (void)symlink("/tmp/real-services", "/etc/services");
         },
         {},
         "services-file",
         "fault",
         "is a symbolic link",
         "replace the link"},
        // With the mounts below it: the machine's entries bound into the
        // sandbox's /etc, such as the loader's cache, which an i386 build
        // needs to find its sanitizer's library in /usr/lib32.
        {"a read-only /etc",
         false,
         [] {
             mount("/etc", "/etc", nullptr, MS_BIND | MS_REC, nullptr);
             mount(nullptr, "/etc", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
         },
         {},
         "services-file-system",
         "fault",
         "/etc is on a read-only file system",
         "remount /etc"},
        {"an overlay /etc",
         false,
         [] {
             mkdir("/tmp/layer", 0755);
             mount("layer", "/tmp/layer", "tmpfs", 0, "mode=0755");
             mkdir("/tmp/layer/upper", 0755);
             mkdir("/tmp/layer/work", 0755);
             // The machine's entries are bound into the sandbox's /etc, and
             // an overlay's lower layer shows only the places they are bound
             // on: what programs need to start (the loader's cache) and to
             // name users goes into the upper layer.
             for (const char* name : {"ld.so.cache", "passwd", "group"}) {
                 writeFile(std::string("/tmp/layer/upper/") + name, readFile(std::string("/etc/") + name));
             }
             mount("overlay", "/etc", "overlay", 0, "lowerdir=/etc,upperdir=/tmp/layer/upper,workdir=/tmp/layer/work");
             // The token's own mount below /etc is not in the lower layer.
             writeFile(CAPROIFTCP_TOKEN_FILE, std::string(kToken) + "\n", 0640);
             (void)chown(CAPROIFTCP_TOKEN_FILE, 0, kNobody);
             chmod(CAPROIFTCP_TOKEN_FILE, 0640);
         },
         {},
         "services-file-system",
         "ok",
         "/etc/services is on an overlay file system",
         ""},
        {"copies left in /tmp",
         false,
         [] { writeFile("/tmp/services.3", "old\n"); },
         {},
         "copies",
         "warning",
         "1 of the 1000 copy names in /tmp are taken; yours, left by failed edits: /tmp/services.3",
         "find /tmp -maxdepth 1 -name 'services.[0-9]*' -user root -mmin +1 -delete"},
        {"every copy name taken",
         false,
         [] {
             for (int i = 0; i < 1000; ++i) writeFile("/tmp/services." + std::to_string(i), "");
         },
         {},
         "copies",
         "fault",
         "so the plug-in finds no names for its two copies",
         "-delete"},
        // The fixture's services file fits a page with a line more: an edit
        // needs two pages in /tmp, one in /etc, and two inodes in each.
        {"room in /tmp for the two copies of the services file",
         false,
         [] { fill("/tmp", FullFileSystem::kSomePages, 2); },
         {},
         "tmp-room",
         "ok",
         "/tmp has 8192 bytes free",
         ""},
        {"room in /tmp for one copy of the services file",
         false,
         [] { fill("/tmp", FullFileSystem::kSomePages, 1); },
         {},
         "tmp-room",
         "fault",
         "/tmp has 4096 bytes free and ",
         "make room in /tmp"},
        {"no inode free in /tmp",
         false,
         [] { fill("/tmp", FullFileSystem::kNoInodes); },
         {},
         "tmp-room",
         "fault",
         " and 0 free inodes, too little: an edit writes two copies of /etc/services (",
         "make room in /tmp"},
        {"no block free in /etc",
         false,
         [] { fill("/etc", FullFileSystem::kNoBlocks); },
         {},
         "etc-room",
         "fault",
         "/etc has 0 bytes free and ",
         "make room on the file system of /etc"},
        {"no inode free in /etc",
         false,
         [] {
             // The copy command's lock, there already, as it is after its first install.
             writeEtcFile("services.lock", "");
             fill("/etc", FullFileSystem::kNoInodes);
         },
         {},
         "etc-room",
         "fault",
         " and 0 free inodes, too little: the copy command writes a new /etc/services",
         "make room on the file system of /etc"},
        {"an instance port not reserved",
         false,
         [] { setReservedPorts(""); },
         {},
         "ephemeral-ports",
         "warning",
         "the instance port 50001 lies in the kernel's ephemeral port range 32768-60999",
         "sysctl -w net.ipv4.ip_local_reserved_ports=50001"},
        // The command keeps what is reserved, and names every instance port
        // of the range, as ranges.
        {"instance ports not reserved beside a reserved range",
         false,
         [] {
             setReservedPorts("48270-48279");
             writeEtcFile("services",
                          std::string(kServices) + "qelcdb2\t\t50002/tcp\t# Connection port for QEL instance db2\n");
         },
         {},
         "ephemeral-ports",
         "warning",
         "the instance ports 50001 and 50002 lie in the kernel's ephemeral port range 32768-60999",
         "sysctl -w net.ipv4.ip_local_reserved_ports=48270-48279,50001-50002"},
        {"something else where the edit lock goes",
         false,
         [] { mkfifo("/tmp/qeltcp.lock", 0644); },
         {},
         "edit-lock",
         "warning",
         "going on without the lock /tmp/qeltcp.lock that keeps qeltcp runs on this "
         "machine apart: it is not a regular file",
         "its owner or root: rm /tmp/qeltcp.lock"},
        {"no plug-in",
         false,
         [] {},
         {"QELTCP_PLUGIN=/nonexistent/libcaproiftcp.so"},
         "plugin",
         "fault",
         "cannot load the plug-in",
         "--plugin PATH"},
    };
}

class BrokenTest : public CliDoctorTest, public testing::WithParamInterface<Broken> {};

TEST_P(BrokenTest, TheDoctorNamesTheFaultAndItsFix) {
    const Broken& c = GetParam();
    c.breakIt();
    const Finished run = doctor(c.asNobody, c.env, c.groups);
    EXPECT_EQ(run.status, c.verdict == "fault" ? 4 : 0) << run.out << run.err;
    const std::string check = checkOf(run.out, c.check);
    EXPECT_NE(check.find(R"("verdict":")" + c.verdict + R"(")"), std::string::npos) << check << "\n" << run.out;
    EXPECT_NE(check.find(c.says), std::string::npos) << check;
    if (!c.fix.empty()) {
        EXPECT_NE(check.find(c.fix), std::string::npos) << check;
    }
    services::removeTempCopies();
    unlink("/tmp/qeltcp.lock");
}

// The doctor and the dry run predict the edit by the rules the edit
// follows: where the doctor finds a fault, an edit by the same user fails
// and leaves the file as it was; where it finds none, the edit goes
// through; and the dry run ends as the edit does.
TEST_P(BrokenTest, AnEditFailsWhereTheDoctorFindsAFaultAndOnlyThere) {
    const Broken& c = GetParam();
    c.breakIt();
    const Finished checked = doctor(c.asNobody, c.env, c.groups);
    const bool faulted = checked.out.find(R"("verdict":"fault")") != std::string::npos;
    const std::string before = readFile("/etc/services");
    const Finished dry = qeltcp(c.asNobody, {"--json", "add", "db3", "qelcdb3", "50003", "--dry-run"}, c.env, c.groups);
    const Finished edit = qeltcp(c.asNobody, {"--json", "add", "db3", "qelcdb3", "50003"}, c.env, c.groups);
    EXPECT_EQ(dry.status, edit.status) << "the dry run:\n" << dry.out << dry.err << "the edit:\n" << edit.out;
    if (faulted) {
        EXPECT_NE(edit.status, 0) << "the doctor found a fault, and the edit went through:\n"
                                  << checked.out << edit.out << edit.err;
        EXPECT_EQ(readFile("/etc/services"), before);
    } else {
        EXPECT_EQ(edit.status, 0) << "the doctor found no fault, and the edit failed:\n"
                                  << checked.out << edit.out << edit.err;
    }
    services::removeTempCopies();
    unlink("/tmp/qeltcp.lock");
}

INSTANTIATE_TEST_SUITE_P(, BrokenTest, testing::ValuesIn(brokenInstallations()), ByTitle());

// A failed edit says why in the doctor's words, with the fix.
TEST_F(CliDoctorTest, AFailedEditNamesTheCauseAndTheFix) {
    chmod(CAPROIFTCP_TOKEN_FILE, 0660);
    const Finished refused = runProgram(qeltcpPath(), {"--json", "add", "db3", "qelcdb3", "50003"}, {kPath});
    EXPECT_EQ(refused.status, 4) << refused.out;
    EXPECT_NE(refused.out.find(R"("copyCommandOutput":["qelcacpy: the access token file )"), std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find(R"({"kind":"cause","text":"token-file: )" CAPROIFTCP_TOKEN_FILE
                               R"( is root:nogroup, mode 0660: writable by its group, so the copy command )"
                               R"(refuses it; to mend it:","command":"as root: chmod 0640 )" CAPROIFTCP_TOKEN_FILE),
              std::string::npos)
        << refused.out;
    chmod(CAPROIFTCP_TOKEN_FILE, 0640);

    // Not set-uid, the command cannot take its lock as this user.
    chmod(kInstalled, 0755);
    const Finished denied = runProgramAs(kNobody, qeltcpPath(), {"--json", "add", "db3", "qelcdb3", "50003"}, {kPath});
    EXPECT_EQ(denied.status, 4) << denied.out;
    EXPECT_NE(denied.out.find("Permission denied"), std::string::npos) << denied.out;
    EXPECT_NE(denied.out.find(R"({"kind":"cause","text":"copy-command-setuid: /tmp/suid/qelcacpy (root:nogroup, )"
                              R"(mode 0755) is not set-uid root, so run by nobody it cannot take its lock or )"
                              R"(write /etc)"),
              std::string::npos)
        << denied.out;
    EXPECT_NE(denied.out.find(R"(chmod 4750 /tmp/suid/qelcacpy")"), std::string::npos) << denied.out;
    EXPECT_EQ(readFile("/etc/services"), kServices);
}

// A write that fails for want of room says so in the ending's message, in
// text and in JSON, beside the copy command's own words; and the copy the
// plug-in could not finish writing is not taken for an earlier run's.
struct NoRoom {
    const char* title;
    std::vector<std::string> words;  // the command
    const char* dir;
    FullFileSystem::Shortage shortage;
    std::vector<std::string> message;  // in the result object's message
    std::string left;                  // in the copies-left notice
};
using qeltest::cases::operator<<;

const NoRoom kNoRoom[] = {
    {"/tmp without blocks, for setup",
     {"setup", "db3"},
     "/tmp",
     FullFileSystem::kNoBlocks,
     {"tmp-room: /tmp has 0 bytes free and "},
     "copy names in /tmp are taken; yours, made while this call ran but no whole copy of its edit (one the plug-in "
     "could not finish writing, say, or another program's): /tmp/services.0 ("},
    {"/etc without blocks, for add",
     {"add", "db3", "qelcdb3", "50003"},
     "/etc",
     FullFileSystem::kNoBlocks,
     {"the copy command said: cannot ", "No space left on device", "etc-room: /etc has 0 bytes free and "},
     ""},
};

class NoRoomTest : public CliDoctorTest, public testing::WithParamInterface<NoRoom> {};

TEST_P(NoRoomTest, AFailedWriteNamesTheShortage) {
    const NoRoom& c = GetParam();
    writeEtcFile("services.lock", "");
    fill(c.dir, c.shortage);
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const Finished json = runProgram(qeltcpPath(), args, {kPath});
    EXPECT_EQ(json.status, 4) << json.out;
    const std::string result = json.out.substr(json.out.find(R"({"schemaVersion":1,"type":"result")"));
    const std::string message = result.substr(0, result.find(R"(","attempts")"));
    for (const std::string& said : c.message) {
        EXPECT_NE(message.find(said), std::string::npos) << said << "\nnot in\n" << result;
    }
    EXPECT_EQ(json.out.find("earlier runs"), std::string::npos) << json.out;
    if (!c.left.empty()) {
        EXPECT_NE(json.out.find(c.left), std::string::npos) << json.out;
    }
    services::removeTempCopies();
    const Finished text = runProgram(qeltcpPath(), c.words, {kPath});
    EXPECT_EQ(text.status, 4) << text.out;
    const std::string ending = unwrapped(text.out.substr(text.out.rfind("\n\n")));
    EXPECT_NE(ending.find(c.message.back()), std::string::npos) << text.out;
    EXPECT_EQ(readFile("/etc/services"), kServices);
}

INSTANTIATE_TEST_SUITE_P(, NoRoomTest, testing::ValuesIn(kNoRoom), ByTitle());

// A cache daemon as the copy command sees one: its socket, and its program
// on the command's search path.
TEST_F(CliDoctorTest, ACacheDaemonNeedsItsProgramBeside) {
    FakeCacheDaemon daemon;
    ASSERT_EQ(daemon.error(), "") << "the fake cache daemon could not be set up";
    EXPECT_NE(checkOf(doctor(false, {}).out, "cache-daemon").find(R"("verdict":"ok","text":"nscd runs)"),
              std::string::npos);
    daemon.uninstall();
    const std::string check = checkOf(doctor(false, {}).out, "cache-daemon");
    EXPECT_NE(check.find(R"("verdict":"warning")"), std::string::npos) << check;
    EXPECT_NE(check.find("there is no nscd program in /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin for "
                         "the copy command"),
              std::string::npos)
        << check;
}

}  // namespace

// Layouts of /etc found on real machines. On an overlay /etc (read-only
// roots, live systems, containers) the install works whether the services
// file is still in the lower layer or copied up already, and the lost-update
// guard holds there too. Where the services file is a mount point of its
// own, /etc is read-only, or the services file is missing or a link,
// nothing changes, and the reason says what to do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "case_names.h"
#include "copy_fixture.h"
#include "interface/result_codes.h"
#include "requirements.h"
#include "sandbox_env.h"

using namespace qeltest;
using namespace caproiftcp;

namespace {

using qeltest::cases::operator<<;

constexpr const char* kLockFile = "/etc/services.lock";
constexpr const char* kScratch = "/tmp/qeltest-overlay";

std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

// A loop device over `image`, held open by the returned descriptor until
// it is mounted; it goes away by itself once unmounted.
std::string attachLoop(const std::string& image, std::string* device, int* loop) {
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return failure("cannot open /dev/loop-control");
    std::string error = "no free loop device";
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int number = ioctl(control, LOOP_CTL_GET_FREE, 0);
        if (number < 0) {
            error = failure("no free loop device");
            break;
        }
        *device = "/dev/loop" + std::to_string(number);
        // The tests' own /dev holds the devices there were when it was made.
        mknod(device->c_str(), S_IFBLK | 0600, makedev(7, static_cast<unsigned>(number)));
        *loop = open(device->c_str(), O_RDWR | O_CLOEXEC);
        const int file = open(image.c_str(), O_RDWR | O_CLOEXEC);
        loop_config config = {};
        config.fd = static_cast<unsigned>(file);
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        const bool attached = *loop >= 0 && file >= 0 && ioctl(*loop, LOOP_CONFIGURE, &config) == 0;
        error = attached ? "" : failure("cannot attach " + *device);
        if (file >= 0) close(file);
        if (attached) break;
        if (*loop >= 0) close(*loop);
        *loop = -1;
        if (errno != EBUSY) break;  // another process took the same device
    }
    close(control);
    return error;
}

// An overlay mounted on /etc for as long as it lives: its lower layer holds
// the services file, the earlier file and the token file, and a few files
// of the machine's.
class OverlayEtc {
public:
    struct Layout {
        const char* title;
        bool lowerOnDisk;     // an ext4 file system of its own, else the upper's tmpfs
        const char* options;  // further overlay options
    };

    explicit OverlayEtc(const Layout& layout) {
        error_ = mountLayers(layout.lowerOnDisk);
        if (!error_.empty()) return;
        // What programs need of /etc to start (the loader's cache, where a
        // sanitized build's libraries are found) and to name users.
        for (const char* name : {"ld.so.cache", "passwd", "group", "nsswitch.conf"}) {
            if (exists(std::string("/etc/") + name))
                writeFile(lower_ + "/" + name, readFile(std::string("/etc/") + name));
        }
        writeFile(lower_ + "/services", kBaseServices);
        writeFile(lower_ + "/services-", kEarlierServices);
        const std::string tokenFile = lower_ + std::string(kTokenFile).substr(4);
        mkdir(tokenFile.substr(0, tokenFile.rfind('/')).c_str(), 0755);
        writeFile(tokenFile, std::string(kToken) + "\n", 0640);
        const std::string options =
            "lowerdir=" + lower_ + ",upperdir=" + upper_ + "/upper,workdir=" + upper_ + "/work," + layout.options;
        if (mkdir((upper_ + "/upper").c_str(), 0755) != 0 || mkdir((upper_ + "/work").c_str(), 0755) != 0 ||
            mount("qeltest-overlay", "/etc", "overlay", 0, options.c_str()) != 0) {
            error_ = failure(std::string("cannot mount an overlay on /etc with ") + layout.options);
            return;
        }
        etcMounted_ = true;
    }

    ~OverlayEtc() {
        if (etcMounted_) umount2("/etc", MNT_DETACH);
        if (lowerMounted_) umount2(lowerMount_.c_str(), MNT_DETACH);
        if (upperMounted_) umount2(kScratch, MNT_DETACH);
        rmdir(kScratch);
    }

    const std::string& error() const { return error_; }
    // Whether name is in the upper layer, that is copied up or new.
    bool inUpper(const std::string& name) const { return exists(upper_ + "/upper/" + name); }

private:
    std::string mountLayers(bool lowerOnDisk) {
        if (mkdir(kScratch, 0755) != 0 || mount("qeltest-upper", kScratch, "tmpfs", 0, "mode=0755") != 0) {
            return failure("cannot mount a tmpfs for the upper layer");
        }
        upperMounted_ = true;
        upper_ = std::string(kScratch) + "/up";
        lower_ = std::string(kScratch) + "/lower";
        if (mkdir(upper_.c_str(), 0755) != 0 || mkdir(lower_.c_str(), 0755) != 0) {
            return failure("cannot make the layers' directories");
        }
        if (!lowerOnDisk) return "";
        const std::string image = std::string(kScratch) + "/lower.img";
        writeFile(image, "");
        if (truncate(image.c_str(), 16 << 20) != 0) return failure("cannot size the disk image");
        const Outcome made = run({{"mkfs.ext4", "-q", "-F", image}});
        if (made.exitCode != 0) return "cannot make an ext4 file system (mkfs.ext4 from e2fsprogs): " + made.err;
        std::string device;
        int loop = -1;
        const std::string error = attachLoop(image, &device, &loop);
        if (!error.empty()) return error;
        lowerMount_ = lower_;
        lowerMounted_ = mount(device.c_str(), lower_.c_str(), "ext4", 0, nullptr) == 0;
        const std::string mountError = lowerMounted_ ? "" : failure("cannot mount " + device);
        close(loop);
        if (!lowerMounted_) return mountError;
        lower_ += "/etc";
        return mkdir(lower_.c_str(), 0755) == 0 ? "" : failure("cannot make the lower /etc");
    }

    std::string error_;
    std::string upper_, lower_, lowerMount_;
    bool upperMounted_ = false, lowerMounted_ = false, etcMounted_ = false;
};

const OverlayEtc::Layout kLayouts[] = {
    // The kernel's defaults, spelled out: what read-only roots and live
    // systems run on.
    {"tmpfs upper, ext4 lower", true, "xino=off,index=off"},
    // No origin of a copied-up file is recorded (as where the lower file
    // system gives no file handles): a copied-up file then shows the upper
    // layer's inode, and the file as opened before shows the lower one's.
    {"tmpfs upper, ext4 lower, no origins", true, "xino=off,index=off,uuid=off"},
    {"both layers on one tmpfs", false, "xino=off,index=off"},
};

// Where the services file is at the start.
struct Layer {
    const char* title;
    bool copiedUp;
};

const Layer kLayers[] = {{"in the lower layer", false}, {"copied up", true}};

// Where statx marks no mount's root (kernels before 5.8), the command asks
// the mount table whether the services file is a mount point.
const std::vector<std::string> kNoStatx = {"-e", "inject=statx:error=ENOSYS"};

// How the command is run: as it is, or where statx is missing.
struct Kernel {
    const char* title;
    std::vector<std::string> strace;  // none: not under strace
};

const Kernel kKernels[] = {{"with statx", {}}, {"without statx", kNoStatx}};

class OverlayEtcTest : public CopyCommandTest,
                       public testing::WithParamInterface<std::tuple<OverlayEtc::Layout, Layer, Kernel>> {
protected:
    static Outcome installOn(const Kernel& kernel, const std::string& path) {
        return kernel.strace.empty() ? install(path) : installUnder(kernel.strace, path);
    }
};

TEST_P(OverlayEtcTest, InstallsWithTheServicesFileInEitherLayer) {
    QELTEST_NEED(isRealRoot(), kNeedsRealRoot);
    const auto& [layout, layer, kernel] = GetParam();
    OverlayEtc etc(layout);
    QELTEST_NEED(etc.error().empty(), etc.error());
    if (layer.copiedUp) {
        ASSERT_EQ(chmod(kServices, 0644), 0);
    }
    ASSERT_EQ(etc.inUpper("services"), layer.copiedUp);

    const std::string copy = baseWithLine("new 60001/tcp");
    Outcome outcome = installOn(kernel, writeCopy(1, copy));
    EXPECT_EQ(outcome.exitCode, kCopyInstalled) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
    EXPECT_EQ(readFile(kBackup), kBaseServices);
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});

    // A copy taken before that install would lose its line.
    outcome = installOn(kernel, writeCopy(2, baseWithLine("other 60002/tcp")));
    EXPECT_EQ(outcome.exitCode, kCopyConflict) << outcome;
    EXPECT_EQ(readFile(kServices), copy);
}

INSTANTIATE_TEST_SUITE_P(, OverlayEtcTest,
                         testing::Combine(testing::ValuesIn(kLayouts), testing::ValuesIn(kLayers),
                                          testing::ValuesIn(kKernels)),
                         ByTitles());

// With the services file in the lower layer, the file the command checked
// and the link it makes for the backup show different inodes even when
// they are one file; a file put in its place meanwhile must still be seen.
class OverlayLayoutTest : public CopyCommandTest, public testing::WithParamInterface<OverlayEtc::Layout> {};

TEST_P(OverlayLayoutTest, AServicesFileReplacedAfterTheCheckIsNotOverwritten) {
    QELTEST_NEED(isRealRoot(), kNeedsRealRoot);
    OverlayEtc etc(GetParam());
    QELTEST_NEED(etc.error().empty(), etc.error());
    const std::string theirs = baseWithLine("theirs 60002/tcp");
    const Outcome outcome = installWhileReplaced(writeCopy(1, baseWithLine("new 1/tcp")), theirs);
    EXPECT_EQ(outcome.exitCode, kCopyConflict) << outcome;
    expectReason(outcome, "/etc/services was replaced while the copy was being checked");
    EXPECT_EQ(readFile(kServices), theirs);
    EXPECT_EQ(readFile(kBackup), kEarlierServices);
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(, OverlayLayoutTest, testing::ValuesIn(kLayouts), ByTitle());

// Keeps the flags that the kernel locks on a mount seen from a user
// namespace; a remount that drops one of them is refused.
unsigned long lockedFlags(const char* path) {
    struct statvfs fs;
    if (statvfs(path, &fs) != 0) return 0;
    unsigned long flags = 0;
    if (fs.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (fs.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (fs.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    return flags;
}

constexpr const char* kInjected = "/tmp/injected-services";
// One of /etc's own file system, which shows /etc's device.
constexpr const char* kInjectedFromEtc = "/etc/services.injected";

struct Unreplaceable {
    std::string title;
    std::function<void()> setUp;
    std::function<void()> cleanUp;
    std::vector<std::string> reasons;
    std::vector<std::string> strace = {};  // none: not under strace
};

Unreplaceable mountedFrom(const char* title, const char* source, const char* shown) {
    return {title,
            [source] {
                writeFile(source, kBaseServices);
                ASSERT_EQ(mount(source, kServices, nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
            },
            [source] {
                EXPECT_EQ(umount2(kServices, MNT_DETACH), 0);
                EXPECT_EQ(readFile(source), kBaseServices);
                unlink(source);
            },
            {"/etc/services is a mount point", shown, "where it is mounted from"}};
}

// A function, not a table: the base file is another file's constant.
std::vector<Unreplaceable> unreplaceables() {
    std::vector<Unreplaceable> cases;
    for (Unreplaceable mounted :
         {mountedFrom("a file mounted on it, as orchestrators inject configuration", kInjected, "/injected-services"),
          mountedFrom("a file of the same file system mounted on it", kInjectedFromEtc, "/services.injected")}) {
        cases.push_back(mounted);
        mounted.title += ", without statx";
        mounted.strace = kNoStatx;
        cases.push_back(mounted);
    }
    std::vector<Unreplaceable> others = {
        {"a read-only /etc",
         [] {
             ASSERT_EQ(mount(nullptr, "/etc", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | lockedFlags("/etc"), nullptr),
                       0)
                 << std::strerror(errno);
         },
         [] { EXPECT_EQ(mount(nullptr, "/etc", nullptr, MS_BIND | MS_REMOUNT | lockedFlags("/etc"), nullptr), 0); },
         {"/etc is read-only", "where /etc can be written"}},
        {"no services file",
         [] { ASSERT_EQ(rename(kServices, "/etc/services.orig"), 0); },
         [] {
             EXPECT_FALSE(exists(kServices));
             EXPECT_EQ(rename("/etc/services.orig", kServices), 0);
         },
         {"there is no /etc/services", "/etc/services-"}},
        {"a symbolic link",
         [] {
             writeFile("/etc/services.real", kBaseServices);
             ASSERT_EQ(rename(kServices, "/etc/services.orig"), 0);
             ASSERT_EQ(symlink("services.real", kServices), 0);
         },
         [] {
             EXPECT_EQ(readFile("/etc/services.real"), kBaseServices);
             EXPECT_EQ(unlink(kServices), 0);
             EXPECT_EQ(rename("/etc/services.orig", kServices), 0);
             unlink("/etc/services.real");
         },
         {"/etc/services is a symbolic link to services.real", "the file it points to"}},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    return cases;
}

class UnreplaceableTest : public CopyCommandTest, public testing::WithParamInterface<Unreplaceable> {};

TEST_P(UnreplaceableTest, WhereTheServicesFileCannotBeReplacedNothingChanges) {
    const Unreplaceable& c = GetParam();
    c.setUp();
    const std::string copy = writeCopy(1, baseWithLine("new 1/tcp"));
    const Outcome outcome = c.strace.empty() ? install(copy) : installUnder(c.strace, copy);
    EXPECT_EQ(outcome.exitCode, kCopyIoFailure) << outcome;
    for (const std::string& reason : c.reasons) expectReason(outcome, reason);
    // Not even the lock file is made.
    EXPECT_FALSE(exists(kLockFile));
    c.cleanUp();
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(, UnreplaceableTest, testing::ValuesIn(unreplaceables()), ByTitle());

}  // namespace

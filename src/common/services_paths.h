// Where the services file and the files beside it live: the copy
// command's, and those the package manager leaves. The plug-in reads the
// services file, the copy command replaces it, qeltcp shows it and looks
// for the lines an upgrade lost, and the sandbox gives each of these names
// a scratch place.
#ifndef CAPROIFTCP_SERVICES_PATHS_H
#define CAPROIFTCP_SERVICES_PATHS_H

namespace caproiftcp {

// The directory and the names in it.
inline constexpr const char kServicesDir[] = "/etc";
inline constexpr const char kServicesName[] = "services";
// The previous services file, kept by every installation.
inline constexpr const char kServicesBackupName[] = "services-";
// Work files of an installer that holds the lock: the new file, and the
// backup before it is renamed into place.
inline constexpr const char kServicesNewName[] = "services+";
inline constexpr const char kServicesBackupWorkName[] = "services-+";
// The installers' lock: a file of its own, because each installation
// replaces the services file's inode.
inline constexpr const char kServicesLockName[] = "services.lock";
// What the package manager leaves beside the services file when a package
// ships a new one of the distribution's: the administrator's file that the
// new one replaced (dpkg's old file and its backup, ucf's old file), the
// distribution's file beside the administrator's that was kept, and the
// distribution's file unpacked while the question which to keep waits.
inline constexpr const char kServicesDpkgOldName[] = "services.dpkg-old";
inline constexpr const char kServicesDpkgBakName[] = "services.dpkg-bak";
inline constexpr const char kServicesUcfOldName[] = "services.ucf-old";
inline constexpr const char kServicesDpkgDistName[] = "services.dpkg-dist";
inline constexpr const char kServicesDpkgNewName[] = "services.dpkg-new";

// The same as whole paths.
inline constexpr const char kServicesPath[] = "/etc/services";
inline constexpr const char kServicesBackupPath[] = "/etc/services-";
inline constexpr const char kServicesNewPath[] = "/etc/services+";
inline constexpr const char kServicesBackupWorkPath[] = "/etc/services-+";
inline constexpr const char kServicesLockPath[] = "/etc/services.lock";
inline constexpr const char kServicesDpkgOldPath[] = "/etc/services.dpkg-old";
inline constexpr const char kServicesDpkgBakPath[] = "/etc/services.dpkg-bak";
inline constexpr const char kServicesUcfOldPath[] = "/etc/services.ucf-old";
inline constexpr const char kServicesDpkgDistPath[] = "/etc/services.dpkg-dist";
inline constexpr const char kServicesDpkgNewPath[] = "/etc/services.dpkg-new";

namespace services_paths_check {

// Whether `path` is `dir`, a slash and `name`.
constexpr bool joins(const char* path, const char* dir, const char* name) {
    while (*dir != '\0') {
        if (*path++ != *dir++) return false;
    }
    if (*path++ != '/') return false;
    while (*name != '\0') {
        if (*path++ != *name++) return false;
    }
    return *path == '\0';
}

static_assert(joins(kServicesPath, kServicesDir, kServicesName));
static_assert(joins(kServicesBackupPath, kServicesDir, kServicesBackupName));
static_assert(joins(kServicesNewPath, kServicesDir, kServicesNewName));
static_assert(joins(kServicesBackupWorkPath, kServicesDir, kServicesBackupWorkName));
static_assert(joins(kServicesLockPath, kServicesDir, kServicesLockName));
static_assert(joins(kServicesDpkgOldPath, kServicesDir, kServicesDpkgOldName));
static_assert(joins(kServicesDpkgBakPath, kServicesDir, kServicesDpkgBakName));
static_assert(joins(kServicesUcfOldPath, kServicesDir, kServicesUcfOldName));
static_assert(joins(kServicesDpkgDistPath, kServicesDir, kServicesDpkgDistName));
static_assert(joins(kServicesDpkgNewPath, kServicesDir, kServicesDpkgNewName));

}  // namespace services_paths_check
}  // namespace caproiftcp

#endif

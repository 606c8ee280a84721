# Where everything is installed, and the build-time settings that follow
# from it, written once into the generated header build_config.h.
#
# GNUInstallDirs gives every directory; each CMAKE_INSTALL_<DIR> may be set
# on the command line, and DESTDIR is honoured by `cmake --install`. The
# library directory defaults to lib/<multiarch> for any prefix, not only for
# /usr, so that the i386 and x86-64 builds install side by side.

if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
    "Object code libraries (lib/<multiarch>, so that both ABIs fit side by side)")
endif()
include(GNUInstallDirs)

# Release builds install stripped binaries, as `cmake --install --strip`
# does for any build. Debian builds (type None) leave it to dh_strip, which
# keeps the symbols for the -dbgsym package. This rule comes before every
# other, so that the whole install sees it.
if(CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
endif()

# The plug-in and the trace stand-in that it finds beside it ($ORIGIN).
# Hosts load the plug-in by its path, not through the linker's search, so a
# distribution may keep the two in a directory of their own, out of that
# search path (the Debian package: LIBDIR/caproiftcp).
set(CAPROIFTCP_INSTALL_PLUGINDIR "${CMAKE_INSTALL_LIBDIR}" CACHE STRING
  "The plug-in and its trace library (relative to the prefix, or absolute)")
if(IS_ABSOLUTE "${CAPROIFTCP_INSTALL_PLUGINDIR}")
  set(CAPROIFTCP_INSTALL_FULL_PLUGINDIR "${CAPROIFTCP_INSTALL_PLUGINDIR}")
else()
  set(CAPROIFTCP_INSTALL_FULL_PLUGINDIR "${CMAKE_INSTALL_PREFIX}/${CAPROIFTCP_INSTALL_PLUGINDIR}")
endif()

# Settings that end up in compiled code. Each is checked here, so that a
# bad value stops the configuration instead of reaching a string literal,
# or the shell that runs the copy command.
set(CAPROIFTCP_TOKEN_FILE "" CACHE STRING
  "Access token file of the copy command (empty: SYSCONFDIR/qel/copy-access-token)")
set(CAPROIFTCP_POLICY_FILE "" CACHE STRING
  "qeltcp's port policy, qeltcp.conf(5) (empty: SYSCONFDIR/qel/qeltcp.conf)")
set(CAPROIFTCP_COPY_COMMAND "qelcacpy" CACHE STRING
  "The copy command the plug-in runs: a plain name, looked up on the host's PATH, or an absolute path")
set(CAPROIFTCP_QELTCP_PLUGIN "" CACHE STRING
  "The plug-in qeltcp loads by default: absolute, or relative to qeltcp's own directory (empty: the installed plug-in, relative when BINDIR and LIBDIR both are)")

# The group whose members may install (the token file's, the copy
# command's), which the package makes; and qeltcp's edit lock, which only
# root and that group can take, in a directory that only root can write
# (the package makes both, and its tmpfiles.d entry makes them again at
# every boot, /run being a tmpfs).
set(CAPROIFTCP_ADMIN_GROUP "qeladm" CACHE STRING
  "The group of those who may install a services file")
if(NOT CAPROIFTCP_ADMIN_GROUP MATCHES "^[a-z_][a-z0-9_-]*$")
  message(FATAL_ERROR "CAPROIFTCP_ADMIN_GROUP '${CAPROIFTCP_ADMIN_GROUP}' must be a group name of "
    "lower-case letters, digits, _ and -")
endif()
if(CMAKE_INSTALL_FULL_RUNSTATEDIR STREQUAL "/var/run")
  set(_caproiftcp_run_dir "/run")
else()
  set(_caproiftcp_run_dir "${CMAKE_INSTALL_FULL_RUNSTATEDIR}")
endif()
set(CAPROIFTCP_EDIT_LOCK_FILE "${_caproiftcp_run_dir}/qeltcp/edit.lock" CACHE STRING
  "qeltcp's edit lock, in a directory of its own that only root can write (default RUNSTATEDIR/qeltcp/edit.lock)")
if(NOT CAPROIFTCP_EDIT_LOCK_FILE MATCHES "^/[A-Za-z0-9_.+-]+(/[A-Za-z0-9_.+-]+)+$")
  message(FATAL_ERROR "CAPROIFTCP_EDIT_LOCK_FILE '${CAPROIFTCP_EDIT_LOCK_FILE}' must be an absolute path "
    "of letters, digits and _ . / + -, below a directory")
endif()
get_filename_component(CAPROIFTCP_EDIT_LOCK_DIR "${CAPROIFTCP_EDIT_LOCK_FILE}" DIRECTORY)

# The values in force, CAPROIFTCP_BUILD_TOKEN_FILE,
# CAPROIFTCP_BUILD_POLICY_FILE and CAPROIFTCP_BUILD_QELTCP_PLUGIN, are for
# build_config.h and for every directory that names them (the man pages,
# say).
#
# caproiftcp_path(OUT GIVEN DEFAULT NAME): OUT is the path GIVEN (the cache
# variable NAME), or DEFAULT when none is given; it must be absolute and of
# letters, digits and _ . / + - alone, as the code and the man pages
# quote it unescaped.
function(caproiftcp_path out given default name)
  if(given)
    set(path "${given}")
  else()
    set(path "${default}")
  endif()
  if(NOT path MATCHES "^/[A-Za-z0-9_./+-]+$")
    message(FATAL_ERROR "${name} '${path}' must be an absolute path of letters, digits and _ . / + -")
  endif()
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

caproiftcp_path(CAPROIFTCP_BUILD_TOKEN_FILE "${CAPROIFTCP_TOKEN_FILE}"
  "${CMAKE_INSTALL_FULL_SYSCONFDIR}/qel/copy-access-token" CAPROIFTCP_TOKEN_FILE)
# Where the documentation is installed (README.md, docs/*.md), which the help
# and the man pages name.
caproiftcp_path(CAPROIFTCP_BUILD_DOC_DIR "" "${CMAKE_INSTALL_FULL_DOCDIR}" CMAKE_INSTALL_DOCDIR)
caproiftcp_path(CAPROIFTCP_BUILD_POLICY_FILE "${CAPROIFTCP_POLICY_FILE}"
  "${CMAKE_INSTALL_FULL_SYSCONFDIR}/qel/qeltcp.conf" CAPROIFTCP_POLICY_FILE)

# The plug-in hands this to `system` as the first word of its command line.
if(NOT CAPROIFTCP_COPY_COMMAND MATCHES "^(/[A-Za-z0-9_./+-]+|[A-Za-z0-9_.+][A-Za-z0-9_.+-]*)$")
  message(FATAL_ERROR "CAPROIFTCP_COPY_COMMAND '${CAPROIFTCP_COPY_COMMAND}' must be a plain "
    "name or an absolute path, of letters, digits and _ . / + -")
endif()
get_filename_component(CAPROIFTCP_COPY_COMMAND_NAME "${CAPROIFTCP_COPY_COMMAND}" NAME)
if(IS_ABSOLUTE "${CAPROIFTCP_COPY_COMMAND}")
  get_filename_component(_caproiftcp_copy_dir "${CAPROIFTCP_COPY_COMMAND}" DIRECTORY)
  set(CAPROIFTCP_INSTALL_COPY_COMMAND_DIR "${_caproiftcp_copy_dir}")
else()
  set(CAPROIFTCP_INSTALL_COPY_COMMAND_DIR "${CMAKE_INSTALL_BINDIR}")
endif()

set(CAPROIFTCP_PLUGIN_FILE_NAME "libcaproiftcp.so")
if(CAPROIFTCP_QELTCP_PLUGIN)
  set(CAPROIFTCP_BUILD_QELTCP_PLUGIN "${CAPROIFTCP_QELTCP_PLUGIN}")
elseif(NOT IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" AND NOT IS_ABSOLUTE "${CAPROIFTCP_INSTALL_PLUGINDIR}")
  # Relative, so that an install under any --prefix or DESTDIR finds its own.
  file(RELATIVE_PATH CAPROIFTCP_BUILD_QELTCP_PLUGIN "/${CMAKE_INSTALL_BINDIR}"
    "/${CAPROIFTCP_INSTALL_PLUGINDIR}/${CAPROIFTCP_PLUGIN_FILE_NAME}")
else()
  set(CAPROIFTCP_BUILD_QELTCP_PLUGIN "${CAPROIFTCP_INSTALL_FULL_PLUGINDIR}/${CAPROIFTCP_PLUGIN_FILE_NAME}")
endif()
if(NOT CAPROIFTCP_BUILD_QELTCP_PLUGIN MATCHES "^[A-Za-z0-9_./+-]+$")
  message(FATAL_ERROR "CAPROIFTCP_QELTCP_PLUGIN '${CAPROIFTCP_BUILD_QELTCP_PLUGIN}' must be a path "
    "of letters, digits and _ . / + -")
endif()

# The build tree is laid out as the install is, below the build directory,
# so that qeltcp finds the plug-in beside it there by the same relative
# path, and the plug-in finds libqel.so.1 beside it.
function(_caproiftcp_tree_dir out dir fallback)
  if(IS_ABSOLUTE "${dir}")
    set(dir "${fallback}")
  endif()
  set(${out} "${PROJECT_BINARY_DIR}/${dir}" PARENT_SCOPE)
endfunction()
_caproiftcp_tree_dir(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_INSTALL_BINDIR}" bin)
_caproiftcp_tree_dir(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CAPROIFTCP_INSTALL_PLUGINDIR}" lib)

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
  ${PROJECT_BINARY_DIR}/generated/build_config.h @ONLY)

# Every target of the project that needs a setting links this.
add_library(caproiftcp_build_config INTERFACE)
target_include_directories(caproiftcp_build_config INTERFACE ${PROJECT_BINARY_DIR}/generated)

message(STATUS "caproiftcp: token file ${CAPROIFTCP_BUILD_TOKEN_FILE}, copy command "
  "${CAPROIFTCP_COPY_COMMAND}, plug-in in ${CAPROIFTCP_INSTALL_PLUGINDIR}, qeltcp loads "
  "${CAPROIFTCP_BUILD_QELTCP_PLUGIN}, group ${CAPROIFTCP_ADMIN_GROUP}, edit lock ${CAPROIFTCP_EDIT_LOCK_FILE}, policy ${CAPROIFTCP_BUILD_POLICY_FILE}")

#!/bin/sh
# Installs a build as a package does (DESTDIR, stripped) into a scratch
# directory, under a prefix of its own, and checks what lands there, as an
# administrator and a host author find it:
#   - the files, each in its directory, and nothing outside them;
#   - binaries without debugging sections;
#   - the plug-in's run path, so that it finds the trace library beside it;
#   - a qeltcp that loads the plug-in installed with it by itself;
#   - examples/embed.c built against the install with pkg-config, and with
#     a CMake project of its own through find_package(caproiftcp), each run
#     against the installed plug-in that the package names.
#
# Usage: check_install.sh NAME=VALUE...
#   build         the build directory
#   source        the source directory (for examples/embed.c)
#   plugindir     the build's CAPROIFTCP_INSTALL_PLUGINDIR
#   libdir bindir includedir   the build's CMAKE_INSTALL_*DIR values
#   copy_command  the copy command as the plug-in runs it
#   cc            the C compiler, and cflags its flags (the ABI's, -m32)
#   toolchain     the build's toolchain file, if any
set -eu
for arg; do
    case $arg in
        build=* | source=* | plugindir=* | libdir=* | bindir=* | includedir=* | \
        copy_command=* | cc=* | cflags=* | toolchain=*) eval "${arg%%=*}=\${arg#*=}" ;;
        *) echo "check_install.sh: unknown argument $arg" >&2; exit 2 ;;
    esac
done
stage=$(cd "$(mktemp -d)" && pwd -P)
work=$(mktemp -d)
trap 'rm -rf "$stage" "$work"' EXIT
prefix=/opt/caproiftcp-install-test

# A directory given as relative lies below the prefix; an absolute one
# stays where it is, inside DESTDIR.
under_prefix() {
    case $1 in /*) echo "$1" ;; *) echo "$prefix/$1" ;; esac
}
plugin_dir=$(under_prefix "$plugindir")
lib=$stage$(under_prefix "$libdir")
plugins=$stage$plugin_dir
bin=$stage$(under_prefix "$bindir")
include=$stage$(under_prefix "$includedir")
case $copy_command in
    /*) copy=$stage$copy_command ;;
    *) copy=$bin/$copy_command ;;
esac

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" --strip >/dev/null
status=0
fail() { echo "$*"; status=1; }

for file in "$plugins/libcaproiftcp.so" "$plugins/libqel.so.1" "$copy" "$bin/qeltcp" \
    "$include/caproiftcp.h" "$lib/pkgconfig/caproiftcp.pc" \
    "$lib/cmake/caproiftcp/caproiftcpConfig.cmake"; do
    [ -e "$file" ] || fail "not installed: ${file#"$stage"}"
done
outside=$(find "$stage" -type f | grep -v "^$stage$prefix/" | grep -vF "$plugins/" |
    grep -vxF "$copy" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

for file in "$plugins/libcaproiftcp.so" "$plugins/libqel.so.1" "$copy" "$bin/qeltcp"; do
    if readelf -S "$file" 2>/dev/null | grep -q '\.debug_info'; then
        fail "not stripped: ${file#"$stage"}"
    fi
done

runpath=$(readelf -d "$plugins/libcaproiftcp.so" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
[ "$runpath" = '$ORIGIN' ] || fail "installed run path is '$runpath', not \$ORIGIN"

# The installed qeltcp, under another prefix and DESTDIR than the build
# was configured for, loads the plug-in installed with it.
loaded=$(env -u QELTCP_PLUGIN LD_DEBUG=files "$bin/qeltcp" gen db1 2>&1 >/dev/null |
    sed -n 's/.*file=\([^ ]*libcaproiftcp\.so\) .*/\1/p' | head -n 1)
[ "$loaded" = "$plugins/libcaproiftcp.so" ] ||
    fail "the installed qeltcp loaded '${loaded:-nothing}', not $plugins/libcaproiftcp.so"

# run_embed HOW PROGRAM PLUGIN: the host proposes a name for an instance.
run_embed() {
    if ! out=$("$2" "$3" qelczq9 zq9 2>&1); then
        fail "embed.c built with $1 failed against $3: $out"
    elif ! printf '%s\n' "$out" | grep -q '^gen: result 0, service qelczq9, port '; then
        fail "embed.c built with $1 did not call the plug-in: $out"
    fi
}

# pkg-config, as for a staged install: the sysroot leads its -I into DESTDIR.
pc() { PKG_CONFIG_PATH=$lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$stage pkg-config "$@" caproiftcp; }
pc_plugindir=$(PKG_CONFIG_PATH=$lib/pkgconfig pkg-config --variable=plugindir caproiftcp)
[ "$pc_plugindir" = "$plugin_dir" ] ||
    fail "caproiftcp.pc gives plugindir '$pc_plugindir', not $plugin_dir"
# shellcheck disable=SC2086  # flags are words
if $cc $cflags -std=c11 -Wall -Wextra -Wpedantic -Werror $(pc --cflags) \
    "$source/examples/embed.c" $(pc --libs) -o "$work/embed-pkg-config" 2>"$work/cc.log"; then
    run_embed pkg-config "$work/embed-pkg-config" "$stage$pc_plugindir/libcaproiftcp.so"
else
    fail "embed.c does not build with pkg-config: $(cat "$work/cc.log")"
fi

# find_package, from a project of its own.
mkdir "$work/host"
cat >"$work/host/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(embed_host C)
find_package(caproiftcp 1 REQUIRED CONFIG)
add_executable(embed "$source/examples/embed.c")
set_target_properties(embed PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(embed PRIVATE -Wall -Wextra -Wpedantic -Werror)
target_link_libraries(embed PRIVATE caproiftcp::header)
file(GENERATE OUTPUT plugin.txt CONTENT "\$<TARGET_FILE:caproiftcp::plugin>")
EOF
if cmake -S "$work/host" -B "$work/host/build" -DCMAKE_PREFIX_PATH="$stage$prefix" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_C_FLAGS="$cflags" ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} \
    >"$work/cmake.log" 2>&1 &&
    cmake --build "$work/host/build" >>"$work/cmake.log" 2>&1; then
    plugin=$(cat "$work/host/build/plugin.txt")
    case $plugin in "$stage"/*) ;; *) plugin=$stage$plugin ;; esac  # an absolute PLUGINDIR
    run_embed find_package "$work/host/build/embed" "$plugin"
else
    fail "embed.c does not build with find_package(caproiftcp): $(tail -n 20 "$work/cmake.log")"
fi
exit $status

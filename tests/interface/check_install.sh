#!/bin/sh
# Installs a build as a package does (DESTDIR, stripped) into a scratch
# directory, under a prefix of its own, and checks what lands there: the
# files a host and an administrator need, each in its directory; binaries
# without debugging sections; a plug-in that loads from there with the
# trace library beside it; and a qeltcp that loads that plug-in by itself.
#
# Usage: check_install.sh BUILD_DIR C_HOST PLUGINDIR BINDIR INCLUDEDIR COPY_COMMAND
#   PLUGINDIR                   the build's CAPROIFTCP_INSTALL_PLUGINDIR
#   BINDIR, INCLUDEDIR          the build's CMAKE_INSTALL_*DIR values
#   COPY_COMMAND                the copy command as the plug-in runs it
set -eu
build=$1 host=$2 libdir=$3 bindir=$4 includedir=$5 copy_command=$6
stage=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$stage"' EXIT
prefix=/opt/caproiftcp-install-test

# A directory given as relative lies below the prefix; an absolute one
# stays where it is, inside DESTDIR.
under_prefix() {
    case $1 in /*) echo "$stage$1" ;; *) echo "$stage$prefix/$1" ;; esac
}
lib=$(under_prefix "$libdir")
bin=$(under_prefix "$bindir")
include=$(under_prefix "$includedir")
case $copy_command in
    /*) copy=$stage$copy_command ;;
    *) copy=$bin/$copy_command ;;
esac

DESTDIR=$stage cmake --install "$build" --prefix "$prefix" --strip >/dev/null
status=0
fail() { echo "$*"; status=1; }

for file in "$lib/libcaproiftcp.so" "$lib/libqel.so.1" "$copy" "$bin/qeltcp" \
    "$include/caproiftcp.h"; do
    [ -e "$file" ] || fail "not installed: ${file#"$stage"}"
done
outside=$(find "$stage" -type f | grep -v "^$stage$prefix/" | grep -vF "$lib/" |
    grep -vxF "$copy" || true)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

for file in "$lib/libcaproiftcp.so" "$lib/libqel.so.1" "$copy" "$bin/qeltcp"; do
    if readelf -S "$file" 2>/dev/null | grep -q '\.debug_info'; then
        fail "not stripped: ${file#"$stage"}"
    fi
done

runpath=$(readelf -d "$lib/libcaproiftcp.so" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
[ "$runpath" = '$ORIGIN' ] || fail "installed run path is '$runpath', not \$ORIGIN"
"$host" "$lib/libcaproiftcp.so" || fail "the installed plug-in does not load"

# The installed qeltcp, under another prefix and DESTDIR than the build
# was configured for, loads the plug-in installed with it.
loaded=$(env -u QELTCP_PLUGIN LD_DEBUG=files "$bin/qeltcp" gen db1 2>&1 >/dev/null |
    sed -n 's/.*file=\([^ ]*libcaproiftcp\.so\) .*/\1/p' | head -n 1)
[ "$loaded" = "$lib/libcaproiftcp.so" ] ||
    fail "the installed qeltcp loaded '${loaded:-nothing}', not $lib/libcaproiftcp.so"
exit $status

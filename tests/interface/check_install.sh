#!/bin/sh
# Installs a build into a scratch prefix and checks what lands there: the
# files a host and an administrator need, and a plug-in that loads from
# there with the trace library beside it, whatever the build tree holds.
# Usage: check_install.sh BUILD_DIR C_HOST
set -eu
build=$1 host=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in lib/libcaproiftcp.so lib/libqel.so.1 bin/qelcacpy bin/qeltcp include/caproiftcp.h; do
    [ -e "$prefix/$file" ] || { echo "not installed: $file"; status=1; }
done
runpath=$(readelf -d "$prefix/lib/libcaproiftcp.so" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
[ "$runpath" = '$ORIGIN' ] || { echo "installed run path is '$runpath', not \$ORIGIN"; status=1; }
"$host" "$prefix/lib/libcaproiftcp.so" || { echo "the installed plug-in does not load"; status=1; }
exit $status

#!/bin/sh
# Checks the built plug-in as a host and a packager see it: its exported
# symbols are exactly the expected list, it is an object of the right ABI,
# and it needs nothing but the C library, the C++ runtime and libqel.so.1.
# Usage: check_exports.sh PLUGIN EXPECTED_SYMBOLS ABI SANITIZED
set -eu
plugin=$1 expected=$2 abi=$3 sanitized=$4
status=0

actual=$(nm -D --defined-only -C "$plugin" | sed -E 's/^[0-9a-f]+ [A-Za-z] //' | sort)
wanted=$(grep -v '^#' "$expected" | sed '/^$/d' | sort)
if [ "$actual" != "$wanted" ]; then
    echo "exported symbols differ from $expected (< wanted, > exported):"
    wanted_file=$(mktemp)
    printf '%s\n' "$wanted" >"$wanted_file"
    printf '%s\n' "$actual" | diff "$wanted_file" - || true
    rm -f "$wanted_file"
    status=1
fi

header=$(readelf -h "$plugin")
case $abi in
    i386) class=ELF32 machine="Intel 80386" ;;
    x86_64) class=ELF64 machine="Advanced Micro Devices X86-64" ;;
    *) echo "unknown ABI $abi"; exit 1 ;;
esac
printf '%s\n' "$header" | grep -q "Class: *$class" || { echo "not $class"; status=1; }
printf '%s\n' "$header" | grep -q "Machine: *$machine" || { echo "not $machine"; status=1; }

needed=$(readelf -d "$plugin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
printf '%s\n' "$needed" | grep -qx 'libqel.so.1' || { echo "libqel.so.1 is not needed"; status=1; }
for lib in $needed; do
    case $lib in
        libqel.so.1 | libc.so.6 | libstdc++.so.6 | libm.so.6 | libgcc_s.so.1) ;;
        libasan.so.* | libubsan.so.*) [ "$sanitized" = ON ] || { echo "needs $lib"; status=1; } ;;
        *) echo "needs $lib, which a host does not provide"; status=1 ;;
    esac
done
readelf -d "$plugin" | grep -q 'R\(UN\)\?PATH.*\[\$ORIGIN[]:]' || { echo "no \$ORIGIN run path"; status=1; }
exit $status

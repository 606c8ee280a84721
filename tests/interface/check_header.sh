#!/bin/sh
# Compiles the public header as every language standard it claims, with
# every warning an error, and checks in each that
#   - it compiles on its own, its records used as a host uses them;
#   - its layout checks fire: packed records must fail them;
#   - it leaves no macro behind beyond its guard and its constants.
# Usage: check_header.sh INCLUDE_DIR CC CXX [FLAG...]
#   FLAGs (the ABI's, such as -m32) go to both compilers.
set -eu
include=$1 cc=$2 cxx=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The macros a host may rely on; anything else left defined is a leak.
cat >"$work/public" <<'LIST'
CAPROIFTCP_H
CAPROIFTCP_HOST_ADDRESS_FIELD
CAPROIFTCP_HOST_NAME_FIELD
CAPROIFTCP_INSTANCE_NAME_FIELD
CAPROIFTCP_INSTANCE_NAME_MAX
CAPROIFTCP_PORT_MAX
CAPROIFTCP_PROTOCOL_IPV4
CAPROIFTCP_PROTOCOL_IPV6
CAPROIFTCP_SERVICE_NAME_FIELD
LIST

cat >"$work/host.c" <<'SOURCE'
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include "caproiftcp.h"
int caproiftcp_host(proIfTable *table) {
    tcpipRecord record;
    svceRangeRecord range;
    memset(&record, 0, sizeof record);
    memset(&range, 0, sizeof range);
    record.rangeList = &range;
    range.portLow = CAPROIFTCP_PORT_MAX;
    return table->gen(&record) + table->change(&record, &record);
}
SOURCE
cp "$work/host.c" "$work/host.cpp"
printf '#include <stddef.h>\n#include <stdint.h>\n#include <string.h>\n' >"$work/base.c"
cp "$work/base.c" "$work/base.cpp"

status=0
check() {  # COMPILER STD SUFFIX
    compile="$1 -std=$2 -I$include -Wall -Wextra -Wpedantic -Werror"
    for flag in $FLAGS; do compile="$compile $flag"; done
    if ! out=$($compile -fsyntax-only "$work/host.$3" 2>&1); then
        echo "-std=$2: the header does not compile:"; echo "$out" | head -n 20; status=1; return
    fi
    # Packed x86-64 records have other offsets: the checks must say so.
    packed=$($1 -std="$2" -I"$include" -m64 -fpack-struct=1 -fsyntax-only "$work/host.$3" 2>&1 || true)
    case $packed in
        *"agreed offset"* | *caproiftcp_layout_check*) ;;
        *) echo "-std=$2: the layout checks do not fire on packed records: $packed"; status=1 ;;
    esac
    $compile -E -dM "$work/base.$3" | awk '{ print $2 }' | sed 's/(.*//' | sort >"$work/before"
    $compile -E -dM "$work/host.$3" | awk '{ print $2 }' | sed 's/(.*//' | sort >"$work/after"
    leaked=$(comm -13 "$work/before" "$work/after" | comm -23 - "$work/public.sorted")
    [ -z "$leaked" ] || { echo "-std=$2: macros left defined:" $leaked; status=1; }
}
FLAGS="$*"
sort "$work/public" >"$work/public.sorted"
for std in c99 c11 c17 c2x; do check "$cc" "$std" c; done
for std in c++98 c++11 c++14 c++17 c++20 c++2b; do check "$cxx" "$std" cpp; done
exit $status

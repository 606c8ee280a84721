#!/bin/sh
# Checks that the plug-in's names say what the exports map says: every
# function of its own objects that carries the export prefix in the global
# namespace is one of the expected exports. Internal routines live in
# namespace caproiftcp, whatever they are called.
# Usage: check_export_names.sh EXPECTED_SYMBOLS OBJECT...
set -eu
expected=$1
shift
wanted=$(grep -v '^#' "$expected" | sed '/^$/d' | sort)
prefixed=$(nm -C --defined-only --extern-only "$@" | sed -nE 's/^[0-9a-f]* *[A-Za-z] (caProIfTcp.*)$/\1/p' | sort -u)
extra=$(printf '%s\n' "$prefixed" | grep -vxF "$wanted" || true)
if [ -n "$extra" ]; then
    echo "global names with the export prefix that the exports map does not export:"
    printf '%s\n' "$extra"
    exit 1
fi
missing=$(printf '%s\n' "$wanted" | grep -vxF "$prefixed" || true)
if [ -n "$missing" ]; then
    echo "exports that the plug-in's objects do not define:"
    printf '%s\n' "$missing"
    exit 1
fi

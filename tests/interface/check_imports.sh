#!/bin/sh
# Checks that no call of the built plug-in escapes the tests: every function
# it imports is either
#   - defined by the tests' interposer, which can make it fail (the symbols
#     that the interposer's object defines, so there is no second list), or
#   - listed in PURE_LIST with a reason why it cannot fail, or
#   - a trace call of libqel.so.1 that the tests' recording trace library
#     defines as well, or
#   - in a sanitized build, the sanitizers' instrumentation.
# A new call such as rename or unlink therefore fails this test until the
# interposer defines it, and then the fault loop fails it in turn.
# Usage: check_imports.sh PLUGIN INTERPOSER_OBJECT RECORDER_OBJECT LIBQEL PURE_LIST SANITIZED
set -eu
plugin=$1 interposer=$2 recorder=$3 libqel=$4 pure_list=$5 sanitized=$6

# Names only: versions (calloc@GLIBC_2.0) are the library's business.
imports=$(nm -D --undefined-only "$plugin" | awk '{ sub(/@.*/, "", $NF); print $NF }' | sort -u)
defined_by() { nm -g --defined-only "$1" | awk '$2 ~ /^[TWi]$/ { sub(/@.*/, "", $3); print $3 }' | sort -u; }
interposed=$(defined_by "$interposer")
recorded=$(defined_by "$recorder")
traced=$(nm -D --defined-only "$libqel" | awk '$2 == "T" { sub(/@.*/, "", $3); print $3 }' | sort -u)
pure=$(sed -e 's/#.*//' "$pure_list" | awk 'NF { print $1 }' | sort -u)

# Without these the checks below would pass on anything.
for list in imports interposed recorded traced pure; do
    eval "value=\$$list"
    [ -n "$value" ] || { echo "no $list found: is nm missing, or a path wrong?"; exit 1; }
done
unreasoned=$(sed -e 's/#.*//' "$pure_list" | awk 'NF == 1 { print $1 }')
[ -z "$unreasoned" ] || { echo "listed without a reason in $pure_list:" $unreasoned; exit 1; }

has() { printf '%s\n' "$2" | grep -qxF -- "$1"; }

status=0
for name in $imports; do
    if has "$name" "$interposed"; then continue; fi
    if has "$name" "$traced"; then
        has "$name" "$recorded" && continue
        echo "$name: a trace call of libqel.so.1 that the recording trace library does not define"
        status=1
        continue
    fi
    case $name in
        __asan_* | __ubsan_* | __lsan_* | __sanitizer_*)
            [ "$sanitized" = ON ] && continue ;;
    esac
    # A fortified call (__read_chk) is the call itself with a bound check.
    plain=$(printf '%s\n' "$name" | sed -n 's/^__\(.*\)_chk$/\1/p')
    if has "$name" "$pure" || { [ -n "$plain" ] && has "$plain" "$pure"; }; then continue; fi
    if [ -n "$plain" ] && has "$plain" "$interposed"; then
        echo "$name: the fortified form of $plain, which the interposer defines; define $name too"
    else
        echo "$(printf '%s\n' "$name" | c++filt): neither defined by the interposer ($interposer)" \
            "nor listed in $pure_list"
    fi
    status=1
done
[ $status -eq 0 ] || echo "interpose each call above in support/libc_fakes.cpp, so that the fault loop fails it"
exit $status

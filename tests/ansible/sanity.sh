#!/usr/bin/env bash
# ansible-test's sanity tests of the collection (contrib/ansible), run
# locally on Debian's packages (ansible_test_debian.py says how), each test
# on its own so that one that stops does not hide the others.
#
# ansible-test takes the collection from a directory laid out as
# ansible_collections/NAMESPACE/NAME and, in a git work tree, only the files
# git knows; so a copy of the collection is staged into STAGE as a git work
# tree of its own, and the checkout is never written to.
#
# Every sanity test that applies to the collection runs. Those that need a
# Debian package that is missing are left out, the others run, and then the
# test skips (exit 77), naming the packages, or under QELTEST_REQUIRE_ALL=1
# fails. A test that ansible-test finds nothing to check in fails: it would
# pass while checking nothing.
#
# Usage: sanity.sh SOURCE_DIR STAGE
set -euo pipefail

source_dir=$1 stage=$2
here=$source_dir/tests/ansible
# Debian's Python and tools, not another python3 that comes first on PATH.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
unset PYTHONPATH

# The tests that apply to the collection, with the Python module each needs
# from Debian beyond ansible-core, and its package.
tests=(
  "action-plugin-docs" "ansible-doc" "compile" "future-import-boilerplate"
  "ignores" "import" "line-endings" "metaclass-boilerplate" "no-assert"
  "no-basestring" "no-dict-iteritems" "no-dict-iterkeys" "no-dict-itervalues"
  "no-get-exception" "no-illegal-filenames" "no-main-display" "no-smart-quotes"
  "no-unicode-literals" "replace-urlopen" "shebang" "symlinks"
  "use-argspec-type-path" "use-compat-six"
  "pep8:pycodestyle:python3-pycodestyle"
  "pylint:pylint:pylint"
  "runtime-metadata:voluptuous:python3-voluptuous"
  "validate-modules:voluptuous:python3-voluptuous"
  "yamllint:yamllint:yamllint"
)
# Those that find nothing to check in this collection: no changelog
# fragments, no __init__.py, no PowerShell, no shell scripts.
not_applicable="changelog empty-init pslint shellcheck"

# shellcheck source=../support/need.bash
. "$(dirname "$0")/../support/need.bash"
/usr/bin/python3 -c 'import ansible_test' 2>/dev/null ||
  need "ansible-test is not installed (Debian: apt-get install ansible-core; scripts/install-deps.sh does)"

collection=$stage/ansible_collections/qel/caproiftcp
rm -rf "$stage"
mkdir -p "$collection" "$stage/home"
cp -R "$source_dir/contrib/ansible/ansible_collections/qel/caproiftcp/." "$collection/"
git -C "$collection" init -q
git -C "$collection" add -A
# ansible-test's virtual environments and caches, under the stage.
export HOME=$stage/home
python=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')

# Every test that ansible-test has is listed above, as one to run or as one
# that does not apply: a new one is not left out unseen.
listed=$(cd "$collection" && /usr/bin/python3 "$here/ansible_test_debian.py" sanity --list-tests 2>/dev/null)
for name in $listed; do
  known=false
  for entry in "${tests[@]}" $not_applicable; do
    [ "${entry%%:*}" = "$name" ] && known=true
  done
  $known || {
    echo "FAIL: ansible-test has a sanity test \"$name\" that sanity.sh neither runs nor lists as not applying"
    exit 1
  }
done

failures=0 ran=() left_out=() packages=()
for entry in "${tests[@]}"; do
  IFS=: read -r name module package <<<"$entry"
  if [ -n "$module" ] && ! /usr/bin/python3 -c "import $module" 2>/dev/null; then
    left_out+=("$name")
    packages+=("$package")
    continue
  fi
  status=0
  (cd "$collection" && /usr/bin/python3 "$here/ansible_test_debian.py" sanity --local --python "$python" --color no \
    --test "$name") >"$stage/$name.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    grep -v '^WARNING: Using locale' "$stage/$name.log" || true
    echo "FAIL: sanity test $name (exit $status)"
    failures=$((failures + 1))
  elif grep -qE 'No tests applicable|All targets skipped|Skipping sanity test' "$stage/$name.log"; then
    cat "$stage/$name.log"
    echo "FAIL: sanity test $name checked nothing"
    failures=$((failures + 1))
  else
    ran+=("$name")
  fi
done

echo "ran and passed: ${ran[*]:-none}"
[ "$failures" -eq 0 ] || exit 1
if [ ${#left_out[@]} -ne 0 ]; then
  need "left out: ${left_out[*]}: missing Debian packages $(printf '%s\n' "${packages[@]}" | sort -u | tr '\n' ' ')(scripts/install-deps.sh installs them)"
fi
echo "the collection passes every sanity test of ansible-test that applies to it"

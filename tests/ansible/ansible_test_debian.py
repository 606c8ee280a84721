#!/usr/bin/python3
# ansible-test, with Debian's Python packages in place of the ones that its
# sanity tests would install from the Python package registry.
#
# For each sanity test that needs packages (voluptuous, yamllint, pylint,
# pycodestyle, ...), ansible-test makes a virtual environment and runs pip
# in it, pinning versions; where the registry cannot be reached, pip fails
# and so does the test. Here the environments are made with the system's
# site packages and pip is not run, so that each test runs on what Debian
# installed (scripts/install-deps.sh). The versions are Debian's, not the
# pinned ones. It also mends ansible-test's error formatting, which fails on
# a command's missing standard output and so would hide ansible-doc's own
# message behind a traceback.
#
# Written against the ansible-test of Debian's ansible-core 2.14; where its
# insides are not as expected, it says so and exits with 1.
#
# Usage: ansible_test_debian.py sanity ARGUMENTS...   (as ansible-test)
import sys

try:
    from ansible_test._internal import main
    from ansible_test._internal import util
    from ansible_test._internal.commands import sanity
except ImportError as error:
    sys.exit("ansible_test_debian.py: no ansible-test here (%s); Debian: apt-get install ansible-core" % error)

for owner, name in ((sanity, "create_virtual_environment"), (sanity, "run_pip"), (util, "format_command_output")):
    if not callable(getattr(owner, name, None)):
        sys.exit("ansible_test_debian.py: this ansible-test has no %s.%s to replace" % (owner.__name__, name))

real_create = sanity.create_virtual_environment
real_format = util.format_command_output


def create_with_site_packages(args, python, path, system_site_packages=False, pip=False):
    return real_create(args, python, path, True, pip)


def install_nothing(*args, **kwargs):
    pass


def format_missing_as_empty(stdout, stderr):
    return real_format(stdout or "", stderr or "")


sanity.create_virtual_environment = create_with_site_packages
sanity.run_pip = install_nothing
util.format_command_output = format_missing_as_empty
main()

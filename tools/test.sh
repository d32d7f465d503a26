#!/usr/bin/env bash
# The test command: installs the Debian packages the tests need where they are missing (as
# root; otherwise it says which apt-get line to run and stops), then builds and tests every
# tree: dev (g++), clang, asan (g++ with AddressSanitizer and UndefinedBehaviorSanitizer), posix
# (the file layer on plain POSIX calls) and the Windows programs under wine. It stops at the
# first tree that fails, with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
ulk_me=tools/test.sh
. tools/packages.sh
ulk_need "${ulk_test_packages[@]}" "${ulk_windows_packages[@]}"

cmake --workflow --preset dev || exit 1
cmake --workflow --preset clang || exit 1
cmake --workflow --preset asan || exit 1
cmake --workflow --preset posix || exit 1
bash tools/windows_ci.sh || exit 1

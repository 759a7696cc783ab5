#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A build with a part missing must stop at the configure and say what to
# install or bring back, never drop a feature or a test without a word.
# Each case configures a scratch copy of the source tree.
# Usage: required_parts_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/zindrel-parts.XXXXXX")
trap 'rm -rf "$work"' EXIT

copy_tree() {
  rm -rf "$work/src"
  mkdir -p "$work/src"
  tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$work/src" -xf -
}

# expect_refused NAME EXPECTED_TEXT [CMAKE_ARGS...]
failures=0
expect_refused() {
  local name=$1 expected=$2
  shift 2
  local log=$work/$name.log
  rm -rf "$work/build"
  if cmake -S "$work/src" -B "$work/build" -G Ninja "$@" >"$log" 2>&1; then
    echo "FAIL $name: the configure passed"
    failures=$((failures + 1))
  elif ! grep -qF -- "$expected" "$log"; then
    echo "FAIL $name: the configure failed without naming '$expected':"
    tail -15 "$log"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

copy_tree
expect_refused no_qt_test "Debian package qt6-base-dev" -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON
expect_refused no_qt_network "Debian package qt6-base-dev" -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Network=ON
expect_refused no_lupdate "Debian package qt6-l10n-tools" \
  -DZINDREL_LUPDATE=/nonexistent/lupdate -DZINDREL_LRELEASE=/nonexistent/lrelease
for dir in about options historyview; do
  copy_tree
  rm -rf "${work:?}/src/$dir"
  expect_refused "no_${dir}_folder" "The folder $dir/ is missing"
done
copy_tree
rm -f "$work/src/cmake/VersionBlock.cmake"
expect_refused no_version_block "VersionBlock.cmake"

echo "$((7 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Zindrel and runs every test: the format check, the whole suite with
# g++, then the whole suite again built by clang with ASan and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/deps.sh test
bash scripts/check-format.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DZINDREL_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

export ASAN_OPTIONS=detect_odr_violation=0:abort_on_error=0
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZINDREL_WERROR=ON -DZINDREL_SANITIZE=ON -DZINDREL_FUZZ=ON
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds everything and runs every test
# twice: once in the normal build and once under AddressSanitizer and
# UndefinedBehaviorSanitizer. Any failure, unformatted file or sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh

# The tree stays formatted with the repository's clang-format.
scripts/format.sh --check

jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DKELMORA_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$jobs"

# The Debian package from the normal build: lintian, its files, the installed program's journey.
scripts/package.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELMORA_SANITIZE=ON \
  -DKELMORA_WERROR=ON -DKELMORA_BENCHMARKS=OFF
cmake --build build-asan
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Fuzzing: every fuzz target (fuzz/, built with clang in build-fuzz/ under AddressSanitizer
# and UndefinedBehaviorSanitizer) runs a short, fixed number of inputs from its seeds; any
# crash or sanitizer report fails the run. scripts/fuzz.sh TARGET SECONDS runs one longer.
KELMORA_FIXTURES_DIR="$PWD/build/fixtures" scripts/fuzz.sh --check

#!/usr/bin/env bash
# The long series of crash tests: KILLS random kills per journey and per folder fault
# (default 60, so 420 in all with the five journeys and the two faults: picture folders moved
# away, or unreadable, for a start), besides the named steps, each followed by a start and
# the checks of tests/crash/. SEED varies the moments.
#   scripts/crash.sh [KILLS [SEED]]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
kills=${1:-60}
seed=${2:-1}
if [ ! -d build ]; then cmake -S . -B build -G Ninja; fi
cmake --build build --target kelmora_tests kelmora_crash_driver
KELMORA_CRASH_KILLS=$kills KELMORA_CRASH_SEED=$seed \
  build/kelmora_tests --gtest_filter='Crash.*'

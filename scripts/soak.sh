#!/usr/bin/env bash
# The soak: ADDED pieces added and DELETED deleted in one run of the headless app (default
# 1000 and 500); prints the memory, descriptor and file figures and fails when any of them
# shows a leak.
#   scripts/soak.sh [ADDED [DELETED]]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ ! -d build ]; then cmake -S . -B build -G Ninja; fi
cmake --build build --target kelmora_soak
build/kelmora_soak "$@"

#!/usr/bin/env bash
# The soak: ADDED pieces added and DELETED deleted in one run of the headless app (default
# 1000 and 500); prints the memory, descriptor and file figures and fails when any of them
# shows a leak.
# The heavy soak: a wardrobe of PIECES pieces and OUTFITS outfits (default 10000 and 1000),
# the items sheet scrolled from top to bottom and back five times, 100 pieces added and 100
# deleted, and a start over what is left; it fails when the resident memory after a round
# trip is more than 10 MiB above the first's, the heap more than 8 MiB above it after the
# adds and deletes, or a row or file is lost or left over (about 20 seconds).
#   scripts/soak.sh [ADDED [DELETED]]
#   scripts/soak.sh --heavy [PIECES [OUTFITS]]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ ! -d build ]; then cmake -S . -B build -G Ninja; fi
cmake --build build --target kelmora_soak
build/kelmora_soak "$@"

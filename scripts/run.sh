#!/usr/bin/env bash
# Installs what is missing, builds Kelmora and starts it in a window. Arguments are passed on
# to the program (see `build/kelmora --help`).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build --target kelmora
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: Kelmora needs a window. To run it without one, use" >&2
  echo "  build/kelmora --headless --script FILE   (see build/kelmora --help)" >&2
  exit 1
fi
exec build/kelmora "$@"

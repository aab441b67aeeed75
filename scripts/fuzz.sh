#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs them.
#
#   scripts/fuzz.sh TARGET SECONDS   runs one target for that long, keeping what it finds new
#                                    in build-fuzz/corpus/TARGET
#   scripts/fuzz.sh --check [RUNS]   runs every target for a fixed number of inputs from its
#                                    seeds, the same inputs each time: RUNS (default 3000)
#                                    for decode and backup, ten times as many for the others
#
# Targets: decode (PNG and JPEG decoding, with the upright turn), exif (the orientation
# reader), script (the headless script parser), filename (the plain file-name rule), backup
# (the backup reader: the archive, its manifest, wardrobe.json, items.csv and entry names).
# Seeds: the test pictures (scripts/fixtures.sh; $KELMORA_FIXTURES_DIR, else build/fixtures,
# fetched into build-fuzz/fixtures when neither is there), three of them also written small
# as PNGs of every layout, and the texts in fuzz/seeds/.
# A crash or sanitizer report stops the run with status 1 and leaves the input that caused it
# in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

usage() {
  sed -n '2,19p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit 2
}

targets=(decode exif script filename backup)
check=0
runs=3000
target=""
seconds=""
case "${1:-}" in
  --check)
    check=1
    runs="${2:-$runs}"
    ;;
  -h | --help | "") usage ;;
  *)
    [[ $# -eq 2 ]] || usage
    target="$1"
    seconds="$2"
    [[ " ${targets[*]} " == *" $target "* ]] || usage
    [[ "$seconds" =~ ^[0-9]+$ ]] || usage
    ;;
esac

out=build-fuzz
CC=clang CXX=clang++ cmake -S fuzz -B "$out" -G Ninja >/dev/null
cmake --build "$out" -j "${KELMORA_JOBS:-$(nproc 2>/dev/null || echo 2)}"

fixtures="${KELMORA_FIXTURES_DIR:-build/fixtures}"
if [[ ! -d "$fixtures/photos" ]]; then
  fixtures="$out/fixtures"
  bash scripts/fixtures.sh "$fixtures"
fi

# The seeds of each target, gathered afresh: pictures small enough to go through many times.
seeds() {
  local dir="$out/seeds/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  case "$1" in
    decode | exif)
      find "$fixtures" -type f \( -name '*.jpg' -o -name '*.png' \) -size -256k \
        -exec cp {} "$dir"/ \;
      # No test picture is a small PNG: three of them written small in every PNG layout.
      if [[ $1 == decode ]]; then
        "$out/fuzz_png_seeds" "$dir" "$fixtures/photos/clothes-dress.jpg" \
          "$fixtures/photos/kitten-on-white.jpg" "$fixtures/exif/f-orient6.jpg"
      fi
      ;;
    *) cp fuzz/seeds/"$1"/* "$dir"/ ;;
  esac
  echo "$dir"
}

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$out/artifacts"
# Inputs are capped at 256 KB, each may take 10 s and 2 GB at most.
limits=(-max_len=262144 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/artifacts/")

if [[ $check -eq 1 ]]; then
  for t in "${targets[@]}"; do
    corpus="$(mktemp -d)"
    trap 'rm -rf "$corpus"' EXIT
    n=$((10 * runs))
    [[ $t == decode || $t == backup ]] && n=$runs
    echo "fuzz $t: $n inputs"
    if ! "$out/fuzz_$t" "${limits[@]}" -seed=1 -runs="$n" "$corpus" "$(seeds "$t")" \
      >"$out/fuzz_$t.log" 2>&1; then
      tail -n 60 "$out/fuzz_$t.log"
      echo "fuzz $t failed; the log is $out/fuzz_$t.log" >&2
      exit 1
    fi
    rm -rf "$corpus"
  done
  exit 0
fi

corpus="$out/corpus/$target"
mkdir -p "$corpus"
exec "$out/fuzz_$target" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  "$corpus" "$(seeds "$target")"

#!/usr/bin/env bash
# Kelmora in a real window on a virtual X server (Xvfb: no GPU, so SDL's OpenGL renderer
# would run on Mesa's software rasteriser), measured from outside the process:
#   - CPU of the process during the start screen's slides, as a share of one core, from
#     /proc/PID/stat (utime + stime) between two points in time;
#   - its resident memory (VmRSS, and the peak VmHWM) on the start screen;
#   - for comparison, the peak resident memory of the headless app once its start screen is up
#     (build/kelmora_bench's StartUp benchmark, one process per run).
# Each run is its own process, pinned to one core; the script prints every run, then the
# median and the spread.
#
#   bench/window.sh [RUNS] [SIZE] [CORE]     (defaults: 5 1080x1920 2)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs=${1:-5}
size=${2:-1080x1920}
core=${3:-2}
bin=build/kelmora
[ -x "$bin" ] || { echo "build $bin first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/packages.txt installs it)" >&2; exit 1; }

# The start screen is up by 3 s; its first two slides run from about 7.4 s to 10.3 s after the
# start (the splash takes 2 s, the slideshow's first slide starts 5.15 s after it).
rss_at=4
cpu_from=7
cpu_to=11

display=""
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display number" >&2; exit 1; }
w=${size%x*}
h=${size#*x}
Xvfb "$display" -screen 0 "$((w + 64))x$((h + 64))x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

hz=$(getconf CLK_TCK)
cputicks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
statuskb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
spread() { sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo "-" hi}'; }

: >"$work/cpu"
: >"$work/rss"
: >"$work/hwm"
: >"$work/headless"
for i in $(seq "$runs"); do
  docs="$work/docs$i"
  mkdir -p "$docs"
  DISPLAY=$display taskset -c "$core" "$bin" --size "$size" --documents "$docs" \
    >"$work/log$i" 2>&1 &
  pid=$!
  start=$(date +%s.%N)
  at() { sleep "$(awk -v s="$start" -v d="$1" -v n="$(date +%s.%N)" 'BEGIN {t = s + d - n; print (t > 0) ? t : 0}')"; }
  at "$rss_at"
  rss=$(statuskb "$pid" VmRSS)
  hwm=$(statuskb "$pid" VmHWM)
  at "$cpu_from"
  c0=$(cputicks "$pid")
  t0=$(date +%s.%N)
  at "$cpu_to"
  c1=$(cputicks "$pid")
  t1=$(date +%s.%N)
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  cpu=$(awk -v a="$c0" -v b="$c1" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        'BEGIN {printf "%.1f", 100 * (b - a) / hz / (t1 - t0)}')
  # The headless app's own start-up benchmark, in a process of its own: its peak once the
  # start screen is up.
  hl=$(taskset -c "$core" build/kelmora_bench --benchmark_filter="StartUp/$w/" 2>/dev/null |
       sed -n 's/.*peak_MB=\([0-9.]*\)M\{0,1\}.*/\1/p' | head -1)
  hl=$(awk -v m="$hl" 'BEGIN {printf "%d", m * 1024}')
  echo "run $i: CPU ${cpu} % of a core (${cpu_from}-${cpu_to} s), RSS $((rss / 1024)) MB," \
       "peak $((hwm / 1024)) MB; headless peak $((hl / 1024)) MB"
  echo "$cpu" >>"$work/cpu"
  echo "$((rss / 1024))" >>"$work/rss"
  echo "$((hwm / 1024))" >>"$work/hwm"
  echo "$((hl / 1024))" >>"$work/headless"
done
grep -h "window frames" "$work/log1" || true
echo "median of $runs: CPU $(median <"$work/cpu") % ($(spread <"$work/cpu")), RSS $(median <"$work/rss") MB" \
     "($(spread <"$work/rss")), peak $(median <"$work/hwm") MB ($(spread <"$work/hwm")); headless peak" \
     "$(median <"$work/headless") MB ($(spread <"$work/headless"))"

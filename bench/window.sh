#!/usr/bin/env bash
# Kelmora in a real window on a virtual X server (Xvfb: no GPU, so SDL's OpenGL renderer
# would run on Mesa's software rasteriser), measured from outside the process:
#   - CPU of the process during the start screen's slides, as a share of one core, from
#     /proc/PID/stat (utime + stime), sampled every 0.25 s;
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

# The start screen is up by 3 s; its first two slides (one picture sliding in over the one
# shown, which then slides out under it) move for about 2.5 s from about 8 s after the start.
# The CPU is sampled every 0.25 s from 6 s to 12 s; the figures are the busiest 2.5 s (the
# slides) and the busiest 0.5 s.
rss_at=4
sample_from=6
sample_to=12
slide=2.5

w=${size%x*}
h=${size#*x}
work=$(mktemp -d)
# Xvfb picks a free display number itself and writes it to the pipe once it accepts clients.
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -screen 0 "$((w + 64))x$((h + 64))x24" -nolisten tcp \
  3>"$work/displayfd" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
read -r -t 10 number <"$work/displayfd" || { echo "Xvfb did not start" >&2; exit 1; }
display=":$number"

hz=$(getconf CLK_TCK)
cputicks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
statuskb() { awk -v k="$2:" '$1 == k {print $2}' "/proc/$1/status"; }
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
spread() { sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo "-" hi}'; }

: >"$work/cpu"
: >"$work/peak"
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
  : >"$work/samples"
  for t in $(awk -v a="$sample_from" -v b="$sample_to" 'BEGIN {for (t = a; t <= b + 1e-9; t += 0.25) print t}'); do
    at "$t"
    echo "$(date +%s.%N) $(cputicks "$pid")" >>"$work/samples"
  done
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # Busiest stretches: the most CPU over any run of samples spanning `slide` seconds, and
  # over any 0.5 s.
  busiest() {
    awk -v span="$1" -v hz="$hz" '{t[NR] = $1; c[NR] = $2}
      END {best = 0; for (i = 1; i <= NR; ++i) for (j = i + 1; j <= NR; ++j)
             if (t[j] - t[i] >= span - 0.05) {v = 100 * (c[j] - c[i]) / hz / (t[j] - t[i]);
                                              if (v > best) best = v; break}
           printf "%.1f", best}' "$work/samples"
  }
  cpu=$(busiest "$slide")
  peak=$(busiest 0.5)
  # The headless app's own start-up benchmark, in a process of its own: its peak once the
  # start screen is up.
  hl=$(taskset -c "$core" build/kelmora_bench --benchmark_filter="StartUp/$w/" 2>/dev/null |
       sed -n 's/.*peak_MB=\([0-9.]*\)M\{0,1\}.*/\1/p' | head -1)
  hl=$(awk -v m="$hl" 'BEGIN {printf "%d", m * 1024}')
  echo "run $i: CPU ${cpu} % of a core over the slides (${slide} s), ${peak} % over the busiest 0.5 s," \
       "RSS $((rss / 1024)) MB,"\
       "peak $((hwm / 1024)) MB; headless peak $((hl / 1024)) MB"
  echo "$cpu" >>"$work/cpu"
  echo "$peak" >>"$work/peak"
  echo "$((rss / 1024))" >>"$work/rss"
  echo "$((hwm / 1024))" >>"$work/hwm"
  echo "$((hl / 1024))" >>"$work/headless"
done
grep -h "window frames" "$work/log1" || true
echo "median of $runs: CPU over the slides $(median <"$work/cpu") % ($(spread <"$work/cpu")), busiest" \
     "0.5 s $(median <"$work/peak") % ($(spread <"$work/peak")), RSS $(median <"$work/rss") MB" \
     "($(spread <"$work/rss")), peak $(median <"$work/hwm") MB ($(spread <"$work/hwm")); headless peak" \
     "$(median <"$work/headless") MB ($(spread <"$work/headless"))"

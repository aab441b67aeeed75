#!/usr/bin/env bash
# Kelmora in a real window on a virtual X server (Xvfb: no GPU, so SDL's OpenGL renderer
# would run on Mesa's software rasteriser), measured from outside the process:
#   - CPU of the process during the start screen's slides, as a share of one core, from
#     /proc/PID/stat (utime + stime), sampled every 0.25 s;
#   - its resident memory (VmRSS, and the peak VmHWM) on the start screen;
#   - for comparison, the peak resident memory of the headless app once its start screen is up
#     (build/kelmora_bench's StartUp benchmark, one process per run).
# With --throw it measures the items list thrown instead: a wardrobe of 1,000 pieces, each
# with a thumbnail file of its own, is made once with the headless app (an account, one piece
# added through the add-item screen) and sqlite3 (the other rows, their files linked to the
# first piece's); each run logs in to it in the window with xdotool (a press on the login
# button, the name and password typed, Enter), opens the category, lets the first thumbnails
# arrive, and then throws the list up five times and down five times, in whole rounds, until
# `throw_for` seconds have passed: the figure is the process's CPU (the UI thread and the decoding
# workers) as a share of one core over that time. Where to press is read from the headless
# app's dump of the same screens at the same size.
# Each run is its own process, pinned to one core; the script prints every run, then the
# median and the spread.
#
#   bench/window.sh [--throw] [RUNS] [SIZE] [CORE]     (defaults: 5 1080x1920 2)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mode=slides
if [ "${1:-}" = "--throw" ]; then
  mode=throw
  shift
fi
runs=${1:-5}
size=${2:-1080x1920}
core=${3:-2}
bin=build/kelmora
[ -x "$bin" ] || { echo "build $bin first" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/packages.txt installs it)" >&2; exit 1; }
if [ "$mode" = throw ]; then
  for tool in xdotool sqlite3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/packages.txt installs it)" >&2; exit 1; }
  done
fi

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

if [ "$mode" = throw ]; then
  pieces=1000
  throw_for=10
  photo=build/fixtures/photos/clothes-shirt.jpg
  [ -f "$photo" ] || { echo "build the fixtures first ($photo)" >&2; exit 1; }
  # The wardrobe: an account and one piece through the headless app, and the dumps that say
  # where the login's fields and the category row are.
  seed="$work/seed"
  cat >"$work/seed.txt" <<STEPS
wait 3000
tap @register_button
tap @userReg_tf
type heavy
tap @passReg_tf
type pw
tap @passRepeatReg_tf
type pw
tap @registerDone
wait 1500
tap @Tops
wait 1500
tap @addButton
wait 1500
tap @name_tf
type Linen shirt
key Enter
tap @selectType
tap @Blouse
tap @filterAddDone
tap @selectOccasion
tap @Casual
tap @filterAddDone
tap @selectSeason
tap @Summer
tap @filterAddDone
tap @photoButton
tap @newItemChoose
pick $PWD/$photo
wait 1500
tap @editorDone
wait 4000
STEPS
  "$bin" --headless --size "$size" --documents "$seed" --script "$work/seed.txt" >"$work/seed.log" 2>&1 ||
    { cat "$work/seed.log" >&2; echo "the wardrobe could not be made" >&2; exit 1; }
  db="$seed/.kelmora/kelmora.db"
  first=$(sqlite3 "$db" "SELECT ItemId || '|' || UserId || '|' || Image FROM Items")
  IFS='|' read -r first_id user image <<<"$first"
  [ -n "$image" ] || { echo "the headless app saved no piece" >&2; exit 1; }
  sqlite3 "$db" "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < $pieces)
    INSERT INTO Items (ItemName, CatId, TypeId, OccId, SeasonId, Image, UserId)
    SELECT 'Piece ' || i, CatId, TypeId, OccId, SeasonId, 'piece_' || i || '.png', UserId
    FROM Items, n WHERE ItemId = $first_id"
  for kind in items thumbs originals; do
    [ -f "$seed/.kelmora/$kind/$user/$image" ] || continue
    for i in $(seq 2 "$pieces"); do
      ln "$seed/.kelmora/$kind/$user/$image" "$seed/.kelmora/$kind/$user/piece_$i.png"
    done
  done
  rm -f "$seed/.kelmora/kelmora.lock"
  # Where to press, from the headless app's dumps of the same screens.
  printf 'wait 3000\ndump %s\ntap @login_button\nwait 600\ndump %s\n' "$work/start.dump" \
    "$work/login.dump" >"$work/where.txt"
  printf 'tap @user_tf\ntype heavy\ntap @pass_tf\ntype pw\nkey Enter\nwait 1500\ndump %s\n' \
    "$work/home.dump" >>"$work/where.txt"
  printf 'tap @Tops\nwait 1500\ndump %s\n' "$work/sheet.dump" >>"$work/where.txt"
  cp -a "$seed" "$work/where"
  "$bin" --headless --size "$size" --documents "$work/where" --script "$work/where.txt" \
    >"$work/where.log" 2>&1 || { cat "$work/where.log" >&2; exit 1; }
  # The centre of the first object named $2 in dump $1 ("Kind "name" X,Y WxH ...").
  centre() {
    awk -v name="\"$2\"" '$2 == name {split($3, p, ","); split($4, s, "x");
      printf "%d %d\n", p[1] + s[1] / 2, p[2] + s[2] / 2; found = 1; exit}
      END {if (!found) exit 1}' "$1" || { echo "no $2 in $1" >&2; exit 1; }
  }
  read -r login_x login_y < <(centre "$work/start.dump" login_button)
  read -r user_x user_y < <(centre "$work/login.dump" user_tf)
  read -r pass_x pass_y < <(centre "$work/login.dump" pass_tf)
  read -r tops_x tops_y < <(centre "$work/home.dump" Tops)
  grep -q '"item_1"' "$work/sheet.dump" || { echo "the headless login did not reach the sheet" >&2; exit 1; }
  # The throws run down the middle of the window, between a quarter and three quarters down.
  from_y=$((h * 3 / 4))
  to_y=$((h / 4))
  x=$((w / 2))
  : >"$work/throw"
  for i in $(seq "$runs"); do
    docs="$work/docs$i"
    cp -a "$seed" "$docs"
    DISPLAY=$display taskset -c "$core" "$bin" --size "$size" --documents "$docs" \
      >"$work/log$i" 2>&1 &
    pid=$!
    win=$(DISPLAY=$display timeout 15 xdotool search --sync --pid "$pid" | head -1) || true
    [ -n "$win" ] || { cat "$work/log$i" >&2; echo "run $i: no window appeared" >&2; exit 1; }
    sleep 3.5
    xdo() { DISPLAY=$display xdotool "$@"; }
    xdo mousemove --window "$win" "$login_x" "$login_y" click 1 sleep 0.8 \
      mousemove --window "$win" "$user_x" "$user_y" click 1 sleep 0.3 type --delay 30 heavy
    xdo mousemove --window "$win" "$pass_x" "$pass_y" click 1 sleep 0.3 type --delay 30 pw
    xdo key Return sleep 2 mousemove --window "$win" "$tops_x" "$tops_y" click 1 sleep 2.5
    # A throw: pressed, moved 16 ms a step over half the window in 100 ms, released.
    throw_once() {
      local a=$1 b=$2 steps=6 args=()
      for s in $(seq 1 "$steps"); do
        args+=(mousemove --window "$win" "$x" "$((a + (b - a) * s / steps))" sleep 0.016)
      done
      xdo mousemove --window "$win" "$x" "$a" mousedown 1 sleep 0.016 "${args[@]}" mouseup 1 sleep 0.35
    }
    t0=$(date +%s.%N)
    c0=$(cputicks "$pid")
    while awk -v s="$t0" -v n="$(date +%s.%N)" -v d="$throw_for" 'BEGIN {exit !(n - s < d)}'; do
      for k in 1 2 3 4 5; do throw_once "$from_y" "$to_y"; done
      for k in 1 2 3 4 5; do throw_once "$to_y" "$from_y"; done
    done
    c1=$(cputicks "$pid")
    t1=$(date +%s.%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    cpu=$(awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v hz="$hz" \
      'BEGIN {printf "%.1f", 100 * (b - a) / hz / (e - s)}')
    secs=$(awk -v s="$t0" -v e="$t1" 'BEGIN {printf "%.1f", e - s}')
    echo "run $i: CPU ${cpu} % of a core over ${secs} s of throws"
    echo "$cpu" >>"$work/throw"
  done
  grep -h "window frames" "$work/log1" || true
  echo "median of $runs: CPU while the items list of $pieces pieces is thrown" \
       "$(median <"$work/throw") % ($(spread <"$work/throw")) of a core"
  exit 0
fi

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

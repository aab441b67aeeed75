#!/usr/bin/env bash
# Fetches the test pictures from Debian packages into a folder (default: build/fixtures).
#
#   scripts/fixtures.sh [--bench] [DIR]
#
# Each package is downloaded once with `apt-get download` (nothing is installed) into a
# cache folder, unpacked with `dpkg-deb -x` into a temporary folder, and the listed files are
# copied into DIR under their fixture names. Files already in DIR are skipped, so running it
# again costs nothing.
# --bench also fetches the pictures that only the benchmarks use (two large packages).
# The cache folder is $KELMORA_FIXTURE_CACHE, or kelmora/fixture-debs in the user's cache
# directory; it is shared by every build folder.
#
# A package that cannot be downloaded, or that lacks a listed file, fails the run.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bench=0
dest=""
for arg in "$@"; do
  case "$arg" in
    --bench) bench=1 ;;
    -h | --help)
      sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    -*)
      echo "fixtures.sh: unknown option $arg" >&2
      exit 2
      ;;
    *) dest="$arg" ;;
  esac
done
dest="${dest:-$here/../build/fixtures}"
cache="${KELMORA_FIXTURE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kelmora/fixture-debs}"

# group | package | path inside the package | fixture name
# Group "test" is always fetched, "bench" only with --bench.
fixtures() {
  cat <<'EOF'
test|pysiogame|usr/share/games/pysiogame/res/images/art4apps/clothes_n_accessories/dress.jpg|photos/clothes-dress.jpg
test|pysiogame|usr/share/games/pysiogame/res/images/art4apps/clothes_n_accessories/shirt.jpg|photos/clothes-shirt.jpg
test|pysiogame|usr/share/games/pysiogame/res/images/art4apps/clothes_n_accessories/jacket.jpg|photos/clothes-jacket.jpg
test|pysiogame|usr/share/games/pysiogame/res/images/art4apps/clothes_n_accessories/trousers.jpg|photos/clothes-trousers.jpg
test|pysiogame|usr/share/games/pysiogame/res/images/art4apps/clothes_n_accessories/shoe.jpg|photos/clothes-shoe.jpg
test|pysiogame|usr/share/games/pysiogame/res/images/art4apps/clothes_n_accessories/hat.jpg|photos/clothes-hat.jpg
test|pysiogame|usr/share/games/pysiogame/res/images/art4apps/clothes_n_accessories/scarf.jpg|photos/clothes-scarf.jpg
test|pysiogame|usr/share/games/pysiogame/res/images/art4apps/clothes_n_accessories/skirt.jpg|photos/clothes-skirt.jpg
test|labelme-examples|usr/share/doc/labelme-examples/examples/classification/data_annotated/0001.jpg|photos/kitten-on-white.jpg
test|labelme-examples|usr/share/doc/labelme-examples/examples/classification/data_annotated/0002.jpg|photos/dog-on-grey.jpg
test|python3-skimage|usr/lib/python3/dist-packages/skimage/data/astronaut.png|photos/person-512.png
test|python3-skimage|usr/lib/python3/dist-packages/skimage/data/truncated.jpg|bad/truncated.jpg
test|gdk-pixbuf-tests|usr/libexec/installed-tests/gdk-pixbuf/issue70.jpg|photos/person-13mp.jpg
test|gdk-pixbuf-tests|usr/libexec/installed-tests/gdk-pixbuf/bug725582-testrotate.jpg|exif/camera-orient6.jpg
test|gdk-pixbuf-tests|usr/libexec/installed-tests/gdk-pixbuf/bug725582-testrotate.png|exif/camera-orient6-upright.png
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/has-lens-info.jpg|exif/phone-orient6.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/f1-exif.jpg|exif/f-orient1.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/f2-exif.jpg|exif/f-orient2.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/f3-exif.jpg|exif/f-orient3.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/f4-exif.jpg|exif/f-orient4.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/f5-exif.jpg|exif/f-orient5.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/f6-exif.jpg|exif/f-orient6.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/f7-exif.jpg|exif/f-orient7.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/f8-exif.jpg|exif/f-orient8.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/2004-01-11-22-45-15-sep-2004-01-11-22-45-15a.jpg|bad/exif-header-only-1.jpg
test|golang-github-rwcarlsen-goexif-dev|usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples/2008-06-02-10-03-57-sep-2008-06-02-10-03-57a.jpg|bad/exif-header-only-2.jpg
test|golang-github-disintegration-imaging-dev|usr/share/gocode/src/github.com/disintegration/imaging/testdata/orientation_0.jpg|exif/f-no-tag.jpg
bench|opencv-doc|usr/share/doc/opencv-doc/examples/data/smarties.png|photos/sweets-on-white.png
bench|plasma-workspace-wallpapers|usr/share/wallpapers/Path/contents/images/2560x1600.jpg|bench/forest-2560x1600.jpg
bench|plasma-workspace-wallpapers|usr/share/wallpapers/Patak/contents/images/5120x2880.png|bench/art-5120x2880.png
EOF
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
updated=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Sets `deb` to the package's archive in the cache, downloading it the first time.
fetch() {
  local pkg="$1" dir="$cache/$1"
  deb="$(ls "$dir"/*.deb 2>/dev/null | head -n 1 || true)"
  [ -n "$deb" ] && return 0
  mkdir -p "$dir"
  echo "fixtures: downloading $pkg" >&2
  if ! (cd "$dir" && apt-get download -q "$pkg" >&2); then
    # A machine whose package lists were never fetched knows no package yet.
    [ "$updated" -eq 0 ] || { echo "fixtures: could not download $pkg" >&2; return 1; }
    updated=1
    echo "fixtures: refreshing the package lists and trying again" >&2
    $sudo apt-get update -q >&2 || true
    (cd "$dir" && apt-get download -q "$pkg" >&2) ||
      { echo "fixtures: could not download $pkg" >&2; return 1; }
  fi
  deb="$(ls "$dir"/*.deb 2>/dev/null | head -n 1 || true)"
  [ -n "$deb" ] || { echo "fixtures: no archive of $pkg in $dir" >&2; return 1; }
}

# The fixtures still missing, grouped by package so that each archive is unpacked once.
mapfile -t wanted < <(fixtures | while IFS='|' read -r group pkg inside name; do
  [ "$group" = bench ] && [ "$bench" -eq 0 ] && continue
  [ -f "$dest/$name" ] && continue
  echo "$pkg|$inside|$name"
done | sort -t'|' -k1,1 -s)

failed=0
copied=0
current=""
for entry in "${wanted[@]}"; do
  IFS='|' read -r pkg inside name <<<"$entry"
  if [ "$pkg" != "$current" ]; then
    rm -rf "$work/root"
    fetch "$pkg" || exit 1
    dpkg-deb -x "$deb" "$work/root"
    current="$pkg"
  fi
  if [ ! -f "$work/root/$inside" ]; then
    echo "fixtures: $pkg has no $inside" >&2
    failed=1
    continue
  fi
  mkdir -p "$(dirname "$dest/$name")"
  cp "$work/root/$inside" "$dest/$name.tmp"
  mv "$dest/$name.tmp" "$dest/$name"
  copied=$((copied + 1))
done

[ "$failed" -eq 0 ] || exit 1
if [ "$copied" -gt 0 ]; then echo "fixtures: $copied file(s) copied into $dest"; fi

#!/usr/bin/env bash
# Builds the Debian package with CPack in a build folder (default build/, configured here when
# it is not yet) and checks it: lintian with no error or warning, the files it must hold, the
# desktop entry, AppStream data and manual page as installed, and the installed program itself:
# unpacked into a temporary root (dpkg-deb -x), it tells its version and plays a short journey
# headless, in German and in English.
#
#   scripts/package.sh [BUILD_FOLDER]
#
# The package is left in the build folder as kelmora_VERSION_ARCH.deb.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DKELMORA_WERROR=ON
fi
cmake --build "$build" --target kelmora kelmora_assets kelmora_icon_png kelmora_translations \
  kelmora_docs
(cd "$build" && cpack -G DEB >/dev/null)

version="$("$build/kelmora" --version | sed -n 's/^kelmora //p')"
deb="$build/kelmora_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package.sh: no $deb" >&2; exit 1; }
echo "package.sh: $deb"

fail() {
  echo "package.sh: $*" >&2
  exit 1
}

# Lintian: errors and warnings fail; what it only notes is shown.
lintian --fail-on error,warning --display-info "$deb" 2> >(grep -v 'root privileges' >&2) ||
  fail "lintian found errors or warnings"

# What the package holds.
contents="$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./||')"
expected=(
  usr/bin/kelmora
  usr/lib/kelmora/kelmora
  usr/lib/kelmora/assets/assets.db
  usr/lib/kelmora/assets/fonts/OpenSans-Regular.ttf
  usr/lib/kelmora/assets/fonts/OpenSans-Bold.ttf
  usr/lib/kelmora/assets/fonts/MaterialIcons-Regular.ttf
  usr/share/applications/kelmora.desktop
  usr/share/metainfo/app.kelmora.kelmora.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/kelmora.svg
  usr/share/man/man1/kelmora.1.gz
  usr/share/doc/kelmora/copyright
  usr/share/doc/kelmora/changelog.gz
)
for side in 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${side}x${side}/apps/kelmora.png")
done
while read -r language; do
  case "$language" in '' | '#'*) continue ;; esac
  expected+=("usr/share/locale/$language/LC_MESSAGES/kelmora.mo")
done <po/LINGUAS
for path in "${expected[@]}"; do
  grep -qx "$path" <<<"$contents" || fail "the package lacks $path"
done

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root/fs"
desktop-file-validate "$root/fs/usr/share/applications/kelmora.desktop"
appstreamcli validate --no-net --no-color "$root/fs/usr/share/metainfo/app.kelmora.kelmora.metainfo.xml" \
  >/dev/null || fail "appstreamcli rejects the installed AppStream data"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/fs/usr/share/man/man1/kelmora.1.gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "the manual page: $warnings"
for side in 48 64 128 256 512; do
  file "$root/fs/usr/share/icons/hicolor/${side}x${side}/apps/kelmora.png" |
    grep -q "PNG image data, $side x $side" || fail "the ${side}px icon is not $side pixels square"
done

# The fonts the package links to are those of the packages it depends on: the root gets the
# system's own, where those packages would have put them.
for link in "$root"/fs/usr/lib/kelmora/assets/fonts/*; do
  target="$(realpath -m "$link")"
  system="/${target#"$root/fs/"}"
  [ -f "$system" ] || fail "the font $system is not installed here"
  mkdir -p "$(dirname "$target")"
  ln -sf "$system" "$target"
done

program="$root/fs/usr/bin/kelmora"
[ "$("$program" --version)" = "kelmora $version" ] || fail "the installed program's version"
cat >"$root/steps.txt" <<'STEPS'
wait 2600
tap @register_button
wait 600
tap @userReg_tf
type mia
tap @passReg_tf
type pw
tap @passRepeatReg_tf
type pw
tap @registerDone
wait 1500
tap @settings
wait 1500
dump settings.txt
shot settings.png
STEPS
for run in "de:Einstellungen:Kontakt" "C:Settings:Contact Us"; do
  IFS=: read -r language title contact <<<"$run"
  mkdir -p "$root/$language"
  if [ "$language" = C ]; then locale=(LC_ALL=C LANGUAGE=); else locale=(LC_ALL=C.UTF-8 "LANGUAGE=$language"); fi
  (cd "$root/$language" && env -u DISPLAY -u WAYLAND_DISPLAY -u LANG "${locale[@]}" \
    "$program" --headless --documents docs --script ../steps.txt >log.txt 2>&1) ||
    fail "the installed program's journey ($language): $(cat "$root/$language/log.txt")"
  for text in "$title" "$contact"; do
    grep -q "text=\"$text\"" "$root/$language/settings.txt" ||
      fail "the installed program ($language) does not show \"$text\""
  done
  [ -f "$root/$language/docs/.kelmora/kelmora.db" ] || fail "no database after the journey ($language)"
done
echo "package.sh: the package passes lintian and its checks"

#!/usr/bin/env bash
# The game as a player installs it: builds the Debian package from this build tree, unpacks
# it into a scratch root (dpkg -x), checks what it depends on, its layout, menu entry, icons,
# listing, copyright file and changelog, and what lintian says of it, then plays the installed binary from another working folder, headless and in a
# (dummy) window. Last, a copy of the binary moved out of its build tree runs only when told
# where its resources are.
#   install_package_test.sh BUILD_DIR SOURCE_DIR APP_ID
set -euo pipefail
build=$1 source=$2 app=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sugarfall_package_XXXXXX")
tmp=$(realpath "$tmp")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "install_package_test: $*" >&2
  exit 1
}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

echo "== the package"
if ! (cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1); then
  cat "$tmp/cpack.log" >&2
  fail "cpack -G DEB failed"
fi
debs=("$tmp"/pkg/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb in $tmp/pkg"
deb=${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libbox2d2 \
  libfontconfig1 libharfbuzz0b fonts-comfortaa fonts-dejavu-core fonts-noto-cjk fonts-thai-tlwg; do
  [[ ", $depends," =~ ,\ $need[\ ,] ]] || fail "the package does not depend on $need"
done
for never in -dev googletest libgtest libgmock libbenchmark cmake ninja-build; do
  [[ $depends != *"$never"* ]] || fail "the package depends on a build or test package ($never)"
done

root=$tmp/root
dpkg -x "$deb" "$root"
share=$root/usr/share
# Games go in /usr/games (Debian's policy); nothing else lands in /usr/bin.
[[ -x $root/usr/games/sugarfall ]] || fail "no usr/games/sugarfall in the package"
[[ ! -e $root/usr/bin ]] || fail "the package has a usr/bin: $(ls "$root/usr/bin")"
# Every resource the game ships, nothing left behind (the notes for artists stay out).
diff <(cd "$source/resources" && find . -type f ! -name '*.md' | sort) \
  <(cd "$share/sugarfall" && find . -type f | sort) ||
  fail "usr/share/sugarfall differs from resources/ (above: < missing, > extra)"

echo "== menu entry, icons and listing"
desktop=$share/applications/$app.desktop
desktop-file-validate "$desktop" || fail "$desktop does not validate"
grep -qx "Icon=$app" "$desktop" || fail "the menu entry does not name the icon $app"
# The game's own translations reach the desktop (Korean stands for them all).
grep -q '^Comment\[ko\]=' "$desktop" || fail "the menu entry has no translated comment"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[[ -x $root/usr/games/$exec_name ]] ||
  fail "the menu entry starts '$exec_name', which is not in usr/games"
for size in 16 24 32 48 64 128 256 512; do
  icon=$share/icons/hicolor/${size}x${size}/apps/$app.png
  [[ $(file -b "$icon" 2>/dev/null) == "PNG image data, $size x $size,"* ]] ||
    fail "$icon is not a $size × $size PNG: $(file -b "$icon" 2>&1)"
done
[[ -s $share/icons/hicolor/scalable/apps/$app.svg ]] || fail "no scalable icon"
metainfo=$share/metainfo/$app.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "$metainfo does not validate"
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\"" "$metainfo" || fail "the listing has no release $version"
grep -q '<summary xml:lang="ko">' "$metainfo" || fail "the listing has no translated summary"
# The listing's pictures are the ones kept in packaging/screenshots (published there).
for picture in $(sed -n 's#.*<image[^>]*>[^<]*/\([^/<]*\)</image>.*#\1#p' "$metainfo"); do
  [[ -s $source/packaging/screenshots/$picture ]] ||
    fail "the listing shows $picture, which packaging/screenshots does not have"
done

echo "== the manual page and the package's description"
manual=$share/man/man6/sugarfall.6.gz
[[ $(file -b "$manual") == "gzip compressed data"* ]] || fail "no compressed manual page at $manual"
zcat "$manual" | grep -q '^\.TH SUGARFALL 6' || fail "$manual is not the manual page of sugarfall(6)"
# Every option the program knows is in the manual.
for option in $("$root/usr/games/sugarfall" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
  zcat "$manual" | sed 's/\\-/-/g' | grep -qF -- "$option" || fail "the manual page lacks $option"
done
long=$(dpkg-deb -f "$deb" Description | awk 'length > 79')
[[ -z $long ]] || fail "description lines over 79 characters: $long"
zcat "$manual" | grep -q '/usr/games/sugarfall' || fail "the manual page does not say where the game is"

echo "== the copyright file and the changelog"
doc=$share/doc/sugarfall
[[ $(head -1 "$doc/copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
  fail "$doc/copyright is not in the machine-readable format"
grep -q '^Files: \*$' "$doc/copyright" && grep -q '^License: ' "$doc/copyright" ||
  fail "$doc/copyright has no Files: * paragraph with its licence"
[[ $(file -b "$doc/changelog.gz") == "gzip compressed data"* ]] || fail "no compressed $doc/changelog.gz"
zcat "$doc/changelog.gz" >"$tmp/changelog"
[[ $(dpkg-parsechangelog -l "$tmp/changelog" -S Version) == "$version" ]] ||
  fail "the changelog's last entry is $(dpkg-parsechangelog -l "$tmp/changelog" -S Version), the package $version"

echo "== lintian"
# --pedantic, and every error or warning fails the test (none is overridden); the
# informational tags are shown.
if ! lintian -I --pedantic --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1; then
  cat "$tmp/lintian.log" >&2
  fail "lintian complains of the package (above)"
fi
cat "$tmp/lintian.log"

echo "== the installed game, headless, from another folder"
mkdir -p "$tmp/elsewhere"
cd "$tmp/elsewhere"
"$root/usr/games/sugarfall" --headless --frames 30 --size 360x640 --data-dir "$tmp/data" \
  --trace trace.jsonl --screenshot shot.png || fail "the installed game exited with $?"
[[ $(file -b shot.png) == "PNG image data, 360 x 640,"* ]] || fail "no screenshot from the installed game"
grep -qF "\"text\":\"Resources from $share/sugarfall\"" trace.jsonl ||
  fail "the installed game did not read its installed resources: $(grep -m1 'Resources' trace.jsonl)"
if grep -E '"level":"(warning|error)"' trace.jsonl; then
  fail "the installed game complained (above)"
fi

echo "== the installed game in a window, saving in the player's data folder"
mkdir -p "$tmp/home"
HOME=$tmp/home env -u XDG_DATA_HOME "$root/usr/games/sugarfall" --frames 30 >"$tmp/window.log" 2>&1 ||
  { cat "$tmp/window.log" >&2; fail "the installed game's window run exited with an error"; }
[[ -n $(find "$tmp/home/.local/share" -name log.txt 2>/dev/null) ]] ||
  fail "the window run left no log.txt under the player's data folder ~/.local/share"

echo "== a binary moved out of its build tree"
mkdir -p "$tmp/moved/bin"
cp "$build/sugarfall" "$tmp/moved/bin/"
cd "$tmp/moved"
code=0
bin/sugarfall --headless --frames 2 --data-dir "$tmp/data" 2>"$tmp/moved.err" || code=$?
[[ $code == 2 ]] || fail "without its resources the moved binary exited with $code, not 2"
grep -qF "$tmp/moved/share/sugarfall" "$tmp/moved.err" ||
  fail "the moved binary's complaint does not name where it looked: $(cat "$tmp/moved.err")"
bin/sugarfall --headless --frames 2 --data-dir "$tmp/data" --resources "$source/resources" \
  --screenshot moved.png || fail "the moved binary did not run with --resources"
[[ -s moved.png ]] || fail "no screenshot from the moved binary"
echo "install_package_test: all good"

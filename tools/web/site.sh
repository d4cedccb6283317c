#!/usr/bin/env bash
# Assembles the site from the linked program: index.html and the page's scripts, the program
# (sugarfall.js, .wasm, .worker.js), one package of the files it reads (the resources, the
# fonts cut down for the web, fontconfig's settings, the index of the faces fetched on
# demand), those faces (the CJK ones), the icons; then pack_site.mjs gives
# the files their hashed names and writes the service worker, the app manifest and the
# compressed copies.
# usage: site.sh PROGRAM_DIR SITE_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
program=$1
site=$2
root=$sugarfall_web_root
bundle=$program/bundle

rm -rf "$bundle"
mkdir -p "$bundle/etc/fonts" "$bundle/share" "$site"
# Laid out as an install: the program at the root, its files in ../share/sugarfall.
cp -r "$root/resources" "$bundle/share/sugarfall"
rm -rf "$program/faces"
/usr/bin/python3 "$root/tools/web/subset_fonts.py" "$root" "$bundle/fonts" "$SUGARFALL_WEB_CACHE" \
    "$program/faces" "$bundle/etc/fonts/on-demand.txt"
cp "$root/platform/host/web/fonts.conf" "$bundle/etc/fonts/fonts.conf"
if ! python3 /usr/share/emscripten/tools/file_packager.py "$site/sugarfall.data" \
    --preload "$bundle@/" --js-output="$site/sugarfall-data.js" >"$program/packager.log" 2>&1; then
    cat "$program/packager.log" >&2
    exit 1
fi
# A fresh site each time: the hashed names of the last build would pile up.
find "$site" -mindepth 1 -maxdepth 1 ! -name 'sugarfall.data' ! -name 'sugarfall-data.js' \
    -exec rm -rf {} +
cp "$program/sugarfall.js" "$program/sugarfall.wasm" "$program/sugarfall.worker.js" "$site/"
# ICU's Chinese and Japanese dictionary, fetched only when a Japanese text needs it.
cp "$SUGARFALL_WEB_PREFIX/share/icu/cjdict.dat" "$site/"
# The faces fetched only when the game asks for one (the CJK faces and pieces).
cp "$program/faces"/* "$site/"
cp "$root/platform/host/web/index.html" "$root/platform/host/web/page.js" \
   "$root/platform/host/web/page_phone.js" \
   "$root/platform/host/web/page_access.js" "$site/"

# The icons a browser asks for, from the game's icon (once per version of it): the plain
# ones at 192 and 512 pixels, a maskable one whose picture keeps to the middle 80 % on the
# loading screen's cream, and the home-screen icon of iOS on the same.
icon_svg=$root/packaging/sugarfall.svg
icons=$SUGARFALL_WEB_CACHE/icons-$(sha256sum "$icon_svg" "$0" | sha256sum | cut -c1-16)
if [[ ! -f $icons/.done ]]; then
    rm -rf "$icons"
    mkdir -p "$icons"
    cp "$icon_svg" "$icons/sugarfall.svg"
    cat >"$icons/padded.svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="512" height="512" viewBox="0 0 512 512">
<rect width="512" height="512" fill="#FFF4E4"/>
<image x="72" y="72" width="368" height="368" xlink:href="sugarfall.svg"/>
</svg>
SVG
    rsvg-convert -w 192 -h 192 "$icons/sugarfall.svg" -o "$icons/icon-192.png"
    rsvg-convert -w 512 -h 512 "$icons/sugarfall.svg" -o "$icons/icon-512.png"
    rsvg-convert -w 512 -h 512 "$icons/padded.svg" -o "$icons/icon-maskable-512.png"
    rsvg-convert -w 180 -h 180 "$icons/padded.svg" -o "$icons/apple-touch-icon.png"
    touch "$icons/.done"
fi
cp "$icons"/*.png "$site/"
cp "$icon_svg" "$site/favicon.svg"

node "$root/tools/web/pack_site.mjs" "$site" "$root"
echo "web: site ready in $site"

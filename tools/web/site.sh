#!/usr/bin/env bash
# Assembles the site from the linked program: index.html and page.js, the program
# (sugarfall.js, .wasm, .worker.js) and one package of the files it reads (the
# resources, the fonts cut down for the web, fontconfig's settings).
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
/usr/bin/python3 "$root/tools/web/subset_fonts.py" "$root" "$bundle/fonts" "$SUGARFALL_WEB_CACHE"
cp "$root/platform/host/web/fonts.conf" "$bundle/etc/fonts/fonts.conf"
if ! python3 /usr/share/emscripten/tools/file_packager.py "$site/sugarfall.data" \
    --preload "$bundle@/" --js-output="$site/sugarfall-data.js" >"$program/packager.log" 2>&1; then
    cat "$program/packager.log" >&2
    exit 1
fi
cp "$program/sugarfall.js" "$program/sugarfall.wasm" "$program/sugarfall.worker.js" "$site/"
cp "$root/platform/host/web/index.html" "$root/platform/host/web/page.js" "$site/"
echo "web: site ready in $site"

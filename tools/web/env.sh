#!/usr/bin/env bash
# Shared settings of the web build, sourced by ./web and tools/web/build-libs.sh: where the
# cache lives, emscripten's writable cache, and the prefix of the libraries built for
# WebAssembly (keyed by a hash of their recipe, so a changed recipe builds afresh).

sugarfall_web_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# Outside the work tree, so clones and clean checkouts share one build of the libraries.
SUGARFALL_WEB_CACHE=${SUGARFALL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sugarfall-web}

# Debian's emscripten cache is read-only ("frozen"); a writable copy lets emcc add to it.
export EM_CACHE="$SUGARFALL_WEB_CACHE/emcache"
export EM_FROZEN_CACHE=
# emscripten's output runs on the machine's node for configure checks and tools.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

sugarfall_web_recipe_hash() {
    cat "$sugarfall_web_root/tools/web/build-libs.sh" "$sugarfall_web_root/tools/web/env.sh" |
        sha256sum | cut -c1-16
}

SUGARFALL_WEB_PREFIX="$SUGARFALL_WEB_CACHE/libs-$(sugarfall_web_recipe_hash)"

# Copies Debian's emscripten cache once; later runs reuse the copy.
sugarfall_web_emcache() {
    if [[ ! -f "$EM_CACHE/.copied" ]]; then
        echo "web: copying emscripten's cache to $EM_CACHE" >&2
        rm -rf "$EM_CACHE"
        mkdir -p "$SUGARFALL_WEB_CACHE"
        cp -a /usr/share/emscripten/cache "$EM_CACHE"
        touch "$EM_CACHE/.copied"
    fi
}

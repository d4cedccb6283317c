#!/usr/bin/env bash
# The library cache's bookkeeping, sourced by tools/web/build-libs.sh: building a prefix
# once, however many runs ask for it at the same time (two ./test at once, or clones on one
# machine sharing ~/.cache/sugarfall-web). Not part of the recipe's hash: how the cache is
# kept does not change what is built.
#
# Building happens under one lock on the cache (.build.lock): one run builds and the others
# wait, then find the prefix finished. The system releases the lock when its holder dies, so
# a killed build never leaves the cache stuck. Each run unpacks into a work folder of its own
# (work-HASH.PID), and a prefix gets its .done stamp only once everything is in it, so a
# prefix without one is an interrupted build; only the lock's holder removes those, when no
# live run can be writing them.

# sugarfall_web_begin_build CACHE PREFIX: returns 1 when PREFIX is finished (nothing to do);
# otherwise returns holding the cache's lock, with a fresh work folder of this run in $work.
sugarfall_web_begin_build() {
    local cache=$1 prefix=$2
    if [[ -f "$prefix/.done" ]]; then
        echo "web: libraries ready in $prefix"
        return 1
    fi
    mkdir -p "$cache"
    exec {sugarfall_web_lock_fd}>>"$cache/.build.lock"
    if ! flock -n "$sugarfall_web_lock_fd"; then
        echo "web: another run is building the libraries in $cache; waiting for it" >&2
        flock "$sugarfall_web_lock_fd"
    fi
    if [[ -f "$prefix/.done" ]]; then
        echo "web: libraries ready in $prefix (built by another run)"
        exec {sugarfall_web_lock_fd}>&-
        return 1
    fi
    # Holding the lock, no live run writes anywhere in the cache: what an interrupted build
    # left behind goes. Finished prefixes of other recipes stay for the branches that still
    # use them (and for the runs reading them right now).
    local old
    for old in "$cache"/libs-* "$cache"/work-*; do
        if [[ -e $old && ! -f $old/.done ]]; then rm -rf "$old"; fi
    done
    work="$cache/work-${prefix##*/libs-}.$$"
    trap 'rm -rf "$work"' EXIT
    mkdir -p "$work" "$prefix"
}

# sugarfall_web_finish_build PREFIX: stamps PREFIX finished, removes the work folder and
# lets the waiting runs go on.
sugarfall_web_finish_build() {
    touch "$1/.done"
    rm -rf "$work"
    trap - EXIT
    exec {sugarfall_web_lock_fd}>&-
    echo "web: libraries ready in $1"
}

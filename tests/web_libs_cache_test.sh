#!/usr/bin/env bash
# The browser libraries' cache shared by runs at the same time: two builds of one prefix
# build it once (the second waits, and removes nothing the first is writing), what an
# interrupted build left goes, finished prefixes stay, and a build killed with SIGKILL leaves
# no lock behind. The recipe here is a stand-in that waits for the test's word.
#   web_libs_cache_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
tmp=$(mktemp -d "${TMPDIR:-/tmp}/sugarfall_libs_cache_XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "web_libs_cache_test: $*" >&2
  exit 1
}
# Waits (at most a minute) until the command succeeds.
wait_for() {
  local deadline=$((SECONDS + 60))
  until "$@"; do
    ((SECONDS < deadline)) || fail "gave up waiting for: $*"
    sleep 0.05
  done
}

cache=$tmp/cache
prefix=$cache/libs-abc
# The stand-in recipe: notes that it built, says where it works, waits for $tmp/go-NAME.
cat >"$tmp/build.sh" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
source "$source_dir/tools/web/libs_cache.sh"
sugarfall_web_begin_build "$cache" "$prefix" || exit 0
echo "\$1" >>"$tmp/built"
echo "\$work" >"$tmp/work-\$1"
until [[ -e "$tmp/go-\$1" ]]; do sleep 0.05; done
echo lib >"$prefix/lib.a"
sugarfall_web_finish_build "$prefix"
SCRIPT
chmod +x "$tmp/build.sh"

echo "== a killed build leaves no lock and its leftovers go"
mkdir -p "$cache/libs-old" "$cache/work-old.1" "$cache/libs-kept"
touch "$cache/libs-kept/.done"
"$tmp/build.sh" killed &
killed=$!
wait_for test -s "$tmp/work-killed"
killed_work=$(cat "$tmp/work-killed")
[[ -d $killed_work ]] || fail "the build has no work folder $killed_work"
[[ ! -e $cache/libs-old && ! -e $cache/work-old.1 ]] || fail "an interrupted build's folders stayed"
[[ -f $cache/libs-kept/.done ]] || fail "a finished prefix of another recipe was removed"
kill -9 "$killed" 2>/dev/null
wait "$killed" 2>/dev/null || true

echo "== two builds at once"
"$tmp/build.sh" first >"$tmp/first.out" 2>&1 &
first=$!
wait_for grep -q first "$tmp/built"
"$tmp/build.sh" second >"$tmp/second.out" 2>&1 &
second=$!
# The first is held until the second has said that it waits.
wait_for grep -q "waiting for it" "$tmp/second.out"
first_work=$(cat "$tmp/work-first")
[[ -d $first_work ]] || fail "the waiting build removed the first one's work folder"
[[ ! -e $killed_work ]] || fail "the killed build's work folder stayed"
touch "$tmp/go-first"
wait "$first" || fail "the first build failed: $(cat "$tmp/first.out")"
wait "$second" || fail "the second build failed: $(cat "$tmp/second.out")"
[[ $(cat "$tmp/built") == $'killed\nfirst' ]] || fail "the builds that ran: $(cat "$tmp/built")"
[[ -f $prefix/.done && -f $prefix/lib.a ]] || fail "the prefix is not finished"
grep -q "built by another run" "$tmp/second.out" || fail "the second build did not say why it had nothing to do"
[[ -z $(find "$cache" -maxdepth 1 -name 'work-*') ]] || fail "work folders stayed: $(ls "$cache")"
[[ -f $cache/libs-kept/.done ]] || fail "a finished prefix of another recipe was removed"

echo "== a finished prefix is used at once"
"$tmp/build.sh" third >"$tmp/third.out" 2>&1 || fail "a run on a finished prefix failed"
grep -q "libraries ready" "$tmp/third.out" || fail "a run on a finished prefix said: $(cat "$tmp/third.out")"
echo "web_libs_cache_test: all good"

#!/usr/bin/env bash
# The server's Debian package made from this build (server/package BUILD), unpacked into a
# scratch root: its files, its service's programs, and both programs starting from there.
#   package_test.sh BUILD SOURCE
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sugarfall_server_package_XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$source/server/package" "$build" >"$scratch/package.log" 2>&1 || {
  cat "$scratch/package.log" >&2
  fail "server/package failed"
}
deb=$(ls "$build"/server-package/sugarfall-server_*.deb)
dpkg-deb -x "$deb" "$scratch/root"
dpkg-deb -e "$deb" "$scratch/control"

for file in usr/bin/sugarfall-server usr/lib/sugarfall-server/sugarfall \
  usr/share/sugarfall-server/resources/Localization/English \
  lib/systemd/system/sugarfall-server.service etc/sugarfall-server/sugarfall-server.conf; do
  [[ -e $scratch/root/$file ]] || fail "the package lacks /$file"
done
grep -qx /etc/sugarfall-server/sugarfall-server.conf "$scratch/control/conffiles" ||
  fail "the settings file is not a conffile"
grep -q '^Depends:.*libpqxx' "$scratch/control/control" || fail "no dependency on libpqxx"

# Every program and folder the service names is in the package, and it reads the settings.
unit=$scratch/root/lib/systemd/system/sugarfall-server.service
grep -q '^EnvironmentFile=/etc/sugarfall-server/sugarfall-server.conf$' "$unit" ||
  fail "the service does not read its settings file"
grep -q '^User=sugarfall-server$' "$unit" || fail "the service does not run as its own user"
for path in $(sed -n '/^ExecStart=/,/[^\\]$/p' "$unit" | grep -o '/usr/[A-Za-z0-9/_.-]*'); do
  [[ -e $scratch/root$path ]] || fail "the service names $path, which the package lacks"
done
sh -n "$scratch/control/postinst" || fail "postinst does not parse"

"$scratch/root/usr/bin/sugarfall-server" --help | grep -q '^usage: sugarfall-server' ||
  fail "the packaged server does not start"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$scratch/root/usr/lib/sugarfall-server/sugarfall" \
  --headless --frames 2 --resources "$scratch/root/usr/share/sugarfall-server/resources" \
  --data-dir "$scratch/data" >/dev/null 2>&1 || fail "the packaged game does not run"
echo "the server package is whole: $deb"

#!/usr/bin/env bash
# Builds ratbagd's developer edition from libratbag's released source (the
# one Debian 12 ships), for tests against the real daemon with test mice:
#
#   build_ratbagd_devel.sh TARBALL OUTPUT_FOLDER
#
# The developer edition serves mice from JSON (Manager.LoadTestDevice) on a
# bus without hidraw devices. It is built under the daemon's production name,
# org.freedesktop.ratbag1, so the client and Debian's ratbagctl talk to it
# unchanged; its D-Bus policy file goes into the output folder, never into
# /etc. Leaves OUTPUT_FOLDER/ratbagd.devel, rebuilt only when the tarball
# changes. The packages it needs come from scripts/install-deps.sh.
set -euo pipefail
tarball=$(readlink -f "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
stamp="$out/source.sha256"
sum=$(sha256sum "$tarball" | cut -d' ' -f1)
if [ -x "$out/ratbagd.devel" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$sum" ]; then
  exit 0
fi
rm -rf "$out/src" "$out/build"
mkdir -p "$out/src"
tar -xzf "$tarball" -C "$out/src" --strip-components=1
# The production bus name, in place of the developer edition's own.
sed -i 's/-DRATBAG_DBUS_INTERFACE="ratbag_devel1"/-DRATBAG_DBUS_INTERFACE="ratbag1"/' \
  "$out/src/meson.build"
grep -q 'RATBAG_DBUS_INTERFACE="ratbag1"' "$out/src/meson.build" ||
  { echo "build_ratbagd_devel: the bus name was not found in meson.build" >&2; exit 1; }
meson setup "$out/build" "$out/src" --prefix=/usr --sysconfdir="$out/etc" \
  -Dtests=true -Dsystemd=false -Ddocumentation=false >"$out/meson.log" 2>&1 ||
  { tail -n 30 "$out/meson.log" >&2; exit 1; }
ninja -C "$out/build" ratbagd.devel >>"$out/meson.log" 2>&1 ||
  { tail -n 30 "$out/meson.log" >&2; exit 1; }
cp "$out/build/ratbagd.devel" "$out/ratbagd.devel.tmp"
mv "$out/ratbagd.devel.tmp" "$out/ratbagd.devel"
echo "$sum" >"$stamp"

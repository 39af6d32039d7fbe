#!/usr/bin/env bash
# Builds the client (scripts/build.sh, extra arguments go to CMake) and its
# Debian package into build/package/: tesk_<version>_<arch>.deb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TESK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" "$@"
rm -f "$build"/package/tesk_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/package/tesk_*.deb

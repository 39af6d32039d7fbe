#!/usr/bin/env bash
# Builds the Debian package in a build folder of its own (build-package/,
# product only: no tests, no benchmarks), so it never takes over whatever
# the development build was configured with, and puts it into the folder
# given with --out (default build/package/): tesk_<version>_<arch>.deb.
#
#   scripts/package.sh [--out DIR] [--test-package]
#
# The update key is TESK_UPDATE_PUBLIC_KEY from the environment (64 hex
# digits); without it the package has online updates off. The repository's
# test key, whose secret half is public, is refused unless --test-package
# asks for a package that trusts it, for testing only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/package"
test_package=0
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --test-package) test_package=1; shift ;;
    *) echo "usage: package.sh [--out DIR] [--test-package]" >&2; exit 2 ;;
  esac
done
key="${TESK_UPDATE_PUBLIC_KEY:-}"
test_key=$(tr -d '[:space:]' <"$root/tests/update/keys/test_key.pub")
if [ -n "$key" ] && [ "${key,,}" = "${test_key,,}" ] && [ "$test_package" -ne 1 ]; then
  echo "package.sh refused: TESK_UPDATE_PUBLIC_KEY is the public TEST key; a package that trusts it" \
    "installs anything signed with the published secret half. Pass --test-package to build" \
    "one for testing." >&2
  exit 1
fi
build="${TESK_PACKAGE_BUILD_DIR:-$root/build-package}"
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESK_TESTS=OFF -DTESK_BENCH=OFF -DTESK_UPDATE_PUBLIC_KEY="$key" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/package/tesk_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
mkdir -p "$out"
rm -f "$out"/tesk_*.deb
cp "$build"/package/tesk_*.deb "$out"/
ls "$out"/tesk_*.deb

#!/usr/bin/env bash
# Builds the client and the tests, then runs the whole suite under a private
# Xvfb (GUI and browser tests need a real X server). Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The build keeps whatever update key it was configured with (none by
# default): the update tests bring their own, the test key pair of
# tests/update/keys, so they pass either way.
"$root/scripts/build.sh"
build="${TESK_BUILD_DIR:-$root/build}"
# The Debian package, built apart with no update key, which the package
# checks and the installed-copy test unpack and run.
TESK_UPDATE_PUBLIC_KEY= "$root/scripts/package.sh" --out "$build/package"
# Every parser on hostile input: the libFuzzer targets over their corpus and
# a few thousand new inputs each (a build of their own, in build-fuzz/).
"$root/scripts/fuzz.sh" smoke
# The page tests' checker, axe-core, at the version the lock file pins; it is
# fetched again only when that lock changes.
tools="$build/e2e-tools"
if ! cmp -s "$root/tests/e2e/tools/package-lock.json" "$tools/package-lock.json" ||
  [ ! -f "$tools/node_modules/axe-core/axe.min.js" ]; then
  mkdir -p "$tools"
  cp "$root/tests/e2e/tools/package.json" "$root/tests/e2e/tools/package-lock.json" "$tools/"
  (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error)
fi
cd "$build"
export QTWEBENGINE_DISABLE_SANDBOX=1
# -noreset: the server must not reset whenever its last client leaves, or a
# test that connects at that moment finds no display.
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
  ctest --output-on-failure --timeout 600 -j 2 "$@"

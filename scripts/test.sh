#!/usr/bin/env bash
# Builds the client and the tests, then runs the whole suite under a private
# Xvfb (GUI and browser tests need a real X server). Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The tests sign packages with the repository's test key pair, so this build
# trusts its public half (a build without a key has online updates off).
"$root/scripts/build.sh" -DTESK_UPDATE_PUBLIC_KEY="$(cat "$root/tests/update/keys/test_key.pub")"
build="${TESK_BUILD_DIR:-$root/build}"
# The Debian package, which the package checks and the installed-copy test
# unpack and run.
"$root/scripts/package.sh"
# Every parser on hostile input: the libFuzzer targets over their corpus and
# a few thousand new inputs each (a build of their own, in build-fuzz/).
"$root/scripts/fuzz.sh" smoke
cd "$build"
export QTWEBENGINE_DISABLE_SANDBOX=1
# -noreset: the server must not reset whenever its last client leaves, or a
# test that connects at that moment finds no display.
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" \
  ctest --output-on-failure --timeout 600 -j 2 "$@"

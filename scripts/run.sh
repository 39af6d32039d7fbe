#!/usr/bin/env bash
# Builds and starts the client from the program folder build/stage/. Uses the
# user's X display when there is one, otherwise a private Xvfb, so it also
# works on a headless machine. Arguments go to the client (e.g. -autostart).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Online updates need a key to verify packages with. Without TESK_UPDATE_PUBLIC_KEY
# this build trusts the repository's test key, whose secret half is public:
# fine for trying updates with the loopback service, never for a release.
key="${TESK_UPDATE_PUBLIC_KEY:-}"
if [ -z "$key" ]; then
  key=$(cat "$root/tests/update/keys/test_key.pub")
  echo "Note: this build trusts the public TEST update key (tests/update/keys); never ship it." >&2
fi
"$root/scripts/build.sh" -DTESK_UPDATE_PUBLIC_KEY="$key"
stage="${TESK_BUILD_DIR:-$root/build}/stage"
cd "$stage"
# The browser engine's sandbox is off for this program (and it cannot run as root).
export QTWEBENGINE_DISABLE_SANDBOX=1
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec ./tesk "$@"
fi
echo "No X display: running the client under a private Xvfb." >&2
exec xvfb-run -a -s "-screen 0 1920x1080x24" ./tesk "$@"

#!/bin/sh
# Checks the Debian package in the folder given: its desktop entry with
# desktop-file-validate, its AppStream metainfo with appstreamcli (offline:
# the screenshot's address is not fetched), the whole package with lintian,
# which must report no error, and that no file of it trusts the public test
# update key (its secret half is in the repository).
set -eu
folder=$1
deb=$(ls "$folder"/tesk_*.deb 2>/dev/null | tail -n 1)
if [ -z "$deb" ]; then
  echo "no package in $folder: scripts/package.sh builds it" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
status=0
for entry in "$work"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || status=1
done
for info in "$work"/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$info" || status=1
done
lintian --allow-root --tag-display-limit 0 --fail-on error "$deb" || status=1
test_key=$(tr -d '[:space:]' <"$(dirname "$0")/../tests/update/keys/test_key.pub")
if grep -rqi -- "$test_key" "$work"; then
  echo "the package trusts the public test update key:" >&2
  grep -rli -- "$test_key" "$work" >&2
  status=1
fi
exit $status

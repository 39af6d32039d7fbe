#!/bin/sh
# Fails when a program links a library it must not.
#   check_links.sh --refuse 'REGEX' PROGRAM... [--refuse 'REGEX' PROGRAM...]
# Each program is checked against the pattern given before it (matched
# against the libraries ldd lists).
set -u
pattern=""
status=0
while [ $# -gt 0 ]; do
  if [ "$1" = "--refuse" ]; then
    pattern="$2"
    shift 2
    continue
  fi
  found=$(ldd "$1" | grep -E "$pattern")
  if [ -n "$found" ]; then
    echo "$1 links what it must not:"
    echo "$found"
    status=1
  else
    echo "ok: $(basename "$1") links nothing matching $pattern"
  fi
  shift
done
exit $status

#!/bin/sh
# Fails when a C++ file of the project differs from what clang-format makes
# of it with the project's .clang-format. Lists the files that do.
#   check_format.sh [ROOT]     (fix them with: clang-format -i --style=file FILE...)
set -u
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root" || exit 2
formatter=$(command -v clang-format || command -v clang-format-14) || {
  echo "clang-format is not installed (scripts/install-deps.sh installs it)"
  exit 2
}
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null) || files=$(find . -name '*.cpp' -o -name '*.h' | grep -v '^./build')
status=0
count=0
for f in $files; do
  count=$((count + 1))
  if ! "$formatter" --style=file "$f" | cmp -s - "$f"; then
    echo "not formatted: $f"
    status=1
  fi
done
echo "$count files checked"
exit $status

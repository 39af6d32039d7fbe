#!/bin/sh
# Fails when a C++ file of the project differs from what clang-format makes
# of it with the project's .clang-format (lists the files that do), or when
# ESLint finds a fault in the page's scripts.
#   check_format.sh [ROOT]     (fix them with: clang-format-14 -i --style=file FILE...)
set -u
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$root" || exit 2
# Each major version of clang-format lays some code out differently: the
# project's files are formatted by version 14 (Debian 12's), and another
# version would report files as unformatted that are not, or the reverse.
required_major=14
formatter=$(command -v clang-format-$required_major || command -v clang-format) || {
  echo "clang-format $required_major is not installed (scripts/install-deps.sh installs it)"
  exit 2
}
major=$("$formatter" --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
if [ "$major" != "$required_major" ]; then
  echo "$formatter is clang-format ${major:-of an unknown version}; the project is formatted by clang-format $required_major"
  exit 2
fi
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

# The page's scripts: Debian's ESLint with its recommended rules, which find
# what a browser only finds at run time (a name never defined, a duplicate
# key, unreachable code). Each script is one module that the page's <script>
# order loads; the modules the others use are the globals the configuration
# names (scripts/page_eslint.json).
# A Node.js not built by Debian (NodeSource's) does not look in Debian's
# module folders by itself.
NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH
if ! command -v eslint >/dev/null; then
  echo "eslint is not installed (scripts/install-deps.sh installs it)"
  exit 2
fi
if ! eslint --no-eslintrc --config scripts/page_eslint.json view/js; then
  echo "the page's scripts have faults (above)"
  status=1
else
  echo "$(ls view/js/*.js | wc -l) page scripts checked"
fi
exit $status

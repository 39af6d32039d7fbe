#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ in build-fuzz/ (clang, with
# coverage, AddressSanitizer and UBSan over the whole program) and runs them.
#
#   scripts/fuzz.sh smoke                  every target over its checked-in
#                                          corpus and a few thousand new inputs
#                                          (the test command runs this)
#   scripts/fuzz.sh run TARGET SECONDS     one target for that long; new
#                                          inputs go to build-fuzz/corpus/TARGET
#
# A crash, a leak, a sanitizer report or a hang (over 10 s for one input)
# fails the run; the input that did it is left in build-fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode="${1:-smoke}"

"$root/scripts/install-deps.sh"
build="${TESK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=(fuzz_update_package fuzz_pfd fuzz_readings fuzz_commands fuzz_kconfig fuzz_ratbag_mapping
  fuzz_mouse_json fuzz_catalogue fuzz_desktop_entries fuzz_device_exports)
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESK_FUZZ=ON -DTESK_TESTS=OFF -DTESK_BENCH=OFF
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
# The page commands are fuzzed on a fake host: no browser engine in the way.
if ldd "$build/fuzz/fuzz_commands" | grep -q libQt5WebEngine; then
  echo "fuzz_commands links the browser engine" >&2
  exit 1
fi

export QTWEBENGINE_DISABLE_SANDBOX=1
# Qt warns about every odd file name a fuzzer makes up; only failures matter.
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-*.warning=false}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/fuzz/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
mkdir -p "$build/findings"

run_target() {  # target, extra libFuzzer arguments...
  local target=$1; shift
  local corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target"
  "$build/fuzz/$target" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
    -artifact_prefix="$build/findings/$target-" -print_final_stats=1 \
    "$@" "$corpus" "$root/tests/fuzz/corpus/$target"
}

case "$mode" in
  smoke)
    for target in "${targets[@]}"; do
      run_target "$target" -runs=3000
    done
    echo "fuzz smoke: ${#targets[@]} targets, no finding"
    ;;
  run)
    run_target "${2:?target}" -max_total_time="${3:?seconds}"
    ;;
  *)
    echo "usage: fuzz.sh smoke | run TARGET SECONDS" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Fuzzes the decoders (tests/wire/fuzz) and the simple HTML layout
# (tests/controls/fuzz) with clang's libFuzzer, the address and the
# undefined-behaviour sanitizers.
#
#   scripts/fuzz.sh [MINUTES] [TARGET ...]    default: 10 minutes per target;
#                                             targets: decode table simplehtml (default: decode table)
#
# Each target starts from its corpus (tests/wire/fuzz/corpus/<target>, for
# simplehtml tests/controls/fuzz/corpus/simplehtml); inputs
# that reach new code are merged back into that corpus, which every ordinary
# build replays as a test. A crash keeps its input under
# $FUZZ_BUILD_DIR/crashes/<target>/ and makes the script fail.
# Environment: FUZZ_BUILD_DIR (default ./build-fuzz), JOBS (default: cores).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
MINUTES=${1:-10}
shift || true
TARGETS=${*:-decode table}
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
JOBS=${JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is not installed (Debian: clang, libclang-rt-14-dev)" >&2
  exit 2
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARSEL_FUZZ=ON >/dev/null
for t in $TARGETS; do cmake --build "$BUILD" -j "$JOBS" --target "fuzz-$t"; done

# The folder of a target's corpus.
corpus_of() {
  case "$1" in
    simplehtml) echo "$ROOT/tests/controls/fuzz/corpus/$1" ;;
    *) echo "$ROOT/tests/wire/fuzz/corpus/$1" ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
# Font matching leaks a little inside fontconfig (the HTML layout measures text).
export LSAN_OPTIONS=suppressions=$ROOT/tests/controls/fuzz/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in $TARGETS; do
  corpus=$(corpus_of "$t")
  work=$BUILD/work/$t
  crashes=$BUILD/crashes/$t
  mkdir -p "$corpus" "$work" "$crashes"
  echo "fuzz.sh: $t for $MINUTES minute(s)"
  if ! "$BUILD/bin/fuzz-$t" -max_total_time=$((MINUTES * 60)) -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$crashes/" -print_final_stats=1 "$work" "$corpus" 2>"$BUILD/fuzz-$t.log"; then
    echo "fuzz.sh: $t FAILED; input(s) in $crashes, log in $BUILD/fuzz-$t.log" >&2
    tail -n 40 "$BUILD/fuzz-$t.log" >&2
    status=1
    continue
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|cov:' "$BUILD/fuzz-$t.log" | tail -n 3
  # Keep only what adds coverage to the corpus in the repository.
  before=$(ls "$corpus" | wc -l)
  "$BUILD/bin/fuzz-$t" -merge=1 -max_len=4096 "$corpus" "$work" >/dev/null 2>&1
  echo "fuzz.sh: $t corpus $before -> $(ls "$corpus" | wc -l) inputs"
done
exit $status

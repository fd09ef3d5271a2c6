#!/usr/bin/env bash
# The README's main command, headless: scripts/run-demo.sh starts the demo
# server and the client; the client shows its sign-in window (and, with
# TARSEL_STARTUP_PROBE=1, ends there); the server stops when the client ends.
#   tests/app/run_demo_test.sh BUILD_DIR
set -euo pipefail
BUILD=${1:?usage: run_demo_test.sh BUILD_DIR}
HERE=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/home"

rc=0
HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_DATA_HOME=$WORK/home/.local/share \
XDG_RUNTIME_DIR=$WORK/home/run QT_QPA_PLATFORM=offscreen TARSEL_STARTUP_PROBE=1 \
TARSEL_DEMO_NO_BUILD=1 BUILD_DIR=$BUILD DEMO_DIR=$WORK/demo \
  timeout 120 bash "$HERE/scripts/run-demo.sh" > "$WORK/out" 2>&1 || rc=$?
cat "$WORK/out"
fail() { echo "run_demo_test: $*" >&2; exit 1; }
[ "$rc" -eq 0 ] || fail "run-demo.sh ended with $rc"
grep -q '^signin-shown$' "$WORK/out" || fail "the client's sign-in window was not shown"
grep -q 'the demo server stopped' "$WORK/out" || fail "the server was not stopped"
PORT=$(sed -n 's/^run-demo: server on 127.0.0.1:\([0-9]*\),.*/\1/p' "$WORK/out")
[ -n "$PORT" ] || fail "no server port in the output"
if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then fail "port $PORT still answers"; fi
grep -q "^serverPort=$PORT$" "$WORK/demo/tarselb2b.conf" || fail "the client's settings do not name the server's port"
echo "run_demo_test: passed"

#!/usr/bin/env bash
# Sets up and starts the demo in one terminal: installs the dependencies,
# builds, starts tarsel-server with demo data in the background, then the
# client TarselB2B against it. When the client ends (or on Ctrl+C) the
# server stops.
#
#   scripts/run-demo.sh                  sign in as BAYI (this machine is registered to BAYI)
#   scripts/run-demo.sh --user SATIS     this machine registered to SATIS first (BAYI, BAYI4, SATIS, TEMSILCI)
#   scripts/run-demo.sh --server-only    only the server, in the foreground (for clients on other PCs)
#   scripts/run-demo.sh [...] -- OPTIONS further tarsel-server options
#
# The server listens on port 9090 (web side 9091) when they are free, else
# on free ports; the client gets a settings file in the demo folder that
# names them. Every demo password is 1234.
# Environment: BUILD_DIR (default ./build), DEMO_DIR (default ./demo-data),
# TARSEL_DEMO_NO_BUILD=1 uses the build as it is (no install, no build).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
DEMO_DIR=${DEMO_DIR:-$ROOT/demo-data}

USER_NAME=""
SERVER_ONLY=0
EXTRA=()
while [ $# -gt 0 ]; do
  case "$1" in
    --user) USER_NAME=${2:?--user needs a name}; shift 2 ;;
    --server-only) SERVER_ONLY=1; shift ;;
    --) shift; EXTRA+=("$@"); break ;;
    *) EXTRA+=("$1"); shift ;;
  esac
done

if [ "${TARSEL_DEMO_NO_BUILD:-0}" != 1 ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j "$(nproc)"
fi
SERVER=$BUILD_DIR/bin/tarsel-server
CLIENT=$BUILD_DIR/bin/TarselB2B
for exe in "$SERVER" "$CLIENT"; do
  [ -x "$exe" ] || { echo "run-demo: $exe not found (build first)" >&2; exit 2; }
done

mkdir -p "$DEMO_DIR"
DEMO_DIR=$(cd "$DEMO_DIR" && pwd)
echo "run-demo: demo data in $DEMO_DIR (delete the folder to start afresh)"

if [ "$SERVER_ONLY" = 1 ]; then
  exec "$SERVER" serve --demo --data-dir "$DEMO_DIR" "${EXTRA[@]}"
fi

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
PORT_ARG=9090 WEB_ARG=9091
port_free 9090 || PORT_ARG=0
port_free 9091 || WEB_ARG=0

OUT=$DEMO_DIR/server.out
LOG=$DEMO_DIR/server.log
: > "$OUT"
"$SERVER" serve --demo --data-dir "$DEMO_DIR" --listen 127.0.0.1 --port "$PORT_ARG" --web-port "$WEB_ARG" \
  "${EXTRA[@]}" > "$OUT" 2> "$LOG" &
SERVER_PID=$!
stop_server() {
  if kill -0 "$SERVER_PID" 2>/dev/null; then
    kill -TERM "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    echo "run-demo: the demo server stopped"
  fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM

. scripts/demo-server.sh
if ! wait_for_server_ports "$OUT" "$SERVER_PID"; then
  echo "run-demo: the demo server did not start; its log:" >&2
  tail -20 "$LOG" >&2
  exit 2
fi
echo "run-demo: server on 127.0.0.1:$PORT, web side on 127.0.0.1:$WEBPORT (log: $LOG)"

if [ -n "$USER_NAME" ]; then
  "$SERVER" register-machine --user "$USER_NAME" --data-dir "$DEMO_DIR"
fi

WEB="http://127.0.0.1:$WEBPORT/"
CONF=$DEMO_DIR/tarselb2b.conf
cat > "$CONF" <<CONF
serverHost=127.0.0.1
serverPort=$PORT
webSiteBase=$WEB
outsideAddressBase=$WEB
downloadUrl=${WEB}download/latest
CONF
echo "run-demo: the client starts (user ${USER_NAME:-BAYI}, password 1234); closing it stops the server"
rc=0
TARSEL_CONFIG=$CONF "$CLIENT" || rc=$?
exit $rc

#!/usr/bin/env bash
# The screenshot tour: starts the demo server on free ports, runs the real
# client headless once per demo user (signing in through the real sign-in
# window), and saves a PNG of every window and tab it reaches.
#
#   scripts/tour.sh OUT_DIR            (uses build/bin, or $TARSEL_BUILD/bin)
#   TOUR_SIZES="800x600 1024x768 1366x768 1920x1080" scripts/tour.sh OUT_DIR
#   TOUR_SIZES="800x600" TOUR_FULL=0 scripts/tour.sh OUT_DIR   (the sizes only)
#
# OUT_DIR/<RUN>/NN-name.png and OUT_DIR/<RUN>/tour.txt for the runs BAYI (type
# 3), BAYI4 (type 4), SATIS (type 1), TEMSILCI (type 2), BILINMEYEN (a machine
# the server does not know: the request page) and GUNCELLEME (the server
# expects version 7: the self-update), on a screen of 1366 x 768. For each
# size in TOUR_SIZES a short run of SATIS (the main window, each tab, the main
# menu, Qt's save dialog and an edit box's menu) goes to OUT_DIR/size-WxH;
# TOUR_FULL=0 leaves the full runs out. Exits non-zero when a run fails.
set -euo pipefail

OUT=${1:?usage: scripts/tour.sh OUT_DIR}
HERE=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${TARSEL_BUILD:-$HERE/build}
BIN=$BUILD/bin
CLIENT=$BIN/TarselB2B
SERVER=$BIN/tarsel-server
for exe in "$CLIENT" "$SERVER"; do
  [ -x "$exe" ] || { echo "tour: $exe not found (build first, or set TARSEL_BUILD)" >&2; exit 2; }
done

mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ] && kill -0 "$SERVER_PID" 2>/dev/null; then
    kill -TERM "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

# The headless client's screen: screen WIDTH HEIGHT (a common laptop size,
# 1366 x 768, unless a run asks for another).
screen() {
  cat > "$WORK/screen-$1x$2.json" <<JSON
{"screens":[{"name":"tour","x":0,"y":0,"width":$1,"height":$2,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}
JSON
  export QT_QPA_PLATFORM="offscreen:configfile=$WORK/screen-$1x$2.json"
}
screen 1366 768
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"

# ---- the demo server on free ports
DATA=$WORK/data
mkdir -p "$DATA"
"$SERVER" serve --demo --machine TOUR-PC --listen 127.0.0.1 --port 0 --web-port 0 --data-dir "$DATA" \
  > "$WORK/server.out" 2> "$WORK/server.log" &
SERVER_PID=$!
. "$HERE/scripts/demo-server.sh"
if ! wait_for_server_ports "$WORK/server.out" "$SERVER_PID"; then
  echo "tour: the demo server did not start" >&2
  cat "$WORK/server.log" >&2
  exit 2
fi
echo "tour: server on port $PORT, web on port $WEBPORT"
WEB="http://127.0.0.1:$WEBPORT/"

# A large document first in the documents tab, so that the tour pictures a
# download under way (the demo's own documents arrive at once).
sqlite3 "$DATA/tarsel.db" "INSERT INTO documents (sira, aciklama, dosya_adi, icerik, boyut, aktif) VALUES (1, 'Tüm Ürün Resimleri (arşiv)', 'Tüm Ürün Resimleri.zip', randomblob(40000000), 40000000, 1);"

# This machine's own identifier, without any alias.
: > "$WORK/empty.conf"
RAW_ID=$(TARSEL_CONFIG="$WORK/empty.conf" "$CLIENT" --print-computer-id 2>/dev/null | tail -1)
if [ -z "$RAW_ID" ]; then
  echo "tour: this machine has no computer identifier" >&2
  exit 2
fi

# run NAME TYPED_USER MACHINE_ID [DOWNLOAD_URL]   (options for the client in RUN_ARGS)
FAILED=0
RUN_ARGS=()
run() {
  local name=$1 user=$2 machine=$3 download=${4:-${WEB}download/latest}
  local conf=$WORK/$name.conf home=$WORK/home-$name
  mkdir -p "$home"
  cat > "$conf" <<CONF
serverHost=127.0.0.1
serverPort=$PORT
connectTimeoutMs=2000
webSiteBase=$WEB
outsideAddressBase=$WEB
downloadUrl=$download
[aliases]
$RAW_ID=$machine
CONF
  echo "tour: $name (user $user, machine $machine)"
  local rc=0
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/run \
  TARSEL_CONFIG=$conf timeout 180 "$CLIENT" --tour "$OUT/$name" --tour-user "$user" --tour-password 1234 \
    "${RUN_ARGS[@]}" > "$WORK/$name.out" 2>&1 || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "tour: $name ended with exit code $rc" >&2
    tail -20 "$WORK/$name.out" >&2
    FAILED=1
  fi
}

# The short runs, one per screen size.
for size in ${TOUR_SIZES:-}; do
  if ! [[ $size =~ ^([0-9]+)x([0-9]+)$ ]]; then
    echo "tour: screen size '$size' is not WIDTHxHEIGHT" >&2
    exit 2
  fi
  screen "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
  RUN_ARGS=(--tour-short)
  run "size-$size" SATIS DEMO-SATIS
done
RUN_ARGS=()
screen 1366 768

if [ "${TOUR_FULL:-1}" != 0 ]; then
  run BAYI BAYI DEMO-BAYI
  run BAYI4 BAYI4 DEMO-BAYI4
  run SATIS SATIS DEMO-SATIS
  run TEMSILCI TEMSILCI DEMO-TEMSILCI
  run BILINMEYEN BAYI TOUR-UNKNOWN-PC
  # The server expects version 7 from BAYI4 from now on: the self-update
  # downloads the demo installer (which only notes that it ran) and ends.
  sqlite3 "$DATA/tarsel.db" "UPDATE users SET versiyon = 7 WHERE adi = 'BAYI4';"
  run GUNCELLEME BAYI4 DEMO-BAYI4
fi

echo "tour: PNG files in $OUT"
exit $FAILED

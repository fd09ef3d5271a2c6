#!/usr/bin/env bash
# Several tarsel-server instances on one PostgreSQL database behind nginx, all
# on loopback and free ports, run as the current user in a temporary folder
# (no root, no system service).
#
#   scripts/multi-instance.sh [start] [options]   start, print the addresses, wait;
#                                                 Ctrl+C (or SIGTERM) stops everything
#   scripts/multi-instance.sh stop-instance DIR N stop instance N (1, 2, ...) of the
#                                                 set-up in DIR (SIGTERM, waits for it)
#   scripts/multi-instance.sh check-config        "nginx -t" of the whole example
#                                                 configuration (exit 77: no nginx)
#
# Options of start:
#   --dir DIR        folder for everything (default: a new one under /tmp,
#                    removed at the end; a given one is kept)
#   --db URL         use this PostgreSQL database instead of a throw-away
#                    cluster (scripts/pg-test-instance.sh)
#   --instances N    number of instances (default 2)
#   --server PATH    the tarsel-server executable (default build/bin/tarsel-server)
#   -- ARGS          further options for every instance (e.g. --machine NAME)
#
# When everything runs, DIR/ready holds the lines
#   app=127.0.0.1:PORT    the address for the client (serverHost/serverPort)
#   web=127.0.0.1:PORT    the web side (webSiteBase=http://127.0.0.1:PORT/)
#   instance1=PORT ...    the instances' own application ports
# and the same is printed. The instances' logs are DIR/instanceN.log, nginx's
# DIR/nginx/logs/ (access.log names the instance of every request).
# The nginx configuration is made from packaging/nginx/tarsel.conf.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = check-config ]; then
  # The whole example (its TLS block too) through "nginx -t", with a
  # throw-away certificate in place of the one an administrator fills in.
  NGINX=$(command -v nginx || ls /usr/sbin/nginx 2>/dev/null || true)
  [ -n "$NGINX" ] || { echo "multi-instance: nginx not installed; not checked" >&2; exit 77; }
  t=$(mktemp -d /tmp/tarsel-nginx-check.XXXXXX)
  trap 'rm -rf "$t"' EXIT
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=b2b.tarsel.example \
    -keyout "$t/server.key" -out "$t/server.pem" 2>/dev/null
  cp "$ROOT"/packaging/nginx/*.inc "$t/"
  sed -e "s|/etc/tarsel-server/tls/b2b.tarsel.example.pem|$t/server.pem|" \
      -e "s|/etc/tarsel-server/tls/b2b.tarsel.example.key|$t/server.key|" \
      "$ROOT/packaging/nginx/tarsel.conf" > "$t/tarsel.conf"
  cat > "$t/nginx.conf" <<CONF
pid $t/nginx.pid;
error_log $t/error.log;
events {}
http {
    access_log off;
    client_body_temp_path $t/body; proxy_temp_path $t/proxy; fastcgi_temp_path $t/fastcgi;
    uwsgi_temp_path $t/uwsgi; scgi_temp_path $t/scgi;
    include tarsel.conf;
}
CONF
  "$NGINX" -t -q -p "$t" -c "$t/nginx.conf"
  exit
fi
if [ "${1:-}" = stop-instance ]; then
  dir=${2:?folder}; n=${3:?instance number}
  pid=$(cat "$dir/instance$n.pid")
  kill -TERM "$pid" 2>/dev/null || exit 0
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
  echo "multi-instance: instance $n did not stop" >&2
  exit 1
fi
[ "${1:-}" = start ] && shift

DIR="" DB="" N=2 SERVER=$ROOT/build/bin/tarsel-server EXTRA=()
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) DIR=$2; shift 2 ;;
    --db) DB=$2; shift 2 ;;
    --instances) N=$2; shift 2 ;;
    --server) SERVER=$2; shift 2 ;;
    --) shift; EXTRA=("$@"); break ;;
    *) echo "multi-instance: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$SERVER" ] || { echo "multi-instance: $SERVER not found (build first)" >&2; exit 2; }
NGINX=$(command -v nginx || ls /usr/sbin/nginx 2>/dev/null || true)
[ -n "$NGINX" ] || { echo "multi-instance: nginx not installed (scripts/install-deps.sh)" >&2; exit 2; }

KEEP_DIR=1
if [ -z "$DIR" ]; then DIR=$(mktemp -d /tmp/tarsel-multi.XXXXXX); KEEP_DIR=0; fi
mkdir -p "$DIR"
DIR=$(realpath "$DIR")
rm -f "$DIR/ready"
# shellcheck source=scripts/demo-server.sh
source "$ROOT/scripts/demo-server.sh"

PIDS=() PG_STARTED=0 NGINX_PID=""
cleanup() {
  trap - EXIT INT TERM
  if [ -n "$NGINX_PID" ]; then kill -TERM "$NGINX_PID" 2>/dev/null || true; wait "$NGINX_PID" 2>/dev/null || true; fi
  for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$PG_STARTED" = 1 ]; then bash "$ROOT/scripts/pg-test-instance.sh" stop "$DIR/pg" || true; fi
  rm -f "$DIR/ready"
  if [ "$KEEP_DIR" = 0 ]; then rm -rf "$DIR"; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# The database.
if [ -z "$DB" ]; then
  bash "$ROOT/scripts/pg-test-instance.sh" start "$DIR/pg"
  PG_STARTED=1
  DB=$(bash "$ROOT/scripts/pg-test-instance.sh" url "$DIR/pg")
fi

# The instances: one after the other is not needed (they serialise their
# set-up through the database), but their ports are read one by one.
APP_PORTS=() WEB_PORTS=()
for i in $(seq 1 "$N"); do
  mkdir -p "$DIR/instance$i"
  "$SERVER" serve --demo --listen 127.0.0.1 --port 0 --web-port 0 --db "$DB" \
    --data-dir "$DIR/instance$i" --trusted-proxies 127.0.0.1 "${EXTRA[@]}" \
    >"$DIR/instance$i.out" 2>"$DIR/instance$i.log" &
  PIDS+=($!)
  echo $! > "$DIR/instance$i.pid"
done
for i in $(seq 1 "$N"); do
  if ! wait_for_server_ports "$DIR/instance$i.out" "$(cat "$DIR/instance$i.pid")"; then
    echo "multi-instance: instance $i did not start; its log:" >&2
    tail -n 20 "$DIR/instance$i.log" >&2
    exit 1
  fi
  APP_PORTS+=("$PORT") WEB_PORTS+=("$WEBPORT")
done

# nginx: the example configuration with these instances and ports, without
# its TLS block, in a prefix of its own.
NG=$DIR/nginx
mkdir -p "$NG/logs" "$NG/temp"
cp "$ROOT/packaging/nginx/tarsel-locations.inc" "$ROOT/packaging/nginx/tarsel-proxy-headers.inc" "$NG/"
make_conf() {  # app port, web port
  awk -v app="$(printf '127.0.0.1:%s ' "${APP_PORTS[@]}")" -v web="$(printf '127.0.0.1:%s ' "${WEB_PORTS[@]}")" \
      -v appport="$1" -v webport="$2" '
    /^# --- TLS begin/ { skip = 1 }
    /^# --- TLS end/ { skip = 0; next }
    skip { next }
    /^upstream tarsel_app/ { up = app }
    /^upstream tarsel_web/ { up = web }
    /^}/ { up = "" }
    up != "" && /^ *server 127\.0\.0\.1:[0-9]+/ {
      if (!done[up]++) {
        rest = $0; sub(/^ *server [^ ;]+/, "", rest)
        n = split(up, list, " ")
        for (k = 1; k <= n; k++) print "    server " list[k] rest
      }
      next
    }
    /listen 127\.0\.0\.1:8090;/ { sub(/8090/, appport) }
    /listen 127\.0\.0\.1:8091;/ { sub(/8091/, webport) }
    { print }
  ' "$ROOT/packaging/nginx/tarsel.conf" > "$NG/tarsel.conf"
  local user_line=""
  if [ "$(id -u)" -eq 0 ]; then user_line="user $(id -un) $(id -gn);"; fi
  cat > "$NG/nginx.conf" <<CONF
$user_line
daemon off;
worker_processes 1;
pid $NG/nginx.pid;
error_log $NG/logs/error.log notice;
events { worker_connections 4096; }
http {
    log_format tarsel '\$remote_addr [\$time_local] "\$request" \$status upstream=\$upstream_addr upstream_status=\$upstream_status';
    access_log $NG/logs/access.log tarsel;
    client_body_temp_path $NG/temp/body;
    proxy_temp_path $NG/temp/proxy;
    fastcgi_temp_path $NG/temp/fastcgi;
    uwsgi_temp_path $NG/temp/uwsgi;
    scgi_temp_path $NG/temp/scgi;
    include tarsel.conf;
}
CONF
}
# nginx runs in the foreground as a child of this script (not as a daemon),
# so that it ends with the script's process group however the script ends.
# A port taken meanwhile makes it exit at once: then other ports are tried.
started=0
for attempt in 1 2 3 4 5; do
  APP=$(free_port) WEB=$(free_port)
  [ "$APP" != "$WEB" ] || continue
  make_conf "$APP" "$WEB"
  rm -f "$NG/nginx.pid"
  "$NGINX" -p "$NG" -c "$NG/nginx.conf" -e "$NG/logs/error.log" 2>>"$NG/logs/start.log" &
  NGINX_PID=$!
  for _ in $(seq 1 50); do
    kill -0 "$NGINX_PID" 2>/dev/null || break
    if [ -s "$NG/nginx.pid" ] && (exec 3<>"/dev/tcp/127.0.0.1/$APP") 2>/dev/null; then started=1; break; fi
    sleep 0.1
  done
  [ "$started" = 1 ] && break
  kill -TERM "$NGINX_PID" 2>/dev/null || true
  wait "$NGINX_PID" 2>/dev/null || true
  NGINX_PID=""
done
if [ "$started" != 1 ]; then
  echo "multi-instance: nginx did not start:" >&2
  tail -n 20 "$NG/logs/start.log" "$NG/logs/error.log" >&2
  exit 1
fi
{
  echo "app=127.0.0.1:$APP"
  echo "web=127.0.0.1:$WEB"
  for i in $(seq 1 "$N"); do echo "instance$i=${APP_PORTS[$((i - 1))]}"; done
} > "$DIR/ready.tmp"
mv "$DIR/ready.tmp" "$DIR/ready"
echo "multi-instance: $N instances behind nginx, folder $DIR"
cat "$DIR/ready"
echo "multi-instance: client settings: serverHost=127.0.0.1 serverPort=$APP webSiteBase=http://127.0.0.1:$WEB/"
echo "multi-instance: Ctrl+C stops everything"
# Wait until stopped (a stopped instance does not end the set-up).
while :; do
  sleep 1 &
  wait $! || true
  kill -0 "$NGINX_PID" 2>/dev/null || { echo "multi-instance: nginx ended" >&2; exit 1; }
done

# Sourced by the scripts that start a demo server in the background
# (run-demo.sh, tour.sh).
#
#   wait_for_server_ports OUT_FILE PID
#
# waits (up to 30 s) until the server writing to OUT_FILE reports its ports
# and sets PORT and WEBPORT; returns 1 when it ended or never reported them.
wait_for_server_ports() {
  local out=$1 pid=$2
  PORT="" WEBPORT=""
  for _ in $(seq 1 300); do
    PORT=$(sed -n 's/^tarsel-server listening on .*:\([0-9]*\)$/\1/p' "$out" | head -1)
    WEBPORT=$(sed -n 's/^tarsel-server web on .*:\([0-9]*\)$/\1/p' "$out" | head -1)
    [ -n "$PORT" ] && [ -n "$WEBPORT" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

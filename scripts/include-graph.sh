#!/usr/bin/env bash
# Prints the include graph between the source folders: one line per
# "folder -> folder (number of includes)", from the #include "folder/..."
# lines of every .h and .cpp file, and checks that every edge runs downwards.
#
#   scripts/include-graph.sh            print the edges, then the check
#   scripts/include-graph.sh --check    the check only (exit 1 on a wrong edge)
#
# The client's folders, lowest first; a folder may include only folders below
# it. The server sits beside the client's screens: it may include wire/,
# util/ and remote/ (the transfer objects) and nothing of the client's screens.
# Inside server/, the rooms are layers too (base < db < auth < documents <
# methods < net < server/ itself); the demo data is a library of its own that
# only the program's main and the tests include.
# Tests and benchmarks may include anything; nothing includes them but tests
# and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

check_only=0
[ "${1:-}" = "--check" ] && check_only=1

layers="wire util remote grid controls signin catalogue basket history promo app"
server_may="wire util remote"
# The server's rooms, lowest first; server/ itself (main, settings) is on top.
server_rooms="server/base server/db server/auth server/documents server/methods server/net server"

rank() {
  local i=0 l list=$layers
  case "$1" in server*) list=$server_rooms ;; esac
  for l in $list; do
    [ "$l" = "$1" ] && { echo $i; return; }
    i=$((i + 1))
  done
  echo -1
}

# Edges "from to" between top-level folders, and between the rooms of server/.
edges=$(
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files --cached --others --exclude-standard '*.h' '*.cpp')
  else
    files=$(find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||')
  fi
  for f in $files; do
    from=${f%%/*}
    grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[A-Za-z0-9_]+/[^"]*"' "$f" 2>/dev/null |
      sed -E 's/.*"([^"]*)"/\1/' | while read -r inc; do
        to=${inc%%/*}
        [ "$to" = generated ] && continue
        if [ "$from" = server ] && [ "$to" = server ]; then
          a=$(dirname "$f"); b=$(dirname "$inc")
          [ "$a" != "$b" ] && echo "$a $b $f"
        elif [ "$from" != "$to" ]; then
          echo "$from $to $f"
        fi
      done
  done
)

if [ $check_only = 0 ]; then
  echo "$edges" | awk 'NF { n[$1 " -> " $2]++ } END { for (e in n) printf "%s (%d)\n", e, n[e] }' | sort
  echo
fi

bad=$(
  echo "$edges" | while read -r from to file; do
    [ -z "$from" ] && continue
    case "$from" in tests | bench) continue ;; esac
    case "$to" in tests | bench) echo "$file: $from -> $to (only tests and benchmarks include tests/)"; continue ;; esac
    if [ "$to" = server/demo ] || [ "${to#server/demo/}" != "$to" ]; then
      case "$file" in server/demo/* | server/main.cpp) ;; *) echo "$file: $from -> $to (the demo data is for the program's main and the tests)" ;; esac
      continue
    fi
    case "$from" in
      server*)
        case "$to" in
          server*)
            rf=$(rank "$from"); rt=$(rank "$to")
            if [ "$rf" -ge 0 ] && [ "$rt" -ge "$rf" ]; then
              echo "$file: $from -> $to (upwards; rooms lowest first: $server_rooms)"
            fi ;;
          *) case " $server_may " in *" $to "*) ;; *) echo "$file: server -> $to (the server includes only: $server_may)" ;; esac ;;
        esac
        continue ;;
    esac
    case "$to" in server*) echo "$file: $from -> $to (only tests and benchmarks include the server)"; continue ;; esac
    rf=$(rank "$from"); rt=$(rank "$to")
    if [ "$rf" -ge 0 ] && [ "$rt" -ge "$rf" ]; then
      echo "$file: $from -> $to (upwards; folders lowest first: $layers)"
    fi
  done | sort -u || true
)

if [ -n "$bad" ]; then
  echo "include-graph: edges that run the wrong way:"
  echo "$bad"
  exit 1
fi
echo "include-graph: every edge runs downwards ($layers; server beside them on $server_may, its rooms $server_rooms)"

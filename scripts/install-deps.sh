#!/usr/bin/env bash
# Installs the build and run dependencies from Debian packages (what the
# demo needs); with --test also what only the tests need.
#   scripts/install-deps.sh          build, demo, tour, .deb packages
#   scripts/install-deps.sh --test   and the tests' extras (a PostgreSQL server, ...)
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools
  libqt6sql6-sqlite libqt6sql6-psql
  qt6-websockets-dev qt6-svg-dev qt6-webengine-dev qt6-image-formats-plugins qt6-translations-l10n
  libboost-dev
  libxlsxwriter-dev libminizip-dev
  libsimdjson-dev
  libgtest-dev libgmock-dev
  sqlite3 libsqlite3-dev libpq-dev
  libcurl4-openssl-dev libssl-dev openssl libsodium-dev
  fonts-dejavu-core fonts-dejavu-extra curl
  libcanberra-dev libudev-dev
  dpkg-dev file
  nginx  # HTTP proxy core (upstream, WebSocket upgrade, TLS); scripts/multi-instance.sh runs its own
)
# Only for the tests: the PostgreSQL server the server tests also run on
# (scripts/pg-test-instance.sh; the demo uses SQLite), the desktop entry's
# check of the package test.
TEST_PACKAGES=(
  postgresql postgresql-client
  desktop-file-utils
)
case "${1:-}" in
  --test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  "") ;;
  *) echo "usage: scripts/install-deps.sh [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
# Packages must not start system services here (nginx's postinst would start
# one on port 80 and fail the install where that port is taken or no init
# runs): a policy-rc.d that refuses, for the install only, unless one exists.
policy=""
if [ ! -e /usr/sbin/policy-rc.d ]; then
  policy=/usr/sbin/policy-rc.d
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null && $SUDO chmod 755 "$policy"
  trap '$SUDO rm -f "$policy"' EXIT
fi
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
# nginx is there for scripts/multi-instance.sh, which runs its own: the
# system service it brings is not enabled (a server's own nginx is set up
# by its administrator, docs/server.md).
if printf '%s\n' "${missing[@]}" | grep -qx nginx; then
  $SUDO update-rc.d nginx disable >/dev/null 2>&1 || true  # init script and systemd unit
fi
echo "install-deps: installed ${#missing[@]} package(s)"

#!/usr/bin/env bash
# The .deb packages as a dealer's IT person gets them: CPack makes both from
# the build, they are unpacked into a throw-away root (dpkg -x, nothing is
# installed on this machine), and from there the desktop entry validates, the
# icons, the unit and the man pages are in place, nothing of the build tree
# came along, and both programs answer --version without a display.
#
#   tests/packaging/deb_test.sh BUILD_DIR VERSION
set -euo pipefail
BUILD=${1:?build folder}
VERSION=${2:?project version}
T=$(mktemp -d /tmp/tarsel-deb.XXXXXX)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in cpack dpkg-deb desktop-file-validate file; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh --test installs it)"
done

if ! cpack --config "$BUILD/CPackConfig.cmake" -B "$T/out" > "$T/cpack.log" 2>&1; then
  cat "$T/cpack.log" >&2
  fail "cpack"
fi
ARCH=$(dpkg --print-architecture)
CLIENT=$T/out/tarselb2b_${VERSION}_${ARCH}.deb
SERVER=$T/out/tarsel-server_${VERSION}_${ARCH}.deb
[ -f "$CLIENT" ] && [ -f "$SERVER" ] || { ls -l "$T/out" >&2; fail "expected tarselb2b_${VERSION} and tarsel-server_${VERSION}"; }
echo "packages: $(du -k "$CLIENT" | cut -f1) KB client, $(du -k "$SERVER" | cut -f1) KB server"

# --- control fields --------------------------------------------------------
for pair in "$CLIENT:tarselb2b" "$SERVER:tarsel-server"; do
  deb=${pair%%:*} name=${pair#*:}
  [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$deb: Package is not $name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || fail "$deb: Version is not $VERSION"
done
depends_has() {  # DEB PACKAGE...
  local deps; deps=$(dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
  shift
  for p in "$@"; do grep -qx "$p" <<<"$deps" || fail "Depends lacks $p: $deps"; done
}
depends_has "$CLIENT" fonts-dejavu-core qt6-translations-l10n libqt6svg6 libqt6webenginewidgets6 \
  libqt6webenginecore6-bin libqt6widgets6
depends_has "$SERVER" libqt6sql6-sqlite libqt6sql6-psql adduser libqt6core6
if dpkg-deb -f "$SERVER" Depends | grep -q -e libqt6widgets -e webengine; then
  fail "the server depends on the client's libraries"
fi

# --- contents: exactly these files, nothing of the build tree ----------------
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort; }
expected_client=$(sort <<'LIST'
/usr/bin/TarselB2B
/usr/lib/tarselb2b/libtarsel_webengine.so
/usr/share/applications/tarselb2b.desktop
/usr/share/doc/tarselb2b/examples/tarselb2b.conf
/usr/share/icons/hicolor/128x128/apps/tarselb2b.png
/usr/share/icons/hicolor/16x16/apps/tarselb2b.png
/usr/share/icons/hicolor/256x256/apps/tarselb2b.png
/usr/share/icons/hicolor/32x32/apps/tarselb2b.png
/usr/share/icons/hicolor/48x48/apps/tarselb2b.png
/usr/share/icons/hicolor/64x64/apps/tarselb2b.png
/usr/share/icons/hicolor/scalable/apps/tarselb2b.svg
/usr/share/man/man1/TarselB2B.1.gz
LIST
)
expected_server=$(sort <<'LIST'
/usr/bin/tarsel-server
/usr/lib/systemd/system/tarsel-server.service
/usr/share/doc/tarsel-server/examples/tarsel-server.conf
/usr/share/man/man8/tarsel-server.8.gz
LIST
)
diff <(echo "$expected_client") <(contents "$CLIENT") || fail "client package contents (< expected, > found)"
diff <(echo "$expected_server") <(contents "$SERVER") || fail "server package contents (< expected, > found)"

# --- maintainer scripts -----------------------------------------------------
dpkg-deb -e "$SERVER" "$T/control"
for s in postinst prerm postrm; do
  [ -x "$T/control/$s" ] || fail "server $s missing"
  sh -n "$T/control/$s" || fail "server $s: syntax"
done
grep -q 'adduser --system' "$T/control/postinst" || fail "postinst makes no system user"
if grep -v '^[[:space:]]*#' "$T/control/postinst" | grep -Eq 'systemctl (enable|start)|deb-systemd-helper enable'; then
  fail "postinst enables or starts the service by force"
fi
grep -q 'purge' "$T/control/postrm" || fail "postrm has no purge"

# --- the unpacked root ------------------------------------------------------
ROOT=$T/root
dpkg -x "$CLIENT" "$ROOT"
dpkg -x "$SERVER" "$ROOT"
desktop-file-validate "$ROOT/usr/share/applications/tarselb2b.desktop" || fail "desktop entry"
grep -qx 'Icon=tarselb2b' "$ROOT/usr/share/applications/tarselb2b.desktop" || fail "desktop entry icon"
grep -qx 'Exec=TarselB2B' "$ROOT/usr/share/applications/tarselb2b.desktop" || fail "desktop entry Exec"
for size in 16 32 48 64 128 256; do
  png=$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/tarselb2b.png
  file "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done
grep -q '<svg' "$ROOT/usr/share/icons/hicolor/scalable/apps/tarselb2b.svg" || fail "scalable icon"
UNIT=$ROOT/usr/lib/systemd/system/tarsel-server.service
for line in 'User=tarsel' 'StateDirectory=tarsel' 'ConfigurationDirectory=tarsel' 'LimitNOFILE=65536' \
  'Restart=on-failure' 'NoNewPrivileges=yes' 'ProtectSystem=strict' 'ProtectHome=yes' 'PrivateTmp=yes' \
  'ExecStart=/usr/bin/tarsel-server serve --data-dir ${STATE_DIRECTORY}'; do
  grep -qxF "$line" "$UNIT" || fail "unit lacks $line"
done
# The web browser module finds every library it links on this system.
if ldd "$ROOT/usr/lib/tarselb2b/libtarsel_webengine.so" | grep -q 'not found'; then
  fail "module: $(ldd "$ROOT/usr/lib/tarselb2b/libtarsel_webengine.so" | grep 'not found')"
fi

# --- the programs, with no display and nothing from the build -----------------
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LD_LIBRARY_PATH TARSEL_SYSCONFDIR=/nonexistent "$@"; }
out=$(run "$ROOT/usr/bin/tarsel-server" --version 2>"$T/err") || fail "tarsel-server --version: $(cat "$T/err")"
[ "$out" = "tarsel-server $VERSION" ] || fail "tarsel-server --version said: $out"
out=$(run "$ROOT/usr/bin/TarselB2B" --version 2>"$T/err") || fail "TarselB2B --version: $(cat "$T/err")"
[ "$out" = "TarselB2B $VERSION" ] || fail "TarselB2B --version said: $out"

# The man pages name exactly the options --help names.
options() { grep -o -- '--[a-z][a-z-]*' | sed 's/-$//' | sort -u; }
help_opts=$(run "$ROOT/usr/bin/tarsel-server" --help 2>/dev/null | options)
man_opts=$(zcat "$ROOT/usr/share/man/man8/tarsel-server.8.gz" | sed -n '/^\.SH KOMUTLAR/,/^\.SH DOSYALAR/p' |
  sed 's/\\-/-/g' | options)
diff <(echo "$help_opts") <(echo "$man_opts") || fail "tarsel-server.8 and --help differ (< help, > man)"
help_opts=$(run "$ROOT/usr/bin/TarselB2B" --help 2>/dev/null | options)
man_opts=$(zcat "$ROOT/usr/share/man/man1/TarselB2B.1.gz" | grep -v '^\.\\"' | sed -n '/^\.SH SEÇENEKLER/,/^\.SH DOSYALAR/p' | sed 's/\\-/-/g' | options)
diff <(echo "$help_opts") <(echo "$man_opts") || fail "TarselB2B.1 and --help differ (< help, > man)"
echo "PASS"

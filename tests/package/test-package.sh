#!/bin/sh
# Builds the Debian package, unpacks it into a scratch root and starts the
# programs from there: the installed layout, the declared dependencies, the
# desktop entry and metadata, and a first start that writes only into the
# user's data folder.
#   test-package.sh <build folder>
set -eu
BUILD=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/brevio-pkg.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$BUILD" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/brevio_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package was made"
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins libxlsxwriter; do
  echo "$depends" | grep -q "$d" || fail "Depends lacks $d: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/brevio usr/bin/brevio-admin \
         usr/share/brevio/Database/Brevio.db usr/share/brevio/Database/Links.db usr/share/brevio/Database/Sample.db \
         usr/share/brevio/brevio.ini.default usr/share/brevio/Images/Logo.png usr/share/brevio/guide/index.html \
         usr/share/applications/org.brevio.Brevio.desktop usr/share/metainfo/org.brevio.Brevio.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/brevio.png usr/share/icons/hicolor/scalable/apps/brevio.svg \
         usr/share/man/man1/brevio-admin.1.gz; do
  [ -e "$root/$f" ] || fail "missing /$f"
done
# Nothing of the build or the tests is installed.
extra=$(cd "$root" && find . -type f | grep -E '/(tests?|bench|fuzz)/|tst_|bench_|\.a$' || true)
[ -z "$extra" ] || fail "installed by mistake: $extra"

desktop-file-validate "$root/usr/share/applications/org.brevio.Brevio.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.brevio.Brevio.metainfo.xml" >/dev/null || fail "metainfo"
zcat "$root/usr/share/man/man1/brevio-admin.1.gz" | grep -q '^\.TH BREVIO-ADMIN 1' || fail "manual page"

export QT_QPA_PLATFORM=offscreen HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
v=$("$root/usr/bin/brevio" --version)
[ "$v" = "brevio $(dpkg-deb -f "$deb" Version)" ] || fail "brevio --version said: $v"
"$root/usr/bin/brevio-admin" --version | grep -q '^brevio-admin ' || fail "brevio-admin --version"
"$root/usr/bin/brevio-admin" check "$root/usr/share/brevio/Database/Brevio.db" || fail "check of the installed template"
"$root/usr/bin/brevio-admin" init --sample "$work/firm.db" || fail "init --sample from the installed templates"
"$root/usr/bin/brevio-admin" check "$work/firm.db" || fail "check of the sample database"
n=$(sqlite3 "$work/firm.db" "select count(*) from TQuo where QuoFlag='合同'")
[ "$n" -ge 1 ] || fail "the sample firm has no contract"

# A first start from the installation: the user's folder is made from the
# templates, the installed tree stays as it was.
find "$root" -type f -exec md5sum {} + | sort >"$work/before"
"$root/usr/bin/brevio" >"$work/run.log" 2>&1 &
pid=$!
i=0
while [ $i -lt 60 ] && [ ! -e "$XDG_DATA_HOME/brevio/Links.dll" ]; do sleep 0.5; i=$((i + 1)); done
sleep 1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ -e "$XDG_DATA_HOME/brevio/Links.dll" ] || { cat "$work/run.log"; fail "the first start made no profile store in the user's folder"; }
[ -e "$XDG_DATA_HOME/brevio/Database/Brevio.db" ] || fail "the user's folder has no template"
find "$root" -type f -exec md5sum {} + | sort >"$work/after"
cmp -s "$work/before" "$work/after" || fail "the program wrote into the installation: $(diff "$work/before" "$work/after" | head -5)"
[ -z "$(find "$root" -newer "$work/before" ! -type d)" ] || fail "new files under the installation"
echo "package test passed"

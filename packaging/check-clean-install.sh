#!/usr/bin/env bash
# Installs a built Debian package on a clean Debian 12 and runs its programs
# there: shows that the package's dependencies pull in all that they need.
#   sudo packaging/check-clean-install.sh build/package/tower-analysis_VERSION_ARCH.deb [BUILD_DIR]
# Makes a minimal Debian 12 root with debootstrap in a temporary folder,
# installs the package into it with apt (without recommended packages, so
# the Depends alone must do), and there runs each program's --version and
# --help, opens the window off screen and on an X server (Xvfb, run outside),
# replays samples/sample-session.json with pictures on a series made by
# BUILD_DIR's tower-sample-series (BUILD_DIR defaults to the folder above the
# package's), draws the results with tower-plot, and looks for the man pages,
# the desktop entry, the icon and the metainfo. Removes the root afterwards.
# Needs root and the network: it downloads a whole base system (about 100 MB
# with the package's dependencies), which is why CI does not run it.
# MIRROR overrides the Debian mirror; debootstrap and xvfb are installed when
# missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
deb=$(realpath "${1:?usage: check-clean-install.sh PACKAGE.deb [BUILD_DIR]}")
build=$(realpath "${2:-$(dirname "$deb")/..}")
mirror=${MIRROR:-http://deb.debian.org/debian}
[ "$(id -u)" -eq 0 ] || { echo "check-clean-install: needs root (debootstrap, chroot)" >&2; exit 1; }
[ -x "$build/tools/tower-sample-series" ] ||
    { echo "check-clean-install: no $build/tools/tower-sample-series" >&2; exit 1; }
if ! command -v debootstrap >/dev/null || ! command -v Xvfb >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap xvfb
fi

root=$(mktemp -d /var/tmp/tower-clean-XXXXXX)
chmod 755 "$root"  # apt fetches as the _apt user
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then kill "$xvfb"; fi
    mountpoint -q "$root/proc" && umount "$root/proc"
    rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "== debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
    { tail -20 "$root.log" >&2; exit 1; }
rm -f "$root.log"
# A standard install also follows the point releases and security updates.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
EOF
mount -t proc proc "$root/proc"
mkdir -p "$root/tmp/check"
cp "$deb" "$root/tmp/check/"
cp "$build/tools/tower-sample-series" "$here/../samples/sample-session.json" "$root/tmp/check/"
# The chroot shares the network namespace, so it reaches Xvfb's abstract socket.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$root/display" 2>/dev/null &
xvfb=$!
while [ ! -s "$root/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || { echo "check-clean-install: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done

chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    XDG_RUNTIME_DIR=/tmp/check/run DEBIAN_FRONTEND=noninteractive \
    bash -euo pipefail -s "$(basename "$deb")" ":$(cat "$root/display")" <<'EOF'
cd /tmp/check
mkdir -m 700 run
before=$(dpkg-query -W | wc -l)
apt-get update -qq
apt-get install -y -qq --no-install-recommends "./$1" >apt.log 2>&1 || { cat apt.log; exit 1; }
echo "== apt installed $(( $(dpkg-query -W | wc -l) - before )) packages (no recommends)"

echo "== versions"
tower-batch --version
tower-plot --version
QT_QPA_PLATFORM=offscreen tower-analysis --version
tower-batch --help >/dev/null
tower-plot --help >/dev/null
QT_QPA_PLATFORM=offscreen tower-analysis --help >/dev/null

echo "== the window opens off screen and on the X server, and keeps running"
for platform in offscreen xcb; do
    status=0
    QT_QPA_PLATFORM=$platform DISPLAY=$2 timeout 5 tower-analysis >window.log 2>&1 || status=$?
    [ "$status" -eq 124 ] || { cat window.log; echo "$platform: window ended with $status" >&2; exit 1; }
done

echo "== replay of the sample session"
./tower-sample-series series --profile classic >/dev/null
tower-batch sample-session.json --out-dir pictures
[ "$(grep -c . results.dat)" -eq 4 ] || { echo "results.dat lacks rows" >&2; exit 1; }
[ -s pictures/map002.png ] || { echo "no pictures" >&2; exit 1; }
tower-plot results.dat --out trend.png
tower-plot results.dat --out trend.svg
[ -s trend.png ] && [ -s trend.svg ]

echo "== files"
id=org.toweranalysis.TowerAnalysis
for f in /usr/share/applications/$id.desktop /usr/share/icons/hicolor/scalable/apps/$id.svg \
         /usr/share/metainfo/$id.metainfo.xml /usr/share/man/man1/tower-analysis.1.gz \
         /usr/share/man/man1/tower-batch.1.gz /usr/share/man/man1/tower-plot.1.gz; do
    [ -s "$f" ] || { echo "missing $f" >&2; exit 1; }
done
echo "clean install: all programs ran"
EOF

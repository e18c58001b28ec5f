#!/usr/bin/env bash
# Checks a built Debian package: the files it lays out, the dependencies
# found from the libraries the programs link, the desktop entry and the
# metainfo against their validators, and that the headless program links no
# Qt.
#   packaging/check-package.sh tower-analysis_VERSION_ARCH.deb
set -euo pipefail
deb=${1:?usage: check-package.sh PACKAGE.deb}
id=org.toweranalysis.TowerAnalysis
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"

fail() { echo "check-package: $deb: $*" >&2; exit 1; }

expected=(usr/bin/tower-analysis usr/bin/tower-batch
          usr/share/applications/$id.desktop
          usr/share/icons/hicolor/scalable/apps/$id.svg
          usr/share/metainfo/$id.metainfo.xml
          usr/share/doc/tower-analysis/copyright
          usr/share/man/man1/tower-analysis.1.gz usr/share/man/man1/tower-batch.1.gz)
[ -e "$work/usr/bin/tower-plot" ] && expected+=(usr/share/man/man1/tower-plot.1.gz)
for f in "${expected[@]}"; do
    [ -s "$work/$f" ] || fail "lacks $f"
done

grep -q '^License: GPL-3.0-or-later$' "$work/usr/share/doc/tower-analysis/copyright" ||
    fail "copyright names no GPL-3.0-or-later"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
    "$work/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo names no project licence"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6 qt6-qpa-plugins; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

desktop-file-validate "$work/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$work/usr/share/metainfo/$id.metainfo.xml"

if readelf -d "$work/usr/bin/tower-batch" | grep -i 'NEEDED.*qt'; then
    fail "tower-batch links Qt"
fi
"$work/usr/bin/tower-batch" --version >/dev/null || fail "tower-batch --version failed"

echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Installed-Size) KiB installed, Depends: $depends"

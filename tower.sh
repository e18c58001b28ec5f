#!/usr/bin/env bash
# Entry point for newcomers and CI.
#   ./tower.sh test   install what is missing, build, run every test
#   ./tower.sh run    install what is missing, build, run the program on the sample series
#   ./tower.sh build  install what is missing and build
# Environment: BUILD_DIR (default build), TOWER_CMAKE_ARGS (extra configure
# arguments), CI=true turns warnings into errors.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

BUILD_DIR=${BUILD_DIR:-build}
PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev nlohmann-json3-dev)

ensure_packages() {
    local missing=()
    for p in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    else
        echo "These Debian packages are missing. Install them, then run this again:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
}

build() {
    ensure_packages "$@"
    local args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [ "${CI:-}" = "true" ] && args+=(-DTOWER_WERROR=ON)
    # shellcheck disable=SC2206
    args+=(${TOWER_CMAKE_ARGS:-})
    cmake -S . -B "$BUILD_DIR" "${args[@]}" >/dev/null
    cmake --build "$BUILD_DIR" -j "$(nproc)"
}

cmd=${1:-help}
shift || true
case "$cmd" in
    build)
        build
        ;;
    test)
        build
        QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
            ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
        ;;
    run)
        build
        exec "$BUILD_DIR/run-sample" "$@"
        ;;
    *)
        sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
        ;;
esac

#!/usr/bin/env bash
# Entry point for newcomers and CI.
#   ./tower.sh test   install what is missing, build, run every test
#   ./tower.sh run    install what is missing, build the window and the sample tool only,
#                     run the program on the sample series
#   ./tower.sh build  install what is missing and build
#   ./tower.sh sanitize   every test once more, built with clang's AddressSanitizer
#                         and UndefinedBehaviorSanitizer (build-asan/)
#   ./tower.sh fuzz [SECONDS]   each libFuzzer target for SECONDS (default 60) (build-fuzz/)
#   ./tower.sh package    build, then the Debian package in build/package/, checked
#   ./tower.sh bench      whole programs against their yardsticks (also installs
#                         Gwyddion's library for the side-by-side case)
# Environment: BUILD_DIR (default build), TOWER_CMAKE_ARGS (extra configure
# arguments), CI=true turns warnings into errors.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

BUILD_DIR=${BUILD_DIR:-build}
PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-charts-dev qt6-svg-dev nlohmann-json3-dev libpng-dev zlib1g-dev
          libfftw3-dev
          help2man locales)  # locales: the sources a test builds a decimal-comma locale from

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

# configure, then build the targets named in TARGETS (all when empty).
TARGETS=()
build() {
    ensure_packages "$@"
    local args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [ "${CI:-}" = "true" ] && args+=(-DTOWER_WERROR=ON)
    # shellcheck disable=SC2206
    args+=(${TOWER_CMAKE_ARGS:-})
    cmake -S . -B "$BUILD_DIR" "${args[@]}" >/dev/null
    local targets=()
    [ ${#TARGETS[@]} -gt 0 ] && targets=(--target "${TARGETS[@]}")
    cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}

# build, then every test, the window tests on the offscreen platform.
run_tests() {
    build
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} \
        ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" "$@"
}

# The sanitizer and fuzz builds use clang, each in its own folder.
use_clang() {
    PACKAGES+=(clang libclang-rt-14-dev)
    BUILD_DIR=$1
    export CC=clang CXX=clang++
}

cmd=${1:-help}
shift || true
case "$cmd" in
    build)
        build
        ;;
    test)
        run_tests "$@"
        ;;
    sanitize)
        use_clang build-asan
        TOWER_CMAKE_ARGS="${TOWER_CMAKE_ARGS:-} -DTOWER_SANITIZE=ON -DTOWER_BUILD_BENCH=OFF"
        export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
        run_tests "$@"
        ;;
    fuzz)
        use_clang build-fuzz
        TOWER_CMAKE_ARGS="${TOWER_CMAKE_ARGS:-} -DTOWER_FUZZ=ON -DTOWER_BUILD_TESTS=OFF -DTOWER_BUILD_BENCH=OFF -DTOWER_BUILD_GUI=OFF"
        build
        fuzz/run.sh "$BUILD_DIR" "${1:-60}"
        ;;
    package)
        # dpkg-dev and file find the package's dependencies; the validators
        # check its desktop entry and metainfo.
        build dpkg-dev file desktop-file-utils appstream
        (cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
        packaging/check-package.sh "$BUILD_DIR"/package/tower-analysis_*.deb
        ;;
    bench)
        build libgwyddion20-dev libglib2.0-dev pkg-config
        "$BUILD_DIR"/bench/process_bench "$@"
        ;;
    run)
        # With a display: the window on the showcase series, ready for "Start
        # Fitting". Without one: the bundled session replayed headless on the
        # classic series in BUILD_DIR/sample. Each series has a folder and a
        # results file of its own, so neither overwrites or mixes with the other.
        # Only what is run is built; tests, benchmarks and the other tools wait
        # for "./tower.sh test".
        if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
            TARGETS=(tower-analysis tower-sample-series)
        else
            TARGETS=(tower-batch tower-sample-series)
        fi
        build
        if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
            sample="$BUILD_DIR/showcase"
            "$BUILD_DIR/tools/tower-sample-series" "$sample/series" --profile showcase >/dev/null
            exec "$BUILD_DIR/src/gui/tower-analysis" "$sample/series/img000.dat" \
                --results "$sample/results.dat" "$@"
        fi
        exec samples/run-sample.sh "$BUILD_DIR"
        ;;
    *)
        sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
        ;;
esac

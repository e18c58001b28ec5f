#!/usr/bin/env bash
# Replays the bundled sample session without a window and prints its results.
#   samples/run-sample.sh BUILD_DIR
# Generates the sample series (3 images, N = 256) into BUILD_DIR/sample/series,
# replays sample-session.json there and prints BUILD_DIR/sample/results.dat.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: run-sample.sh BUILD_DIR}" && pwd)"
work="$build/sample"
mkdir -p "$work"
# The session was recorded on the classic series.
"$build/tools/tower-sample-series" "$work/series" --profile classic >/dev/null
cp "$here/sample-session.json" "$work/session.json"
"$build/src/cli/tower-batch" "$work/session.json" --print

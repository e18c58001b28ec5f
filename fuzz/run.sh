#!/usr/bin/env bash
# fuzz/run.sh BUILD_DIR SECONDS: runs every fuzz target for SECONDS, starting
# from its seed corpus (fuzz/corpus/<target>/) and the regression inputs
# (fuzz/regressions/<kind>/). New interesting inputs go to a scratch corpus in
# BUILD_DIR, never into the repository. Exit 1 on the first finding.
set -euo pipefail
build=$1
seconds=${2:-60}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
status=0
for target in leading_number image_reader stp_reader session_reader output_target; do
    exe="$build/fuzz/fuzz_$target"
    scratch="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-findings/$target/"
    mkdir -p "$scratch" "$artifacts"
    seeds=()
    [ -d "$here/corpus/$target" ] && seeds+=("$here/corpus/$target")
    case $target in
        image_reader) kind=image ;; stp_reader) kind=stp ;; session_reader) kind=session ;;
        output_target) kind=path ;; *) kind=number ;;
    esac
    [ -d "$here/regressions/$kind" ] && seeds+=("$here/regressions/$kind")
    echo "== fuzz_$target for ${seconds}s"
    if ! "$exe" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts" "$scratch" "${seeds[@]}" 2>"$build/fuzz-$target.log"; then
        echo "fuzz_$target found a problem; inputs in $artifacts" >&2
        tail -40 "$build/fuzz-$target.log" >&2
        status=1
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz-$target.log" || true
done
exit $status

#!/usr/bin/env bash
# One Slurm array task: replays one chunk that tower-chunks wrote, its
# sessions side by side on the cores granted to the task. The log holds one
# line per session: "SESSION: N rows written to FILE", or
# "tower-batch: SESSION: what failed".
#
#   sbatch --array=1-$(cat CHUNKS/count) --cpus-per-task=8 \
#          --output=logs/replay-%A_%a.log --export=ALL,CHUNKS=$PWD/CHUNKS \
#          tools/cluster/replay-chunk.sbatch
#
# tower-batch must be on the PATH of every node (installed from the package,
# or on a shared file system).
#SBATCH --job-name=tower-replay
set -euo pipefail
chunk=$(printf '%s/chunk-%04d.txt' "${CHUNKS:?CHUNKS names the folder tower-chunks wrote}" \
        "${SLURM_ARRAY_TASK_ID:?run as a Slurm array task}")
# -j from the task's grant, not the node's cores.
exec tower-batch -j "${SLURM_CPUS_PER_TASK:-1}" --list "$chunk"

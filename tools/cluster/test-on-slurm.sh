#!/usr/bin/env bash
# Tries the README's cluster recipe on a one-node Slurm started here: makes a
# sample series and SESSIONS sessions over it, splits them with tower-chunks,
# replays the chunks as one Slurm array job, and checks that every results
# file equals a replay of its session alone and that each log has one line a
# session. Needs root (it installs slurm-wlm and munge when missing and starts
# their daemons, which it stops again); not part of CI.
#
#   tools/cluster/test-on-slurm.sh BUILD_DIR [SESSIONS] [CHUNKS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:?usage: test-on-slurm.sh BUILD_DIR [SESSIONS] [CHUNKS]}" && pwd)
sessions=${2:-12} chunks=${3:-3}
[ "$(id -u)" -eq 0 ] || { echo "test-on-slurm.sh: run as root" >&2; exit 2; }
for p in slurm-wlm munge; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p" >/dev/null
done

work=$(mktemp -d /tmp/tower-slurm.XXXXXX)
node=$(hostname -s)
cpus=$(nproc)
stop() {
    [ -f "$work/slurm/slurmd.pid" ] && kill "$(cat "$work/slurm/slurmd.pid")" 2>/dev/null || true
    [ -f "$work/slurm/slurmctld.pid" ] && kill "$(cat "$work/slurm/slurmctld.pid")" 2>/dev/null || true
    [ -f "$work/munge/munged.pid" ] && kill "$(cat "$work/munge/munged.pid")" 2>/dev/null || true
}
trap stop EXIT

# munge, with a key of its own in the work folder.
mkdir -p "$work/munge"
chmod 700 "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge/munge.key"
munged --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
    --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" \
    --seed-file="$work/munge/seed"

# One node, one partition, everything under the work folder.
mkdir -p "$work/slurm/state" "$work/slurm/spool"
cat >"$work/slurm/slurm.conf" <<CONF
ClusterName=towertest
SlurmctldHost=$node(127.0.0.1)
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SchedulerType=sched/backfill
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm/slurm.conf
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 60); do
    sinfo -h -o %T 2>/dev/null | grep -qE '^(idle|mixed)' && break
    sleep 1
done
sinfo

# The limit the README states: indices above MaxArraySize - 1 (1000) are refused.
if sbatch --hold --array=1-1001 --wrap true >/dev/null 2>"$work/array-limit.err"; then
    echo "an array of 1001 tasks was accepted; the README's limit is wrong here" >&2
    exit 1
fi
echo "array 1-1001 refused: $(cat "$work/array-limit.err")"

# The archive: one series, SESSIONS sessions over it, each its own results.
mkdir -p "$work/archive"
"$build/tools/tower-sample-series" "$work/archive/series" --profile classic >/dev/null
for i in $(seq -w 1 "$sessions"); do
    sed "s#\"results.dat\"#\"results-$i.dat\"#" "$here/../../samples/sample-session.json" \
        >"$work/archive/s$i.session.json"
done
ls "$work"/archive/*.session.json >"$work/sessions.txt"

# The recipe, as the README gives it.
export PATH=$build/src/cli:$PATH
cd "$work"
"$here/tower-chunks" sessions.txt chunks --chunks "$chunks"
mkdir -p logs
sbatch --wait --array=1-"$(cat chunks/count)" --cpus-per-task=1 \
    --output=logs/replay-%A_%a.log --export=ALL,CHUNKS="$work/chunks" \
    "$here/replay-chunk.sbatch"

# Every results file is the replay of its session alone; one log line a session.
status=0
for s in archive/*.session.json; do
    i=${s#archive/s}; i=${i%.session.json}
    tower-batch "$s" --results "$work/alone-$i.dat" >/dev/null
    cmp -s "archive/results-$i.dat" "alone-$i.dat" || { echo "differs: results-$i.dat"; status=1; }
done
lines=$(cat logs/*.log | grep -c ': [0-9]* rows written to ' || true)
failed=$(grep -h '^tower-batch: ' logs/*.log || true)
echo "logs: $(ls logs | wc -l) tasks, $lines sessions reported written"
[ -z "$failed" ] || { echo "failed sessions:"; echo "$failed"; status=1; }
[ "$lines" -eq "$sessions" ] || status=1
[ $status -eq 0 ] && echo "slurm recipe: every results file equals its replay alone"
exit $status

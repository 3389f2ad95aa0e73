#!/usr/bin/env bash
# A one-node Slurm cluster for the tests, from Debian's packages, without
# systemd: munged, slurmctld and slurmd in network, process and mount
# namespaces of their own, talking over the namespace's loopback only.
#
# Usage: cluster.sh FOLDER
# FOLDER (made if missing, best empty) gets the key, the configuration, the
# state, spool, logs and pid files. Prints "ready" on standard output once the
# node is idle, then keeps the daemons until it gets SIGTERM, SIGINT or SIGHUP
# or, where its standard input is a pipe, that ends, and stops them. Prints "skip: REASON" and exits
# 77 where this machine cannot run the cluster, "failed: REASON" and exits 1
# where the daemons did not come up.
#
# Clients run in the cluster's network namespace, that of this script's
# process (unshare keeps its pid):
#   SLURM_CONF=FOLDER/slurm.conf nsenter --net=/proc/PID/ns/net squeue
#
# The process namespace is the watchdog: when this script's unshare ends,
# however it ends (killed with the test that started it, if that one set a
# parent-death signal), the kernel kills every process left in it, daemons,
# job steps and jobs alike.
set -uo pipefail

start_seconds="${SLICORA_SLURM_START_SECONDS:-60}"

if [ "${1:-}" != --inside ]; then
    [ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
    skip() { echo "skip: $*"; exit 77; }
    [ "$(id -u)" -eq 0 ] || skip "the cluster's daemons need root"
    for command in munged mungekey munge slurmctld slurmd sbatch scontrol squeue scancel unshare nsenter setpriv ip; do
        command -v "$command" >/dev/null \
            || skip "$command is not installed (Debian: slurmctld slurmd slurm-client munge util-linux iproute2)"
    done
    id munge >/dev/null 2>&1 || skip "there is no user munge (Debian's munge package makes it)"
    # A root of a user namespace is root in name only.
    probe="$(setpriv --reuid=munge --regid=munge --clear-groups true 2>&1)" \
        || skip "processes cannot be run as user munge here: $probe"
    probe="$(unshare --net --pid --mount --fork --kill-child --mount-proc true 2>&1)" \
        || skip "namespaces are refused here: $probe"
    mkdir -p "$1" || { echo "failed: cannot make $1"; exit 1; }
    exec unshare --net --pid --mount --fork --kill-child --mount-proc -- "$0" --inside "$(realpath "$1")"
fi

folder="$2"
cd "$folder" || exit 1
# A background command's input would be /dev/null: keep the real one.
exec 3<&0
daemons=() # "name pid", in the order started
stopping=0
trap 'stopping=1' TERM INT HUP
fail() {
    echo "failed: $*"
    stop_daemons
    exit 1
}
stop_daemons() {
    local i name pid
    # Last started first: slurmd still reports to slurmctld, both still
    # authenticate through munged.
    for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
        read -r name pid <<<"${daemons[i]}"
        kill -TERM "$pid" 2>/dev/null || continue
        local until=$((SECONDS + 20))
        while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$until" ]; do
            sleep 0.02
        done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    daemons=()
}
# Waits until the command succeeds, within the start's budget; never a fixed sleep.
deadline=$((SECONDS + start_seconds))
wait_until() {
    local what="$1"
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$stopping" -eq 0 ] || fail "told to stop before $what"
        [ "$SECONDS" -lt "$deadline" ] || return 1
        for entry in "${daemons[@]}"; do
            read -r name pid <<<"$entry"
            kill -0 "$pid" 2>/dev/null || fail "$name ended while waiting until $what; see $folder/$name.log"
        done
        sleep 0.02
    done
}

ip link set lo up || fail "cannot bring up the loopback interface"

# munged, as user munge, checks that nobody else can write to its folder
# and that everybody can reach its socket.
chmod 0755 "$folder"
setpriv --reuid=munge --regid=munge --clear-groups test -x "$folder" \
    || fail "user munge cannot reach $folder: every folder above it must let others through (chmod o+x)"
mkdir -p munge state spool
chown munge:munge munge
chmod 0755 munge
[ -f munge/munge.key ] || setpriv --reuid=munge --regid=munge --clear-groups \
    mungekey --create --keyfile=munge/munge.key >/dev/null 2>&1 || fail "mungekey cannot make a key"
setpriv --reuid=munge --regid=munge --clear-groups \
    munged --foreground --socket="$folder/munge/munge.socket" --key-file="$folder/munge/munge.key" \
    --pid-file="$folder/munge/munged.pid" --log-file="$folder/munge/munged.log" \
    --seed-file="$folder/munge/munged.seed" </dev/null >munged.log 2>&1 &
daemons+=("munged $!")
wait_until "munged answers" munge --socket="$folder/munge/munge.socket" --no-input \
    || fail "munged did not answer; see $folder/munged.log"

# slurmd -C reports this machine's CPUs, sockets and memory as a node line.
node_line="$(slurmd -C 2>/dev/null | head -n 1)"
[[ "$node_line" == NodeName=* ]] || fail "slurmd -C did not describe this machine"
node_line="NodeName=slicora ${node_line#NodeName=* }"
cat >slurm.conf <<EOF
ClusterName=slicora
SlurmctldHost=localhost(127.0.0.1)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$folder/munge/munge.socket
CommunicationParameters=EnableIPv6
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
# Batch jobs start at once instead of being gathered for three seconds.
SchedulerParameters=batch_sched_delay=0
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
StateSaveLocation=$folder/state
SlurmdSpoolDir=$folder/spool
SlurmctldPidFile=$folder/slurmctld.pid
SlurmdPidFile=$folder/slurmd.pid
SlurmctldLogFile=$folder/slurmctld.log
SlurmdLogFile=$folder/slurmd.log
$node_line NodeAddr=127.0.0.1 NodeHostname=localhost State=UNKNOWN
PartitionName=test Nodes=slicora Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$folder/slurm.conf"

slurmctld -D -c -f "$SLURM_CONF" </dev/null >slurmctld.out 2>&1 &
daemons+=("slurmctld $!")
wait_until "slurmctld answers" scontrol ping || fail "slurmctld did not answer; see $folder/slurmctld.log"
slurmd -D -N slicora -f "$SLURM_CONF" </dev/null >slurmd.out 2>&1 &
daemons+=("slurmd $!")
node_idle() { [[ "$(scontrol show node slicora -o 2>/dev/null)" == *" State=IDLE "* ]]; }
wait_until "the node is idle" node_idle || fail "the node did not become idle; see $folder/slurmd.log"

echo ready
# Until told to stop or, where the input is a pipe, it ends (the starter went
# away or closed it); a daemon that ends by itself ends the cluster.
reader=""
if [ -p /dev/fd/3 ]; then
    cat <&3 >/dev/null &
    reader=$!
fi
while [ "$stopping" -eq 0 ]; do
    wait -n
    [ -z "$reader" ] || kill -0 "$reader" 2>/dev/null || break
    for entry in "${daemons[@]}"; do
        read -r name pid <<<"$entry"
        kill -0 "$pid" 2>/dev/null || fail "$name ended by itself; see its log in $folder"
    done
done
[ -z "$reader" ] || kill "$reader" 2>/dev/null
stop_daemons
echo stopped

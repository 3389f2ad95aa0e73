#!/bin/sh
# Stands in for slicora-export in the Slurm tests, copied into the test's
# folder. Records every call in calls/NAME.N (NAME task-I or join), makes a
# task's "pieces" (pieces/I) when it succeeds and answers --check from them.
# A file fail-NAME holds the exit status NAME is to end with; block-NAME makes
# its next call wait until it is cancelled (a minute at most); check-fails
# makes every check fail as an unreadable set-up would; task-seconds holds how
# long each task takes.
# Its folder, the test's, holds what it records and what it is told.
folder="$(cd "$(dirname "$0")" && pwd)"
if [ "$1" = --shard ] && [ "${3-}" = --check ]; then
    if [ -e "$folder/check-fails" ]; then
        echo "show.dat cannot be read" >&2
        exit 3
    fi
    [ -e "$folder/pieces/${2%%/*}" ]
    exit $?
fi
started=$(date +%s%N)
case "$1" in
--join) name="join" ;;
*) name="task-${2%%/*}" ;;
esac
n=1
while [ -e "$folder/calls/$name.$n" ]; do n=$((n + 1)); done
call="$folder/calls/$name.$n"
{
    printf 'task %s\n' "${SLURM_ARRAY_TASK_ID-}"
    printf 'count %s\n' "${SLURM_ARRAY_TASK_COUNT-}"
    printf 'started %s\n' "$started"
    for argument in "$@"; do printf 'argument %s\n' "$argument"; done
} >"$call"
if [ -e "$folder/block-$name" ]; then
    rm -f "$folder/block-$name"
    : >"$folder/started-$name"
    i=0
    while [ $i -lt 1200 ]; do
        sleep 0.05
        i=$((i + 1))
    done
    exit 1
fi
if [ "$name" != join ] && [ -e "$folder/task-seconds" ]; then
    sleep "$(cat "$folder/task-seconds")"
fi
status=0
[ ! -e "$folder/fail-$name" ] || status=$(cat "$folder/fail-$name")
[ "$status" -ne 0 ] || [ "$name" = join ] || : >"$folder/pieces/${2%%/*}"
printf 'ended %s\n' "$(date +%s%N)" >>"$call"
exit "$status"

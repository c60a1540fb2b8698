# Sourced by every script, first thing after `set -euo pipefail`:
#
#   root=$(cd "$(dirname "$0")/.." && pwd)
#   # shellcheck source=lib/tool.bash
#   source "$root/scripts/lib/tool.bash"
#
# and then each of these is one call, the same in every script:
#   - the tool's name, in every message, is the script's file name
#     (tool_name, read-only: no variable of the script's can change it);
#   - show_help prints the script's usage (its usage function) and exits 0;
#     refuse says what is wrong with the command line and exits 2, before
#     any slow work; in_range and absolute_path check values for it;
#   - hold_lock WHAT keeps a second run of the script in the same clone from
#     starting (exit 2, naming the first) until this one, and what it execs,
#     ends; the lock is build/NAME.lock;
#   - run_child COMMAND runs a long command in a process group of its own, so
#     that an interrupt, whether Ctrl-C reached the whole group or a signal
#     only this script, ends all of it within seconds, not when it is done;
#     build_quietly does that with the output in a log, shown when it fails;
#   - need_packages GROUP... installs what scripts/install-deps says is
#     missing, in the foreground, where sudo can ask for a password;
#   - need_writable_folder fails at once, in one line, where nothing can be
#     written;
#   - pick_cpu chooses the one CPU a measurement runs on.
# No command a script starts holds the lock, but what it execs.
# Interrupted, the script ends what run_child runs, runs its tool_cleanup,
# says so in one line and dies of the same signal (exit 128+signal). Builds
# and tests run as many jobs at once as there are processors this process
# may use, unless CMAKE_BUILD_PARALLEL_LEVEL or CTEST_PARALLEL_LEVEL says
# otherwise: cmake --build, ctest and the workflow presets read them.
# The script defines tool_cleanup REASON (REASON is "interrupted" or the exit
# status) to remove what it made; it runs once, on every way out.

readonly tool_name=${0##*/}
tool_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
readonly tool_root

child_pid=
lock_fd=9
# The script's own standard error, for the line an interrupt gives even when
# it comes while the output goes to a log.
exec {tool_stderr}>&2

tool_cleanup() { :; }

# nproc counts the processors this process may use (taskset, a container).
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

# True while a process of group $1 runs; an ended one not yet collected does not count.
group_running() {
    local stat fields state pgrp
    for stat in /proc/[0-9]*/stat; do
        { read -r fields <"$stat"; } 2>/dev/null || continue
        fields=${fields##*) }
        read -r state _ pgrp _ <<<"$fields"
        if [ "$pgrp" = "$1" ] && [ "$state" != Z ]; then
            return 0
        fi
    done
    return 1
}

# Ends the command run_child is waiting for: SIGTERM to its whole group, then
# SIGKILL to what is left after 5 s.
stop_child() {
    local pid=$child_pid tries=0
    [ -n "$pid" ] || return 0
    child_pid=
    kill -TERM -- "-$pid" 2>/dev/null || true
    while group_running "$pid" && [ "$tries" -lt 50 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Runs a command to its end in a session of its own, without the lock, and
# gives its exit status. The wait is what an interrupt cuts short.
run_child() {
    local status=0
    setsid "$@" {lock_fd}>&- {tool_stderr}>&- &
    child_pid=$!
    wait "$child_pid" || status=$?
    child_pid=
    return "$status"
}

tool_cleaned=no
run_cleanup() {
    [ "$tool_cleaned" = no ] || return 0
    tool_cleaned=yes
    tool_cleanup "$1"
}

tool_interrupted() {
    local name=$1 number=$2
    # A second Ctrl-C does not cut the cleaning up short.
    trap '' INT TERM HUP
    stop_child
    run_cleanup interrupted
    trap - EXIT
    echo "$tool_name: interrupted (SIG$name); nothing it started is left running" >&"$tool_stderr"
    # Dying of the signal tells a calling shell to stop too.
    trap - "$name"
    kill -s "$name" "$$"
    exit $((128 + number))
}

trap 'tool_interrupted INT 2' INT
trap 'tool_interrupted TERM 15' TERM
trap 'tool_interrupted HUP 1' HUP
trap 'run_cleanup $?' EXIT

# The script's help, from its usage function.
show_help() {
    usage
    exit 0
}

# A bad command line: the reason, and exit 2, before anything slow starts.
refuse() {
    echo "$tool_name: $* (see scripts/$tool_name --help)" >&2
    exit 2
}

# A whole number from LOW to HIGH without a sign; leading zeros are decimal,
# and one too long for the shell's arithmetic is out of range, not an error.
in_range() {
    [[ $1 =~ ^[0-9]{1,18}$ ]] && [ $((10#$1)) -ge "$2" ] && [ $((10#$1)) -le "$3" ]
}

# Sets absolute to the path of an option's value, made absolute against the
# working folder. A leading ~ is one the shell did not expand (quoted, or
# after an =): refused rather than made a folder named ~.
absolute_path() {
    local option=$1 path=$2
    [ -n "$path" ] || refuse "$option needs a path"
    case "$path" in
        "~"*) refuse "$option '$path' starts with a ~ the shell did not expand; give the whole path" ;;
        /*) absolute=$path ;;
        *) absolute=$PWD/$path ;;
    esac
}

# Runs a build in a process group of its own, its output in LOG, and shows
# the log's end when it fails.
build_quietly() {
    local what=$1 log=$2
    shift 2
    echo "$tool_name: building $what"
    mkdir -p "$(dirname "$log")"
    if ! run_child "$@" >"$log" 2>&1 </dev/null; then
        tail -n 30 "$log" >&2
        echo "$tool_name: building $what failed; see $log" >&2
        exit 1
    fi
}

# The CPU to measure on: one this process may use (taskset, a container or a
# cgroup may allow only some), CPU 0 last, since it takes more of the
# system's interrupts. Nothing when the list of allowed CPUs cannot be read.
pick_cpu() {
    local allowed item items first=''
    allowed=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status 2>/dev/null) || true
    [ -n "$allowed" ] || return 0
    IFS=, read -ra items <<<"$allowed"
    for item in "${items[@]}"; do
        local low=${item%-*} high=${item#*-}
        [ -n "$first" ] || first=$low
        if [ "$high" -gt 0 ]; then
            echo $(( low > 0 ? low : 1 ))
            return 0
        fi
    done
    echo "$first"
}

# The one line a failed write gives: what could not be written, and why.
write_failure() {
    local what=$1 output=$2
    output=${output%%$'\n'*}
    echo "$tool_name: cannot write $what: ${output##*: }" >&2
    exit 1
}

# Makes the folder if need be and writes a file in it, the one sure test: a
# read-only mount or /proc look writable from the outside. Exits STATUS
# (default 1; 2 when the folder is an option's value) when it cannot, saying
# why and what the folder is for.
need_writable_folder() {
    local folder=$1 purpose=$2 status=${3:-1} output probe
    if ! output=$(mkdir -p -- "$folder" 2>&1) ||
       ! output=$(mktemp -- "$folder/.write-test.XXXXXX" 2>&1); then
        output=${output%%$'\n'*}
        echo "$tool_name: cannot write in $folder (${output##*: }); $purpose" >&2
        exit "$status"
    fi
    probe=$output
    rm -f -- "$probe"
}

# Installs what the groups need (scripts/install-deps GROUP...) when it is
# missing. In the foreground, not in a group of its own, so that sudo can ask
# for a password and apt show its progress; it does not hold the lock.
need_packages() {
    "$tool_root/scripts/install-deps" "$@" {lock_fd}>&- {tool_stderr}>&-
}

# One run at a time per clone: the lock, build/NAME.lock, is held until this
# script, and what it execs, ends. The lock file says which process holds it,
# and for what (WHAT, in "another WHAT is running").
hold_lock() {
    local what=$1 file=$tool_root/build/$tool_name.lock holder= held_for=
    if ! { exec {lock_fd}<>"$file"; } 2>/dev/null; then
        echo "$tool_name: cannot open the lock $file" >&2
        exit 1
    fi
    if ! flock -n "$lock_fd"; then
        # The holder writes its line just after it takes the lock.
        for _ in 1 2 3 4 5; do
            read -r holder held_for <"$file" 2>/dev/null || true
            [ -n "$holder" ] && break
            sleep 0.1
        done
        echo "$tool_name: another ${held_for:-$what} is running in this folder" \
             "(process ${holder:-unknown})" >&2
        exit 2
    fi
    printf '%s %s\n' "$$" "$what" >"$file"
}

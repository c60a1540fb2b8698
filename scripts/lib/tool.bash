# Sourced by the scripts, after they set `tool` (their name in messages).
# Gives every way out the same shape:
#   - a long command runs in a process group of its own (run_child), so that
#     an interrupt, whether Ctrl-C reached the whole group or a signal only
#     this script, ends all of it within seconds, not when it is done;
#   - interrupted, the script ends that command, runs its tool_cleanup,
#     says so in one line and dies of the same signal (exit 128+signal);
#   - hold_lock keeps a second run in the same clone from starting;
#   - need_writable_folder fails at once, in one line, where nothing can be
#     written;
#   - refuse, in_range and absolute_path check the command line before any
#     slow work (exit 2 for a bad option); usage_from_header prints the
#     script's first comment as its help;
#   - build_quietly keeps a build's output in a log unless it fails;
#   - pick_cpu chooses the one CPU a measurement runs on;
#   - builds and tests run as many jobs at once as there are processors this
#     process may use, unless CMAKE_BUILD_PARALLEL_LEVEL or
#     CTEST_PARALLEL_LEVEL says otherwise: cmake --build, ctest and the
#     workflow presets read them.
# The script defines tool_cleanup REASON (REASON is "interrupted" or the exit
# status) to remove what it made; it runs once, on every way out.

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
    echo "$tool: interrupted (SIG$name); nothing it started is left running" >&"$tool_stderr"
    # Dying of the signal tells a calling shell to stop too.
    trap - "$name"
    kill -s "$name" "$$"
    exit $((128 + number))
}

trap 'tool_interrupted INT 2' INT
trap 'tool_interrupted TERM 15' TERM
trap 'tool_interrupted HUP 1' HUP
trap 'run_cleanup $?' EXIT

# A bad command line: the reason, and exit 2, before anything slow starts.
refuse() {
    echo "$tool: $* (see scripts/$tool --help)" >&2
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

# The script's help: its first comment, up to `set -euo pipefail`.
usage_from_header() {
    sed -n '2,/^set -euo/p' "$0" | sed -n 's/^# \{0,1\}//p'
}

# Runs a build in a process group of its own, its output in LOG, and shows
# the log's end when it fails.
build_quietly() {
    local what=$1 log=$2
    shift 2
    echo "$tool: building $what"
    mkdir -p "$(dirname "$log")"
    if ! run_child "$@" >"$log" 2>&1 </dev/null; then
        tail -n 30 "$log" >&2
        echo "$tool: building $what failed; see $log" >&2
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
    echo "$tool: cannot write $what: ${output##*: }" >&2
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
        echo "$tool: cannot write in $folder (${output##*: }); $purpose" >&2
        exit "$status"
    fi
    probe=$output
    rm -f -- "$probe"
}

# One run at a time per clone: the lock is held until this script, and what
# it execs, ends. The lock file says which process holds it, and for what.
hold_lock() {
    local file=$1 what=$2 holder= held_for=
    if ! { exec {lock_fd}<>"$file"; } 2>/dev/null; then
        echo "$tool: cannot open the lock $file" >&2
        exit 1
    fi
    if ! flock -n "$lock_fd"; then
        # The holder writes its line just after it takes the lock.
        for _ in 1 2 3 4 5; do
            read -r holder held_for <"$file" 2>/dev/null || true
            [ -n "$holder" ] && break
            sleep 0.1
        done
        echo "$tool: another ${held_for:-$what} is running in this folder" \
             "(process ${holder:-unknown})" >&2
        exit 2
    fi
    printf '%s %s\n' "$$" "$what" >"$file"
}

#!/usr/bin/env bash
# The scripts' library once, through a script that uses it and nothing else
# (the name, the help, bad options, the lock, a child's process group, every
# signal to the group or the script, exit codes); then the scripts under
# faults: another run already going in the clone, Ctrl-C, SIGTERM or SIGHUP
# during a build, bad options, --out onto a folder of the user's, a file,
# /proc, a mount point or a read-only place, a file of the user's beside the
# demo's GIF, a port in use, a full disk, a read-only clone, an older release
# in the output folder, a fuzz run beside the seeds.
# Each case runs the scripts in a copy of them, with stand-ins for cmake,
# ctest, gcovr and the programs they build, so the whole takes seconds. The
# cases that need a small or a read-only file system, or a mount point, mount
# a tmpfs or bind a folder, which only root can; elsewhere they are skipped,
# and say so. Whatever ends the test, what it mounted is unmounted.
#   tests/scripts/scripts_test.bash
# Ends with a line "N passed, N failed, N skipped"; exits non-zero on a failure.
set -euo pipefail
source_root=$(cd "$(dirname "$0")/../.." && pwd)

# A job that a non-interactive shell starts with & has SIGINT ignored, and so
# has everything it starts; a script cannot trap a signal ignored when it
# started, so the Ctrl-C cases would fail for that, not for a fault. What
# this starts gets the default back: perl can reset it, where bash cannot.
sigint_ignored() {
    local mask
    mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)
    [ $((16#$mask & 2)) -ne 0 ]
}
if sigint_ignored && ! command -v perl >/dev/null; then
    echo "scripts test: started with SIGINT ignored (a background job of a script?), and no" \
         "perl to restore it for the commands it tests; run it in the foreground" >&2
    exit 2
fi
# The command after it with SIGINT and SIGQUIT as a terminal gives them.
with_sigint=(perl -e '$SIG{INT} = $SIG{QUIT} = "DEFAULT"; exec { $ARGV[0] } @ARGV or die "$ARGV[0]: $!\n"')
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-scripts-test.XXXXXX")
mounts=()
groups=()
passed=0 failed=0 skipped=0

# Bash runs it on SIGINT, SIGTERM and SIGHUP too.
cleanup() {
    local group mount i
    for group in "${groups[@]}"; do
        kill -KILL -- "-$group" 2>/dev/null || true
    done
    # The last mounted first, in case one is inside another; lazily when
    # something still has a file open there, rather than left mounted.
    mounts=("${mounts[@]}")
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        mount=${mounts[i]}
        umount "$mount" 2>/dev/null || umount -l "$mount" 2>/dev/null || true
    done
    if [ "$failed" -eq 0 ]; then
        rm -rf "$work"
    else
        echo "scripts test: its files are kept in $work" >&2
    fi
}
trap cleanup EXIT

pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }
skip() { skipped=$((skipped + 1)); echo "skipped: $*"; }
# check DESCRIPTION COMMAND...: passes when the command succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
has() { grep -qF -- "$2" "$1"; }
lacks() { ! grep -qF -- "$2" "$1"; }
lines() { [ "$(wc -l <"$1")" -eq "$2" ]; }

# True while the process runs; one that ended, collected or not, does not.
running() {
    local fields
    { read -r fields <"/proc/$1/stat"; } 2>/dev/null || return 1
    fields=${fields##*) }
    [ "${fields%% *}" != Z ]
}
none_running() {
    local pid
    for pid in "$@"; do
        if running "$pid"; then return 1; fi
    done
}
# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
    local tries=$(($1 * 10))
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# reached PATTERN PID: the stand-ins' calls show the pattern, or the process
# has ended without it.
reached() { grep -q "$1" "$FAKE_LOG" || ! running "$2"; }

# A zip as CPack would leave it, too big for the small disk.
fixture=$work/fixture
mkdir -p "$fixture/zip"
head -c 40000 /dev/urandom >"$fixture/zip/vantrel.exe"
(cd "$fixture/zip" && cmake -E tar cf ../vantrel.zip --format=zip vantrel.exe)
cat >"$fixture/demo_recorder" <<'EOF'
#!/bin/bash
echo "recorder $$ $*" >>"$FAKE_LOG"
exec sleep 60
EOF
chmod +x "$fixture/demo_recorder"

# The programs the builds would make: each says it ran, and takes
# FAKE_BUILD_SECONDS when set. The fuzz target, as libFuzzer does, adds an
# input to the first corpus folder it is given, and with FAKE_FUZZ_FINDS set
# writes what it found at its -artifact_prefix (or here, without one) and
# fails.
cat >"$fixture/program" <<'EOF'
#!/bin/bash
echo "program $$ $(basename "$0") $*" >>"$FAKE_LOG"
if [ -n "${FAKE_BUILD_SECONDS:-}" ]; then
    sleep "$FAKE_BUILD_SECONDS" &
    echo "sleep $!" >>"$FAKE_LOG"
    wait
fi
case "$0" in
    *_fuzz)
        prefix= corpus=
        for argument; do
            case "$argument" in
                -artifact_prefix=*) prefix=${argument#*=} ;;
                -*) ;;
                *) [ -n "$corpus" ] || corpus=$argument ;;
            esac
        done
        echo "an input found by $$" >"$corpus/new-input-$$"
        echo "stat::number_of_executed_units: 100"
        if [ -n "${FAKE_FUZZ_FINDS:-}" ]; then
            echo "a fault" >"${prefix}crash-$$"
            echo "SUMMARY: a fault"
            exit 1
        fi ;;
esac
exit "${FAKE_EXIT:-0}"
EOF
chmod +x "$fixture/program"

# A clone of the scripts in $work/NAME/clone, and the stand-ins before the
# real tools on PATH; FAKE_BUILD_SECONDS makes their builds that long,
# FAKE_WASM_BYTES the size of each wasm module, FAKE_FAIL_PRESET the build or
# workflow of that preset fail, saying which test failed as CTest does.
new_clone() {
    local case_dir=$work/$1 tool
    clone=$case_dir/clone
    mkdir -p "$clone/tools/demo" "$clone/tools/harness" "$clone/web" "$clone/tests/fuzz" \
             "$case_dir/bin"
    cp -r "$source_root/scripts" "$clone/"
    cp "$source_root/tools/demo/demo_options.env" "$clone/tools/demo/"
    cp "$source_root/tools/harness/wine.env" "$clone/tools/harness/"
    cp -r "$source_root/web/page" "$clone/web/"
    cp -r "$source_root/tests/fuzz/corpus" "$clone/tests/fuzz/"
    cat >"$case_dir/bin/cmake" <<'EOF'
#!/bin/bash
echo "$(basename "$0") $$ $*" >>"$FAKE_LOG"
[ "$(basename "$0")" = cmake ] || exit 0
# The folder a build goes to: cmake --build DIR, or build/PRESET of a build
# or a workflow preset.
build_dir= preset= previous=
for argument; do
    case "$previous" in
        --build) [ "$argument" = --preset ] || build_dir=$argument ;;
        --preset) preset=$argument ;;
    esac
    previous=$argument
done
case " $* " in
    *" --build "*|*" --workflow "*) build_dir=${build_dir:-$PWD/build/$preset} ;;
esac
if [ -n "${FAKE_FAIL_PRESET:-}" ] && [ "$preset" = "$FAKE_FAIL_PRESET" ]; then
    printf 'The following tests FAILED:\n\t  7 - Fake.ThisOneFailed (Failed)\n'
    # As many more as FAKE_MORE_FAILED says: a fault that fails a whole suite.
    for ((i = 1; i <= ${FAKE_MORE_FAILED:-0}; ++i)); do printf '\t%3d - Fake.AlsoFailed%d (Failed)\n' "$((7 + i))" "$i"; done
    printf 'Errors while running CTest\n'
    exit 1
fi
case "$*" in
    *"--preset coverage"*) mkdir -p build/coverage ;;
esac
case "$build_dir" in
    */package) mkdir -p "$build_dir/cpack" &&
        cp "$FAKE_ZIP" "$build_dir/cpack/vantrel-1.0.0-win64.zip" ;;
    */tools) mkdir -p "$build_dir/tools" && cp "$FAKE_RECORDER" "$build_dir/tools/demo_recorder" ;;
    */web) mkdir -p "$build_dir" &&
        head -c "${FAKE_WASM_BYTES:-1000}" /dev/urandom >"$build_dir/vantrel.wasm" ;;
    */web-scalar) mkdir -p "$build_dir" &&
        head -c "${FAKE_WASM_BYTES:-1000}" /dev/urandom >"$build_dir/vantrel-scalar.wasm" ;;
    */bench) mkdir -p "$build_dir/bench" && cp "$FAKE_PROGRAM" "$build_dir/bench/scene_bench" ;;
    */clang-fuzz)
        mkdir -p "$build_dir/tests/fuzz"
        for target in fade attraction homing controller; do
            cp "$FAKE_PROGRAM" "$build_dir/tests/fuzz/${target}_fuzz"
        done ;;
esac
if [ -n "${FAKE_BUILD_SECONDS:-}" ]; then
    trap 'echo "make: *** [all] Interrupt"; exit 2' INT TERM
    sleep "$FAKE_BUILD_SECONDS" &
    echo "sleep $!" >>"$FAKE_LOG"
    wait
fi
EOF
    chmod +x "$case_dir/bin/cmake"
    # emcmake runs the cmake after it; ctest and gcovr only say they ran.
    cat >"$case_dir/bin/emcmake" <<'EOF'
#!/bin/bash
exec "$@"
EOF
    chmod +x "$case_dir/bin/emcmake"
    for tool in ctest gcovr; do
        ln -sf cmake "$case_dir/bin/$tool"
    done
    export FAKE_LOG=$case_dir/calls.log FAKE_ZIP=$fixture/vantrel.zip
    export FAKE_RECORDER=$fixture/demo_recorder FAKE_PROGRAM=$fixture/program
    export SOURCE_DATE_EPOCH=1700000000 PATH=$case_dir/bin:$ORIGINAL_PATH
    unset FAKE_BUILD_SECONDS FAKE_WASM_BYTES FAKE_FUZZ_FINDS FAKE_FAIL_PRESET FAKE_EXIT DISPLAY
    : >"$FAKE_LOG"
}
ORIGINAL_PATH=$PATH
# The processes the stand-ins started: cmake itself, its sleep, the recorder.
fake_pids() { awk '{ print $2 }' "$FAKE_LOG"; }

# mount_at FOLDER ARGUMENTS...: mounts at the folder what mount's arguments
# say, or is false and says why in $why. The folder is listed for the cleanup
# before it is mounted, so that no way out leaves it mounted.
mount_at() {
    local folder=$1 output
    shift
    mkdir -p "$folder"
    if [ "$(id -u)" -ne 0 ]; then
        why="only root can mount"
        return 1
    fi
    mounts+=("$folder")
    if ! output=$(mount "$@" "$folder" 2>&1); then
        unset 'mounts[-1]'
        why="this root may not mount (${output##*: })"
        return 1
    fi
}

# A tmpfs of that size at the folder, or false where none can be mounted.
small_disk() { mount_at "$1" -t tmpfs -o "size=$2" tmpfs; }

# start NAME COMMAND...: runs it in the background, output in $work/NAME.out.
start() {
    local name=$1
    shift
    # A process group of its own, as a terminal gives a command, that takes
    # Ctrl-C as it would there.
    set -m
    "${with_sigint[@]}" "$@" >"$work/$name.out" 2>&1 </dev/null &
    started=$!
    set +m
    groups+=("$started")
}
# finish PID: sets status to its exit status once it ends (within 20 s, or
# it is killed).
finish() {
    status=0
    if ! wait_for 20 eval '! running '"$1"; then
        kill -KILL -- "-$1" 2>/dev/null || true
    fi
    wait "$1" 2>/dev/null || status=$?
}
# interrupt NAME SIGNAL TO COMMAND...: starts COMMAND as start NAME does,
# sends SIGNAL once its child (a fake sleep) runs, to its process group
# (TO=group, as Ctrl-C does) or to it alone (as kill or a timeout does), and
# waits for its end: status is its exit status, number the signal's.
interrupt() {
    local name=$1 signal=$2 to=$3 pid target
    shift 3
    start "$name" "$@"
    pid=$started
    wait_for 20 reached "^sleep" "$pid" || true
    if [ "$to" = group ]; then target=-$pid; else target=$pid; fi
    kill -s "$signal" -- "$target" 2>/dev/null || true
    # Without the shell's note of a job ended by a signal.
    finish "$pid" 2>/dev/null
    number=$(kill -l "$signal")
}

echo "== the scripts' library: the name, the help, bad options, the lock, a child's group, signals, exit codes"
# A script that uses scripts/lib as every script does, and nothing else: what
# holds for it holds for each of them, which are tested below for their own.
new_clone library
cat >"$clone/scripts/probe" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=lib/tool.bash
source "$root/scripts/lib/tool.bash"

usage() {
    echo "usage: scripts/probe [--seconds SECONDS] [--exit STATUS]"
}
tool_cleanup() { echo "cleanup $1" >>"$root/cleanups"; }
# A variable of the script's own, by the name the library once used.
tool=someone-else
seconds=0 exit_status=0
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds|--exit)
            [ $# -ge 2 ] || refuse "$1 needs a value"
            in_range "$2" 0 60 || refuse "$1 '$2' is not a number from 0 to 60"
            if [ "$1" = --seconds ]; then seconds=$2; else exit_status=$2; fi
            shift ;;
        -h|--help) show_help ;;
        *) refuse "unknown option '$1'" ;;
    esac
    shift
done
need_writable_folder "$root/build" "the lock is there"
hold_lock "probe run"
need_packages probe
# A child with a child of its own: both in the group run_child made.
run_child bash -c 'ls -l /proc/self/fd >"$1/child-fds"; sleep "$2" & echo "sleep $!" >>"$FAKE_LOG"
                   wait; exit "$3"' child "$root" "$seconds" "$exit_status"
echo "probe: done"
EOF
cat >"$clone/scripts/install-deps" <<'EOF'
#!/bin/bash
echo "install-deps $$ $*" >>"$FAKE_LOG"
ls -l /proc/self/fd >"$(dirname "$0")/../deps-fds"
ps -o pgid= -p $$ | tr -d ' ' >"$(dirname "$0")/../deps-group"
EOF
chmod +x "$clone/scripts/probe" "$clone/scripts/install-deps"
probe=$clone/scripts/probe
status=0
"$probe" --help >"$work/probe.out" 2>&1 || status=$?
check "--help: its usage, exit 0, nothing run" \
    eval '[ "$status" -eq 0 ] && [ "$(cat "$work/probe.out")" = "usage: scripts/probe [--seconds SECONDS] [--exit STATUS]" ] &&
          [ ! -s "$FAKE_LOG" ]'
while IFS='|' read -r options says; do
    status=0
    # shellcheck disable=SC2086
    "$probe" $options >"$work/probe.out" 2>&1 || status=$?
    check "probe $options: exit 2, the one line '$says', under the script's own name, nothing run" \
        eval '[ "$status" -eq 2 ] && [ "$(cat "$work/probe.out")" = "$says" ] && [ ! -s "$FAKE_LOG" ] &&
              [ ! -e "$clone/build/probe.lock" ]'
done <<'EOF'
--bogus|probe: unknown option '--bogus' (see scripts/probe --help)
--seconds|probe: --seconds needs a value (see scripts/probe --help)
--exit 61|probe: --exit '61' is not a number from 0 to 60 (see scripts/probe --help)
EOF
rm -f "$clone/cleanups"
status=0
"$probe" --exit 3 >"$work/probe.out" 2>&1 || status=$?
check "a child that fails: the script exits with its status, its cleanup run once with it" \
    eval '[ "$status" -eq 3 ] && lacks "$work/probe.out" "probe: done" &&
          [ "$(cat "$clone/cleanups")" = "cleanup 3" ]'
rm -f "$clone/cleanups"
"$probe" >"$work/probe.out" 2>&1 || true
check "one that succeeds: exit 0, its cleanup run once with 0" \
    eval 'has "$work/probe.out" "probe: done" && [ "$(cat "$clone/cleanups")" = "cleanup 0" ]'
: >"$FAKE_LOG"
start probe "$probe" --seconds 30
first=$started
wait_for 20 reached "^sleep" "$first" || true
status=0
"$probe" >"$work/second.out" 2>&1 || status=$?
check "a second run in the clone exits 2 at once, naming the first, and runs nothing" \
    eval '[ "$status" -eq 2 ] && [ "$(cat "$work/second.out")" = "probe: another probe run is running in this folder (process $first)" ] &&
          [ "$(grep -c "^install-deps" "$FAKE_LOG")" -eq 1 ]'
check "neither the packages' installer nor a child holds the lock" \
    eval 'has "$clone/deps-fds" "/" && lacks "$clone/deps-fds" probe.lock &&
          has "$clone/child-fds" "/" && lacks "$clone/child-fds" probe.lock'
child_group=$(ps -o pgid= -p "$(awk '/^sleep/ { print $2 }' "$FAKE_LOG")" | tr -d ' ') || true
check "the installer runs in the script's process group, where Ctrl-C and sudo's prompt reach it; the child in one of its own" \
    eval '[ "$(cat "$clone/deps-group")" = "$first" ] && [ -n "$child_group" ] && [ "$child_group" != "$first" ]'
kill -TERM -- "-$first" 2>/dev/null || true
finish "$first"
# Each signal, to the whole group as Ctrl-C sends it or to the script alone
# as kill or a timeout does.
while IFS='|' read -r signal to; do
    : >"$FAKE_LOG"
    rm -f "$clone/cleanups"
    interrupt probe "$signal" "$to" "$probe" --seconds 30
    # shellcheck disable=SC2046
    check "SIG$signal to the $to: exit $((128 + number)), one line that says so, its child's group ended, its cleanup run once" \
        eval '[ "$status" -eq $((128 + number)) ] &&
              [ "$(cat "$work/probe.out")" = "probe: interrupted (SIG$signal); nothing it started is left running" ] &&
              wait_for 5 none_running $(fake_pids) && [ "$(cat "$clone/cleanups")" = "cleanup interrupted" ]'
done <<'EOF'
INT|group
INT|script
TERM|group
TERM|script
HUP|group
HUP|script
EOF

echo "== every script's help, one way: its usage, exit 0, nothing run"
new_clone help
for script in "$source_root"/scripts/*; do
    [ -f "$script" ] || continue
    name=$(basename "$script")
    : >"$FAKE_LOG"
    status=0
    "$clone/scripts/$name" --help >"$work/help.out" 2>&1 || status=$?
    check "$name --help" \
        eval '[ "$status" -eq 0 ] && head -n 1 "$work/help.out" | grep -q "^usage: scripts/$name\( \|$\)" && [ ! -s "$FAKE_LOG" ]'
done

echo "== the packager keeps what else is in its folder"
new_clone keep
out=$work/keep/dist
mkdir -p "$out"
echo "an older release" >"$out/vantrel-0.9.0-win64.zip"
echo "notes" >"$out/notes.txt"
(cd "$out" && sha256sum vantrel-0.9.0-win64.zip notes.txt >SHA256SUMS)
before=$(cat "$out/SHA256SUMS")
status=0
"$clone/scripts/package" --out "$out" >"$work/keep.out" 2>&1 || status=$?
check "it packages, exit 0" [ "$status" -eq 0 ]
check "the older release is left as it was" \
    [ "$(cat "$out/vantrel-0.9.0-win64.zip")" = "an older release" ]
check "SHA256SUMS keeps the lines of the other files, in their order" \
    [ "$(head -n 2 "$out/SHA256SUMS")" = "$before" ]
check "SHA256SUMS verifies, the new zip's line with the others" \
    bash -c 'cd "$1" && sha256sum -c --strict --quiet SHA256SUMS &&
             grep -q " vantrel-1.0.0-win64.zip$" SHA256SUMS' \
    sums "$out"
"$clone/scripts/package" --out "$out" >"$work/keep-again.out" 2>&1 || true
check "made again, the zip's line is replaced, not added" lines "$out/SHA256SUMS" 3
check "no staging folder is left" \
    [ -z "$(find "$out" -name '.package*' -print -quit)" ]

# refused_outs SCRIPT FOLDER: each line VALUE|SAYS of the input is an --out
# the script, run from FOLDER, refuses at once: exit 2, one line that says
# so, and nothing built.
refused_outs() {
    local script=$1 folder=$2 value says
    while IFS='|' read -r value says; do
        : >"$FAKE_LOG"
        status=0
        (cd "$folder" && "$clone/scripts/$script" --out "$value") >"$work/out.out" 2>&1 || status=$?
        check "$script --out '$value': exit 2, one line that says '$says', nothing built" \
            eval '[ "$status" -eq 2 ] && lines "$work/out.out" 1 && has "$work/out.out" "$says" &&
                  [ ! -s "$FAKE_LOG" ]'
    done
}

echo "== --out where the package cannot go: refused at once, before any build"
new_clone out
here=$work/out/here
mkdir -p "$here"
echo "a file" >"$here/a-file"
mkdir -p "$clone/build/package"
echo "an older release" >"$clone/build/package/vantrel-0.9.0-win64.zip"
ln -s "$clone/build/package" "$here/into-build"
refused_outs package "$here" <<EOF
/dev/null|'/dev/null' is not a folder
a-file|is not a folder
/proc|cannot write in /proc
/proc/new|cannot write in /proc/new
|--out needs a path
~|starts with a ~ the shell did not expand
~/dist|starts with a ~ the shell did not expand
$clone/build|is inside build/
$clone/build/package/|is inside build/
$clone/build/../build/package/new|is inside build/
into-build|is inside build/
EOF
check "nothing is made in the working folder, and the older release in build/ is kept" \
    eval '[ "$(ls -A "$here")" = "$(printf "a-file\ninto-build")" ] &&
          [ "$(cat "$clone/build/package/vantrel-0.9.0-win64.zip")" = "an older release" ]'

echo "== a full disk under the packager"
new_clone full
out=$work/full/disk
if small_disk "$out" 16k; then
    echo "the previous zip" >"$out/vantrel-1.0.0-win64.zip"
    echo "0000  vantrel-1.0.0-win64.zip" >"$out/SHA256SUMS"
    status=0
    "$clone/scripts/package" --out "$out" >"$work/full.out" 2>&1 || status=$?
    check "exit 1, with a line that says the disk is full" \
        eval '[ "$status" -eq 1 ] &&
              has "$work/full.out" "package: cannot write $out/vantrel-1.0.0-win64.zip:" &&
              has "$work/full.out" ": No space left on device"'
    check "the previous zip and SHA256SUMS are left whole" \
        eval '[ "$(cat "$out/vantrel-1.0.0-win64.zip")" = "the previous zip" ] &&
              [ "$(cat "$out/SHA256SUMS")" = "0000  vantrel-1.0.0-win64.zip" ]'
    check "no partial file is left" [ "$(ls -A "$out" | wc -l)" -eq 2 ]
else
    skip "a full disk is a small tmpfs, which only root can mount"
fi

echo "== two packagings in one clone; Ctrl-C during the build"
new_clone twice
export FAKE_BUILD_SECONDS=30
start first "$clone/scripts/package" --out "$work/twice/dist"
first=$started
wait_for 20 reached "^sleep" "$first" || true
status=0
"$clone/scripts/package" --out "$work/twice/other" >"$work/second.out" 2>&1 || status=$?
check "the second exits 2 at once, naming the first" \
    eval '[ "$status" -eq 2 ] && lines "$work/second.out" 1 &&
          has "$work/second.out" "another packaging is running in this folder (process $first)"'
check "the first builds on" running "$first"
kill -INT -- "-$first" 2>/dev/null || true
finish "$first"
check "Ctrl-C: exit 130, and one line that says it was interrupted" \
    eval '[ "$status" -eq 130 ] && lines "$work/first.out" 2 &&
          has "$work/first.out" "package: interrupted (SIGINT)" && lacks "$work/first.out" failed'
# shellcheck disable=SC2046
check "the build is ended" wait_for 5 none_running $(fake_pids)
check "no staging folder is left" \
    [ -z "$(find "$work/twice" -name '.package.*' -print -quit)" ]

echo "== two recordings in one clone"
new_clone record
start recording "$clone/scripts/run" --out "$work/record/demo.gif"
first=$started
wait_for 20 reached "^recorder" "$first" || true
builds=$(grep -c "^cmake" "$FAKE_LOG" || true)
status=0
"$clone/scripts/run" --record >"$work/second.out" 2>&1 || status=$?
check "the second exits 2 at once, naming the first" \
    eval '[ "$status" -eq 2 ] && lines "$work/second.out" 1 &&
          has "$work/second.out" "another recording is running in this folder (process $first)"'
check "it starts no build" [ "$(grep -c "^cmake" "$FAKE_LOG")" -eq "$builds" ]
check "the first records on" running "$first"
kill -TERM -- "-$first" 2>/dev/null || true
finish "$first"

echo "== a recording, or one refused, leaves a file of the user's beside the GIF alone"
new_clone part
# Its size, mode, time and bytes.
as_it_is() { stat -c '%s %a %y' "$1" && sha256sum <"$1"; }
while IFS='|' read -r gif options; do
    mkdir -p "$(dirname "$gif")"
    head -c 5000 /dev/urandom >"$gif.part"
    before=$(as_it_is "$gif.part")
    : >"$FAKE_LOG"
    # shellcheck disable=SC2086
    start part "$clone/scripts/run" --record $options
    first=$started
    wait_for 20 reached "^recorder" "$first" || true
    check "run --record${options:+ $options}: the recorder starts on it, and $(basename "$gif").part is as it was" \
        eval 'has "$FAKE_LOG" "--out $gif " && [ "$(as_it_is "$gif.part")" = "$before" ]'
    # Refused for the lock, after the checks of --out.
    status=0
    # shellcheck disable=SC2086
    "$clone/scripts/run" --record $options >"$work/part-second.out" 2>&1 </dev/null || status=$?
    check "a second, refused, leaves it as it was too, and nothing else is beside it" \
        eval '[ "$status" -eq 2 ] && [ "$(as_it_is "$gif.part")" = "$before" ] &&
              [ "$(ls -A "$(dirname "$gif")")" = "$(basename "$gif").part" ]'
    kill -TERM -- "-$first" 2>/dev/null || true
    finish "$first"
done <<EOF
$work/part/demo/vantrel-demo.gif|--out $work/part/demo/vantrel-demo.gif
$clone/build/demo/vantrel-demo.gif|
EOF

echo "== an option added to the recorder's declaration: in the run command's help, checked, handed on"
new_clone declared
printf '%s\n' '# how many frames a second the recording grabs' \
       'rate  NUMBER  15  1  30  the grabs a second,' >>"$clone/tools/demo/demo_options.env"
"$clone/scripts/run" --help >"$work/declared-help.out" 2>&1 || true
check "run --help names it, with its limits and default" \
    eval 'has "$work/declared-help.out" "[--rate NUMBER]" &&
          has "$work/declared-help.out" "the grabs a second, 1 to 30 (default 15)"'
status=0
"$clone/scripts/run" --rate 31 >"$work/declared.out" 2>&1 || status=$?
check "beyond its limits it is refused at once, exit 2, saying them" \
    eval '[ "$status" -eq 2 ] && lines "$work/declared.out" 1 &&
          has "$work/declared.out" "the rate '"'31'"' is not a whole number from 1 to 30"'
start declared "$clone/scripts/run" --rate 7 --out "$work/declared/demo.gif"
first=$started
wait_for 20 reached "^recorder" "$first" || true
check "the recorder is handed it, beside the others" \
    eval 'has "$FAKE_LOG" "--rate 7" && has "$FAKE_LOG" "--size 1920x1080 --scale 32"'
kill -TERM -- "-$first" 2>/dev/null || true
finish "$first"

echo "== Ctrl-C while the run command builds"
new_clone interrupt
export FAKE_BUILD_SECONDS=30
start interrupted "$clone/scripts/run" --record --out "$work/interrupt/demo.gif"
run=$started
wait_for 20 reached "^sleep" "$run" || true
kill -INT -- "-$run" 2>/dev/null || true
finish "$run"
check "exit 130, and after the build's line one line that says it was interrupted" \
    eval '[ "$status" -eq 130 ] && lines "$work/interrupted.out" 2 &&
          has "$work/interrupted.out" "run: interrupted (SIGINT)" &&
          lacks "$work/interrupted.out" failed && lacks "$work/interrupted.out" Interrupt'
# shellcheck disable=SC2046
check "the build is ended" wait_for 5 none_running $(fake_pids)
# A signal to the script alone, as kill or a timeout sends it, ends its build too.
: >"$FAKE_LOG"
start terminated "$clone/scripts/run" --record --out "$work/interrupt/demo.gif"
run=$started
wait_for 20 reached "^sleep" "$run" || true
kill -TERM "$run" 2>/dev/null || true
finish "$run"
check "SIGTERM to the script alone: exit 143, and one line that says so" \
    eval '[ "$status" -eq 143 ] && has "$work/terminated.out" "run: interrupted (SIGTERM)"'
# shellcheck disable=SC2046
check "and the build is ended" wait_for 5 none_running $(fake_pids)

echo "== Ctrl-C during the package test"
new_clone test-package
export FAKE_BUILD_SECONDS=30
mkdir -p "$work/test-package/tmp"
start test-package env TMPDIR="$work/test-package/tmp" "$clone/scripts/test-package"
test=$started
wait_for 20 reached "^sleep" "$test" || true
check "its temporary folder is there while it runs" \
    [ -n "$(ls -A "$work/test-package/tmp")" ]
kill -INT -- "-$test" 2>/dev/null || true
finish "$test"
check "exit 130, with a line that says it was interrupted" \
    eval '[ "$status" -eq 130 ] &&
          has "$work/test-package.out" "test-package: interrupted (SIGINT)"'
check "its temporary files are removed, and no kept logs are named" \
    eval '[ -z "$(ls -A "$work/test-package/tmp")" ] && lacks "$work/test-package.out" "kept"'
# shellcheck disable=SC2046
check "the packaging it ran is ended" wait_for 5 none_running $(fake_pids)

echo "== bad options: refused at once with exit 2, before anything runs"
new_clone options
while IFS='|' read -r command says; do
    : >"$FAKE_LOG"
    status=0
    # shellcheck disable=SC2086
    "$clone/scripts/"$command >"$work/options.out" 2>&1 || status=$?
    check "$command: exit 2, one line that says '$says', nothing run" \
        eval '[ "$status" -eq 2 ] && lines "$work/options.out" 1 &&
              has "$work/options.out" "$says" && [ ! -s "$FAKE_LOG" ]'
done <<'EOF'
web --port 65536|is not a number from 0 to 65535
web --port -1|is not a number from 0 to 65535
web --port 99999999999999999999999|is not a number from 0 to 65535
web --port|--port needs a value
web --test --bench|go alone
web --out site --port 8080|--port is for serving the page
web --serve|unknown option '--serve'
web --bench --size 12x5|is not WIDTHxHEIGHT, from 64x64
web --bench --size 1280|is not WIDTHxHEIGHT
web --bench --size 640x99999|is not WIDTHxHEIGHT
web --bench --size|--size needs a value
web --bench --engines webkitgtk|unknown engine 'webkitgtk' in --engines
web --bench --engines webkit,firefox,webkit|--engines names webkit twice
web --bench --engines ,|--engines needs at least one of
web --test --size 640x360|--size and --engines are for --bench
coverage -j 0|-j '0' is not a number of jobs
coverage -j 100000|-j '100000' is not a number of jobs
coverage -j 99999999999999999999999|is not a number of jobs
coverage -j|-j needs a number
coverage --jobs=4|unknown option '--jobs=4'
bench --benchmark_fliter=dense|unknown option '--benchmark_fliter=dense'
bench --benchmark_filter dense|--benchmark_filter wants a value: --benchmark_filter=VALUE
bench --benchmark_filter|--benchmark_filter wants a value
bench --benchmark_filter=(dense|wants a regular expression
bench --benchmark_repetitions=0|wants a number from 1
bench --benchmark_min_time=1s|wants a number of seconds
bench --benchmark_format=xml|wants console, json or csv
bench --benchmark_list_tests=maybe|wants true or false
bench --benchmark_out=/proc/results.json|cannot write in /proc
bench --check --quick|unknown option '--quick'
fuzz 99999999999999999999999|is neither a time in seconds
fuzz 86401|is neither a time in seconds
fuzz 0|is neither a time in seconds
fuzz fade 5|is neither a time in seconds
fuzz fade hom|'hom' is neither
fuzz --seconds=5|unknown option '--seconds=5'
run --out /proc/demo.gif|cannot write in /proc
run --size 100x100|is not WIDTHxHEIGHT
test --keep-going|unknown option '--keep-going'
EOF
: >"$FAKE_LOG"
status=0
"$clone/scripts/bench" --check --benchmark_filter=dense --benchmark_min_time=0.1 \
    --benchmark_list_tests >"$work/options.out" 2>&1 || status=$?
check "bench: Google Benchmark's own options, well formed, reach the benchmark" \
    eval '[ "$status" -eq 0 ] &&
          has "$FAKE_LOG" "scene_bench --check --benchmark_filter=dense --benchmark_min_time=0.1 --benchmark_list_tests"'
status=0
FAKE_EXIT=1 "$clone/scripts/bench" >"$work/options.out" 2>&1 || status=$?
check "bench: a failed guard exits 1" [ "$status" -eq 1 ]

echo "== scripts/web --out onto what is not its own: refused at once, nothing touched"
new_clone web-out
place=$work/web-out/places
mkdir -p "$place/mine/sub" "$place/home" "$place/empty"
echo "my notes" >"$place/mine/notes.txt"
echo "more" >"$place/mine/sub/more.txt"
echo "export PATH" >"$place/home/.profile"
echo "a file" >"$place/a-file"
ln -s "$place/empty" "$place/link"
# A site of its own with a file of the user's added, and one with a file changed.
"$clone/scripts/web" --out "$place/site-plus" >/dev/null 2>&1
echo "mine" >"$place/site-plus/added.txt"
"$clone/scripts/web" --out "$place/site-changed" >/dev/null 2>&1
echo "edited" >>"$place/site-changed/index.html"
listing() { (cd "$place" && find . -printf '%p %s %M\n' | LC_ALL=C sort && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }
before=$(listing)
refused_outs web "$place" <<EOF
mine|is not empty, and not a site this command wrote
$place/mine/|is not empty, and not a site this command wrote
home|is not empty, and not a site this command wrote
.|is not empty, and not a site this command wrote
~|starts with a ~ the shell did not expand
~/site|starts with a ~ the shell did not expand
a-file|is not a folder
/dev/null|is not a folder
link|is a symbolic link
/proc|is a mount point
/proc/new|cannot write in /proc
|--out needs a path
site-plus|holds files other than the site this command wrote there
site-changed|holds files changed since this command wrote them
EOF
check "every folder and file there is as it was" [ "$(listing)" = "$before" ]

echo "== scripts/web --out onto a mount point: refused at once, nothing touched; a folder inside it is fine"
new_clone web-mount
place=$work/web-mount/places
mkdir -p "$place/bound-from"
# A bind mount of a folder of the same file system: the same device as its parent.
if mount_at "$place/empty-disk" -t tmpfs -o size=1m tmpfs &&
   mount_at "$place/disk" -t tmpfs -o size=1m tmpfs &&
   mount_at "$place/bound" --bind "$place/bound-from"; then
    echo "my notes" >"$place/disk/notes.txt"
    before=$(listing)
    refused_outs web "$place" <<EOF
empty-disk|'$place/empty-disk' is a mount point: the site is written beside it and renamed into place, which a mount point cannot be; give a folder inside it
$place/empty-disk/|is a mount point
disk|is a mount point
bound|is a mount point
EOF
    check "every folder and file there is as it was, and nothing is beside them" [ "$(listing)" = "$before" ]
    status=0
    "$clone/scripts/web" --out "$place/empty-disk/site" >"$work/web-mount.out" 2>&1 || status=$?
    check "a folder inside a mount point: exit 0, the site in it" \
        eval '[ "$status" -eq 0 ] && (cd "$place/empty-disk/site" && sha256sum --quiet --strict -c .vantrel-web-site)'
else
    skip "scripts/web --out onto a mount point: none can be mounted: $why"
fi

echo "== scripts/web --out: a new folder, an empty one, its own site again"
out=$work/web-out/new/site
status=0
"$clone/scripts/web" --out "$out" >"$work/web-new.out" 2>&1 || status=$?
check "a new folder: exit 0, the page and nothing else, with its stamp" \
    eval '[ "$status" -eq 0 ] &&
          [ "$(cd "$out" && LC_ALL=C ls -A | tr "\n" " ")" = ".vantrel-web-site index.html style.css vantrel-scalar.wasm vantrel.js vantrel.wasm " ] &&
          (cd "$out" && sha256sum --quiet --strict -c .vantrel-web-site)'
first=$(sha256sum "$out/vantrel.wasm")
status=0
"$clone/scripts/web" --out "$out/" >"$work/web-new.out" 2>&1 || status=$?
check "its own site again: exit 0, replaced whole, nothing left beside it" \
    eval '[ "$status" -eq 0 ] && [ "$(sha256sum "$out/vantrel.wasm")" != "$first" ] &&
          (cd "$out" && sha256sum --quiet --strict -c .vantrel-web-site) &&
          [ "$(ls -A "$work/web-out/new")" = site ]'
mkdir -p "$work/web-out/empty"
status=0
"$clone/scripts/web" --out "$work/web-out/empty" >"$work/web-new.out" 2>&1 || status=$?
check "an empty folder: exit 0, the site in it" \
    eval '[ "$status" -eq 0 ] && [ -f "$work/web-out/empty/vantrel.wasm" ]'
# A file that arrives while the site builds is the user's too.
mkdir -p "$work/web-out/arrives"
export FAKE_BUILD_SECONDS=0.3
start web-arrives "$clone/scripts/web" --out "$work/web-out/arrives"
web=$started
wait_for 20 reached "^sleep" "$web" || true
echo "written meanwhile" >"$work/web-out/arrives/mine.txt"
finish "$web"
unset FAKE_BUILD_SECONDS
check "a file put in the empty folder during the build: exit 1, the file kept, nothing beside" \
    eval '[ "$status" -eq 1 ] && has "$work/web-arrives.out" "is not empty" &&
          [ "$(ls -A "$work/web-out/arrives")" = mine.txt ] &&
          [ "$(cat "$work/web-out/arrives/mine.txt")" = "written meanwhile" ] &&
          [ -z "$(find "$work/web-out" -maxdepth 1 -name ".web-site*" -print -quit)" ]'

echo "== scripts/web --out on a full disk, and a read-only place"
new_clone web-full
disk=$work/web-full/disk
if small_disk "$disk" 256k; then
    "$clone/scripts/web" --out "$disk/site" >/dev/null 2>&1
    status=0
    FAKE_WASM_BYTES=400000 "$clone/scripts/web" --out "$disk/site" >"$work/web-full.out" 2>&1 || status=$?
    check "exit 1, after the builds' lines one line that says the disk is full" \
        eval '[ "$status" -eq 1 ] && [ "$(grep -vc "^web: building " "$work/web-full.out")" -eq 1 ] &&
              has "$work/web-full.out" "web: cannot write the site to $disk/site: No space left on device"'
    check "the previous site is left whole, and nothing beside it" \
        eval '(cd "$disk/site" && sha256sum --quiet --strict -c .vantrel-web-site) &&
              [ "$(ls -A "$disk")" = site ]'
    mkdir -p "$work/web-full/ro/mine"
    echo "mine" >"$work/web-full/ro/mine/notes.txt"
    if small_disk "$work/web-full/ro" 64k; then
        mount -o remount,ro "$work/web-full/ro"
        for command in "web --out $work/web-full/ro/site" "package --out $work/web-full/ro/dist"; do
            : >"$FAKE_LOG"
            status=0
            # shellcheck disable=SC2086
            "$clone/scripts/"$command >"$work/web-ro.out" 2>&1 || status=$?
            check "$command (read-only): exit 2, one line, nothing built" \
                eval '[ "$status" -eq 2 ] && lines "$work/web-ro.out" 1 &&
                      has "$work/web-ro.out" "cannot write in $work/web-full/ro" &&
                      has "$work/web-ro.out" "(Read-only file system)" &&
                      [ ! -s "$FAKE_LOG" ]'
        done
    fi
else
    skip "a full disk is a small tmpfs, which only root can mount"
fi

echo "== scripts/web: the port, and two runs in one clone"
new_clone web-port
# A port that something listens on, on 127.0.0.1.
set -m
node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => {
             console.log(s.address().port); });' >"$work/listener.port" &
listener=$!
set +m
groups+=("$listener")
wait_for 10 test -s "$work/listener.port" || true
port=$(cat "$work/listener.port")
status=0
"$clone/scripts/web" --port "$port" >"$work/web-port.out" 2>&1 || status=$?
check "a port in use: exit 2, one line that says so, nothing built" \
    eval '[ "$status" -eq 2 ] && lines "$work/web-port.out" 1 &&
          has "$work/web-port.out" "the port $port is in use on 127.0.0.1" &&
          ! grep -q "^cmake" "$FAKE_LOG"'
kill -TERM "$listener" 2>/dev/null || true
wait "$listener" 2>/dev/null || true
export FAKE_BUILD_SECONDS=30
start web-first "$clone/scripts/web" --out "$work/web-port/site"
first=$started
wait_for 20 reached "^sleep" "$first" || true
builds=$(grep -c "^cmake" "$FAKE_LOG" || true)
status=0
"$clone/scripts/web" --out "$work/web-port/other" >"$work/web-second.out" 2>&1 || status=$?
check "a second scripts/web exits 2 at once, naming the first, and builds nothing" \
    eval '[ "$status" -eq 2 ] && lines "$work/web-second.out" 1 &&
          has "$work/web-second.out" "another scripts/web --out is running in this folder (process $first)" &&
          [ "$(grep -c "^cmake" "$FAKE_LOG")" -eq "$builds" ]'
check "the first builds on" running "$first"
kill -INT -- "-$first" 2>/dev/null || true
finish "$first"
unset FAKE_BUILD_SECONDS
check "Ctrl-C: exit 130, and nothing beside the target" \
    eval '[ "$status" -eq 130 ] && [ "$(ls -A "$work/web-port")" = "$(printf "bin\ncalls.log\nclone")" ]'

# signalled_builds: each line COMMAND|SIGNAL|TO of the input runs the command
# from the clone and, during its build, sends the signal to its process group
# or to the script alone. Its builds take FAKE_BUILD_SECONDS.
signalled_builds() {
    local command signal to number
    while IFS='|' read -r command signal to; do
        : >"$FAKE_LOG"
        # shellcheck disable=SC2086
        interrupt signalled "$signal" "$to" "$clone/scripts/"$command
        # shellcheck disable=SC2046
        check "$command, SIG$signal to the $to: exit $((128 + number)), one line that says so, the build ended" \
            eval '[ "$status" -eq $((128 + number)) ] &&
                  has "$work/signalled.out" "${command%% *}: interrupted (SIG$signal)" &&
                  lacks "$work/signalled.out" failed && wait_for 5 none_running $(fake_pids)'
    done
}

# Every signal to the group or the script alone is the library's, tested
# once above; here each script is shown to start its build through it.
echo "== each script's build ended by a signal, as the library ends a child"
new_clone signals
export FAKE_BUILD_SECONDS=30
signalled_builds <<EOF
package --out $work/signals/dist|HUP|script
run --record --out $work/signals/demo.gif|HUP|script
fuzz 5|TERM|script
web --out $work/signals/site|INT|group
web --out $work/signals/site|HUP|script
coverage|TERM|script
bench|INT|group
EOF
unset FAKE_BUILD_SECONDS
check "no partial site is left" \
    [ -z "$(find "$work/signals" -maxdepth 1 -name '.web-site*' -print -quit)" ]

echo "== the test command: a failing stage named in its last line; every way out of a stage"
new_clone test-command
# What it installs is not what is tested here.
printf '#!/bin/bash\nexit 0\n' >"$clone/scripts/install-deps"
status=0
FAKE_FAIL_PRESET=sanitize "$clone/scripts/test" >"$work/test-command.out" 2>&1 || status=$?
check "a stage fails: exit 1, the last line names it and the stage before it, with its time" \
    eval '[ "$status" -eq 1 ] &&
          tail -n 1 "$work/test-command.out" |
              grep -qx "scripts/test: FAILED in stage \"sanitizer unit tests\" after [0-9]* s (passed before it: native unit tests [0-9]* s)"'
sanitize_log=build/test-logs/2-sanitizer-unit-tests.log
check "each stage a line as it ends, the failed one with its exit status and its log's end, all on a screen" \
    eval 'grep -qx "ok  *native unit tests  *[0-9]* s" "$work/test-command.out" &&
          grep -qx "FAILED  *sanitizer unit tests  *[0-9]* s (exit 1)" "$work/test-command.out" &&
          has "$work/test-command.out" "What failed:" &&
          grep -qx "[[:space:]]*7 - Fake.ThisOneFailed (Failed)" "$work/test-command.out" &&
          has "$work/test-command.out" "The last lines of $sanitize_log:" &&
          has "$work/test-command.out" "    \$ cmake --workflow --preset sanitize" &&
          has "$clone/$sanitize_log" "\$ cmake --workflow --preset sanitize" &&
          [ "$(wc -l <"$work/test-command.out")" -le 30 ]'
status=0
FAKE_FAIL_PRESET=native FAKE_MORE_FAILED=300 "$clone/scripts/test" >"$work/test-command.out" 2>&1 || status=$?
check "a stage that fails three hundred tests: the first twenty named, the rest counted, the last line still said" \
    eval '[ "$status" -eq 1 ] &&
          grep -qx "[[:space:]]*7 - Fake.ThisOneFailed (Failed)" "$work/test-command.out" &&
          grep -qx "[[:space:]]*26 - Fake.AlsoFailed19 (Failed)" "$work/test-command.out" &&
          ! grep -q "Fake.AlsoFailed20 " "$work/test-command.out" &&
          grep -qx "[.][.][.] and 281 more" "$work/test-command.out" &&
          tail -n 1 "$work/test-command.out" | grep -q "^scripts/test: FAILED in stage \"native unit tests\""'
export FAKE_BUILD_SECONDS=30
signalled_builds <<EOF
test|INT|group
test|TERM|script
test|HUP|script
EOF
unset FAKE_BUILD_SECONDS
check "interrupted, its last lines name the stage, then say that nothing is left running" \
    eval 'tail -n 2 "$work/signalled.out" | head -n 1 |
              grep -qx "scripts/test: interrupted in stage \"native unit tests\" after [0-9]* s (passed before it: none)" &&
          has "$work/signalled.out" "test: interrupted (SIGHUP); nothing it started is left running"'

echo "== a fuzz run leaves the seeds alone"
new_clone fuzz
seeds() { (cd "$clone/tests/fuzz/corpus" && find . -printf '%p %s\n' | LC_ALL=C sort &&
           find . -type f -exec sha256sum {} + | LC_ALL=C sort); }
before=$(seeds)
status=0
(cd "$clone" && scripts/fuzz 1 fade controller) >"$work/fuzz.out" 2>&1 || status=$?
check "exit 0; what it found new is in build/clang-fuzz/corpus, the seeds are as they were" \
    eval '[ "$status" -eq 0 ] && [ "$(seeds)" = "$before" ] &&
          [ -n "$(find "$clone/build/clang-fuzz/corpus/fade" -name "new-input-*")" ] &&
          [ -n "$(find "$clone/build/clang-fuzz/corpus/controller" -name "new-input-*")" ]'
status=0
(cd "$clone" && FAKE_FUZZ_FINDS=1 scripts/fuzz 1 homing) >"$work/fuzz.out" 2>&1 || status=$?
check "a fault found: exit 1, the input in build/clang-fuzz/findings, none in the tree" \
    eval '[ "$status" -eq 1 ] && [ "$(seeds)" = "$before" ] &&
          [ -n "$(find "$clone/build/clang-fuzz/findings/homing" -name "crash-*")" ] &&
          [ -z "$(find "$clone" -path "$clone/build" -prune -o -name "crash-*" -print)" ]'

echo "== a read-only clone"
new_clone read-only
readonly_at=$work/read-only/mount
writable=yes
if small_disk "$readonly_at" 1m; then
    cp -r "$clone" "$readonly_at/"
    mount -o remount,ro "$readonly_at"
    writable=no
elif [ "$(id -u)" -ne 0 ]; then
    # Not root, the permissions are enough.
    cp -r "$clone" "$readonly_at/"
    chmod -R a-w "$readonly_at"
    writable=no
fi
if [ "$writable" = no ]; then
    for command in "run --record" "package" "web --out $work/read-only/site" "coverage" "bench" \
                   "fuzz 1"; do
        status=0
        # shellcheck disable=SC2086
        "$readonly_at/clone/scripts/"$command >"$work/read-only.out" 2>&1 || status=$?
        check "$command: exit 1, one line that says the build folder cannot be written" \
            eval '[ "$status" -eq 1 ] && lines "$work/read-only.out" 1 &&
                  has "$work/read-only.out" "cannot write in $readonly_at/clone/build (" &&
                  { has "$work/read-only.out" "(Read-only file system)" ||
                    has "$work/read-only.out" "(Permission denied)"; }'
    done
    # So that the folder can be removed.
    chmod -R u+w "$readonly_at" 2>/dev/null || true
else
    skip "a read-only clone, as root, is a read-only tmpfs, which this root cannot mount"
fi

echo
echo "scripts: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]

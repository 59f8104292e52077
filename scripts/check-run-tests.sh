#!/usr/bin/env bash
# Checks, in a few seconds, what scripts/run-tests.sh counts on from scripts/background-jobs.sh
# (run-tests.sh runs it first):
# - a phase running in the background that is sent SIGUSR1, its own process and the command it
#   runs, goes on and ends with its own status;
# - a phase ended by another signal is reported with the phase's name and the signal's;
# - the virtual X servers do not start with SIGUSR1 ignored, the state in which an X server sends
#   SIGUSR1 to its parent's process id when it is ready and at every reset;
# - a run stopped by SIGTERM, or by SIGINT as Ctrl-C sends it, says so and ends with 128 + the
#   signal's number, and leaves no process and no folder behind: not its phase's X server, nor the
#   command the phase runs on it, nor that command's child.
# Nothing here waits for a fixed time: each step waits for what it needs, at most a bounded time
# for what the scripts guarantee.
set -euo pipefail
cd "$(dirname "$0")/.."

usr1="$(kill -l USR1)"

# True when process <pid> ignores SIGUSR1 (the bit of the signal in its SigIgn mask).
ignores_usr1() {
  local mask
  mask="$(awk '$1 == "SigIgn:" { print $2 }' "/proc/$1/status")"
  (((16#$mask >> (usr1 - 1)) & 1))
}

# The checks start from SIGUSR1 at its default, whatever the caller ignores.
if ignores_usr1 $$; then
  exec env --default-signal=USR1 bash "$0" "$@"
fi

source scripts/background-jobs.sh

dir="$(mktemp -d "${TMPDIR:-/tmp}/velto-check-run.XXXXXX")"
x_server=""
cleanup() {
  stop_jobs
  [ -z "$x_server" ] || stop_x_server "$x_server"
  rm -rf "$dir"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# A phase of the run's shape: the background job's own process runs a command (as it runs cmake or
# ctest), which writes its process id on fd 3, waits for a line on fd 4 and ends with status 7.
# "ended" follows on fd 3 once the command has ended, however it ended.
phase_of_the_run() {
  local status=0
  bash -c 'echo "$$" >&3; read -r _ <&4; exit 7' || status=$?
  echo ended >&3
  return "$status"
}

# Starts phase_of_the_run as the phase <name> with its own pipes on fds 3 and 4 (opened both ways,
# so that no open waits for the other end); sets command_pid to its command's process id.
start_phase() {
  local pipes
  pipes="$(mktemp -d "$dir/pipes.XXXXXX")"
  mkfifo "$pipes/news" "$pipes/go"
  exec 3<>"$pipes/news" 4<>"$pipes/go"
  start_job "$1" phase_of_the_run 2>"$pipes/log"
  read -r command_pid <&3
  if [ "$command_pid" = ended ]; then
    fail "the check's phase did not start its command"
    return 1
  fi
}

# Lets the phase's command end, waits for the phase and sets phase_status.
end_phase() {
  echo go >&4
  phase_status=0
  wait_job "$job_pid" || phase_status=$?
  exec 3>&- 4>&-
}

# SIGUSR1 sent to a running phase, to its own process and to its command's, changes nothing.
if start_phase "a phase beside another"; then
  kill -USR1 "$job_pid" "$command_pid"
  end_phase
  if [ "$phase_status" -eq 7 ]; then
    echo "ok: a phase sent SIGUSR1 ends with its own status"
  else
    fail "a phase sent SIGUSR1 ended with status $phase_status instead of its own 7: $(report_failure "it" "$phase_status" 2>&1)"
  fi
fi

# A phase ended by a signal says which phase and which signal; one that failed says its status.
if start_phase "fuzz build (beside the sanitizer tests)"; then
  kill -TERM "$command_pid"
  end_phase
  said="$(report_failure "fuzz build (beside the sanitizer tests)" "$phase_status" 2>&1)"
  if [ "$said" = "fuzz build (beside the sanitizer tests) was ended by signal SIGTERM (status 143)" ]; then
    echo "ok: a phase ended by SIGTERM is reported as such"
  else
    fail "a phase whose command was sent SIGTERM ended with status $phase_status and was reported as: $said"
  fi
fi
said="$(report_failure "the sanitizer build" 1 2>&1)"
[ "$said" = "the sanitizer build failed (exit status 1)" ] || fail "a phase that failed with status 1 was reported as: $said"

# The run's X servers send SIGUSR1 to no one: none starts with it ignored, although the run ignores it.
if ! ignores_usr1 $$; then
  fail "scripts/background-jobs.sh leaves SIGUSR1 at its default in the run"
fi
start_x_server "$dir/x-server.log" -screen 0 640x480x24
x_server="$x_pid"
if ignores_usr1 "$x_server"; then
  fail "the virtual X server started with SIGUSR1 ignored: it sends SIGUSR1 to its parent's process id when it is ready and at every reset"
else
  echo "ok: the virtual X server does not signal its parent"
fi
stop_x_server "$x_server"
x_server=""

# A run of the run's shape (scripts/run-tests.sh): an X server of the run's own (as its stand-in
# desktop) and a phase in the background that holds a virtual X server and runs a command on it
# (as the tests beside the sanitizer build run ctest), which has a child of its own (as ctest has
# the test programs). The run's EXIT trap stops the phases and its own X server and removes the
# run's folder. It tells fd 3 its folder and the process ids of its X server, its phase, the
# phase's X server, the command and the command's child, a line each (the last two on one).
cat >"$dir/run.sh" <<'RUN'
set -euo pipefail
source scripts/background-jobs.sh
work="$(mktemp -d "$1/run.XXXXXX")"
own_x_server=""
finish() {
  local status=$?
  trap '' INT TERM HUP
  stop_jobs
  [ -z "$own_x_server" ] || stop_x_server "$own_x_server"
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
echo "folder $work" >&3
start_x_server "$work/own-x-server.log" -screen 0 640x480x24
own_x_server="$x_pid"
echo "own-x-server $x_pid" >&3
tests_on_own_display() {
  local status=0
  start_x_server "$work/x-server.log" -screen 0 640x480x24 || return
  echo "x-server $x_pid" >&3
  bash -c 'sleep 600 & echo "command $$ $!" >&3; wait' || status=$?
  stop_x_server "$x_pid"
  return "$status"
}
start_job "tests beside the build" tests_on_own_display
echo "phase $job_pid" >&3
wait_job "$job_pid"
RUN

# True while process <pid> runs (not once it has ended and waits to be collected).
process_running() {
  local stat state
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  read -r state _ <<<"${stat##*) }"
  [ "$state" != Z ]
}

# Waits up to <seconds> for each process <pid> to end; true if they all have.
processes_end_within() {
  local seconds="$1" tries pid
  shift
  for ((tries = 0; tries < seconds * 10; tries++)); do
    for pid in "$@"; do
      if process_running "$pid"; then
        sleep 0.1
        continue 2
      fi
    done
    return 0
  done
  return 1
}

# Starts a run of the run's shape as a terminal starts make, in a process group of its own with
# SIGINT at its default (whatever the caller ignores), sends it signal <name> once its phase's
# command and that command's child run (<whom>: "the run" sends it to the run's process, "its
# group" to its whole group as Ctrl-C does), and checks how it ended.
interrupt_a_run() {
  local signal="$1" whom="$2" news n line ids folder="" run pids=() status leftover=() pid
  news="$(mktemp -u "$dir/news.XXXXXX")"
  mkfifo "$news"
  exec 5<>"$news"
  set -m
  env --default-signal=INT bash "$dir/run.sh" "$dir" 3>&5 2>"$dir/run-stderr" </dev/null &
  run=$!
  set +m
  running_jobs[$run]="a run"  # stopped with the phases if the checks are
  # Its folder, its X server, its phase, the phase's X server and the command with its child.
  for n in 1 2 3 4 5; do
    if ! read -r -t 30 line <&5; then
      fail "a run of the run's shape did not start its X servers, phase and command: $(cat "$dir/run-stderr")"
      break
    fi
    case "$line" in
      folder\ *) folder="${line#folder }" ;;
      *) read -r -a ids <<<"${line#* }"; pids+=("${ids[@]}") ;;
    esac
  done
  exec 5>&-
  if [ "$whom" = "the run" ]; then kill -"$signal" "$run"; else kill -"$signal" -- "-$run"; fi
  # A stop takes about a second: five seconds of grace at most, and five more after SIGKILL.
  if ! processes_end_within 20 "$run"; then
    fail "a run sent SIG$signal ($whom) was still running 20 seconds later"
    kill -KILL -- "-$run" 2>/dev/null || true
  fi
  status=0
  wait "$run" || status=$?
  unset "running_jobs[$run]"
  for pid in "${pids[@]}"; do
    if process_running "$pid"; then
      leftover+=("$(ps -o pid=,args= -p "$pid" || echo "$pid")")
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  [ "${#pids[@]}" -eq 5 ] || return 0  # said above
  local was="a run stopped by SIG$signal ($whom)" failed=0
  if [ "${#leftover[@]}" -ne 0 ]; then
    fail "$was left running: $(printf '%s; ' "${leftover[@]}")"
    failed=1
  fi
  if [ -e "$folder" ]; then
    fail "$was left its folder $folder"
    failed=1
  fi
  if [ "$status" -ne $((128 + $(kill -l "$signal"))) ] || ! grep -qx "interrupted by SIG$signal" "$dir/run-stderr"; then
    fail "$was ended with status $status and said: $(cat "$dir/run-stderr")"
    failed=1
  fi
  [ "$failed" -eq 1 ] || echo "ok: $was ends with status $status and leaves nothing behind"
}
interrupt_a_run TERM "the run"
interrupt_a_run INT "its group"

[ "$failures" -eq 0 ]

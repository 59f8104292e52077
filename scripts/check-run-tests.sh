#!/usr/bin/env bash
# Checks, in a few seconds, what scripts/run-tests.sh counts on from scripts/background-jobs.sh
# (run-tests.sh runs it first):
# - a phase running in the background that is sent SIGUSR1, its own process and the command it
#   runs, goes on and ends with its own status;
# - a phase ended by another signal is reported with the phase's name and the signal's;
# - the virtual X servers do not start with SIGUSR1 ignored, the state in which an X server sends
#   SIGUSR1 to its parent's process id when it is ready and at every reset.
# Nothing here waits for a fixed time: each step waits for what it needs.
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

[ "$failures" -eq 0 ]

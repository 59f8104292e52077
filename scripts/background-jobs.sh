# Sourced by scripts/run-tests.sh and scripts/check-run-tests.sh: the phases that run beside
# another and the virtual X servers of a test run, and how a phase that failed is reported.
#
# No signal meant for another process ends the run. An X server started with SIGUSR1 ignored (as
# xvfb-run starts it) notes its parent's process id when it starts and sends that id SIGUSR1 when
# it is ready and again at every reset, each time its last client leaves. Once that parent has
# ended, the id may belong to any process on the machine (process ids come round within minutes
# during a build), and a compiler, a build or a test program that has SIGUSR1 at its default is
# ended by it. So:
# - the run ignores SIGUSR1, and so does everything it starts (an ignored signal stays ignored
#   across exec); nothing it runs uses SIGUSR1, and a program that does sets its own handler;
# - its X servers start with SIGUSR1 at the default (env --default-signal), so they never signal
#   anyone, and are stopped and waited for by the process that started them.
#
# Stopping the run stops everything it started. Each phase runs in a process group of its own
# (start_job), with the processes it starts: a build and its compilers, an X server, ctest and
# the test programs under it. When the run is sent SIGINT, SIGTERM or SIGHUP, it says so on
# stderr ("interrupted by SIGTERM"), sends SIGTERM to each phase's group and SIGKILL to what is
# left of it after a grace period, waits for them, and exits with 128 + the signal's number; its
# EXIT trap then removes its folder. Only the run's own process has these traps: a phase that
# waits for its command could not act on a signal before that command ends, and it need not,
# since the signal to its group reaches the command too.

trap '' USR1

declare -A running_jobs=()  # process id of each phase running in the background → its name

# Starts `command...` in the background as the phase <name>, in a process group of its own whose
# id is its process id, job_pid. (With job control on, bash puts the job in a new group, and also
# leaves SIGINT at its default there and its input the caller's: the input is /dev/null, so that
# a phase never stops to read a terminal it is not in the foreground of.)
start_job() {
  local name="$1"
  shift
  set -m
  "$@" </dev/null &
  job_pid=$!
  set +m
  running_jobs[$job_pid]="$name"
}

# Runs `command...` as the phase <name> in a process group of its own and returns its status;
# what the run does in the foreground goes this way, so that a stop reaches it at once.
run_job() {
  start_job "$@"
  wait_job "$job_pid"
}

# Waits for the phase started as process <pid> and returns its status.
wait_job() {
  local pid="$1" status=0
  wait "$pid" || status=$?
  unset "running_jobs[$pid]"
  return "$status"
}

# Sends SIGTERM to <pid>, a child of this shell, unless it has ended: once a child has ended,
# its process id may be another process's. (Its returns say their status: a bare `return` in
# a function that a trap runs, as the run's handler of SIGTERM runs this one, returns the status
# the run had when the signal came, which ends the run under `set -e`.)
end_child() {
  local pid
  for pid in $(jobs -rp); do
    if [ "$pid" = "$1" ]; then
      kill "$1" 2>/dev/null || true
      return 0
    fi
  done
  return 0
}

# True while a process of the process group <id> runs (one that has ended and waits to be
# collected by its parent does not count).
group_running() {
  local file stat state pgrp
  for file in /proc/[0-9]*/stat; do
    { read -r stat <"$file"; } 2>/dev/null || continue
    # The fields after the command's name, which is in parentheses and may hold any character.
    read -r state _ pgrp _ <<<"${stat##*) }"
    if [ "$pgrp" = "$1" ] && [ "$state" != Z ]; then return 0; fi
  done
  return 1
}

# True while a process of a phase still running in the background runs.
jobs_running() {
  local pid
  for pid in "${!running_jobs[@]}"; do
    if group_running "$pid"; then return 0; fi
  done
  return 1
}

# Sends signal <name> to the process group of each phase still running in the background. A
# group's id cannot be another's while a process of it runs, so the signal reaches the phase's
# own processes only.
signal_jobs() {
  local pid
  for pid in "${!running_jobs[@]}"; do
    if group_running "$pid"; then kill -"$1" -- "-$pid" 2>/dev/null || true; fi
  done
}

# Waits up to five seconds for the processes of the phases still running to end.
wait_for_jobs_to_end() {
  local tries
  for ((tries = 0; tries < 50; tries++)); do
    jobs_running || return 0
    sleep 0.1
  done
  return 0
}

# Stops the phases still running in the background (when the run ends early or is interrupted)
# and all they started: SIGTERM, then SIGKILL to what is left after up to five seconds. Returns
# once their processes have ended (an X server has then written the last of its log).
stop_jobs() {
  local pid
  signal_jobs TERM
  wait_for_jobs_to_end
  signal_jobs KILL
  wait_for_jobs_to_end
  for pid in "${!running_jobs[@]}"; do wait "$pid" 2>/dev/null || true; done
  running_jobs=()
}

# The run's handler of SIGINT, SIGTERM and SIGHUP (see the top of this file). Further stops are
# ignored while it stops the phases, which takes a few seconds at most.
interrupted() {
  trap '' INT TERM HUP
  set +m  # should the signal have come while start_job had job control on
  echo "interrupted by SIG$1" >&2
  stop_jobs
  exit $((128 + $(kill -l "$1")))
}
trap 'interrupted INT' INT
trap 'interrupted TERM' TERM
trap 'interrupted HUP' HUP

# Says on stderr how the phase <what> failed, given its status: "<what> was ended by signal
# SIGTERM" for a status above 128 (the shell's 128 + the signal's number), else "<what> failed
# (exit status N)".
report_failure() {
  local what="$1" status="$2" signal
  if [ "$status" -gt 128 ] && signal="$(kill -l $((status - 128)) 2>/dev/null)"; then
    echo "$what was ended by signal SIG$signal (status $status)" >&2
  else
    echo "$what failed (exit status $status)" >&2
  fi
}

# Starts a virtual X server on a display number no other server uses (the server picks it and
# writes it to -displayfd), with `Xvfb-option...` and its messages in <log>; sets x_pid and
# x_display (the number). Needs no Xauthority: a server without -auth takes local clients.
start_x_server() {
  local log="$1" pipe
  shift
  pipe="$(mktemp -d "${TMPDIR:-/tmp}/velto-x-display.XXXXXX")"
  mkfifo "$pipe/display"
  env --default-signal=USR1 Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$pipe/display" 2>"$log" &
  x_pid=$!
  # The server writes the number once it takes clients; if it cannot start, it ends and the
  # read meets the end of the pipe.
  x_display=""
  read -r x_display <"$pipe/display" || true
  rm -rf "$pipe"
  if [ -z "$x_display" ]; then
    wait "$x_pid" 2>/dev/null || true
    echo "cannot start a virtual X server (Xvfb $*):" >&2
    cat "$log" >&2
    return 1
  fi
}

# Stops the X server started as process <pid> and waits for it to end.
stop_x_server() {
  end_child "$1"
  wait "$1" 2>/dev/null || true
}

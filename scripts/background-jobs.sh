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

trap '' USR1

declare -A running_jobs=()  # process id of each phase running in the background → its name

# Starts `command...` in the background as the phase <name>; its process id is in job_pid.
start_job() {
  local name="$1"
  shift
  "$@" &
  job_pid=$!
  running_jobs[$job_pid]="$name"
}

# Waits for the phase started as process <pid> and returns its status.
wait_job() {
  local pid="$1" status=0
  wait "$pid" || status=$?
  unset "running_jobs[$pid]"
  return "$status"
}

# Sends SIGTERM to <pid>, a child of this shell, unless it has ended: once a child has ended,
# its process id may be another process's.
end_child() {
  local pid
  for pid in $(jobs -rp); do
    if [ "$pid" = "$1" ]; then
      kill "$1" 2>/dev/null || true
      return
    fi
  done
}

# Stops the phases still running in the background (when the run ends early).
stop_jobs() {
  local pid
  for pid in "${!running_jobs[@]}"; do end_child "$pid"; done
  for pid in "${!running_jobs[@]}"; do wait "$pid" 2>/dev/null || true; done
  running_jobs=()
}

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

# Sourced by scripts/test and .ci/run. `timed NAME COMMAND...` runs COMMAND and, with
# OLV_STEP_TIMES naming a file, adds "NAME<TAB>seconds<TAB>processor seconds" to it: the
# processor time (user and system) of everything the step ran stays comparable on a loaded
# machine, where the wall-clock time does not. A failing COMMAND ends the caller as before.
timed() {
  local name=$1 wall user system TIMEFORMAT='%0R %0U %0S'
  shift
  if [ -z "${OLV_STEP_TIMES:-}" ]; then
    "$@"
    return
  fi
  # The report goes beside the list of times, which the caller removes when it ends.
  { time "$@" 2>&4; } 4>&2 2>"$OLV_STEP_TIMES.step"
  read -r wall user system <"$OLV_STEP_TIMES.step"
  rm -f "$OLV_STEP_TIMES.step"
  printf '%s\t%d\t%d\n' "$name" "$wall" $((user + system)) >>"$OLV_STEP_TIMES"
}

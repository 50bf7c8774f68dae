# Timed steps of the training commands (sourced by bash scripts):
# `step NAME COMMAND...` prints the step's name, runs the command, and
# prints how many seconds it took.
step() {
  local name=$1 start
  shift
  start=$(date +%s)
  echo "== $name"
  "$@"
  echo "== $name: $(( $(date +%s) - start )) s"
}

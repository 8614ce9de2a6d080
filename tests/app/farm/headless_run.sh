#!/usr/bin/env bash
# Runs the game headless for 600 frames with a data directory and an empty home, and checks that it
# exits 0, leaves its files in the data directory and writes nothing anywhere else.
set -euo pipefail
farm=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data"
HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_CACHE_HOME="$work/home/.cache" "$farm" --headless --frames 600 --data-dir "$work/data"
if [ -n "$(ls -A "$work/home")" ]; then
  echo "files written outside the data directory:"; find "$work/home"; exit 1
fi
[ -s "$work/data/farm.log" ] || { echo "no log in the data directory"; exit 1; }
# A normal start-up logs no error (a missing resource, a failed save...).
if grep -E '^[^ ]+ (Error|Exception) ' "$work/data/farm.log"; then echo "errors in the log"; exit 1; fi
[ -s "$work/data/save.json" ] || { echo "no save written"; exit 1; }
# An unknown option prints the usage and exits 2.
set +e
"$farm" --no-such-option >/dev/null 2>"$work/err"
code=$?
set -e
[ $code -eq 2 ] || { echo "unknown option exited $code"; exit 1; }
grep -q "usage: farm" "$work/err" || { echo "no usage text"; exit 1; }
# A console command given on the command line runs after start-up.
"$farm" --headless --frames 3 --data-dir "$work/data" --console --exec "help" >"$work/out" 2>&1
grep -q "help" "$work/out" || { echo "--exec did not run the console command"; cat "$work/out"; exit 1; }
# Whether the save in the folder holds the balance that "SetCurrency 5 2" sets.
balance_set() {
  python3 - "$1/save.json" <<'PY'
import json, sys
balance = json.load(open(sys.argv[1]))["GameSave"]["WorldSaves"][0]["Balance"]
sys.exit(0 if balance == {"mantis": 5.0, "exponent": 2} else 1)
PY
}
# A console line runs once the farm is up, and what it changes reaches the save written at quit.
mkdir -p "$work/money"
"$farm" --headless --frames 10 --data-dir "$work/money" --console --exec "SetCurrency 5 2" >"$work/out" 2>&1
balance_set "$work/money" || { echo "SetCurrency did not reach the save"; cat "$work/out"; exit 1; }

# run_exec FOLDER FRAMES LINE...: runs the given console lines; the status is in $code, stderr in $work/err.
run_exec() {
  local data=$1 frames=$2
  shift 2
  local args=()
  for line in "$@"; do args+=(--exec "$line"); done
  mkdir -p "$data"
  set +e
  "$farm" --headless --frames "$frames" --data-dir "$data" --console "${args[@]}" >"$work/out" 2>"$work/err"
  code=$?
  set -e
}
said() { grep -qF -- "$1" "$work/err" || { echo "stderr does not say: $1"; cat "$work/err"; exit 1; }; }
# Lines that fail end the game with status 1 once it has quit and saved as usual, each named on stderr.
run_exec "$work/failing" 10 "SetCurrency 5 2" "NoSuchCommand 1" "SetCurrency lots 2"
[ "$code" -eq 1 ] || { echo "failing console lines exited $code"; exit 1; }
said 'farm: --exec "NoSuchCommand 1" failed: Unknown command: NoSuchCommand'
said 'farm: --exec "SetCurrency lots 2" failed: Usage: SetCurrency('
! grep -qF 'farm: --exec "SetCurrency 5 2"' "$work/err" || { echo "a line that ran was named"; exit 1; }
balance_set "$work/failing" || { echo "the run with failing lines did not save as usual"; exit 1; }
# A line the frames run out before: status 1 too.
run_exec "$work/early" 1 "SetCurrency 5 2"
[ "$code" -eq 1 ] || { echo "a console line never run exited $code"; exit 1; }
said 'farm: --exec "SetCurrency 5 2" was not run'
echo "headless run: ok"

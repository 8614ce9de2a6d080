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
# A console line runs once the farm is up, and what it changes reaches the save written at quit.
mkdir -p "$work/money"
"$farm" --headless --frames 10 --data-dir "$work/money" --console --exec "SetCurrency 5 2" >"$work/out" 2>&1
python3 - "$work/money/save.json" <<'PY' || { echo "SetCurrency did not reach the save"; cat "$work/out"; exit 1; }
import json, sys
balance = json.load(open(sys.argv[1]))["GameSave"]["WorldSaves"][0]["Balance"]
sys.exit(0 if balance == {"mantis": 5.0, "exponent": 2} else 1)
PY
echo "headless run: ok"

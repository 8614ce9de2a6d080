#!/usr/bin/env bash
# A kill at any moment, also while a save is being written by the writer thread, leaves a save or a backup
# that loads, never a damaged one, and the next start goes on from it.
set -euo pipefail
farm=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_CACHE_HOME="$work/home/.cache"
data="$work/data"
mkdir -p "$data"

loads() {
  python3 - "$1" <<'PY'
import json, sys
try:
    with open(sys.argv[1]) as f:
        sys.exit(0 if isinstance(json.load(f), dict) else 1)
except Exception:
    sys.exit(1)
PY
}

# Each run buys every parcel (a save per parcel, handed to the writer in a burst) and plays on; it is killed
# after a delay that moves through start-up, the burst and the writes that follow.
for delay in 0.2 0.35 0.5 0.65 0.8 0.95 1.1 1.3 1.6 2.0; do
  "$farm" --headless --frames 200000 --data-dir "$data" --console --exec "UnlockAll" >"$work/out" 2>&1 &
  pid=$!
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  if ! loads "$data/save.json" && ! loads "$data/save.json.bak"; then
    [ -e "$data/save.json" ] || [ -e "$data/save.json.bak" ] || continue  # killed before the first save
    echo "killed after ${delay}s: neither the save nor its backup loads"
    ls -la "$data"
    exit 1
  fi
  if ls "$data"/save.json*.corrupt* >/dev/null 2>&1; then
    echo "killed after ${delay}s: a damaged save was found at the next start"
    ls -la "$data"
    exit 1
  fi
done

# The next start reads what the kills left without setting anything aside, and quits with its save.
"$farm" --headless --frames 30 --data-dir "$data" >"$work/out" 2>&1 || { echo "the last start failed"; cat "$work/out"; exit 1; }
if grep -q "cannot be read\|kept aside" "$data/farm.log"; then
  echo "the last start found a damaged save"
  grep "JSON>" "$data/farm.log"
  exit 1
fi
loads "$data/save.json" || { echo "no save after the last start"; exit 1; }

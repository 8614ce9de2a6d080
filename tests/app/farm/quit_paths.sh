#!/usr/bin/env bash
# The game ends through its normal quit path, writing its save, when SIGTERM or SIGINT stop it; output
# piped into a reader that has gone away (SIGPIPE) does not kill it either.
set -euo pipefail
farm=$1
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_CACHE_HOME="$work/home/.cache"

# Waits (up to a hang guard, not a timing) for the process to end and sets $code to its status.
wait_for_exit() {
  for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then echo "the game did not end"; exit 1; fi
  set +e; wait "$pid"; code=$?; set -e
  pid=
}

for sig in TERM INT; do
  data="$work/data-$sig"
  mkdir -p "$data"
  "$farm" --headless --data-dir "$data" >"$work/out-$sig" 2>&1 &
  pid=$!
  # The start-up writes the save once the game is initialised; it is removed so that only the quit path
  # can write it again.
  for _ in $(seq 1 600); do [ -s "$data/save.json" ] && break; sleep 0.05; done
  [ -s "$data/save.json" ] || { echo "SIG$sig: no start-up save"; cat "$work/out-$sig"; exit 1; }
  rm "$data/save.json"
  kill -"$sig" "$pid"
  wait_for_exit
  [ "$code" -eq 0 ] || { echo "SIG$sig: exit status $code"; exit 1; }
  [ -s "$data/save.json" ] || { echo "SIG$sig: no save written on the way out"; exit 1; }
  grep -q "SIG$sig received; quitting" "$data/farm.log" || { echo "SIG$sig: not logged"; exit 1; }
  grep -q "quit after" "$data/farm.log" || { echo "SIG$sig: the quit path did not run"; exit 1; }
done

# Standard output and error lead into a pipe whose reader has already gone.
data="$work/data-pipe"
mkdir -p "$data"
mkfifo "$work/pipe"
( exec <"$work/pipe" ) &
reader=$!
exec 4>"$work/pipe"
wait "$reader"
set +e
"$farm" --headless --frames 60 --data-dir "$data" >&4 2>&4
code=$?
set -e
exec 4>&-
[ "$code" -eq 0 ] || { echo "closed pipe: exit status $code"; exit 1; }
[ -s "$data/save.json" ] || { echo "closed pipe: no save"; exit 1; }
grep -q "quit after 60 frames" "$data/farm.log" || { echo "closed pipe: the quit path did not run"; exit 1; }
echo "quit paths: ok"

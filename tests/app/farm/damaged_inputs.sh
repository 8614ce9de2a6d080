#!/usr/bin/env bash
# Runs the game headless against damaged inputs: each run ends with a clear error or a normal start, never
# a crash or a hang. (Under the asan preset this runs the sanitizer build.)
set -euo pipefail
farm=$1
cipher=$2  # the configcipher tool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
  XDG_CACHE_HOME="$work/home/.cache"
packaged="$(dirname "$farm")/resources"
fail() { echo "$case: $*"; [ -f "$work/out" ] && tail -20 "$work/out"; exit 1; }

# run NAME EXPECTED-STATUS ARGS...: runs the game under a hang guard; its output is in $work/out.
run() {
  case=$1 expected=$2
  shift 2
  set +e
  timeout -s KILL 120 "$farm" "$@" >"$work/out" 2>&1
  code=$?
  set -e
  [ "$code" -ne 137 ] || fail "hung"
  ! grep -qE "Sanitizer|runtime error:" "$work/out" || fail "sanitizer report"
  [ "$code" -eq "$expected" ] || fail "exit status $code, expected $expected"
}
# A normal start: the whole run and the quit path, with the error that names the damage.
started() { grep -q "quit after 30 frames" "$work/out" || fail "no normal start"; }
said() { grep -qF -- "$1" "$work/out" || fail "no message \"$1\""; }

# nested N OPEN CLOSE: N copies of OPEN, then N of CLOSE.
nested() { local n=$1; printf -- "$2%.0s" $(seq "$n"); printf -- "$3%.0s" $(seq "$n"); }

resources() {  # a fresh copy of the packaged resources in $work/res
  rm -rf "$work/res"
  cp -r "$packaged" "$work/res"
}
data() { rm -rf "$work/data"; mkdir -p "$work/data"; }

# Localization text with 100000 nested elements.
resources; data
{ printf '<resources><string name="x">'; nested 100000 '<b>' '</b>'; printf '</string></resources>'; } \
  >"$work/res/Loc/loc_english.xml"
run "deep localization" 0 --headless --frames 30 --data-dir "$work/data" --resources "$work/res"
started; said "Loc/loc_english: the string \"x\" nests elements deeper than 32"

# Prefab children a few thousand deep.
resources; data
{ nested 5000 '{"children": [' ''; printf '{}'; nested 5000 '' ']}'; } >"$work/res/Prefabs/PopUpInfo.json"
run "deep prefab" 0 --headless --frames 30 --data-dir "$work/data" --resources "$work/res"
started; said "Prefabs/PopUpInfo.json: arrays and objects nest deeper than 256"

# A chain of a thousand prefab files, each an instance of the next.
resources; data
mkdir -p "$work/res/Prefabs/Chain"
for i in $(seq 0 999); do printf '{"prefab": "Prefabs/Chain/%d"}' $((i + 1)) >"$work/res/Prefabs/Chain/$i.json"; done
printf '{}' >"$work/res/Prefabs/Chain/1000.json"
printf '{"prefab": "Prefabs/Chain/0"}' >"$work/res/Prefabs/PopUpInfo.json"
run "prefab chain" 0 --headless --frames 30 --data-dir "$work/data" --resources "$work/res"
started; said "resources nest deeper than 16"

# A picture of 12000 x 12000 pixels (only its header: that is all that may be read of it).
resources; data
mkdir -p "$work/res/Sprites"
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x2e\xe0\x00\x00\x2e\xe0\x08\x06\x00\x00\x00\x00\x00\x00\x00' \
  >"$work/res/Sprites/Huge.png"
printf '\x00\x00\x00\x00IEND\xae\x42\x60\x82' >>"$work/res/Sprites/Huge.png"
sed -i 's|{"type": "Image"}\]}|{"type": "Image", "fields": {"sprite": "@Sprites/Huge"}}]}|' "$work/res/Prefabs/PopUpInfo.json"
grep -q "@Sprites/Huge" "$work/res/Prefabs/PopUpInfo.json" || fail "the fixture was not made"
run "huge picture" 0 --headless --frames 30 --data-dir "$work/data" --resources "$work/res"
started; said "Sprites/Huge.png: 12000 x 12000 pixels is too large: a texture is at most 8192 pixels on a side"

# Preferences nested 100000 deep.
data
{ printf '{"a": '; nested 100000 '[' ']'; printf '}'; } >"$work/data/prefs.json"
run "deep preferences" 0 --headless --frames 30 --data-dir "$work/data"
started; said "arrays and objects nest deeper than 256"

# The log and the events file as FIFOs, then as links to someone else's file.
for name in farm.log publisher_events.jsonl; do
  data
  mkfifo "$work/data/$name"
  run "$name as a FIFO" 0 --headless --frames 30 --data-dir "$work/data"
  started; said "$name is not a regular file"
  data
  echo "theirs" >"$work/theirs"
  ln -s "$work/theirs" "$work/data/$name"
  run "$name as a link" 0 --headless --frames 30 --data-dir "$work/data"
  started; said "$name is a symbolic link"
  [ "$(cat "$work/theirs")" = "theirs" ] || fail "wrote through the link"
  data
  ln "$work/theirs" "$work/data/$name"
  run "$name as a hard link" 0 --headless --frames 30 --data-dir "$work/data"
  started; said "$name has other names (hard links)"
  [ "$(cat "$work/theirs")" = "theirs" ] || fail "wrote through the hard link"
done

# A save with one value of the wrong type: read once at start-up, so one copy is kept aside and the value
# is warned about once; the next start finds a whole save and keeps nothing more.
data
bad='{"GameSave":{"HCBalance":"lots","SessionsPlayed":4}}'
printf '%s' "$bad" >"$work/data/save.json"
for start in first second; do
  run "one bad value in the save, $start start" 0 --headless --frames 30 --data-dir "$work/data"
  started
  copies=$(cd "$work/data" && printf '%s\n' save.json.corrupt*)
  [ "$copies" = "save.json.corrupt" ] || fail "kept aside: $copies"
  [ "$(cat "$work/data/save.json.corrupt")" = "$bad" ] || fail "the copy kept aside is not the file as it was"
  warnings=$(grep -c "the value at /GameSave/HCBalance is skipped" "$work/data/farm.log" || true)
  [ "$warnings" -eq 1 ] || fail "the bad value was warned about $warnings times"
done
grep -q '"SessionsPlayed":6' "$work/data/save.json" || fail "the rest of the save was not kept"

# The files the game reads as links (to a file of /proc, which reports size 0, or to someone else's file)
# and preferences past the save's cap: refused with an error naming them, and the game starts.
for name in save.json prefs.json config.txtr remote_variables.json; do
  data
  ln -s /proc/self/pagemap "$work/data/$name"
  run "$name as a link" 0 --headless --frames 30 --data-dir "$work/data"
  started; said "$name is a symbolic link"
done
data
head -c 17000000 /dev/zero | tr '\0' ' ' >"$work/data/prefs.json"
run "huge preferences" 0 --headless --frames 30 --data-dir "$work/data"
started; said "prefs.json is larger than the 16777216 bytes"

# A save that loads but cannot be written back (a hundred thousand islands, written past the cap): said,
# and the game ends with status 1 instead of losing every later change.
data
{ printf '{"GameSave":{"WorldSaves":['; printf '{},%.0s' $(seq 99999); printf '{}]}}'; } >"$work/data/save.json"
run "save that cannot be written" 1 --headless --frames 30 --data-dir "$work/data"
said "The save cannot be written; the game ends"

# A cached configuration whose script destroys the game's own controllers: refused, and the game starts
# from that cache (offline) again and again.
data
{
  printf '#script\nGameObject.DestroyImmediate(GameController.Instance);\n'
  printf 'GameObject.DestroyImmediate(GameController.Instance.gameObject);\n'
  printf 'GameObject.Destroy(GameObject.Find("World"), 0);\n#endscript\n'
} >"$work/destroy.txt"
"$cipher" "$work/destroy.txt" "$work/data/config.txtr" >/dev/null
for start in first second; do
  run "configuration destroying the controllers ($start start)" 0 --headless --frames 30 --data-dir "$work/data"
  started; said "scripts cannot destroy it"
done

# A cached configuration whose script runs for ever (each step a long native call): SIGTERM still ends the
# start-up, within a few seconds.
data
{
  printf '#script\nstring s = "a";\nfor (int i = 0; i < 22; i++) { s = s + s; }\n'
  printf 'while (true) { string t = s.Replace("a", "b"); }\n#endscript\n'
} >"$work/endless.txt"
"$cipher" "$work/endless.txt" "$work/data/config.txtr" >/dev/null
case="SIGTERM in a long start-up"
# Signalled directly (timeout would pass the signal on twice, and a second one ends the game at once).
"$farm" --headless --data-dir "$work/data" >"$work/out" 2>&1 &
slow=$!
for _ in $(seq 200); do grep -q "Loading config from cyphered cache" "$work/out" && break; sleep 0.05; done
sleep 0.5
kill -TERM "$slow"
for _ in $(seq 200); do kill -0 "$slow" 2>/dev/null || break; sleep 0.05; done
kill -0 "$slow" 2>/dev/null && { kill -KILL "$slow"; fail "still running 10 s after SIGTERM"; }
set +e; wait "$slow"; code=$?; set -e
[ "$code" -eq 0 ] || fail "exit status $code"
said "stop signal received during start-up; quitting at once"

# One game at a time on a data folder: the second says so and ends with status 1.
data
"$farm" --headless --frames 100000000 --data-dir "$work/data" >"$work/first" 2>&1 &
first=$!
for _ in $(seq 200); do [ -s "$work/data/farm.lock" ] && break; sleep 0.05; done
run "second game on the folder" 1 --headless --frames 30 --data-dir "$work/data"
said "is in use by another game"
kill -TERM "$first"
for _ in $(seq 1200); do kill -0 "$first" 2>/dev/null || break; sleep 0.05; done
kill -0 "$first" 2>/dev/null && { kill -KILL "$first"; fail "the first game did not end"; }
wait "$first" || fail "the first game ended with status $?"

# Resources roots without the game's data: a clear start-up error, status 1.
mkdir -p "$work/empty"
run "empty resources" 1 --headless --frames 30 --data-dir "$work/data" --resources "$work/empty"
said "holds no game data (no Loc/ folder)"
run "resources not a folder" 1 --headless --frames 30 --data-dir "$work/data" --resources "$work/theirs"
said "is not a folder"

# A broken template of island 0: the error names the file, and the game quits through its quit path with
# status 1 instead of running half an island.
resources; data
sed -i 's/"SectionFinal"/"Broken"/' "$work/res/Worlds/Island0.json"
run "broken island 0" 1 --headless --frames 30 --data-dir "$work/data" --resources "$work/res"
said "Worlds/Island0.json"
said "farm: quit after"

# Command lines that lose a value: status 2.
run "option as the data folder" 2 --headless --data-dir --console
said "--data-dir needs a value, not the option \"--console\""
run "empty data folder" 2 --headless --data-dir ""
said "--data-dir needs a name"
run "credentials in the configuration address" 2 --headless --config-url "https://me:secret@example.org/c"
grep -q secret "$work/out" && fail "the password was repeated"

# No HOME and an account without a home folder (needs root to run as such an account). The account may not
# be able to enter the folder the build sits in, so it runs a copy of the game in a folder it can reach: the
# executable, the packaged resources beside it and the libraries it cannot read where they are, all linked
# rather than copied when they are on the same file system.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && ! getent passwd 54321 >/dev/null; then
  case="no home"
  as_nobody() { env -u HOME -u XDG_DATA_HOME setpriv --reuid 54321 --regid 54321 --clear-groups "$@"; }
  reach="$work/reach"
  chmod 755 "$work"
  if ! as_nobody test -x "$work"; then  # a temporary folder others cannot enter: the shared one
    reach=$(mktemp -d -p /tmp farm-nohome.XXXXXX)
    trap 'rm -rf "$work" "$reach"' EXIT
  fi
  mkdir -p "$reach/lib"
  chmod 755 "$reach" "$reach/lib"
  place() { cp -lL "$1" "$2" 2>/dev/null || cp -L "$1" "$2"; }
  place "$farm" "$reach/farm"
  cp -rlL "$packaged" "$reach/resources" 2>/dev/null || { rm -rf "$reach/resources"; cp -rL "$packaged" "$reach/resources"; }
  libs=$(ldd "$farm" | awk '$2 == "=>" && $3 ~ /^\// {print $3}')
  # shellcheck disable=SC2086 # one word per library path
  for lib in $(as_nobody sh -c 'for f; do [ -r "$f" ] || echo "$f"; done' sh $libs); do place "$lib" "$reach/lib/"; done
  as_nobody test -x "$reach/farm" || fail "the copy of the game is out of the account's reach"
  set +e
  (cd "$reach" && as_nobody env LD_LIBRARY_PATH="$reach/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    timeout -s KILL 120 "$reach/farm" --headless --frames 30 >"$work/out" 2>&1)
  code=$?
  set -e
  [ "$code" -eq 1 ] || fail "exit status $code, expected 1"
  ! grep -qE "Sanitizer|runtime error:" "$work/out" || fail "sanitizer report"
  said "no data directory: HOME is not set and the account has no home folder"
fi
echo "damaged inputs: ok"

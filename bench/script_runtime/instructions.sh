#!/bin/sh
# Instructions (callgrind) of the runtime benchmark's programs, scaled down, for `farm-script --run` and for
# lua5.4, each less an empty program; steadier than times on a shared machine. The ratio is the script's
# count over Lua's.
#
#   bench/script_runtime/instructions.sh FARM_SCRIPT
#
# farm-script holds the runtime it was built with: give another build's farm-script to compare two builds.
set -eu
FARM_SCRIPT=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

count() {  # count FILE COMMAND...: instructions of COMMAND FILE
    file=$1
    shift
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" "$file" 2>&1 |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

printf 'Console.WriteLine(0);\n' >"$tmp/empty.cs"
printf 'print(0)\n' >"$tmp/empty.lua"
script_empty=$(count "$tmp/empty.cs" "$FARM_SCRIPT" --run)
lua_empty=$(count "$tmp/empty.lua" lua5.4)

run() {  # run NAME SCRIPT LUA
    printf '%s\n' "$2" >"$tmp/$1.cs"
    printf '%s\n' "$3" >"$tmp/$1.lua"
    s=$(($(count "$tmp/$1.cs" "$FARM_SCRIPT" --run) - script_empty))
    l=$(($(count "$tmp/$1.lua" lua5.4) - lua_empty))
    awk -v n="$1" -v s="$s" -v l="$l" 'BEGIN { printf "%-16s script %12d  lua %12d  ratio %.2f\n", n, s, l, s / l }'
}

run Fib25 'int fib(int n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } Console.WriteLine(fib(25));' \
    'local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end print(fib(25))'
run Loop1M 'long s = 0; for (int i = 0; i < 1000000; i++) { s = s + i % 7; } Console.WriteLine(s);' \
    'local s = 0 for i = 0, 999999 do s = s + i % 7 end print(s)'
run Vector3Field300K \
    'Vector3 v = new Vector3(0, 0, 0); for (int i = 0; i < 300000; i++) { v.x = i; } Console.WriteLine(v.x);' \
    'local v = {x = 0, y = 0, z = 0} for i = 0, 299999 do v.x = i end print(v.x)'
run ListAdd100K \
    'List<int> l = new List<int>(); for (int i = 0; i < 100000; i++) { l.Add(i); } Console.WriteLine(l.Count);' \
    'local l = {} for i = 0, 99999 do l[#l + 1] = i end print(#l)'
run TextAppend100K \
    'string s = ""; for (int i = 0; i < 100000; i++) { s += "x"; if (s.Length == 100) s = ""; } Console.WriteLine(s.Length);' \
    "local s = '' for i = 0, 99999 do s = s .. 'x' if #s == 100 then s = '' end end print(#s)"
run TextBuild100K 'string s = ""; for (int i = 0; i < 100000; i++) { s = "k" + i; } Console.WriteLine(s);' \
    "local s = '' for i = 0, 99999 do s = 'k' .. i end print(s)"

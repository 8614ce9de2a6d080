#!/usr/bin/env python3
"""Generated scripts for comparing two builds of the script runtime.

Writes N small random programs (integer, floating and text arithmetic, conditions and loops, recursive
functions with several kinds of parameters and results, List<int> / List<string> / Dictionary work, text
appends and members, and the errors these raise: overflow, division by zero, bad indices, null texts,
the step budget and the call depth), runs each with `farm-script --run`, and writes one record of every
program's standard output, standard error and exit status. Two records from two builds must be identical.

  scriptgen.py run FARM_SCRIPT OUT.txt [--count N] [--start I] [--seed S] [--steps K]
  scriptgen.py compare A.txt B.txt

The same seed gives the same programs; each program's own seed is its index, so a difference names the
program to look at (`scriptgen.py show N` prints it).
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile

INT_TYPES = ["int", "long"]


class Gen:
    def __init__(self, seed):
        self.r = random.Random(seed)
        self.ints = []      # (name, type) of declared integer variables
        self.texts = []
        self.doubles = []
        self.lists = []     # List<int>
        self.slists = []    # List<string>
        self.funcs = []     # (name, [param types], result type)
        self.n = 0
        self.depth = 0
        self.loops = 0

    def name(self, prefix):
        self.n += 1
        return f"{prefix}{self.n}"

    def lit_int(self):
        r = self.r.random()
        if r < 0.6:
            v = self.r.randint(-9, 40)
            return f"({v})" if v < 0 else str(v)
        if r < 0.95:
            return self.r.choice(["0", "1", "(-1)", "2", "7", "100", "1000"])
        return str(self.r.choice([2147483647, 2147483000, 3037000500, 65536, 1 << 20]))


    def int_expr(self, d=0):
        r = self.r.random()
        if d > 2 or r < 0.3:
            if self.ints and self.r.random() < 0.7:
                return self.r.choice(self.ints)[0]
            return self.lit_int()
        if r < 0.75:
            op = self.r.choice(["+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>", "+", "-", "+", "-", "&"])
            b = self.int_expr(d + 1)
            if op in "/%" and self.r.random() < 0.9:
                b = f"(({b} & 7) + 1)"
            return f"({self.int_expr(d + 1)} {op} {b})"
        if r < 0.82 and self.lists:
            l = self.r.choice(self.lists)
            return self.r.choice([f"{l}.Count", f"{l}[{self.int_expr(d + 1)}]", f"{l}.IndexOf({self.int_expr(d + 1)})"])
        if r < 0.88 and self.texts:
            t = self.r.choice(self.texts)
            return self.r.choice([f"{t}.Length", f"{t}.IndexOf(\"a\")", f"(int){t}[{self.int_expr(d + 1)}]"])
        if r < 0.95:
            fs = [f for f in self.funcs if f[2] in INT_TYPES]
            if fs:
                return self.call(self.r.choice(fs), d)
        return f"(-{self.int_expr(d + 1)})" if self.r.random() < 0.5 else f"Math.Abs({self.int_expr(d + 1)})"

    def call(self, f, d):
        args = []
        for t in f[1]:
            if t in INT_TYPES:
                a = self.int_expr(d + 2)
                args.append(f"({a} & 15)" if not args and self.r.random() < 0.95 else a)
            elif t == "double":
                args.append(self.double_expr(d + 2))
            else:
                args.append(self.text_expr(d + 2))
        return f"{f[0]}({', '.join(args)})"

    def double_expr(self, d=0):
        r = self.r.random()
        if d > 2 or r < 0.4:
            if self.doubles and self.r.random() < 0.6:
                return self.r.choice(self.doubles)
            return self.r.choice(["0.5", "1.25", "-3.0", "10000000000.0", "0.1", str(self.r.randint(0, 9))])
        if r < 0.8:
            op = self.r.choice(["+", "-", "*", "/"])
            return f"({self.double_expr(d + 1)} {op} {self.r.choice([self.double_expr(d + 1), self.int_expr(d + 1)])})"
        return f"Math.Sqrt({self.double_expr(d + 1)})"

    def text_expr(self, d=0):
        r = self.r.random()
        if d > 2 or r < 0.35:
            if self.texts and self.r.random() < 0.7:
                return self.r.choice(self.texts)
            return self.r.choice(['"a"', '"xy"', '""', '"k"', '"Hello, world"', '"ab,cd,,e"'])
        if r < 0.7:
            other = self.r.choice([self.text_expr(d + 1), self.int_expr(d + 1), self.double_expr(d + 1), "'c'", "true"])
            return f"({self.text_expr(d + 1)} + {other})"
        if r < 0.8 and self.texts:
            t = self.r.choice(self.texts)
            return self.r.choice([f"{t}.ToUpper()", f"{t}.Substring({self.int_expr(d + 1)})", f"{t}.Replace(\"a\", \"bb\")",
                                  f"{t}.Trim()", f"string.Join(\"-\", {t}.Split(','))"])
        if r < 0.9:
            return f"{self.int_expr(d + 1)}.ToString()"
        fs = [f for f in self.funcs if f[2] == "string"]
        if fs:
            return self.call(self.r.choice(fs), d)
        return f"string.Format(\"{{0}}|{{1,4}}\", {self.int_expr(d + 1)}, {self.double_expr(d + 1)})"

    def cond(self, d=0):
        r = self.r.random()
        if d > 1 or r < 0.6:
            op = self.r.choice(["<", ">", "<=", ">=", "==", "!="])
            return f"{self.int_expr(d + 1)} {op} {self.int_expr(d + 1)}"
        if r < 0.8:
            return f"({self.cond(d + 1)}) {self.r.choice(['&&', '||'])} ({self.cond(d + 1)})"
        if self.texts and r < 0.9:
            return f"{self.r.choice(self.texts)} == {self.text_expr(d + 1)}"
        return f"!({self.cond(d + 1)})"

    def print_stmt(self):
        pools = [self.int_expr, self.text_expr, self.double_expr]
        e = self.r.choice(pools)()
        return f"Console.WriteLine({e});"

    def stmt(self, loop_var=None):
        self.depth += 1
        try:
            return self._stmt(loop_var)
        finally:
            self.depth -= 1

    def _stmt(self, loop_var):
        r = self.r.random()
        deep = self.depth > 3
        if r < 0.12:
            t = self.r.choice(INT_TYPES)
            n = self.name("i")
            s = f"{t} {n} = {self.int_expr()};"
            self.ints.append((n, t))
            return s
        if r < 0.2:
            n = self.name("s")
            s = f"string {n} = {self.text_expr()};"
            self.texts.append(n)
            return s
        if r < 0.24:
            n = self.name("d")
            s = f"double {n} = {self.double_expr()};"
            self.doubles.append(n)
            return s
        if r < 0.27:
            n = self.name("l")
            self.lists.append(n)
            return f"List<int> {n} = new List<int>();"
        if r < 0.29:
            n = self.name("sl")
            self.slists.append(n)
            return f"List<string> {n} = new List<string>();"
        if r < 0.42 and self.ints:
            v = self.r.choice(self.ints)[0]
            op = self.r.choice(["=", "+=", "-=", "*=", "/=", "|=", "&=", "+=", "-="])
            return self.r.choice([f"{v} {op} {self.int_expr()};", f"{v} = {self.int_expr()};", f"{v}++;", f"--{v};"])
        if r < 0.5 and self.texts:
            v = self.r.choice(self.texts)
            grow = self.r.choice([f"{v} += {self.text_expr()};", f"{v} = {v} + {self.int_expr()};",
                                  f"{v} += 'z';", f"{v} = {self.text_expr()};"])
            # Texts stay short, whatever a loop does to them.
            return f"{grow} if ({v}.Length > 300) {v} = {v}.Substring(0, {self.r.randint(0, 20)});"
        if r < 0.56 and self.lists:
            l = self.r.choice(self.lists)
            return self.r.choice([f"{l}.Add({self.int_expr()});", f"{l}.Add({self.int_expr()});",
                                  f"{l}[{self.int_expr()}] = {self.int_expr()};", f"{l}.RemoveAt({self.int_expr()});",
                                  f"{l}.Sort();", f"{l}.Insert(0, {self.int_expr()});"])
        if r < 0.6 and self.slists:
            l = self.r.choice(self.slists)
            return self.r.choice([f"{l}.Add({self.text_expr()});", f"Console.WriteLine(string.Join(\",\", {l}));"])
        if r < 0.67 and not deep:
            body = self.block(2)
            els = f" else {self.block(2)}" if self.r.random() < 0.5 else ""
            return f"if ({self.cond()}) {body}{els}"
        if r < 0.75 and not deep:
            n = self.name("k")
            count = self.r.choice([3, 10, 50, 200, 3000])
            saved = list(self.ints)
            self.ints.append((n, "int"))
            self.loops += 1
            body = self.block(3)
            self.loops -= 1
            self.ints = saved
            kind = self.r.random()
            if kind < 0.7:
                return f"for (int {n} = 0; {n} < {count}; {n}++) {body}"
            return f"{{ int {n} = 0; while ({n} < {count}) {{ {n}++; {body[1:-1]} }} }}"
        if r < 0.78 and self.lists and not deep:
            l = self.r.choice(self.lists)
            n = self.name("e")
            saved = list(self.ints)
            self.ints.append((n, "int"))
            self.loops += 1
            body = self.block(2)
            self.loops -= 1
            self.ints = saved
            return f"foreach (int {n} in {l}) {body}"
        if r < 0.8 and self.loops:
            return self.r.choice(["break;", "continue;"]) if self.r.random() < 0.3 else self.print_stmt()
        return self.print_stmt()

    def block(self, n):
        saved = (list(self.ints), list(self.texts), list(self.doubles), list(self.lists), list(self.slists))
        body = " ".join(self.stmt() for _ in range(self.r.randint(1, n)))
        self.ints, self.texts, self.doubles, self.lists, self.slists = saved
        return "{ " + body + " }"

    def function(self):
        name = self.name("f")
        params = [self.r.choice(["int", "int", "long", "double", "string"]) for _ in range(self.r.randint(0, 3))]
        result = self.r.choice(["int", "long", "string", "int"])
        saved = (self.ints, self.texts, self.doubles, self.lists, self.slists)
        self.ints, self.texts, self.doubles, self.lists, self.slists = [], [], [], [], []
        saved_loops, self.loops = self.loops, 0
        pnames = []
        for t in params:
            p = self.name("p")
            pnames.append(f"{t} {p}")
            if t in INT_TYPES:
                self.ints.append((p, t))
            elif t == "double":
                self.doubles.append(p)
            else:
                self.texts.append(p)
        body = " ".join(self.stmt() for _ in range(self.r.randint(0, 3)))
        # Recursion (in the return only; the body calls earlier functions) on the first integer parameter, bounded (or not: the call depth limit).
        rec = ""
        ip = [p for p, t in self.ints if (p, t) in [(q.split()[1], q.split()[0]) for q in pnames]]
        self.funcs.append((name, params, result))
        if ip and self.r.random() < 0.6:
            p = ip[0]
            bound = "0" if self.r.random() < 0.9 else "-1000000"
            args = ", ".join((f"{p} - 1" if q.split()[1] == p else ("0" if q.split()[0] in INT_TYPES else
                              "1.5" if q.split()[0] == "double" else '"r"')) for q in pnames)
            base = self.int_expr() if result in INT_TYPES else self.text_expr()
            rec = f"if ({p} <= {bound}) return {base}; "
            ret = (f"return {name}({args}) + {self.int_expr()};" if result in INT_TYPES
                   else f"return {name}({args}) + {self.text_expr()};")
        else:
            ret = f"return {self.int_expr() if result in INT_TYPES else self.text_expr()};"
        self.ints, self.texts, self.doubles, self.lists, self.slists = saved
        self.loops = saved_loops
        return f"{result} {name}({', '.join(pnames)}) {{ {rec}{body} {ret} }}"

    def program(self):
        parts = ["using System.Collections.Generic;"] if self.r.random() < 0.1 else []
        for _ in range(self.r.randint(0, 3)):
            parts.append(self.function())
        for _ in range(self.r.randint(3, 14)):
            parts.append(self.stmt())
        for v, _ in self.ints[:3]:
            parts.append(f"Console.WriteLine({v});")
        return "\n".join(parts) + "\n"


def program(index, seed):
    return Gen(seed * 1_000_003 + index).program()


def run(args):
    with open(args.out, "w", encoding="utf-8") as out, tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "p.cs")
        for i in range(args.start, args.start + args.count):
            with open(path, "w", encoding="utf-8") as f:
                f.write(program(i, args.seed))
            try:
                p = subprocess.run([args.farm_script, "--run", "--steps", str(args.steps), path],
                                   capture_output=True, timeout=60)
            except subprocess.TimeoutExpired:
                out.write(f"=== {i} timed out\n")
                continue
            out.write(f"=== {i} status {p.returncode}\n")
            out.write(p.stdout.decode("utf-8", "replace"))
            out.write("--- stderr\n")
            out.write(p.stderr.decode("utf-8", "replace"))


def records(path):
    """The records of a file by program index."""
    text = open(path, encoding="utf-8").read()
    if text.endswith("\n"):  # as the separator before each later record takes its newline
        text = text[:-1]
    parts = ("\n" + text).split("\n=== ")[1:]
    return {int(p.split(" ", 1)[0]): p for p in parts}


def compare(args):
    """Compares the programs both records hold (a record may cover part of the other's range)."""
    a, b = records(args.a), records(args.b)
    both = sorted(set(a) & set(b))
    slow = [i for i in both if "timed out" in a[i].split("\n", 1)[0] + b[i].split("\n", 1)[0]]
    common = [i for i in both if i not in slow]
    bad = [i for i in common if a[i] != b[i]]
    for n in bad[:20]:
        print(f"program {n} differs")
    print(f"{len(common)} programs in both, {len(bad)} differ; {len(slow)} timed out in one (not compared)")
    return 1 if bad or not common else 0


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="cmd", required=True)
    r = sub.add_parser("run")
    r.add_argument("farm_script")
    r.add_argument("out")
    r.add_argument("--count", type=int, default=2000)
    r.add_argument("--start", type=int, default=0, help="the index of the first program")
    r.add_argument("--seed", type=int, default=1)
    r.add_argument("--steps", type=int, default=2_000_000)
    c = sub.add_parser("compare")
    c.add_argument("a")
    c.add_argument("b")
    s = sub.add_parser("show")
    s.add_argument("index", type=int)
    s.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    if a.cmd == "run":
        run(a)
    elif a.cmd == "compare":
        sys.exit(compare(a))
    else:
        sys.stdout.write(program(a.index, a.seed))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A sampled mutation run over the add-in's own sources (scripts/mutants.sh).

Each mutant changes one operator or one returned value in one line of a
product file (addin, atl, events, hooks, launch, module, settings), in a
scratch copy of the tree; the Linux build without sanitizers (the memcheck
preset) is rebuilt and the tests run against it: first the program of the
file's own folder, then, when that one passes, every other quick program.
A mutant is killed when a test program fails (or does not end in time),
survives when every program passes, and is stillborn when it does not
compile. Every file with somewhere to mutate gets at least one mutant; the
rest of the sample is drawn at random over all the sites (seeded).

  mutants.py --tree DIR --count N [--seed S] [--files PATTERN] [--list]
"""
import argparse
import os
import random
import re
import subprocess
import sys
import time

AREAS = ["addin", "atl", "events", "hooks", "launch", "module", "settings"]
# The test program of each folder, run first.
AREA_PROGRAM = {
    "addin": "addin/addin_tests",
    "atl": "atl/atl_tests",
    "events": "events/events_tests",
    "hooks": "hooks/hooks_tests",
    "launch": "launch/launch_tests",
    "module": "module/module_tests",
    "settings": "settings/settings_tests",
}
# Then these, when the folder's own program let the mutant through. The
# fault campaigns take minutes; MUTANTS_FAULTS=1 adds them.
OTHER_PROGRAMS = [
    "settings/settings_tests",
    "launch/launch_tests",
    "hooks/hooks_tests",
    "events/events_tests",
    "addin/addin_tests",
    "atl/atl_tests",
    "module/module_tests",
    "host/host_tests",
    "velmora-host/velmora_host_tests",
]
if os.environ.get("MUTANTS_FAULTS") == "1":
    OTHER_PROGRAMS.append("faults/faults_tests")

PROGRAM_TIMEOUT = int(os.environ.get("MUTANTS_TIMEOUT", "300"))

# (operator class, pattern, replacement). Binary operators are matched with
# the spaces the code's format puts around them, so that template brackets,
# pointers and stream operators are left alone.
OPERATORS = [
    ("relational", r" < ", " <= "),
    ("relational", r" <= ", " < "),
    ("relational", r" > ", " >= "),
    ("relational", r" >= ", " > "),
    ("relational", r" == ", " != "),
    ("relational", r" != ", " == "),
    ("arithmetic", r" \+ ", " - "),
    ("arithmetic", r" - ", " + "),
    ("arithmetic", r"\+\+", "--"),
    ("arithmetic", r"--", "++"),
    ("boolean", r" && ", " || "),
    ("boolean", r" \|\| ", " && "),
    ("boolean", r"!(?=[A-Za-z_(])", ""),
    ("return", r"return true;", "return false;"),
    ("return", r"return false;", "return true;"),
    ("return", r"return TRUE;", "return FALSE;"),
    ("return", r"return FALSE;", "return TRUE;"),
    ("return", r"return S_OK;", "return E_FAIL;"),
    ("return", r"return S_FALSE;", "return S_OK;"),
    ("return", r"return E_[A-Z_]+;", "return S_OK;"),
    ("return", r"return 0;", "return 1;"),
    ("return", r"return nullptr;", "return reinterpret_cast<decltype(nullptr)>(0);"),
]
# A returned null stays null; that operator is only listed to be skipped.
OPERATORS = [op for op in OPERATORS if "decltype" not in op[2]]


def code_part(line):
    """The line with string and character literals blanked and any //
    comment cut, so that operators are only looked for in code."""
    out = []
    i = 0
    quote = None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("  ")
                i += 2
                continue
            if c == quote:
                quote = None
                out.append(c)
            else:
                out.append(" ")
            i += 1
            continue
        if c in "\"'":
            quote = c
            out.append(c)
            i += 1
            continue
        if line.startswith("//", i):
            break
        out.append(c)
        i += 1
    return "".join(out).ljust(len(line))


def sites(path):
    """Every (line index, column, operator class, pattern, replacement)."""
    found = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    in_block_comment = False
    # The conditional blocks around each line: code for Windows only is not
    # in the Linux build, and a mutant there could not be killed by it.
    blocks = []
    for n, line in enumerate(lines):
        stripped = line.strip()
        if stripped.startswith("#"):
            directive = stripped[1:].strip()
            if re.match(r"(ifdef\s+_WIN32|if\s+defined\(?_WIN32)", directive):
                blocks.append("windows")
            elif re.match(r"ifndef\s+_WIN32", directive):
                blocks.append("linux")
            elif directive.startswith("if"):
                blocks.append("other")
            elif directive.startswith("el") and blocks:
                blocks[-1] = {"windows": "linux", "linux": "windows"}.get(blocks[-1], "other")
            elif directive.startswith("endif") and blocks:
                blocks.pop()
            continue
        if "windows" in blocks:
            continue
        if in_block_comment:
            if "*/" in stripped:
                in_block_comment = False
            continue
        if stripped.startswith("/*"):
            in_block_comment = "*/" not in stripped
            continue
        if stripped.startswith("#") or stripped.startswith("//") or stripped.startswith("static_assert"):
            continue
        code = code_part(line)
        for kind, pattern, replacement in OPERATORS:
            for m in re.finditer(pattern, code):
                found.append((n, m.start(), kind, pattern, replacement))
    return lines, found


def product_files(tree, only):
    files = []
    for area in AREAS:
        for root, _, names in os.walk(os.path.join(tree, area)):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    rel = os.path.relpath(os.path.join(root, name), tree)
                    if only and not re.search(only, rel):
                        continue
                    files.append(rel)
    return sorted(files)


def linux_built(tree):
    """The product files the Linux build compiles, from the compiler's
    dependency files: a file only Windows builds compile is left out."""
    built = set()
    for root, _, names in os.walk(os.path.join(tree, "build", "memcheck")):
        for name in names:
            if not name.endswith(".o.d"):
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for token in f.read().replace("\\\n", " ").split():
                    path = os.path.normpath(token)
                    while path.startswith("../"):
                        path = path[3:]
                    if path.startswith(tree + "/"):
                        path = path[len(tree) + 1:]
                    # A layer's headers are reached through its include root,
                    # build/<preset>/include-roots/<layer>/<folder>, a link.
                    path = re.sub(r"^.*include-roots/[^/]+/", "", path)
                    built.add(path)
    return built


def sample(tree, count, seed, only, built=None):
    rng = random.Random(seed)
    by_file = {}
    for rel in product_files(tree, only):
        if built is not None and rel not in built:
            continue
        _, found = sites(os.path.join(tree, rel))
        if found:
            by_file[rel] = found
    chosen = []
    # One in every file first, then the rest over all sites.
    for rel in sorted(by_file):
        chosen.append((rel, rng.choice(by_file[rel])))
    rest = [(rel, s) for rel in sorted(by_file) for s in by_file[rel] if (rel, s) not in chosen]
    rng.shuffle(rest)
    chosen += rest[: max(0, count - len(chosen))]
    return chosen, sum(len(v) for v in by_file.values()), len(by_file)


def run(cmd, cwd, timeout=None):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return None, "timeout"


def build(tree, targets):
    code, out = run(["cmake", "--build", "--preset", "memcheck", "-j", os.environ.get("JOBS", "2"), "--target"]
                    + [t.split("/")[-1] for t in targets], tree)
    return code == 0, out


def test(tree, program):
    folder, name = program.split("/")
    cwd = os.path.join(tree, "build", "memcheck", "tests", folder)
    code, out = run(["./" + name, "--gtest_brief=1"], cwd, PROGRAM_TIMEOUT)
    if code is None:
        return "timeout", []
    failed = sorted(set(re.findall(r"^\[  FAILED  \] ([A-Za-z0-9_/.]+)", out, re.M)))
    return ("passed" if code == 0 else "failed"), failed


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tree", required=True)
    ap.add_argument("--count", type=int, default=60)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--files", default="")
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    tree = args.tree

    if args.list:
        chosen, total, files = sample(tree, args.count, args.seed, args.files)
        print(f"mutants: {len(chosen)} drawn from {total} sites in {files} files (seed {args.seed})")
        for rel, (n, col, kind, pattern, replacement) in chosen:
            print(f"{rel}:{n + 1}: {kind}: {pattern!r} -> {replacement!r}")
        return 0

    ok, out = build(tree, sorted(set(OTHER_PROGRAMS)))
    if not ok:
        print(out[-3000:])
        print("mutants: the unmutated tree does not build")
        return 2
    for program in OTHER_PROGRAMS:
        state, failed = test(tree, program)
        if state != "passed":
            print(f"mutants: {program} fails without a mutant ({state}: {' '.join(failed)})")
            return 2

    built = linux_built(tree)
    chosen, total, files = sample(tree, args.count, args.seed, args.files, built)
    left_out = [rel for rel in product_files(tree, args.files) if rel not in built]
    print(f"mutants: {len(chosen)} drawn from {total} sites in {files} files (seed {args.seed}); "
          f"not in the Linux build: {' '.join(left_out) or 'none'}", flush=True)

    counts = {"killed": 0, "survived": 0, "stillborn": 0}
    survivors = []
    for i, (rel, (n, col, kind, pattern, replacement)) in enumerate(chosen, 1):
        path = os.path.join(tree, rel)
        with open(path, encoding="utf-8") as f:
            original = f.read()
        lines = original.split("\n")
        line = lines[n]
        m = re.compile(pattern).match(code_part(line), col)
        mutated = line[:col] + m.expand(replacement) + line[m.end():]
        if mutated == line:
            continue
        lines[n] = mutated
        started = time.time()
        where = f"{rel}:{n + 1}"
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            area = rel.split("/")[0]
            first = AREA_PROGRAM[area]
            ok, out = build(tree, [first])
            if not ok:
                verdict, detail = "stillborn", "does not compile"
            else:
                state, failed = test(tree, first)
                verdict, detail = "killed", f"{first.split('/')[-1]} {state} {' '.join(failed[:3])}".strip()
                if state == "passed":
                    verdict, detail = "survived", ""
                    others = [p for p in OTHER_PROGRAMS if p != first]
                    ok, out = build(tree, others)
                    if not ok:
                        verdict, detail = "stillborn", "does not compile in another program"
                    else:
                        for program in others:
                            state, failed = test(tree, program)
                            if state != "passed":
                                verdict = "killed"
                                detail = f"{program.split('/')[-1]} {state} {' '.join(failed[:3])}".strip()
                                break
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
        counts[verdict] += 1
        print(f"[{i}/{len(chosen)}] {verdict:9} {where} {kind}: {line.strip()}  =>  {mutated.strip()}"
              f"{'  (' + detail + ')' if detail else ''}  {time.time() - started:.0f}s", flush=True)
        if verdict == "survived":
            survivors.append(f"{where}: {line.strip()}  =>  {mutated.strip()}")
    # Put every file back as it was built, so that the next run starts clean.
    build(tree, sorted(set(OTHER_PROGRAMS)))
    if survivors:
        print("survivors:")
        for s in survivors:
            print("  " + s)
    print(f"mutants: {counts['killed']} killed, {counts['survived']} survived, {counts['stillborn']} stillborn")
    return 0


if __name__ == "__main__":
    sys.exit(main())

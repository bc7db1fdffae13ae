#!/usr/bin/env python3
"""Runs clang-tidy (the checks of the root .clang-tidy) over every product source of a clang
build, in parallel, again only where something changed.

    python3 scripts/tidy.py BUILD_FOLDER [--jobs N] [--all]

BUILD_FOLDER holds compile_commands.json and the compiler's dependency files (.d) of a finished
build (scripts/check.sh builds build/clang/ first). A source that passed is checked again only
when its compile command, one of the files it includes (as its .d file lists them), .clang-tidy
or clang-tidy itself changed; --all checks every source. Tests and the benchmark are not
checked. Exit status 0 when every source passed, 1 otherwise (each finding printed once).
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOT_CHECKED = ("tests/", "bench/", "build/")


def product_entries(database):
    for entry in database:
        path = os.path.relpath(os.path.realpath(entry["file"]), ROOT)
        if path.startswith("..") or path.startswith(NOT_CHECKED):
            continue
        yield path, entry


def dependencies(entry):
    """The files the last build read for this source, from its .d file; None when unknown."""
    arguments = shlex.split(entry["command"])
    if "-o" not in arguments:
        return None
    output = arguments[arguments.index("-o") + 1]
    depfile = os.path.join(entry["directory"], output + ".d")
    try:
        with open(depfile, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return None
    words = text.replace("\\\n", " ").split()
    # The first word is the object ("target:"); the rest are what it was built from.
    return [w for w in words[1:] if not w.endswith(":")]


class digests:
    """Each file's digest, read once per run (the sources share most of their headers)."""

    def __init__(self):
        self.known = {}

    def of(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as f:
                    self.known[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--all", action="store_true", help="check every source, passed or not")
    options = parser.parse_args()

    build = os.path.abspath(options.build)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        database = json.load(f)
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True, check=True).stdout
    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
        config = f.read()

    passed_folder = os.path.join(build, "tidy-passed")
    os.makedirs(passed_folder, exist_ok=True)
    files = digests()
    work = []
    for path, entry in product_entries(database):
        deps = dependencies(entry)
        key = None
        if deps is not None:
            h = hashlib.sha256()
            h.update(version.encode())
            h.update(config)
            h.update(entry["command"].encode())
            for dep in [entry["file"]] + deps:
                h.update(dep.encode() + b"\0" + files.of(os.path.join(entry["directory"], dep)).encode())
            key = h.hexdigest()
        record = os.path.join(passed_folder, path.replace("/", "__") + ".passed")
        if not options.all and key is not None and os.path.exists(record):
            with open(record, encoding="utf-8") as f:
                if f.read() == key:
                    continue
        work.append((path, entry, key, record))

    def check(item):
        path, entry, key, record = item
        run = subprocess.run(["clang-tidy", "-p", build, "--quiet", entry["file"]],
                             capture_output=True, text=True)
        if run.returncode == 0 and key is not None:
            with open(record, "w", encoding="utf-8") as f:
                f.write(key)
        return path, run

    total = len(list(product_entries(database)))
    print(f"clang-tidy: {len(work)} of {total} product sources to check ({options.jobs} at a time)", flush=True)
    failed = []
    seen = set()
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        for path, run in pool.map(check, work):
            if run.returncode == 0:
                continue
            failed.append(path)
            # A finding in a header is reported by every source that includes it: print it once.
            block = []
            for line in (run.stdout + run.stderr).splitlines():
                if ": error: " in line or ": warning: " in line:
                    if block:
                        sys.stdout.write("".join(block))
                    block = [] if line in seen else [line + "\n"]
                    seen.add(line)
                elif block and not line.endswith("generated.") and "Use -header-filter" not in line:
                    block.append(line + "\n")
            if block:
                sys.stdout.write("".join(block))
    if failed:
        print(f"clang-tidy: findings in {len(failed)} sources: {' '.join(sorted(failed))}")
        return 1
    print("clang-tidy: clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())

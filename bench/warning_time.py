#!/usr/bin/env python3
"""How soon a trainer warns before training, as whole runs of builds taking turns.

Each run is what a user makes: the program started in a fresh folder holding
a copy of the training text, the name typed on its standard input, on one
pinned core, and cut off after --timeout seconds (a set beyond a rule's reach
trains on until it is stopped). For every set and build, in turn, prints the
seconds from the start to the first line of standard error that holds
"warning", the whole run's seconds and exit status, and that line's start.

    bench/warning_time.py --cpu 10 --timeout 20 \\
        before=old/build/test after=build/test delta_trainer chain1.txt chain2.txt

A build is NAME=FOLDER, the build tree (its top holds the programs) or a
folder holding them.
"""
import argparse
import os
import shutil
import subprocess
import tempfile
import time


def run(program, text, cpu, timeout):
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(text, folder)
        base = os.path.splitext(os.path.basename(text))[0]
        start = time.monotonic()
        process = subprocess.Popen(
            ["taskset", "-c", str(cpu), "timeout", str(timeout), program],
            cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        process.stdin.write((base + "\n").encode())
        process.stdin.close()
        warned, line = None, b""
        for text_line in process.stderr:
            if warned is None and b"warning" in text_line:
                warned, line = time.monotonic() - start, text_line
        process.wait()
        return warned, time.monotonic() - start, process.returncode, line


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpu", type=int, required=True)
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("builds_program_sets", nargs="+")
    arguments = parser.parse_args()
    words = arguments.builds_program_sets
    builds = [w.split("=", 1) for w in words if "=" in w]
    rest = [w for w in words if "=" not in w]
    program, sets = rest[0], rest[1:]
    for text in sets:
        for name, folder in builds:
            warned, whole, status, line = run(os.path.abspath(os.path.join(folder, program)),
                                              text, arguments.cpu, arguments.timeout)
            told = "%.3f s" % warned if warned is not None else "none"
            print("%-24s %-8s warning %-9s run %6.2f s  status %3d  %s" % (
                os.path.basename(text), name, told, whole, status,
                line[:72].decode(errors="replace").strip()), flush=True)


if __name__ == "__main__":
    main()

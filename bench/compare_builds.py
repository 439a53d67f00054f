#!/usr/bin/env python3
"""Whole runs of two builds of the trainers, interleaved, on one pinned core.

Each run is what a user makes: the program started in a fresh folder holding
a copy of the training text, the name typed on its standard input. The two
builds take turns on every set, the first of the pair changing from round to
round, so that both meet the machine in the same moments. Prints the median
of each, their ratio, and whether both wrote the same bytes (standard
output, standard error, vystup.txt and the exit status) every time.

    bench/compare_builds.py --cpu 14 --runs 11 --sets sets \\
        before=old/build/test after=build/test \\
        perceptron_trainer:long20,long255 delta_trainer:long20

A build is NAME=FOLDER, the build tree (its perceptron/ and delta/ hold the
programs) or a folder holding them; a run list is PROGRAM:SET,SET,... with
the sets' texts SET.txt in --sets (training_bench --write-sets=DIR writes
the benchmark's).
"""
import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time


def program_path(folder, program):
    for candidate in (os.path.join(folder, program.split('_')[0], program),
                      os.path.join(folder, program)):
        if os.path.exists(candidate):
            return os.path.abspath(candidate)
    raise SystemExit(f'{program} not found in {folder}')


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--cpu', default='0', help='the processor to run on (taskset -c)')
    parser.add_argument('--runs', type=int, default=11, help='runs of each build on each set')
    parser.add_argument('--sets', required=True, help='the folder of the training texts')
    parser.add_argument('builds', nargs=2, help='NAME=FOLDER')
    parser.add_argument('lists', nargs='+', help='PROGRAM:SET,SET,...')
    args = parser.parse_args()
    builds = [tuple(b.split('=', 1)) for b in args.builds]
    runs = [(program, s) for item in args.lists
            for program, sets in [item.split(':', 1)] for s in sets.split(',')]
    times, outputs = {}, {}
    work = tempfile.mkdtemp()
    try:
        for round_ in range(args.runs):
            for program, s in runs:
                for name, folder in builds if round_ % 2 == 0 else reversed(builds):
                    here = os.path.join(work, name)
                    shutil.rmtree(here, ignore_errors=True)
                    os.makedirs(here)
                    shutil.copy(os.path.join(args.sets, s + '.txt'), here)
                    start = time.perf_counter()
                    done = subprocess.run(
                        ['taskset', '-c', args.cpu, program_path(folder, program)], cwd=here,
                        input=(s + '\r\n').encode(), capture_output=True)
                    times.setdefault((program, s, name), []).append(time.perf_counter() - start)
                    result = os.path.join(here, 'vystup.txt')
                    written = open(result, 'rb').read() if os.path.exists(result) else b''
                    outputs.setdefault((program, s, name), set()).add(
                        (done.stdout, done.stderr, written, done.returncode))
    finally:
        shutil.rmtree(work)
    (first, _), (second, _) = builds
    print(f'{"program":20} {"set":12} {first:>12} {second:>12}  ratio  same bytes')
    for program, s in runs:
        a = statistics.median(times[(program, s, first)])
        b = statistics.median(times[(program, s, second)])
        same = len(outputs[(program, s, first)]) == 1 and \
            outputs[(program, s, first)] == outputs[(program, s, second)]
        print(f'{program:20} {s:12} {a * 1e3:10.1f}ms {b * 1e3:10.1f}ms  {b / a:5.3f}  {same}')


if __name__ == '__main__':
    main()

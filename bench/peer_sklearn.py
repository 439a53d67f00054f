#!/usr/bin/env python3
"""Times scikit-learn's Perceptron and SGDClassifier on the trainers' own sets.

    peer_sklearn.py BUILD_DIR SET.txt ...

    build/bench/bench/training_bench --write-sets=sets    # the benchmark's sets
    python3 bench/peer_sklearn.py build/bench sets/long*.txt

For each training text, perceptron_trainer and delta_trainer train it first
(in a folder of their own, as a user runs them); their reports give the
epochs and the final weights. scikit-learn then trains the same patterns for
as many epochs, in file order, from the same zero weights:

  perceptron_trainer   Perceptron(eta0=1)
  delta_trainer        SGDClassifier(loss='perceptron', eta0=10)

both without a penalty or shuffling, the bias as the intercept, started at
intercept_init = -eta0/2. The net inputs are whole numbers (multiples of 10
for the delta rule), so that half-step shift turns scikit-learn's rule,
which corrects at a net input of 0 whatever the target, into ours, which
corrects a target of 0 only above 0. The script checks that both reach the
same weights, then prints the time per epoch of each and their ratio. A set
the trainer refuses, or on which its 16-bit sums wrap, is skipped.

Not a test: it runs only where scikit-learn is installed (python3-sklearn),
and says so and stops otherwise.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

try:
    import numpy as np
    from sklearn.exceptions import ConvergenceWarning
    from sklearn.linear_model import Perceptron, SGDClassifier
except ImportError:
    print("peer_sklearn.py: scikit-learn is not installed (python3-sklearn); nothing to compare")
    sys.exit(0)

REPEATS = 5


def read_set(path):
    """The inputs (without the bias) and the targets of a training text."""
    rows, targets = [], []
    with open(path, "rb") as text:
        for line in text.read().decode("ascii").split("\r\n"):
            fields = line.split()
            if len(fields) < 2:
                continue
            values = [int(v) for v in fields[1:]]
            rows.append(values[:-1])
            targets.append(values[-1])
    return np.array(rows, dtype=np.float64), np.array(targets)


def run_trainer(build, program, path):
    """Trains `path` with `program`; returns (epochs, weights, seconds) or None."""
    with tempfile.TemporaryDirectory() as folder:
        name = "set"
        shutil.copy(path, os.path.join(folder, name + ".txt"))
        binary = os.path.join(build, program.split("_")[0], program)
        times = []
        for _ in range(REPEATS):
            start = time.perf_counter()
            done = subprocess.run([binary], input=(name + "\r\n").encode(), cwd=folder,
                                  capture_output=True, check=False)
            times.append(time.perf_counter() - start)
        if done.returncode != 0 or b"overflows 16 bits" in done.stderr:
            return None
        report = done.stdout.decode("ascii")
        if program == "perceptron_trainer":
            with open(os.path.join(folder, "vystup.txt"), "rb") as result:
                report = result.read().decode("ascii")
    epochs = int(re.search(r"V (\d+)\. pruchodu", report).group(1))
    weights = [float(v) for v in re.search(r"= \(([^)]*)\)", report).group(1).split()]
    return epochs, weights, sorted(times)[len(times) // 2]


def run_peer(program, inputs, targets, epochs):
    """Trains as `program` does with scikit-learn; returns (weights, seconds)."""
    eta0 = 1.0 if program == "perceptron_trainer" else 10.0
    times = []
    for _ in range(REPEATS):
        if program == "perceptron_trainer":
            model = Perceptron(penalty=None, alpha=0.0, fit_intercept=True, max_iter=epochs,
                               tol=None, shuffle=False, eta0=eta0)
        else:
            model = SGDClassifier(loss="perceptron", penalty=None, alpha=0.0,
                                  fit_intercept=True, max_iter=epochs, tol=None, shuffle=False,
                                  learning_rate="constant", eta0=eta0)
        start = time.perf_counter()
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", ConvergenceWarning)
            model.fit(inputs, targets, coef_init=np.zeros((1, inputs.shape[1])),
                      intercept_init=np.array([-eta0 / 2]))
        times.append(time.perf_counter() - start)
    weights = list(model.coef_[0]) + [model.intercept_[0] + eta0 / 2]
    return weights, sorted(times)[len(times) // 2]


def main():
    if len(sys.argv) < 3:
        print("usage: peer_sklearn.py BUILD_DIR SET.txt ...", file=sys.stderr)
        return 2
    build = os.path.abspath(sys.argv[1])
    print(f"medians of {REPEATS} runs; per epoch, the trainer's time is its whole run's")
    print(f"{'set':<24} {'program':<20} {'epochs':>9} {'ours µs':>10} {'peer µs':>10} "
          f"{'ours/peer':>9}")
    for path in sys.argv[2:]:
        inputs, targets = read_set(path)
        for program in ("perceptron_trainer", "delta_trainer"):
            trained = run_trainer(build, program, path)
            if trained is None:
                print(f"{os.path.basename(path):<24} {program:<20} skipped (refused or wrapped)")
                continue
            epochs, ours, seconds = trained
            peer, peer_seconds = run_peer(program, inputs, targets, epochs)
            same = np.array_equal(np.array(ours), np.array(peer))
            ours_us = seconds / epochs * 1e6
            peer_us = peer_seconds / epochs * 1e6
            print(f"{os.path.basename(path):<24} {program:<20} {epochs:>9} {ours_us:>10.2f} "
                  f"{peer_us:>10.2f} {ours_us / peer_us:>9.2f}"
                  + ("" if same else "  (weights differ: not comparable)"))
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""Per-position cost of writing and reading training data.

    python bench/bench_training.py [--repeat N]

A seeded random game of up to 300 plies is replayed; every record call runs
once per position of that game, as a pipeline filling a preallocated numpy
array record by record would. Prints nanoseconds per call, best of several
rounds.
"""

import argparse
import time

import numpy as np

import zelkor
from playouts import random_moves
from zelkor import Board, GameResult


def best_per_call(fn, calls, repeat):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best / calls * 1e9


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()

    moves = random_moves(300)
    n = len(moves)
    board = Board()
    boards = []
    for m in moves:
        boards.append(board.copy())
        board.push_move(m)
    hcps = [b.to_hcp() for b in boards]
    hcpe = np.zeros(n, zelkor.numpy.HuffmanCodedPosAndEval)
    psv = np.zeros(n, zelkor.numpy.PackedSfenValue)
    win = GameResult.BLACK_WIN

    def to_hcp():
        for b in boards:
            b.to_hcp()

    def to_hcpe_record():
        for i, b in enumerate(boards):
            b.to_hcpe(moves[i], 0, win, hcpe[i])

    def to_hcpe_slice():
        for i, b in enumerate(boards):
            b.to_hcpe(moves[i], 0, win, hcpe[i : i + 1])

    def to_psv_record():
        for i, b in enumerate(boards):
            b.to_psv(moves[i], 0, win, None, psv[i])

    def to_psv_slice():
        for i, b in enumerate(boards):
            b.to_psv(moves[i], 0, win, None, psv[i : i + 1])

    def to_packed_sfen():
        for b in boards:
            b.to_packed_sfen()

    def set_hcp():
        for h in hcps:
            board.set_hcp(h)

    def loop_only():
        for i, b in enumerate(boards):
            hcpe[i]

    print(f"{n} positions of one game")
    for label, fn in [
        ("to_hcp()", to_hcp),
        ("to_packed_sfen()", to_packed_sfen),
        ("to_hcpe(out=arr[i])", to_hcpe_record),
        ("to_hcpe(out=arr[i:i+1])", to_hcpe_slice),
        ("to_psv(out=arr[i])", to_psv_record),
        ("to_psv(out=arr[i:i+1])", to_psv_slice),
        ("set_hcp(bytes)", set_hcp),
        ("loop and arr[i] alone", loop_only),
    ]:
        print(f"{label:<30} {best_per_call(fn, n, args.repeat):9.1f} ns")


if __name__ == "__main__":
    main()

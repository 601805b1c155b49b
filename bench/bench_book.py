"""Opening books from Python: lookups in a static book of positions of random
playouts, its byte image both ways, and the memory a loaded book takes (in a
fresh interpreter).

    python bench/bench_book.py [--entries N] [--repeat N]

Prints nanoseconds per call and milliseconds per image, best of several
rounds. A lookup's time includes the Python loop around it; the loop alone is
printed too.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

from zelkor import Board, BookBuilder, StaticBook, book_key_from_position


def playout_keys(n, rng):
    """Keys of n positions of random games from the start, restarted at mate
    or after 300 plies; a position may come up more than once."""
    keys = []
    board, ply = Board(), 0
    while len(keys) < n:
        moves = board.legal_moves()
        if not moves or ply == 300:
            board, ply = Board(), 0
            continue
        board.push_move(rng.choice(moves))
        ply += 1
        keys.append((book_key_from_position(board), moves))
    return keys


def best(repeat, fn):
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--entries", type=int, default=1_000_000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    rng = random.Random(1)

    t0 = time.perf_counter()
    builder = BookBuilder()
    hits = []
    for key, moves in playout_keys(args.entries, rng):
        hits.append(key)
        for _ in range(3):
            builder.insert(key, rng.choice(moves), rng.randrange(-32768, 32768), rng.randrange(64))
    book = builder.build_static()
    print(f"built {len(book)} entries from random playouts in {time.perf_counter() - t0:.1f} s")

    # In playout order: the book is searched at random places while the key
    # objects lie in memory one after another, as freshly made keys would.
    misses = [key for key, _ in playout_keys(len(hits), random.Random(2)) if not book.contains(key)]
    get, contains = book.get, book.contains

    def loop(keys):
        for k in keys:
            pass

    def lookups(fn, keys):
        def run():
            for k in keys:
                fn(k)
        return run

    for name, keys in (("hit", hits), ("miss", misses)):
        n = len(keys)
        empty = best(args.repeat, lambda: loop(keys)) / n * 1e9
        got = best(args.repeat, lookups(get, keys)) / n * 1e9
        has = best(args.repeat, lookups(contains, keys)) / n * 1e9
        print(f"get {name:<4} {got:7.1f} ns   contains {has:7.1f} ns   (loop alone {empty:.1f} ns, {n} keys)")

    image = book.to_bytes()
    to_bytes = best(args.repeat, book.to_bytes)
    from_bytes = best(args.repeat, lambda: StaticBook.from_bytes(image))
    print(f"image {len(image) / 1e6:.1f} MB: to_bytes {to_bytes * 1e3:.1f} ms, from_bytes {from_bytes * 1e3:.1f} ms")

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "book.bin")
        book.write_file(path)
        grown = int(subprocess.run([sys.executable, "-c", LOAD_IN_CHILD, path], capture_output=True, text=True,
                                   check=True).stdout)
    print(f"a loaded book of {len(book)} entries takes {grown / 1e6:.1f} MB "
          f"({grown / len(image):.3f} bytes per image byte)")


# Resident memory of a fresh interpreter before and after loading the file.
LOAD_IN_CHILD = """
import sys
from zelkor import StaticBook

def resident():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096

before = resident()
book = StaticBook.from_file(sys.argv[1])
print(resident() - before)
"""


if __name__ == "__main__":
    main()

"""Throughput of the training formats through Python.

    python bench/bench_training_formats.py [--games N] [--repeat R]
    python bench/bench_training_formats.py --memory [--megabytes M]

1,000 games (by default) of seeded random playouts of about 150 moves, every
move evaluated, go through write_pack, read_pack, to_sbinpack,
from_sbinpack and to_psv. Prints games per second, MB per second and
nanoseconds per move (per entry for to_psv), best of R rounds, in processor
time of the process.

--memory writes a pack file of about M MB (100 by default) from those games
and reads it back with read_pack_file in a fresh interpreter, reporting the
growth of its peak resident memory against the file and its records.
"""

import argparse
import os
import random
import subprocess
import sys
import tempfile
import time

import zelkor
from playouts import evaluated_moves
from zelkor import GameRecord, SpecialMoveRecord

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"


def random_games(n, seed=2026):
    rng = random.Random(seed)
    games = []
    for _ in range(n):
        moves = evaluated_moves(rng, rng.randint(120, 180))
        games.append(GameRecord(STARTPOS, moves, terminal=SpecialMoveRecord("resign", "BLACK_WIN")))
    return games


def best(fn, repeat):
    # Processor time of this process: on a shared machine the wall clock also
    # counts the time others held the processor.
    times = []
    for _ in range(repeat):
        t = time.process_time()
        fn()
        times.append(time.process_time() - t)
    return min(times)


def report(name, seconds, games, moves, nbytes, unit="move"):
    print(f"{name:15} {games / seconds:10.0f} games/s {nbytes / seconds / 1e6:9.1f} MB/s "
          f"{seconds / moves * 1e9:8.0f} ns/{unit}")


def throughput(n, repeat):
    games = random_games(n)
    moves = sum(g.move_count for g in games)
    print(f"{n} games, {moves} moves, Python {sys.version.split()[0]}")

    pack = zelkor.write_pack(games)
    report("write_pack", best(lambda: zelkor.write_pack(games), repeat), n, moves, len(pack))
    report("read_pack", best(lambda: zelkor.read_pack(pack), repeat), n, moves, len(pack))

    chains = [g.to_sbinpack() for g in games]
    size = sum(len(c) for c in chains)
    report("to_sbinpack", best(lambda: [g.to_sbinpack() for g in games], repeat), n, moves, size)
    report("from_sbinpack", best(lambda: [GameRecord.from_sbinpack(c) for c in chains], repeat), n, moves, size)

    report("to_psv", best(lambda: [g.to_psv() for g in games], repeat), n, moves, 40 * moves, "entry")


def memory(megabytes):
    games = random_games(1000)
    chunk = zelkor.write_pack(games)
    moves_per_chunk = sum(g.move_count for g in games)
    copies = max(1, megabytes * 10**6 // len(chunk))
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "games.pack")
        with open(path, "wb") as f:
            for _ in range(copies):
                f.write(chunk)
        child = (
            "import resource, sys, zelkor\n"
            "before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
            "records = zelkor.read_pack_file(sys.argv[1])\n"
            "after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
            "print(len(records), (after - before) * 1024)\n"
        )
        out = subprocess.run([sys.executable, "-c", child, path], capture_output=True, text=True, check=True)
        records, grown = map(int, out.stdout.split())
        size = os.path.getsize(path)
    moves = moves_per_chunk * copies
    print(f"file {size / 1e6:.1f} MB, {records} games, {moves} moves")
    print(f"peak resident growth {grown / 1e6:.1f} MB: {grown / size:.1f} x the file, "
          f"{grown / moves:.0f} bytes per move, {grown / records:.0f} bytes per game")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--games", type=int, default=1000)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--memory", action="store_true")
    parser.add_argument("--megabytes", type=int, default=100)
    args = parser.parse_args()
    if args.memory:
        memory(args.megabytes)
    else:
        throughput(args.games, args.repeat)


if __name__ == "__main__":
    main()

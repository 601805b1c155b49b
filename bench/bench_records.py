"""Cost of the record object and its dictionary form.

    python bench/bench_records.py [--repeat N] [--skip-large]

A seeded random game of 150 moves, every move with a comment, a time and
engine information (eval, depth, nodes and two extras), ended by a
resignation. Prints nanoseconds per call and per move, best of several
rounds, in process CPU time (steadier than wall time on a shared
machine). Then the large cases: a main line of 100,000 moves and a record
of 10,000 variations, each to a dict and back and freed, at 1x, 2x and 4x
their size with the ratio to the previous size (near 2 is linear).
"""

import argparse
import gc
import time

from playouts import random_moves
from zelkor import GameRecord, MoveEngineInfo, MoveRecord, SpecialMoveRecord, _zelkor

_testing = _zelkor._testing

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
SHUFFLE = ["2h3h", "8b7b", "3h2h", "7b8b"]


def annotated(moves):
    return [
        MoveRecord(m, time_ms=1000 + i, comment=f"move {i}: a short note",
                   engine_info=MoveEngineInfo(eval=(i * 37) % 2000 - 1000, depth=20, nodes=1_000_000 + i,
                                              extras={"pv": "7g7f 3c3d", "hashfull": 0.25}))
        for i, m in enumerate(moves)
    ]


def game_of(length):
    """A 150-move record: a seed whose playout lasts that long."""
    for seed in range(1, 1000):
        moves = random_moves(length, seed)
        if len(moves) == length:
            return GameRecord(STARTPOS, annotated(moves), terminal=SpecialMoveRecord("resign", "BLACK_WIN"))
    raise RuntimeError("no playout lasted long enough")


def best(fn, repeat, inner):
    times = []
    for _ in range(repeat):
        t = time.process_time()
        for _ in range(inner):
            fn()
        times.append((time.process_time() - t) / inner)
    return min(times)


def small(repeat):
    record = game_of(150)
    n = record.move_count
    data = record.to_dict()
    move_list = record.moves
    cases = [
        ("to_dict()", record.to_dict),
        ("GameRecord.from_dict(d)", lambda: GameRecord.from_dict(data)),
        ("GameRecord.from_dict(d, strict=True)", lambda: GameRecord.from_dict(data, strict=True)),
        ("moves", lambda: record.moves),
        ("main_line_ids()", record.main_line_ids),
        ("GameRecord(sfen, [MoveRecord])", lambda: GameRecord(STARTPOS, move_list)),
    ]
    print(f"{n}-move record with comments, times and engine info")
    print(f"{'call':<40} {'ns/call':>12} {'ns/move':>9}")
    for label, fn in cases:
        t = best(fn, repeat, 200)
        print(f"{label:<40} {t * 1e9:12.0f} {t * 1e9 / n:9.1f}")


def long_line(n):
    moves = [MoveRecord(SHUFFLE[i % 4], time_ms=i) for i in range(n)]
    return GameRecord(STARTPOS, moves, terminal=SpecialMoveRecord("max_moves", "DRAW_BY_MAX_PLIES"))


def many_variations(n):
    """A 20-move main line with n two-move variations spread over its nodes."""
    record = GameRecord(STARTPOS, [MoveRecord(m) for m in SHUFFLE * 5])
    side_lines = [[MoveRecord("2g2f"), MoveRecord("8c8d")], [MoveRecord("8c8d"), MoveRecord("2g2f")]]
    for i in range(n):
        node = (i % 10) * 2  # before a black move: the root or after a white move
        _testing.add_variation_line(record, node, side_lines[0])
    return record


def round_trip(build, k):
    """Builds the record (not timed), then times to_dict, from_dict and freeing both."""
    record = build(k)
    gc.collect()
    t = time.process_time()
    data = record.to_dict()
    back = GameRecord.from_dict(data)
    del data, back, record
    return time.process_time() - t


def large(repeat):
    print()
    print(f"{'large case: to_dict, from_dict, free':<44} {'1x':>9} {'2x':>9} {'4x':>9}   ratios")
    cases = [
        ("100k-move main line", lambda k: long_line(100_000 * k)),
        ("10k variations", lambda k: many_variations(10_000 * k)),
    ]
    for label, build in cases:
        times = [min(round_trip(build, k) for _ in range(repeat)) for k in (1, 2, 4)]
        ratios = "  ".join(f"{b / a:4.2f}" for a, b in zip(times, times[1:]))
        print(f"{label:<44} " + " ".join(f"{t * 1e3:7.1f}ms" for t in times) + f"   {ratios}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--skip-large", action="store_true")
    args = parser.parse_args()
    small(args.repeat)
    if not args.skip_large:
        large(max(1, args.repeat // 2))


if __name__ == "__main__":
    main()

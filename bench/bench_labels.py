"""Per-call cost of policy labelling, which a data pipeline pays per sample.

    python bench/bench_labels.py [--repeat N]

Prints nanoseconds per call, best of several rounds.
"""

import argparse
import timeit

from zelkor import Color, Move, compact_move_label, move_label, move_label_to_compact


def bench(label, stmt, number, repeat, env):
    best = min(timeit.repeat(stmt, globals=env, number=number, repeat=repeat))
    print(f"{label:<42} {best / number * 1e9:9.1f} ns")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    r = args.repeat

    env = dict(
        move_label=move_label, compact_move_label=compact_move_label, move_label_to_compact=move_label_to_compact,
        move=Move.from_usi("7g7f"), promotion=Move.from_usi("8c8b+"), drop=Move.from_usi("P*5e"),
        black=Color.BLACK, white=Color.WHITE,
    )

    bench("move_label(Move, black)", "move_label(move, black)", 1_000_000, r, env)
    bench("move_label(Move, white)", "move_label(move, white)", 1_000_000, r, env)
    bench("move_label(promotion Move, black)", "move_label(promotion, black)", 1_000_000, r, env)
    bench("move_label(drop Move, black)", "move_label(drop, black)", 1_000_000, r, env)
    bench("compact_move_label(Move, black)", "compact_move_label(move, black)", 1_000_000, r, env)
    bench("compact_move_label(Move, white)", "compact_move_label(move, white)", 1_000_000, r, env)
    bench("move_label_to_compact(label)", "move_label_to_compact(59)", 1_000_000, r, env)


if __name__ == "__main__":
    main()

"""Per-call cost of the Board wrapper.

    python bench/bench_board.py [--repeat N]

Prints nanoseconds per call, best of several rounds, for the calls a game
loop or a data pipeline makes most.
"""

import argparse
import timeit

from zelkor import Board, Move

# A middle game with pieces in hand on both sides.
MIDDLE_GAME = "ln1g3nl/1r1sk1g2/p1pppp1pp/1p4s2/7P1/2P1P4/PPSP1PP1P/2G4R1/LN2KGSNL b Bb2p 31"


def bench(label, stmt, number, repeat, env):
    best = min(timeit.repeat(stmt, globals=env, number=number, repeat=repeat))
    print(f"{label:<42} {best / number * 1e9:9.1f} ns")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    r = args.repeat

    start = Board()
    middle = Board(MIDDLE_GAME)
    move = start.legal_moves()[0]
    usi = move.to_usi()
    env = dict(Board=Board, Move=Move, start=start, middle=middle, move=move, usi=usi, sfen=MIDDLE_GAME)

    bench("Board()", "Board()", 100_000, r, env)
    bench("Board(sfen)", "Board(sfen)", 100_000, r, env)
    bench("to_sfen() start", "start.to_sfen()", 200_000, r, env)
    bench("to_sfen() middle", "middle.to_sfen()", 200_000, r, env)
    bench("legal_moves() start", "start.legal_moves()", 100_000, r, env)
    bench("legal_moves() middle", "middle.legal_moves()", 50_000, r, env)
    bench("legal_moves_full() start", "start.legal_moves_full()", 100_000, r, env)
    bench("legal_moves_full() middle", "middle.legal_moves_full()", 50_000, r, env)
    bench("push_usi + pop", "start.push_usi(usi); start.pop()", 200_000, r, env)
    bench("push_move + pop", "start.push_move(move); start.pop()", 200_000, r, env)
    bench("is_legal_move", "start.is_legal_move(move)", 500_000, r, env)
    bench("is_in_check", "start.is_in_check()", 1_000_000, r, env)
    bench("zobrist_hash", "start.zobrist_hash()", 1_000_000, r, env)


if __name__ == "__main__":
    main()

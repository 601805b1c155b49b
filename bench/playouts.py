"""Seeded random games for the benchmarks."""

import random

from zelkor import Board, MoveRecord


def random_moves(plies, seed=1):
    """Legal moves of a seeded random game from the start; shorter if it ends early."""
    return [record.move for record in evaluated_moves(random.Random(seed), plies, evaluated=False)]


def evaluated_moves(rng, plies, evaluated=True):
    """Up to `plies` random legal moves as MoveRecords, each with an evaluation unless told otherwise."""
    board, moves = Board(), []
    for _ in range(plies):
        legal = board.legal_moves()
        if not legal:
            break
        move = rng.choice(legal)
        board.push_move(move)
        moves.append(MoveRecord(move, engine_info={"eval": rng.randint(-2000, 2000)}) if evaluated else MoveRecord(move))
    return moves

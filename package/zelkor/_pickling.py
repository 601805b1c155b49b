"""Pickling and copying for the extension's classes.

Registered with copyreg, so pickle, copy.copy, copy.deepcopy and everything
built on them (multiprocessing, joblib, distributed schedulers) handle the
library's objects. Each reduction rebuilds the object exactly from public
calls; a Board travels as its start position and the moves played since, so
its history (undo, repetition) survives.
"""

import copyreg

from . import _zelkor as _z


def _by_value(cls):
    copyreg.pickle(cls, lambda obj: (cls, (int(obj),)))


def _by_name(cls, names):
    members = {name: getattr(cls, name) for name in names}

    def reduce(obj):
        for name, member in members.items():
            if member == obj:
                return (getattr, (cls, name))
        raise ValueError(f"cannot pickle {obj!r}")

    copyreg.pickle(cls, reduce)


def _hand(value):
    hand = _z.Hand()
    hand.add(_z.PieceType.PAWN, value)  # the pawn field is the lowest: adds the value itself
    return hand


def _position_state(pieces, hands, side_to_move, ply):
    state = _z.PositionState()
    for square, piece in enumerate(pieces):
        state.set_piece(_z.Square(square), _z.Piece(piece))
    for color, hand in zip((_z.Color.BLACK, _z.Color.WHITE), hands):
        state.set_hand(color, _hand(hand))
    state.side_to_move = _z.Color(side_to_move)
    state.ply = ply
    return state


def _reduce_position_state(state):
    return (_position_state, ([int(p) for p in state.board], [int(h) for h in state.hands],
                              int(state.side_to_move), state.ply))


def _board(start, moves, entering_king_rule):
    board = _z.Board()
    board.set_position_state(start)
    for move in moves:
        board.push_move32(_z.Move32(move))
    board.set_entering_king_rule(entering_king_rule)
    return board


def _reduce_board(board):
    root = board.copy()
    moves = []
    while (move := root.pop()) is not None:
        moves.append(int(move))
    moves.reverse()
    return (_board, (root.to_position_state(), moves, board.entering_king_rule))


def register():
    for cls in (_z.Color, _z.PieceType, _z.Piece, _z.Square, _z.Move, _z.Move32, _z.AperyMove, _z.AperyMove32,
                _z.GameResult):
        _by_value(cls)
    _by_name(_z.MoveType, ["NORMAL", "PROMOTION", "DROP"])
    _by_name(_z.RepetitionState, ["NONE", "WIN", "LOSE", "DRAW", "SUPERIOR", "INFERIOR"])
    copyreg.pickle(_z.Hand, lambda h: (_hand, (int(h),)))
    copyreg.pickle(_z.Bitboard, lambda b: (_z.Bitboard.from_parts, b.parts))
    copyreg.pickle(_z.PositionState, _reduce_position_state)
    copyreg.pickle(_z.Board, _reduce_board)

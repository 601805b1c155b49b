"""Pickling and copying for the extension's classes.

Registered with copyreg, so pickle, copy.copy, copy.deepcopy and everything
built on them (multiprocessing, joblib, distributed schedulers) handle the
library's objects. Each reduction rebuilds the object exactly: from public
calls where they can, else from a private state. A Board travels as its start
position and the moves played since, so its history (undo, repetition)
survives; a GameRecord as an exact binary image (node ids included), which
also carries the record's value classes.
"""

import copyreg
import struct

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


def _record(state):
    return _z._pickle_state.record_from_state(state)


def _reduce_record(record):
    return (_record, (_z._pickle_state.record_state(record),))


# The record values travel inside a one-node record's image, so every field
# (engine extras of any type, raw texts, kinds) comes back as it was.
def _record_value(state, part):
    return part(_record(state))


def _move_record_part(record):
    return record.moves[0]


def _engine_info_part(record):
    return record.moves[0].engine_info


def _terminal_part(record):
    return record.main_terminal


def _metadata_part(record):
    return record.metadata


def _result_info_part(record):
    return record.result_info


def _through_record(record, part):
    return (_record_value, (_z._pickle_state.record_state(record), part))


_SFEN = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"


def _reduce_result_info(info):
    # The summary of a record whose main line has ply_count moves and this ending.
    moves = [_z.MoveRecord(_z.Move.from_usi("1a1b"))] * info.ply_count
    has_terminal = (info.result != _z.GameResult.INVALID or info.reason is not None
                    or info.end_time_ms is not None or info.end_comment is not None)
    terminal = (_z.SpecialMoveRecord("unknown", info.result, comment=info.end_comment, time_ms=info.end_time_ms,
                                     raw=info.reason) if has_terminal else None)
    return _through_record(_z.GameRecord(_SFEN, moves, terminal=terminal), _result_info_part)


def _book_key(low, high):
    return _z._pickle_state.book_key(low, high)


def _book_entry(low, moves):
    # A one-entry static book image, the only form that also holds an entry without moves.
    image = bytearray(b"ZELKORBK" + struct.pack("<HHBBII", 1, 3, 8, 0, 1, len(moves)))
    image += struct.pack("<QII", low, 0, len(moves))
    for mv, score, depth in moves:
        image += struct.pack("<HhH", mv, score, depth)
    key = _book_key(low, 0)
    return _z.StaticBook.from_bytes(bytes(image)).get(key)


def _book_moves(entry):
    return [(int(m.mv), m.score, m.depth) for m in entry.moves]


def _memory_book(entries):
    book = _z.MemoryBook()
    for low, moves in entries:
        key = _book_key(low, 0)
        for mv, score, depth in moves:
            book.insert_move(key, _z.BookMove(_z.Move(mv), score, depth))
    return book


def _reduce_memory_book(book):
    keys = (_book_key(low, 0) for low in _z._pickle_state.memory_book_keys(book))
    return (_memory_book, ([(key.low, _book_moves(book.get(key))) for key in keys],))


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
    copyreg.pickle(_z.GameRecord, _reduce_record)
    copyreg.pickle(_z.MoveRecord, lambda m: _through_record(_z.GameRecord(_SFEN, [m]), _move_record_part))
    copyreg.pickle(_z.MoveEngineInfo, lambda i: _through_record(
        _z.GameRecord(_SFEN, [_z.MoveRecord(_z.Move.from_usi("1a1b"), engine_info=i)]), _engine_info_part))
    copyreg.pickle(_z.SpecialMoveRecord, lambda t: _through_record(_z.GameRecord(_SFEN, terminal=t), _terminal_part))
    copyreg.pickle(_z.GameRecordMetadata, lambda m: _through_record(_z.GameRecord(_SFEN, metadata=m), _metadata_part))
    copyreg.pickle(_z.GameResultInfo, _reduce_result_info)
    copyreg.pickle(_z.TimeControl, lambda t: (_z.TimeControl, (t.base_seconds, t.byoyomi_seconds,
                                                                t.increment_seconds)))
    copyreg.pickle(_z.BookKey, lambda k: (_book_key, (k.low, k.high)))
    copyreg.pickle(_z.BookMove, lambda m: (_z.BookMove, (m.mv, m.score, m.depth)))
    copyreg.pickle(_z.BookEntry, lambda e: (_book_entry, (e.key.low, _book_moves(e))))
    copyreg.pickle(_z.MemoryBook, _reduce_memory_book)
    copyreg.pickle(_z.StaticBook, lambda b: (_z.StaticBook.from_bytes, (b.to_bytes(),)))

"""Pickling and copying: every object comes back equal, and a Board comes
back with its history, so undo and the repetition verdict survive."""

import copy
import pickle

import pytest

from zelkor import (AperyMove, AperyMove32, Bitboard, Board, BookMove, Color, GameRecord, GameRecordMetadata,
                    GameResult, Hand, MemoryBook, Move, Move32, MoveEngineInfo, MoveRecord, MoveType, Piece, PieceType,
                    PositionState, RepetitionState, SpecialMoveRecord, Square, StaticBook, TimeControl,
                    book_key_after, book_key_from_position)
from zelkor._zelkor import _pickle_state, _testing

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"


def copies(obj):
    yield pickle.loads(pickle.dumps(obj))
    yield pickle.loads(pickle.dumps(obj, protocol=0))
    yield copy.copy(obj)
    yield copy.deepcopy(obj)


@pytest.mark.parametrize("obj", [
    Color.WHITE, PieceType.DRAGON, Piece(30), Square.NONE, Move(0xFFFF), Move32(2**32 - 1), AperyMove(10408),
    AperyMove32(2**32 - 1), GameResult.WHITE_WIN_BY_TRY_RULE, MoveType.DROP, RepetitionState.INFERIOR,
], ids=repr)
def test_values_round_trip(obj):
    for back in copies(obj):
        assert type(back) is type(obj) and back == obj


def test_mutable_values_round_trip_exactly():
    hand = Hand()
    hand.sub(PieceType.PAWN, 1)  # every bit set, gaps included
    bb = Bitboard.from_parts(2**63 - 1, 2**17 - 1)
    state = PositionState("ln3k1nl/1r3sg2/p2+Bpp1pp/2pp2p2/1p5P1/2P1P4/PPSP1PP1P/2G2S3/LN2KG1NL w RGSb3p 40")
    state.set_piece(Square(40), Piece(15))  # a code no SFEN can write
    for back in copies(hand):
        assert int(back) == int(hand) == 2**32 - 1
    for back in copies(bb):
        assert back.parts == bb.parts
    for back in copies(state):
        assert back == state and back is not state


def test_board_travels_with_its_history():
    board = Board()
    for usi in ["5i5h", "5a5b", "5h5i", "5b5a"] * 2:
        board.push_usi(usi)
    board.set_entering_king_rule(3)
    for back in copies(board):
        assert back.to_sfen() == board.to_sfen()
        assert back.repetition_state() == board.repetition_state()
        assert back.entering_king_rule == 3
        assert back.pop() == board.copy().pop()
        assert back.to_sfen() != board.to_sfen()
    assert board.game_ply == 9


def test_copies_are_independent():
    board = Board()
    clone = copy.deepcopy(board)
    clone.push_usi("7g7f")
    assert board.game_ply == 1 and clone.game_ply == 2


def record_with_everything():
    """Variations (one added in front of the main line, so child order is not id order), a terminal inside a
    variation, moves hung below a terminal, engine extras of every type, and every metadata field."""
    info = MoveEngineInfo(eval=-32005, depth=3, nodes=2**64 - 1, seldepth=0, wall_time_ms=12,
                          extras={"pv": "7g7f 3c3d", "big": -2**63, "ratio": 0.1, "ok": False})
    metadata = GameRecordMetadata(event="棋聖戦", time_control=TimeControl(600, 30, 0),
                                  white_time_control=TimeControl(0, 0, 2**32 - 1), max_moves=0, comment="a\nb",
                                  attributes={"手合割": "平手", "": ""})
    record = GameRecord(STARTPOS, [MoveRecord("7g7f", time_ms=0, comment="", engine_info=info), MoveRecord("3c3d"),
                                   MoveRecord("P*5e", engine_info={})],
                        metadata, SpecialMoveRecord("unknown", "PAUSED", unknown_name="封じ手", raw="%CHUDAN", time_ms=5))
    _testing.add_variation_line(record, 1, [MoveRecord("8c8d", comment="alt"), MoveRecord("2g2f")])
    _testing.add_variation_line(record, 0, [MoveRecord("2g2f")])
    record.extend_main_line([MoveRecord("1g1f")])
    return record


def test_game_record_comes_back_exactly():
    record = record_with_everything()
    state = _pickle_state.record_state(record)
    for back in copies(record):
        assert _pickle_state.record_state(back) == state
        assert [back.children(n) for n in range(8)] == [record.children(n) for n in range(8)]
        assert back.to_dict() == record.to_dict() and back is not record
    clone = copy.deepcopy(record)
    clone.set_metadata_attribute("x", "y")
    assert "x" not in record.metadata.attributes


def test_record_values_come_back_exactly():
    record = record_with_everything()
    values = [record.moves[0], record.moves[0].engine_info, record.main_terminal, record.metadata,
              record.result_info, GameRecord(STARTPOS).result_info, TimeControl(1, 2, 3)]
    for value in values:
        for back in copies(value):
            assert type(back) is type(value) and repr(back) == repr(value)
    for back in copies(record.moves[0].engine_info):
        assert back.extras == record.moves[0].engine_info.extras
    for back in copies(record.result_info):
        info = record.result_info
        assert (back.result, back.ply_count, back.reason, back.end_time_ms, back.end_comment) == (
            info.result, info.ply_count, info.reason, info.end_time_ms, info.end_comment)


ONE_MOVE = b"ZRI\x01\x01x" + bytes(16) + b"\x02\x00\x01\x3b\x1e\x00\x00\x00\x01\x01\x00"


def test_a_hand_written_record_state_reads():
    record = _pickle_state.record_from_state(ONE_MOVE)
    assert record.init_position_sfen == "x" and [str(m.move) for m in record.moves] == ["7g7f"]
    assert _pickle_state.record_state(record) == ONE_MOVE


@pytest.mark.parametrize("state", [
    b"", b"ZRI\x01", b"ZRI\x02" + _pickle_state.record_state(GameRecord("x"))[4:],
    _pickle_state.record_state(GameRecord("x")) + b"\x00",
    _pickle_state.record_state(GameRecord(STARTPOS, [MoveRecord("7g7f")]))[:-1],
    b"ZRI\x01\x01\xff" + bytes(20),  # a start position that is not UTF-8
    b"ZRI\x01\x01x" + bytes(16) + b"\xff\xff\xff\xff\x0f",  # more nodes than bytes
    ONE_MOVE.replace(b"\x3b\x1e", b"\x00\x00"),  # not a board move
    ONE_MOVE.replace(b"\x01\x01\x00", b"\x00\x00\x00"),  # a node no parent lists
    ONE_MOVE.replace(b"\x01\x01\x00", b"\x02\x01\x01\x00"),  # a node listed twice
])
def test_a_damaged_record_state_is_refused(state):
    with pytest.raises(ValueError, match="invalid GameRecord state"):
        _pickle_state.record_from_state(state)


def test_books_come_back_exactly():
    board = Board()
    key, after = book_key_from_position(board), book_key_after(board, Move.from_usi("7g7f"))
    book = MemoryBook()
    for k, move in [(key, BookMove(Move.from_usi("7g7f"), -5, 3)), (after, BookMove(Move(0), 32767, 65535)),
                    (key, BookMove(Move.from_usi("7g7f"), -5, 3))]:
        book.insert_move(k, move)
    static = StaticBook.from_memory_book(book)
    for back in copies(book):
        assert len(back) == 2 and repr(back.get(key)) == repr(book.get(key))
        assert StaticBook.from_memory_book(back).to_bytes() == static.to_bytes()
    for back in copies(static):
        assert back.to_bytes() == static.to_bytes()
    for obj in [key, book.get(after), book.get(after).moves[0]]:
        for back in copies(obj):
            assert repr(back) == repr(obj)
    for back in copies(key):
        assert back == key and hash(back) == hash(key)

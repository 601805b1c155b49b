"""Pickling and copying: every object comes back equal, and a Board comes
back with its history, so undo and the repetition verdict survive."""

import copy
import pickle

import pytest

from zelkor import (AperyMove, AperyMove32, Bitboard, Board, Color, GameResult, Hand, Move, Move32, MoveType, Piece,
                    PieceType, PositionState, RepetitionState, Square)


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

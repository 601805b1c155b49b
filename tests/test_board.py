"""Board: loading, playing and undoing moves, queries, hashing and its thread binding."""

import copy
import os
import random
import subprocess
import sys
import textwrap
import threading

import pytest

import zelkor
from zelkor import Bitboard, Board, Color, Move, Move32, Piece, PieceType, PositionState, Square

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
EMPTY = "9/9/9/9/9/9/9/9/9"
# After 7g7f 3c3d 8h2b+ 3a2b: both bishops in hand, black to move.
EXCHANGE_MOVES = ["7g7f", "3c3d", "8h2b+", "3a2b"]
EXCHANGE = "lnsgkg1nl/1r5s1/pppppp1pp/6p2/9/2P6/PP1PPPPPP/7R1/LNSGKGSNL b Bb 5"
# A middle game with promoted pieces on both sides, white to move.
MIDDLE = "ln3k1nl/1r3sg2/p2+Bpp1pp/2pp2p2/1p5P1/2P1P4/PPSP1PP1P/2G2S3/LN2KG1NL w RGSb3p 40"
M64 = (1 << 64) - 1
SIDE_KEY = 0x909D1E2758B29699
BLACK_HAND_KEYS = {"P": 0x2AF2B058BD369FB8, "L": 0x651B5765A0C85C50, "N": 0x922BD7FCA21A9F07,
                   "S": 0xF767E0787562B4A4, "B": 0xF15E433849DDC617, "R": 0xAAE476A454E97668,
                   "G": 0x7A319D44A298748D}
WHITE_HAND_KEYS = {"p": 0x885081105285784B, "l": 0x06F7621D97401344, "n": 0xDC7498DAF03C6B5A,
                   "s": 0x0D9EB326F0F673A0, "b": 0x3970C8C29D8C2D79, "r": 0xC9EFC5F8FF2A4754,
                   "g": 0xCD6C69730DE74593}


def sq(text):
    return Square.from_usi(text)


def squares(bb):
    return {s for s in range(81) if bb.test(Square(s))}


def snapshot(b):
    last = b.last_move()
    return b.to_sfen(), b.zobrist_hash(), b.game_ply, None if last is None else int(last)


@pytest.fixture
def exchange():
    b = Board()
    for m in EXCHANGE_MOVES:
        b.push_usi(m)
    return b


# ---------------------------------------------------------------------------
# Construction and loading

def test_construction():
    for b in (Board(), Board(None), Board(STARTPOS)):
        assert b.to_sfen() == STARTPOS
        assert (b.game_ply, b.turn, b.last_move(), b.pop()) == (1, Color.BLACK, None, None)
    assert Board(MIDDLE).to_sfen() == MIDDLE
    assert Board(f"{EMPTY} w - 7").game_ply == 7


@pytest.mark.parametrize(
    "sfen, error, message",
    [
        ("", ValueError, "missing field: Placement"),
        (f"{EMPTY} b", ValueError, "missing field: Hand"),
        (f"{EMPTY} x - 1", ValueError, "invalid turn: 'x'"),
        (f"{EMPTY} b - 70000", ValueError, "invalid ply: number too large to fit in target type"),
        ("+k8/9/9/9/9/9/9/9/9 b - 1", ValueError, "invalid piece: 'k'"),
        (1, TypeError, None),
        (STARTPOS.encode(), TypeError, None),
    ],
    ids=["empty", "no-hand", "turn", "ply", "promoted-king", "int", "bytes"],
)
def test_construction_errors(sfen, error, message):
    with pytest.raises(error) as err:
        Board(sfen)
    if message:
        assert str(err.value) == message
    else:
        assert str(err.value).startswith("argument 'sfen': ")


def test_loading_replaces_position_and_history(exchange):
    exchange.set_sfen(MIDDLE)
    assert exchange.to_sfen() == MIDDLE and exchange.pop() is None
    state = PositionState(EXCHANGE)
    exchange.set_position_state(state)
    assert exchange.to_sfen() == EXCHANGE and exchange.last_move() is None
    assert exchange.to_position_state() == state
    exchange.push_usi("B*5e")
    exchange.reset()
    assert exchange.to_sfen() == STARTPOS and exchange.pop() is None
    # A state without a ply field (ply 0) loads as is.
    exchange.set_sfen(f"{EMPTY} b -")
    assert exchange.game_ply == 0 and exchange.to_sfen() == f"{EMPTY} b - 0"


# More pieces of a type, on the board (promoted ones included) and in both
# hands, than a hand field counts: a capture could overflow the hand, and
# move lists grow past what generation is bounded for (the first overran the
# list with 626 pseudo-legal moves). sfen, piece type, count.
OVERFULL = [
    ("k7+R/R2R5/1R7/9/9/4+B2+B1/3+R5/2R6/4K4 b RBGSNLP 1", 6, 7),
    ("k+S3R2R/SB1+RB1R2/R3+B2R1/4B4/R8/+B1+B6/B1B1+R4/3R1B2+B/1B2KBS+B1 b RBGSNLP 1", 5, 14),
    ("k4R1+SR/SB1+RB1R2/R3+B2R1/4B4/R8/+B1+B6/B1B1+R4/3R1B2+B/1B2KBS+B1 b RBGSNLP 1", 5, 14),
    ("k4R2R/SB1+RR1R2/R3+B2R1/4B4/R8/+B1+B6/B1B1+R4/3R1B2+B/1B2KBS+B1 b RBGSNLP 1", 5, 13),
    ("k4R2R/SB1+RB1R2/R3+B2R1/4B4/RS7/+B1+B6/B1B1+R4/3R1B2+B/1B2KBS+B1 b RBGSNLP 1", 5, 14),
    ("k4R2R/SB1+RB1R2/R3+B2R1/4B1S2/R8/+B1+B6/B1B1+R4/3R1B2+B/1B2KBS+B1 b RBGSNLP 1", 5, 14),
    ("k4R2R/SB1+RB1R2/R3+B2R1/4B4/R8/+B1+B4+S1/B1B1+R4/3R1B2+B/1B2KBS+B1 b RBGSNLP 1", 5, 14),
    ("k4R2R/SB1+RB1R2/R3+B2R1/4B4/R8/+B1+B2R3/B1B1+R4/3R1B2+B/1B2KBS+B1 b RBGSNLP 1", 5, 14),
    ("k4R2R/SB1+RB1R2/R6R1/4B4/R8/+B1+B2R3/B1B1+R4/3R1B2+B/1B2KBS+B1 b RBGSNLP 1", 5, 13),
    # Black would hold four rooks after 9i9h 5a5b 9h7h.
    ("4k4/9/9/9/9/9/9/r1r6/R3K4 b 2R 1", 6, 5),
    ("4k4/9/9/9/9/9/9/9/3lK4 b 7L 1", 2, 8),
    ("4k4/9/9/9/9/9/9/9/3pK4 b 31P 1", 1, 32),
    ("4k4/9/9/9/9/9/9/9/+b3K4 b 2Bb 1", 5, 4),
]
HAND_FIELD = {1: 31, 2: 7, 5: 3, 6: 3}


@pytest.mark.parametrize("sfen, piece_type, count", OVERFULL, ids=range(len(OVERFULL)))
def test_every_load_refuses_more_pieces_than_a_hand_holds(exchange, sfen, piece_type, count):
    message = f"too many pieces of PieceType({piece_type}): {count} (a hand holds at most {HAND_FIELD[piece_type]})"
    with pytest.raises(ValueError) as err:
        Board(sfen)
    assert str(err.value) == message
    before = snapshot(exchange)
    for load, arg in [("set_sfen", sfen), ("set_position_state", PositionState(sfen))]:
        with pytest.raises(ValueError) as err:
            getattr(exchange, load)(arg)
        assert str(err.value) == message
    command = f"sfen {sfen} moves 5i4h"
    with pytest.raises(ValueError) as err:
        exchange.set_usi_position(command)
    assert str(err.value) == f"invalid USI position SFEN: {command} ({message})"
    assert snapshot(exchange) == before


# ---------------------------------------------------------------------------
# Zobrist keys as seen through zobrist_hash()

ZOBRIST = [
    ("empty", f"{EMPTY} b - 1", 0),
    ("empty-white", f"{EMPTY} w - 1", SIDE_KEY),
    ("pawn-1a", "8P/9/9/9/9/9/9/9/9 b - 1", 0x18EB44A8969B4411),
    ("pawn-1b", "9/8P/9/9/9/9/9/9/9 b - 1", 0x333FA588187734C2),
    ("pawn-1c", "9/9/8P/9/9/9/9/9/9 b - 1", 0xC27249E3E0CFC54C),
    ("king-1a", "8K/9/9/9/9/9/9/9/9 b - 1", 0xE0B478DCB27A1D8A),
    ("white-pawn-1a", "8p/9/9/9/9/9/9/9/9 b - 1", 0x854C5901FB559ED5),
    ("two-pawns-xor", "8P/8P/9/9/9/9/9/9/9 b - 1", 0x18EB44A8969B4411 ^ 0x333FA588187734C2),
    ("pawn-and-side", "8P/9/9/9/9/9/9/9/9 w - 1", 0x18EB44A8969B4411 ^ SIDE_KEY),
    *[(f"hand-{k}", f"{EMPTY} b {k} 1", v) for k, v in {**BLACK_HAND_KEYS, **WHITE_HAND_KEYS}.items()],
    ("two-black-pawns", f"{EMPTY} b 2P 1", 2 * BLACK_HAND_KEYS["P"] & M64),
    ("eighteen-pawns", f"{EMPTY} b 18P 1", 18 * BLACK_HAND_KEYS["P"] & M64),
    # Hands add up (with wrap-around) rather than XOR.
    ("hands-add", f"{EMPTY} b Pp 1", BLACK_HAND_KEYS["P"] + WHITE_HAND_KEYS["p"] & M64),
    ("full-hands-add", f"{EMPTY} b 2R4G4N9Pbs 1",
     2 * BLACK_HAND_KEYS["R"] + 4 * BLACK_HAND_KEYS["G"] + 4 * BLACK_HAND_KEYS["N"] + 9 * BLACK_HAND_KEYS["P"]
     + WHITE_HAND_KEYS["b"] + WHITE_HAND_KEYS["s"] & M64),
    # The board key and the hand key are combined by XOR.
    ("board-xor-hand", "8P/9/9/9/9/9/9/9/9 w 2P 1", 0x18EB44A8969B4411 ^ SIDE_KEY ^ (2 * BLACK_HAND_KEYS["P"] & M64)),
    ("ply-ignored", "8P/9/9/9/9/9/9/9/9 b - 300", 0x18EB44A8969B4411),
]


@pytest.mark.parametrize("sfen, key", [c[1:] for c in ZOBRIST], ids=[c[0] for c in ZOBRIST])
def test_zobrist_values(sfen, key):
    assert Board(sfen).zobrist_hash() == key
    b = Board()
    b.set_position_state(PositionState(sfen))
    assert b.zobrist_hash() == key


def test_zobrist_last_table_entry():
    # Piece code 31 names no real piece but has keys; 9i is square 80.
    state = PositionState()
    state.set_piece(sq("9i"), Piece(31))
    b = Board()
    b.set_position_state(state)
    assert b.zobrist_hash() == 0x377CE1D6DCF921E9


def hand_key(b):
    """The hand half of the key: the same board without hands gives the board half."""
    placement, turn = b.to_sfen().split()[:2]
    return b.zobrist_hash() ^ Board(f"{placement} {turn} - 1").zobrist_hash()


@pytest.mark.parametrize(
    "sfen, move, key",
    [
        # White's gold takes a black dragon: white's hand gains a rook.
        ("4k4/9/9/4g4/4+R4/9/9/9/4K4 w - 1", "5d5e", WHITE_HAND_KEYS["r"]),
        # Black's silver takes a white promoted pawn: black's hand gains a pawn.
        ("4k4/9/9/4+p4/4S4/9/9/9/4K4 b - 1", "5e5d", BLACK_HAND_KEYS["P"]),
        # A horse taken by black adds to a hand that already holds a bishop.
        ("4k4/9/9/4+b4/4G4/9/9/9/4K4 b B 1", "5e5d", 2 * BLACK_HAND_KEYS["B"] & M64),
        # A drop takes its key out of the hand.
        ("4k4/9/9/9/9/9/9/9/4K4 b 2G 1", "G*5e", BLACK_HAND_KEYS["G"]),
    ],
    ids=["dragon-to-white-rook", "tokin-to-black-pawn", "horse-to-bishop", "drop"],
)
def test_zobrist_hand_updates(sfen, move, key):
    b = Board(sfen)
    before = b.zobrist_hash()
    b.push_usi(move)
    assert hand_key(b) == key
    assert b.zobrist_hash() == Board(b.to_sfen()).zobrist_hash()
    b.pop()
    assert b.zobrist_hash() == before


def test_zobrist_transpositions():
    a, b = Board(), Board()
    for m in ["7g7f", "3c3d", "2g2f", "4c4d"]:
        a.push_usi(m)
    for m in ["2g2f", "4c4d", "7g7f", "3c3d"]:
        b.push_usi(m)
    assert a.zobrist_hash() == b.zobrist_hash() and a.to_sfen() == b.to_sfen()
    # Kings walking out and back give the start key again, at a later ply.
    c = Board()
    for m in ["5i5h", "5a5b", "5h5i", "5b5a"]:
        c.push_usi(m)
    assert c.zobrist_hash() == Board().zobrist_hash() and c.game_ply == 5
    # Same board, different hands: different keys.
    assert Board(EXCHANGE).zobrist_hash() != Board(EXCHANGE.replace("Bb", "2B")).zobrist_hash()


# ---------------------------------------------------------------------------
# Playing and undoing moves

def test_push_and_apply_return_values(exchange):
    assert exchange.to_sfen() == EXCHANGE and exchange.game_ply == 5
    b = exchange.copy()
    full = {m.to_usi(): m for m in b.legal_moves_full()}
    played = b.push_usi("B*5e")
    assert isinstance(played, Move32) and played == full["B*5e"]
    assert played.piece_after_move == Piece.from_usi("B")
    assert b.last_move() == played and b.turn == Color.WHITE and b.game_ply == 6
    assert b.hand(Color.BLACK).is_empty()
    assert b.apply_usi("B*5f") is None and b.last_move().to_usi() == "B*5f"
    assert b.push_move(Move.from_usi("5e2b+")).piece_after_move == Piece.from_usi("+B")
    assert b.hand(Color.BLACK).count(PieceType.SILVER) == 1
    assert b.apply_move(Move.from_usi("5f4g+")) is None
    assert b.hand(Color.WHITE).count(PieceType.PAWN) == 1
    assert b.push_move32(b.move32_from_move(Move.from_usi("2b3a"))).to_usi() == "2b3a"
    assert b.apply_move32(b.move32_from_move(Move.from_usi("4g5h"))) is None
    assert b.game_ply == 11 and b.is_in_check()
    assert [b.pop().to_usi() for _ in range(6)] == ["4g5h", "2b3a", "5f4g+", "5e2b+", "B*5f", "B*5e"]
    assert b.to_sfen() == EXCHANGE


def test_move32_without_piece_field_is_completed_from_the_board():
    # Move32.from_usi leaves the piece field empty; the move is still legal,
    # and the board applies and records it with the piece that moved.
    b = Board("7gk/9/7G1/9/9/9/9/9/9 b P 1")
    played = b.push_move32(Move32.from_usi("P*1b"))
    assert played.piece_after_move == Piece.from_usi("P")
    assert b.last_move() == played and b.is_in_check()
    b.pop()
    b.apply_move32(Move32.from_usi("2c2b"))
    assert b.last_move().piece_after_move == Piece.from_usi("G") and b.is_in_check()


def test_csa_moves():
    b = Board()
    assert b.move_from_csa("+7776FU") == b.move_from_csa("7776FU") == Move32(
        int(b.move32_from_move(Move.from_usi("7g7f"))))
    # A promoted code on an unpromoted piece asks for promotion; legality is not checked here.
    assert b.move_from_csa("+8822UM").to_usi() == "8h2b+"
    # Drops take the base type of the code and ignore the hand.
    assert b.move_from_csa("+0055TO").to_usi() == "P*5e"
    assert b.apply_csa("+7776FU") is None
    assert b.to_sfen() == "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2"
    assert b.move_from_csa("-3334FU").to_usi() == "3c3d"
    b.apply_csa("3334FU")
    b.apply_csa("+8822UM")
    assert b.last_move().to_usi() == "8h2b+"
    # An unpromoted code on a promoted piece is refused.
    b.apply_csa("-3122GI")
    b.set_sfen("4k4/9/4+B4/9/9/9/9/9/4K4 b - 1")
    with pytest.raises(ValueError, match="^invalid CSA move$"):
        b.move_from_csa("+5343KA")
    assert b.move_from_csa("+5344UM").to_usi() == "5c4d"


def test_undo_rules(exchange):
    b = exchange
    last = b.last_move()
    with pytest.raises(ValueError, match="^can only undo the last move$"):
        b.undo_move(Move.from_usi("8h2b+"))
    # undo_move32 compares the whole value, piece field included.
    with pytest.raises(ValueError, match="^can only undo the last move$"):
        b.undo_move32(Move32(int(last) & 0xFFFF))
    b.undo_move32(last)
    assert b.last_move().to_usi() == "8h2b+"
    # undo_move compares the low 16 bits only.
    b.undo_move(Move.from_usi("8h2b+"))
    assert b.pop().to_usi() == "3c3d" and b.pop().to_usi() == "7g7f"
    assert b.to_sfen() == STARTPOS
    assert b.pop() is None and b.to_sfen() == STARTPOS
    with pytest.raises(ValueError, match="^can only undo the last move$"):
        b.undo_move(Move(0))
    with pytest.raises(ValueError, match="^can only undo the last move$"):
        b.undo_move32(Move32(0))


def test_fresh_board_has_nothing_to_undo():
    b = Board(MIDDLE)
    assert b.pop() is None and b.last_move() is None
    with pytest.raises(ValueError, match="^can only undo the last move$"):
        b.undo_move(Move.from_usi("7g7f"))


def with_silver_piece_field(m):
    """A 16-bit 2g2f whose Move32 piece field names a silver."""
    return Move32(int(m) & 0xFFFF | (int(Piece.from_usi("S").value) << 16))


# method, argument, exception, exact message (None: only the "argument '<name>': " prefix is fixed)
BAD_CALLS = [
    ("push_usi", "2g2e", ValueError, "illegal move"),
    ("apply_usi", "2g2e", ValueError, "illegal move"),
    ("push_usi", "P*5e", ValueError, "illegal move"),
    ("push_usi", "B*1a", ValueError, "illegal move"),
    ("push_usi", "2h2c+", ValueError, "illegal move"),
    ("push_usi", "2g2x", ValueError, "invalid USI move"),
    ("push_usi", "", ValueError, "invalid USI move"),
    ("apply_usi", "7g7", ValueError, "invalid USI move"),
    ("push_usi", "resign", ValueError, "invalid move value"),
    ("push_usi", "5e5d", ValueError, "invalid move value"),
    ("push_usi", "4c4d", ValueError, "invalid move value"),
    ("apply_usi", "6i5h+", ValueError, "invalid move value"),
    ("push_move", Move.from_usi("2g2e"), ValueError, "illegal move"),
    ("push_move", Move(0), ValueError, "illegal move"),
    ("apply_move", Move.from_usi("4c4d"), ValueError, "illegal move"),
    ("push_move32", Move32(0), ValueError, "invalid move value"),
    ("push_move32", Move32(129), ValueError, "invalid move value"),
    ("apply_move32", Move32(258), ValueError, "invalid move value"),
    ("push_move32", Move32((59 << 7) | 81), ValueError, "invalid move value"),
    ("push_move32", Move32(0x4000 | (8 << 7) | 40), ValueError, "invalid move value"),
    ("push_move32", Move32((90 << 7) | 40), ValueError, "invalid move value"),
    ("push_move32", "wrong-piece-field", ValueError, "illegal move"),
    ("apply_csa", "-2726FU", ValueError, "invalid CSA move"),
    ("apply_csa", "+0055OU", ValueError, "invalid CSA move"),
    ("apply_csa", "+2726KI", ValueError, "invalid CSA move"),
    ("apply_csa", "+2726F", ValueError, "invalid CSA move"),
    ("apply_csa", "+5554FU", ValueError, "invalid CSA move"),
    ("apply_csa", "+2725FU", ValueError, "illegal move"),
    ("apply_csa", "+0055FU", ValueError, "illegal move"),
    ("apply_csa", "+2726TO", ValueError, "illegal move"),
    ("move_from_csa", "+0055OU", ValueError, "invalid CSA move"),
    ("move_from_csa", "+1919KY", ValueError, "invalid CSA move"),
    ("move32_from_move", Move(0), ValueError, "invalid move value"),
    ("undo_move", Move.from_usi("7g7f"), ValueError, "can only undo the last move"),
    ("undo_move32", "last-move-without-piece-field", ValueError, "can only undo the last move"),
    ("set_sfen", "9/9 b - 1", ValueError, "invalid square"),
    ("set_sfen", EMPTY, ValueError, "missing field: Turn"),
    ("set_usi_position", "startpos moves 7g7e", ValueError, "illegal move '7g7e' in USI position: startpos moves 7g7e"),
    ("piece_on", Move(127 << 7).from_sq, ValueError, None),
    ("push_move", Move32(0), TypeError, "argument 'move': 'Move32' object cannot be cast as 'Move'"),
    ("undo_move32", Move(0), TypeError, "argument 'move': 'Move' object cannot be cast as 'Move32'"),
    ("set_position_state", STARTPOS, TypeError, "argument 'state': 'str' object cannot be cast as 'PositionState'"),
    ("piece_on", 0, TypeError, "argument 'square': 'int' object cannot be cast as 'Square'"),
    ("hand", 0, TypeError, "argument 'color': 'int' object cannot be cast as 'Color'"),
    ("push_usi", Move.from_usi("7g7f"), TypeError, None),
    ("set_sfen", None, TypeError, None),
    ("apply_csa", 7776, TypeError, None),
]


@pytest.mark.parametrize(
    "method, arg, error, message", BAD_CALLS,
    ids=[f"{c[0]}-{type(c[1]).__name__}-{c[1]!s}" for c in BAD_CALLS],
)
def test_rejected_call_leaves_board_unchanged(exchange, method, arg, error, message):
    before = snapshot(exchange)
    if isinstance(arg, str) and arg == "wrong-piece-field":
        arg = with_silver_piece_field(exchange.move32_from_move(Move.from_usi("2g2f")))
        assert exchange.is_legal_move(arg.to_move()) and not exchange.is_legal_move32(arg)
    elif isinstance(arg, str) and arg == "last-move-without-piece-field":
        arg = Move32(int(exchange.last_move()) & 0xFFFF)
    with pytest.raises(error) as err:
        getattr(exchange, method)(arg)
    if message is not None:
        assert str(err.value) == message
    elif error is TypeError:
        assert str(err.value).startswith("argument '")
    assert snapshot(exchange) == before
    # The history is intact too.
    assert exchange.pop().to_usi() == "3a2b"


# sfen, move, legal
LEGALITY = [
    ("drop-check-gold-can-take", "7gk/9/7G1/9/9/9/9/9/9 b P 1", "P*1b", True),
    ("drop-mate-capturer-pinned", "8k/6Sg1/8G/5B3/9/9/9/9/9 b P 1", "P*1b", False),
    ("drop-check-capturer-free", "8k/6Sg1/8G/9/9/9/9/9/9 b P 1", "P*1b", True),
    ("two-pawns-on-file", "4k4/9/9/9/4P4/9/9/9/4K4 b P 1", "P*5c", False),
    ("other-file", "4k4/9/9/9/4P4/9/9/9/4K4 b P 1", "P*4c", True),
    ("tokin-does-not-block", "4k4/9/9/9/4+P4/9/9/9/4K4 b P 1", "P*5c", True),
    ("pawn-drop-last-rank", "4k4/9/9/9/9/9/9/9/4K4 b NLP 1", "P*1a", False),
    ("lance-drop-last-rank", "4k4/9/9/9/9/9/9/9/4K4 b NLP 1", "L*1a", False),
    ("lance-drop-second-rank", "4k4/9/9/9/9/9/9/9/4K4 b NLP 1", "L*1b", True),
    ("knight-drop-second-rank", "4k4/9/9/9/9/9/9/9/4K4 b NLP 1", "N*1b", False),
    ("knight-drop-third-rank", "4k4/9/9/9/9/9/9/9/4K4 b NLP 1", "N*1c", True),
    ("white-knight-drop-second-rank", "4k4/9/9/9/9/9/9/9/4K4 w nlp 1", "N*1h", False),
    ("knight-to-second-rank-unpromoted", "4k4/9/9/6N2/9/9/9/9/4K4 b - 1", "3d2b", False),
    ("knight-to-second-rank-promoted", "4k4/9/9/6N2/9/9/9/9/4K4 b - 1", "3d2b+", True),
    ("pawn-to-last-rank-unpromoted", "4k4/8P/9/9/9/9/9/9/4K4 b - 1", "1b1a", False),
    ("lance-to-last-rank-unpromoted", "4k4/9/8L/9/9/9/9/9/4K4 b - 1", "1c1a", False),
    ("lance-to-second-rank-unpromoted", "4k4/9/8L/9/9/9/9/9/4K4 b - 1", "1c1b", True),
    ("promotion-outside-zone", STARTPOS, "7g7f+", False),
    ("double-check-drop", "k3r4/9/9/9/8b/9/3S5/9/4K4 b P 1", "P*5h", False),
    ("double-check-block", "k3r4/9/9/9/8b/9/3S5/9/4K4 b P 1", "6g5h", False),
    ("double-check-king", "k3r4/9/9/9/8b/9/3S5/9/4K4 b P 1", "5i6h", True),
    ("king-away-along-check-line", "k3r4/9/9/9/4K4/9/9/9/9 b - 1", "5e5f", False),
    ("king-off-check-line", "k3r4/9/9/9/4K4/9/9/9/9 b - 1", "5e4e", True),
    ("pinned-rook-takes-pinner", "k3r4/9/9/9/4R4/9/9/9/4K4 b - 1", "5e5a+", True),
    ("pinned-rook-along-line", "k3r4/9/9/9/4R4/9/9/9/4K4 b - 1", "5e5b", True),
    ("pinned-rook-off-line", "k3r4/9/9/9/4R4/9/9/9/4K4 b - 1", "5e4e", False),
    ("no-king-any-pseudo-legal", "4r4/9/9/9/9/9/9/9/4R4 b - 1", "5i4i", True),
    ("no-king-capture", "4r4/9/9/9/9/9/9/9/4R4 b - 1", "5i5a+", True),
]


@pytest.mark.parametrize("sfen, usi, legal", [c[1:] for c in LEGALITY], ids=[c[0] for c in LEGALITY])
def test_legality(sfen, usi, legal):
    b = Board(sfen)
    assert b.is_legal_move(Move.from_usi(usi)) == legal
    assert (usi in [m.to_usi() for m in b.legal_moves()]) == legal
    if not legal:
        with pytest.raises(ValueError, match="^illegal move$"):
            b.push_usi(usi)
        assert b.to_sfen() == sfen


def test_special_move_is_not_legal(exchange):
    for v in (0, 129, 258, 387, 516):
        assert not exchange.is_legal_move32(Move32(v))
        assert not exchange.is_legal_move(Move(v))


# push_move tests a Move without completing it first: over every 16-bit value
# (specials, drops with the promotion flag, squares past the board, pieces of
# the wrong side), it must accept exactly what completion and the Move32 test
# accept, and apply the completed move.
@pytest.mark.parametrize("sfen", [EXCHANGE, MIDDLE, "4k4/9/4p4/9/9/9/9/9/4K4 b P 1"],
                         ids=["exchange", "middle", "pawn-drop-mate-file"])
def test_push_move_accepts_what_completion_accepts(sfen):
    b = Board(sfen)
    for v in range(1 << 16):
        m = Move(v)
        try:
            expected = b.move32_from_move(m)
        except ValueError:
            expected = None
        if expected is not None and not b.is_legal_move32(expected):
            expected = None
        if expected is None:
            with pytest.raises(ValueError, match="^illegal move$"):
                b.push_move(m)
            assert b.to_sfen() == sfen
        else:
            assert b.push_move(m) == expected
            assert b.pop() == expected


def test_copy_is_deep(exchange):
    for c in (exchange.copy(), copy.copy(exchange)):
        assert isinstance(c, Board) and c is not exchange
        assert snapshot(c) == snapshot(exchange)
        c.push_usi("B*5e")
        assert exchange.to_sfen() == EXCHANGE
        # The copy carries the whole history: undo works on it alone.
        assert [c.pop().to_usi() for _ in range(5)] == ["B*5e", "3a2b", "8h2b+", "3c3d", "7g7f"]
        assert c.to_sfen() == STARTPOS and c.pop() is None
        assert exchange.to_sfen() == EXCHANGE and exchange.last_move().to_usi() == "3a2b"
    c = exchange.copy()
    exchange.pop()
    assert c.to_sfen() == EXCHANGE and c.last_move().to_usi() == "3a2b"


@pytest.mark.parametrize("seed", [1, 5])
def test_long_random_game_unwinds_to_its_start(seed):
    rng = random.Random(seed)
    b = Board()
    history = []
    while len(history) < 400:
        moves = b.legal_moves()
        if not moves:
            break
        text = rng.choice(moves).to_usi()
        history.append((snapshot(b), text))
        played = b.push_usi(text)
        assert played.to_usi() == text and b.last_move() == played
        assert b.game_ply == len(history) + 1
    assert len(history) >= 250, "the playout ended early; pick another seed"
    while history:
        before, text = history.pop()
        assert b.pop().to_usi() == text
        assert snapshot(b) == before
    assert b.to_sfen() == STARTPOS and b.pop() is None


def test_past_the_reserved_states():
    # 200 plies of king walks, beyond the 128 reserved states, then all undone.
    b = Board()
    start = b.zobrist_hash()
    played = []
    for i in range(200):
        played.append(b.push_usi(["5i5h", "5a5b", "5h5i", "5b5a"][i % 4]))
        if i % 4 == 3:
            assert b.zobrist_hash() == start
    assert b.game_ply == 201 and b.to_sfen() == STARTPOS[:-1] + "201"
    for m in reversed(played):
        b.undo_move32(m)
    assert b.to_sfen() == STARTPOS and b.last_move() is None


# ---------------------------------------------------------------------------
# Queries

OUT_OF_RANGE = [Move(v << 7).from_sq for v in (82, 100, 127)]


def test_piece_on_and_empty_squares():
    b = Board(MIDDLE)
    assert b.piece_on(sq("6c")) == Piece.from_usi("+B") and not b.is_square_empty(sq("6c"))
    assert b.piece_on(sq("5e")) == Piece(0) and b.is_square_empty(sq("5e"))
    assert b.piece_on(Square.NONE) == Piece(0) and b.is_square_empty(Square.NONE)
    state = b.to_position_state()
    assert [b.piece_on(Square(s)) for s in range(81)] == state.board


@pytest.mark.parametrize("square", OUT_OF_RANGE, ids=lambda s: str(s.value))
def test_square_codes_beyond_the_board_are_refused(square):
    b = Board(MIDDLE)
    calls = [
        lambda: b.piece_on(square),
        lambda: b.is_square_empty(square),
        lambda: b.attackers_to(square, b.pieces()),
        lambda: b.attackers_to_color(Color.BLACK, square, b.pieces()),
        lambda: b.attackers_to_color_current(Color.WHITE, square),
        lambda: b.is_attacked_by(square, Color.BLACK),
    ]
    for call in calls:
        with pytest.raises(ValueError):
            call()
    assert b.to_sfen() == MIDDLE


def test_piece_sets_match_the_squares():
    b = Board(MIDDLE)
    board = [int(p) for p in b.to_position_state().board]

    def where(test):
        return {s for s, p in enumerate(board) if p and test(p)}

    assert squares(b.pieces()) == where(lambda p: True)
    assert squares(b.empties()) == set(range(81)) - where(lambda p: True)
    for color in (Color.BLACK, Color.WHITE):
        assert squares(b.pieces_by_color(color)) == where(lambda p: p >> 4 == color.value)
    for t in range(1, 15):
        pt = PieceType(t)
        assert squares(b.pieces_by_type(pt)) == where(lambda p: p & 15 == t), pt
        for color in (Color.BLACK, Color.WHITE):
            assert squares(b.pieces_for(pt, color)) == where(lambda p: p == t | color.value << 4), pt
    assert squares(b.golds()) == where(lambda p: p & 15 in (7, 9, 10, 11, 12))
    assert squares(b.bishop_horse()) == where(lambda p: p & 15 in (5, 13))
    assert squares(b.rook_dragon()) == where(lambda p: p & 15 in (6, 14))
    assert (b.king_square(Color.BLACK), b.king_square(Color.WHITE)) == (sq("5i"), sq("4a"))
    assert Board(f"{EMPTY} b - 1").king_square(Color.BLACK) == Square.NONE
    black, white = b.hand(Color.BLACK), b.hand(Color.WHITE)
    assert [black.count(PieceType(t)) for t in range(1, 8)] == [0, 0, 0, 1, 0, 1, 1]
    assert [white.count(PieceType(t)) for t in range(1, 8)] == [3, 0, 0, 0, 1, 0, 0]
    assert b.turn == Color.WHITE and b.game_ply == 40


def test_attack_queries():
    # The rook on 5a checks; the lance on 4a covers file 4.
    b = Board("k3rl3/9/9/9/9/9/9/9/4K4 b - 1")
    assert b.is_in_check() and not Board().is_in_check()
    assert squares(b.attackers_to_color_current(Color.WHITE, sq("5i"))) == {sq("5a").value}
    assert squares(b.attackers_to(sq("5h"), b.pieces())) == {sq("5a").value, sq("5i").value}
    assert squares(b.attackers_to(Square.NONE, b.pieces())) == set()
    # Under an occupancy with a blocker on 5e the rook no longer reaches 5i.
    blocked = Bitboard.from_square(sq("5e"))
    assert squares(b.attackers_to_color(Color.WHITE, sq("5i"), blocked)) == set()
    assert squares(b.attackers_to_color(Color.WHITE, sq("5d"), blocked)) == {sq("5a").value}
    assert b.is_attacked_by(sq("4i"), Color.WHITE) and not b.is_attacked_by(sq("6i"), Color.WHITE)
    assert not b.is_attacked_by(Square.NONE, Color.WHITE)
    assert squares(b.attacks_by(Color.WHITE, PieceType.LANCE)) == {sq(f"4{r}").value for r in "bcdefghi"}
    assert squares(b.attacks_by(Color.BLACK, PieceType.KING)) == {sq(s).value for s in ("4h", "5h", "6h", "4i", "6i")}


# ---------------------------------------------------------------------------
# Thread binding

def test_use_from_another_thread_is_refused(exchange):
    before = snapshot(exchange)
    calls = {
        "turn": lambda: exchange.turn,
        "to_sfen": exchange.to_sfen,
        "push_usi": lambda: exchange.push_usi("B*5e"),
        "pop": exchange.pop,
        "copy": exchange.copy,
    }
    errors = {}

    def run():
        for name, call in calls.items():
            try:
                call()
            except Exception as e:  # noqa: BLE001 - the type is checked below
                errors[name] = e

    t = threading.Thread(target=run)
    t.start()
    t.join()
    assert set(errors) == set(calls)
    assert all(type(e) is RuntimeError for e in errors.values()), errors
    assert snapshot(exchange) == before
    assert exchange.push_usi("B*5e").to_usi() == "B*5e"


RELEASE_SCRIPT = textwrap.dedent("""
    import sys, threading
    from zelkor import Board
    seen = []
    if sys.argv[1] == "hook":
        sys.unraisablehook = lambda u: seen.append((type(u.exc_value).__name__, str(u.exc_value)))
    box = [Board()]
    box[0].push_usi("7g7f")
    t = threading.Thread(target=box.pop)
    t.start()
    t.join()
    print(len(seen), seen[0][0] if seen else "", Board().push_usi("2g2f"), flush=True)
""")


def run_release(mode):
    # Run beside the imported package, so that "-c" (which puts the working
    # directory first on the path) finds the same zelkor. The position left
    # behind is what this test expects, so a leak checker must not fail it.
    root = os.path.dirname(os.path.dirname(zelkor.__file__))
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    env = dict(os.environ, PYTHONPATH=root, ASAN_OPTIONS=asan)
    return subprocess.run([sys.executable, "-c", RELEASE_SCRIPT, mode], capture_output=True, text=True,
                          timeout=60, env=env, cwd=root)


def test_release_on_another_thread_reports_through_the_hook():
    done = run_release("hook")
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.split() == ["1", "RuntimeError", "2g2f"]


def test_release_on_another_thread_with_the_default_hook():
    done = run_release("default")
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.split() == ["0", "2g2f"]
    assert done.stderr.count("RuntimeError") == 1

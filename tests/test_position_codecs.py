"""HuffmanCodedPos and PackedSfen through the Board: round trips, decode
errors on crafted streams, and what a failed call leaves behind."""

import random

import pytest

from zelkor import Board, Color, Piece, PieceType, PositionState, Square

HANDICAP = "lnsgkgsnl/1r7/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"
FEW_PIECES = "4k4/9/4P4/9/9/9/9/9/4K4 b 2r2b4g4s4n4l17p 1"


def stream(*fields):
    """32 bytes from (value, width) fields and bit strings, least significant bit first."""
    bits = []
    for f in fields:
        if isinstance(f, str):
            bits += [int(b) for b in f]
        else:
            value, width = f
            bits += [value >> i & 1 for i in range(width)]
    assert len(bits) <= 256
    bits += [0] * (256 - len(bits))
    return bytes(sum(bits[8 * i + j] << j for j in range(8)) for i in range(32))


def header(black_king, white_king, side=0):
    return [(side, 1), (black_king, 7), (white_king, 7)]


def sfen_without_ply(board):
    return board.to_sfen().rsplit(" ", 1)[0]


@pytest.mark.parametrize("start", [None, HANDICAP, FEW_PIECES])
def test_round_trips_over_playouts(start):
    rng = random.Random(11)
    board = Board(start)
    for ply in range(150):
        hcp, psfen = board.to_hcp(), board.to_packed_sfen()
        assert hcp[:2] == psfen[:2] and (hcp[1] & 0x7F) == (psfen[1] & 0x7F)  # the shared 15-bit header
        copy = Board()
        copy.set_hcp(hcp, game_ply=ply)
        assert sfen_without_ply(copy) == sfen_without_ply(board) and copy.game_ply == ply
        assert copy.zobrist_hash() == board.zobrist_hash() and copy.to_hcp() == hcp
        copy.set_packed_sfen(psfen)
        assert sfen_without_ply(copy) == sfen_without_ply(board) and copy.game_ply == 1
        assert copy.zobrist_hash() == board.zobrist_hash() and copy.to_packed_sfen() == psfen
        legal = board.legal_moves()
        if not legal:
            break
        board.push_move(rng.choice(legal))


def test_the_two_codes_differ():
    board = Board()
    assert board.to_hcp() != board.to_packed_sfen()
    other = Board()
    other.set_packed_sfen(board.to_hcp())
    assert other.to_sfen() != board.to_sfen()


# Four black rooks on squares 2..5 (the same codes in both formats), filled
# up with box pawns and a box lance: more rooks than a hand could count.
FOUR_ROOKS = stream(*header(0, 1), "11111100" * 4, "0" * 75, "010" * 43, "10010")

HCP_ERRORS = [
    (stream(*header(81, 100)), "invalid king square in HuffmanCodedPos: 81"),
    (stream(*header(127, 0)), "invalid king square in HuffmanCodedPos: 127"),
    (stream(*header(0, 100)), "invalid king square in HuffmanCodedPos: 100"),
    # Both kings on square 0, 80 empty squares, 53 black pawns in hand and two bits that end inside a code.
    (bytes(32), "invalid huffman cursor"),
    (stream(*header(0, 1), "0" * 79, "011", "00000"), "invalid huffman piece code"),
    (stream(*header(0, 1), "0" * 79, "1111011", "0"), "invalid huffman piece code"),
    # 54 black pawns in hand do not fit the hand's pawn count.
    (stream(*header(0, 1), "0" * 79, "000" * 54), "invalid huffman piece code"),
    (FOUR_ROOKS, "invalid huffman piece code"),
]

PACKED_SFEN_ERRORS = [
    (bytes(32), "InvalidCursor"),
    (stream(*header(0, 1), "0" * 78, "1111"), "InvalidCursor"),  # the last square's code runs past the end
    (stream(*header(0, 1), "0" * 79, "000" * 54), "InvalidPieceCode"),
    (FOUR_ROOKS, "InvalidPieceCode"),
]


@pytest.mark.parametrize("setter, data, message",
                         [("set_hcp", *e) for e in HCP_ERRORS] + [("set_packed_sfen", *e) for e in PACKED_SFEN_ERRORS])
def test_decode_errors_leave_the_board_as_it_was(setter, data, message):
    board = Board()
    board.push_usi("7g7f")
    before = (board.to_sfen(), board.zobrist_hash())
    with pytest.raises(ValueError) as err:
        getattr(board, setter)(data)
    assert str(err.value) == message
    assert (board.to_sfen(), board.zobrist_hash()) == before
    assert board.pop().to_usi() == "7g7f"  # the history survived too


@pytest.mark.parametrize(
    "setter, box_pawn, black_pawn",
    [("set_hcp", "010", "000"), ("set_packed_sfen", "010", "000")],
)
def test_box_codes_are_read_and_dropped(setter, box_pawn, black_pawn):
    board = Board()
    getattr(board, setter)(stream(*header(0, 1), "0" * 79, box_pawn * 53, black_pawn))
    assert board.to_sfen() == "8K/8k/9/9/9/9/9/9/9 b P 1"


@pytest.mark.parametrize(
    "data, sfen",
    [
        # No black king, the white king on 1b; then 52 box pawns and a box lance fill the stream exactly.
        (stream(*header(81, 1), "0" * 80, "010" * 52, "10010"), "9/8k/9/9/9/9/9/9/9 b - 1"),
        # No king at all: every one of the 81 squares is coded.
        (stream(*header(127, 127), "0" * 81, "010" * 50, "10010" * 2), "9/9/9/9/9/9/9/9/9 b - 1"),
    ],
)
def test_packed_sfen_king_fields_beyond_the_board_mean_no_king(data, sfen):
    board = Board()
    board.set_packed_sfen(data)
    assert board.to_sfen() == sfen and board.king_square(Color.BLACK).value == 81


def board_of(sfen, raw_pieces=()):
    """The position of `sfen` with the given squares holding raw piece codes."""
    state = PositionState(sfen)
    for square, code in raw_pieces:
        state.set_piece(Square.from_usi(square), Piece(code))
    board = Board()
    board.set_position_state(state)
    return board


@pytest.mark.parametrize("method, name", [("to_hcp", "HuffmanCodedPos"), ("to_packed_sfen", "PackedSfen")])
@pytest.mark.parametrize(
    "sfen, raw_pieces, reason",
    [
        ("4k4/9/9/9/9/9/9/9/9 b - 1", (), "a king is missing"),
        ("4k4/9/9/9/9/9/9/9/4K4 b 19P 1", (), "more pieces than a game has"),
        ("4k4/9/9/9/9/9/9/9/B3K4 b 2B 1", (), "more pieces than a game has"),
        # Codes that name no piece have no code of their own: one such square
        # used to give bytes that do not decode, two a different position.
        ("8k/9/9/9/9/9/9/9/K8 b - 1", [("5e", 15)], "piece code 15 on square 5e names no piece"),
        ("8k/9/9/9/9/9/9/9/K8 b - 1", [("5f", 31), ("5e", 15)], "piece code 15 on square 5e names no piece"),
        ("8k/9/9/9/9/9/9/9/K8 b - 1", [("2b", 31)], "piece code 31 on square 2b names no piece"),
    ],
)
def test_positions_that_do_not_fit(method, name, sfen, raw_pieces, reason):
    board = board_of(sfen, raw_pieces)
    with pytest.raises(ValueError) as err:
        getattr(board, method)()
    assert str(err.value) == f"cannot encode position as {name}: {reason}"
    out = bytearray(32)
    with pytest.raises(ValueError):
        getattr(board, method)(out=out)
    assert out == bytearray(32)
    with pytest.raises(ValueError) as err:
        board.to_hcpe(game_result=0) if method == "to_hcp" else board.to_psv()
    assert str(err.value) == f"cannot encode position as {name}: {reason}"


def test_set_hcp_of_a_white_to_move_stream_keeps_promoted_pieces():
    board = Board("l3k3l/9/9/9/4+B4/9/9/9/L3K2+rL w GSp 40")
    data = board.to_hcp()
    copy = Board()
    copy.set_hcp(data, game_ply=40)
    assert copy.to_sfen() == board.to_sfen()
    assert copy.hand(Color.BLACK).count(PieceType.GOLD) == 1

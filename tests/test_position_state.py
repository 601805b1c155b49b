"""PositionState: the editable snapshot, its SFEN reader and writer."""

import copy
import operator

import pytest

from zelkor import Color, Hand, Piece, PieceType, PositionState, Square

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
START_PLACEMENT = STARTPOS.split()[0]
EMPTY = "9/9/9/9/9/9/9/9/9"


def hand_of(**counts):
    h = Hand()
    for name, n in counts.items():
        h.add(getattr(PieceType, name), n)
    return h


def test_default_state():
    s = PositionState()
    assert s == PositionState(None)
    assert s.board == [Piece(0)] * 81
    assert [h.value for h in s.hands] == [0, 0]
    assert (s.side_to_move, s.ply) == (Color.BLACK, 1)
    assert s.to_sfen() == f"{EMPTY} b - 1"
    assert repr(s) == f'PositionState(side_to_move=Black, ply=1, sfen="{EMPTY} b - 1")'


def test_start_position_round_trip():
    s = PositionState(STARTPOS)
    assert PositionState.from_sfen(STARTPOS) == s
    assert s.to_sfen() == s.to_sfen(include_ply=True) == STARTPOS
    assert s.to_sfen(include_ply=False) == STARTPOS[:-2]
    assert repr(s) == f'PositionState(side_to_move=Black, ply=1, sfen="{STARTPOS}")'
    # Square 0 is 1a, square 80 is 9i.
    assert (s.board[0], s.board[8], s.board[72], s.board[80]) == (
        Piece.from_usi("l"), Piece.from_usi("L"), Piece.from_usi("l"), Piece.from_usi("L"))
    assert s.piece_on(Square.from_usi("5i")) == Piece.from_usi("K")
    assert s.piece_on(Square.from_usi("8b")) == Piece.from_usi("r")


# SFEN text read -> SFEN text written (with its ply), or the expected ply.
ACCEPTED = [
    ("no-ply-is-zero", f"{START_PLACEMENT} b -", f"{START_PLACEMENT} b - 0"),
    ("plus-ply", f"{START_PLACEMENT} b - +7", f"{START_PLACEMENT} b - 7"),
    ("max-ply", f"{START_PLACEMENT} w - 65535", f"{START_PLACEMENT} w - 65535"),
    ("leading-zeros-ply", f"{EMPTY} b - 007", f"{EMPTY} b - 7"),
    ("extra-fields-ignored", f"{EMPTY} b - 3 moves 7g7f", f"{EMPTY} b - 3"),
    ("surrounding-white-space", f" \t{EMPTY}\n b   -  2 \n", f"{EMPTY} b - 2"),
    ("unicode-white-space", f"{EMPTY}\u3000w\u00a0-\u20035", f"{EMPTY} w - 5"),
    ("counts-per-color", f"{EMPTY} b 2P3p 1", f"{EMPTY} b 2P3p 1"),
    ("zero-count-adds-nothing", f"{EMPTY} b 0G 1", f"{EMPTY} b - 1"),
    ("trailing-digits-ignored", f"{EMPTY} b P12 1", f"{EMPTY} b P 1"),
    ("beyond-real-maximum", f"{EMPTY} b 20P 1", f"{EMPTY} b 20P 1"),
    ("full-hand-fields", f"{EMPTY} b 3R3B7G7S7N7L31P 1", f"{EMPTY} b 3R3B7G7S7N7L31P 1"),
    ("repeated-letters-add-up", f"{EMPTY} b PP2P 1", f"{EMPTY} b 4P 1"),
    ("hand-written-in-fixed-order", f"{EMPTY} w pl2nsgbrPLNSGBR2R 1", f"{EMPTY} w 3RBGSNLPrbgs2nlp 1"),
    ("promoted-pieces", "+P+L+N+S+B+R+p+l+n/+s+b+r6/9/9/9/9/9/9/9 b - 1",
     "+P+L+N+S+B+R+p+l+n/+s+b+r6/9/9/9/9/9/9/9 b - 1"),
    ("runs-merge-when-written", "111111111/9/9/9/9/9/9/9/9 b - 1", f"{EMPTY} b - 1"),
    ("no-king-and-dead-pieces", "PPPPPPPPP/NNNNNNNNN/9/9/9/9/9/9/9 b - 1",
     "PPPPPPPPP/NNNNNNNNN/9/9/9/9/9/9/9 b - 1"),
]


@pytest.mark.parametrize("text, written", [c[1:] for c in ACCEPTED], ids=[c[0] for c in ACCEPTED])
def test_sfen_accepted(text, written):
    s = PositionState(text)
    assert s.to_sfen() == written
    assert PositionState(written) == s


def test_hand_field_counts():
    s = PositionState(f"{EMPTY} b 2P3pRg 1")
    black, white = s.hands
    assert (black.count(PieceType.PAWN), black.count(PieceType.ROOK), black.count(PieceType.GOLD)) == (2, 1, 0)
    assert (white.count(PieceType.PAWN), white.count(PieceType.GOLD), white.count(PieceType.ROOK)) == (3, 1, 0)


# SFEN text -> the exact error text.
REJECTED = [
    ("empty", "", "missing field: Placement"),
    ("blank", " \t\n", "missing field: Placement"),
    ("one-field", EMPTY, "missing field: Turn"),
    ("two-fields", f"{EMPTY} b", "missing field: Hand"),
    ("field-count-before-placement", "xyz b", "missing field: Hand"),
    ("ten-squares-in-rank", f"lnsgkgsnl1/{START_PLACEMENT[10:]} b - 1", "invalid square"),
    ("skip-past-file-1", "55/9/9/9/9/9/9/9/9 b - 1", "invalid square"),
    ("slash-on-short-rank", "8/9/9/9/9/9/9/9/9 b - 1", "invalid square"),
    ("short-last-rank", "9/9/9/9/9/9/9/9/8 b - 1", "invalid square"),
    ("eight-ranks", "9/9/9/9/9/9/9/9 b - 1", "invalid square"),
    ("ten-ranks", "9/9/9/9/9/9/9/9/9/9 b - 1", "invalid square"),
    ("slash-after-ninth-rank", "9/9/9/9/9/9/9/9/9/ b - 1", "invalid square"),
    ("full-rank-checked-before-letter", "9x/9/9/9/9/9/9/9/9 b - 1", "invalid square"),
    ("full-rank-checked-before-plus", "9+/9/9/9/9/9/9/9/9 b - 1", "invalid square"),
    ("full-rank-checked-before-non-ascii", "9\u00e9/9/9/9/9/9/9/9/9 b - 1", "invalid square"),
    ("unknown-letter", "x8/9/9/9/9/9/9/9/9 b - 1", "invalid piece: 'x'"),
    ("zero", "09/9/9/9/9/9/9/9/9 b - 1", "invalid piece: '0'"),
    ("non-ascii-letter", "\u00e98/9/9/9/9/9/9/9/9 b - 1", "invalid piece: '\u00e9'"),
    ("promoted-king", "+k8/9/9/9/9/9/9/9/9 b - 1", "invalid piece: 'k'"),
    ("promoted-gold", "+G8/9/9/9/9/9/9/9/9 b - 1", "invalid piece: 'G'"),
    ("double-plus", "++p7/9/9/9/9/9/9/9/9 b - 1", "invalid piece: '+'"),
    ("plus-at-end", "9/9/9/9/9/9/9/9/8+ b - 1", "invalid piece: '+'"),
    ("turn-word", f"{START_PLACEMENT} black - 1", "invalid turn: 'b'"),
    ("turn-upper-case", f"{EMPTY} B - 1", "invalid turn: 'B'"),
    ("turn-unknown", f"{EMPTY} x - 1", "invalid turn: 'x'"),
    ("hand-dash-after-piece", f"{EMPTY} b P- 1", "invalid piece: '-'"),
    ("hand-king", f"{EMPTY} b K 1", "invalid piece: 'K'"),
    ("hand-promoted", f"{EMPTY} b +P 1", "invalid piece: '+'"),
    # A count beyond its hand field would spill into the next field.
    ("pawn-count-beyond-field", f"{EMPTY} b 32P 1", "invalid hand count for PieceType(1): 32"),
    ("lance-count-beyond-field", f"{EMPTY} b 8l 1", "invalid hand count for PieceType(2): 8"),
    ("rook-counts-add-up", f"{EMPTY} b 2RP2R 1", "invalid hand count for PieceType(6): 4"),
    ("absurd-count", f"{EMPTY} b 999999999999P 1", "invalid hand count for PieceType(1): 999999999999"),
    ("count-checked-before-ply", f"{EMPTY} b 4B x", "invalid hand count for PieceType(5): 4"),
    ("ply-negative", f"{EMPTY} b - -1", "invalid ply: invalid digit found in string"),
    ("ply-lone-plus", f"{EMPTY} b - +", "invalid ply: invalid digit found in string"),
    ("ply-lone-minus", f"{EMPTY} b - -", "invalid ply: invalid digit found in string"),
    ("ply-not-a-number", f"{EMPTY} b - 1x", "invalid ply: invalid digit found in string"),
    ("ply-too-large", f"{START_PLACEMENT} b - 65536", "invalid ply: number too large to fit in target type"),
    ("ply-far-too-large", f"{EMPTY} b - 99999999999999999999", "invalid ply: number too large to fit in target type"),
]


@pytest.mark.parametrize("text, message", [c[1:] for c in REJECTED], ids=[c[0] for c in REJECTED])
def test_sfen_rejected(text, message):
    for read in (PositionState, PositionState.from_sfen):
        with pytest.raises(ValueError) as err:
            read(text)
        assert str(err.value) == message


@pytest.mark.parametrize(
    "call, name",
    [
        (lambda: PositionState(1), "sfen"),
        (lambda: PositionState.from_sfen(None), "sfen"),
        (lambda: PositionState(STARTPOS.encode()), "sfen"),
        (lambda: PositionState().to_sfen(include_ply=1), "include_ply"),
        (lambda: PositionState().piece_on(0), "square"),
        (lambda: PositionState().set_piece(Square(0), 1), "piece"),
        (lambda: PositionState().hand(0), "color"),
        (lambda: PositionState().set_hand(Color.BLACK, 0), "hand"),
    ],
    ids=["ctor-int", "from-sfen-none", "ctor-bytes", "include-ply-int", "square-int", "piece-int", "color-int",
         "hand-int"],
)
def test_argument_types(call, name):
    with pytest.raises(TypeError, match=f"^argument '{name}': "):
        call()


def test_class_arguments_name_the_expected_class():
    with pytest.raises(TypeError) as err:
        PositionState().hand(0)
    assert str(err.value) == "argument 'color': 'int' object cannot be cast as 'Color'"


def test_editing_squares_and_hands():
    s = PositionState()
    # No check of the piece or of the position: two white kings and a dead pawn.
    for text, usi in (("1a", "P"), ("9i", "k"), ("5e", "k"), ("2b", "+r")):
        s.set_piece(Square.from_usi(text), Piece.from_usi(usi))
    s.set_hand(Color.WHITE, hand_of(GOLD=2, PAWN=1))
    s.side_to_move = Color.WHITE
    s.ply = 42
    assert s.to_sfen() == "8P/7+r1/9/9/4k4/9/9/9/k8 w 2gp 42"
    assert s.hand(Color.WHITE).value == s.hands[1].value == hand_of(GOLD=2, PAWN=1).value
    assert s.hand(Color.BLACK).is_empty()
    s.set_piece(Square.from_usi("5e"), Piece(0))
    assert s.piece_on(Square.from_usi("5e")) == Piece(0)


def test_writer_never_leaves_the_hand_field_blank():
    # 32 pawns carry out of the pawn field: the hand holds bits but no piece.
    s = PositionState()
    s.set_hand(Color.BLACK, hand_of(PAWN=32))
    assert s.hand(Color.BLACK).value == 0x20
    assert s.to_sfen() == f"{EMPTY} b - 1"
    assert PositionState(s.to_sfen()).ply == 1


def test_writer_marks_codes_without_a_piece():
    s = PositionState()
    s.set_piece(Square(0), Piece(15))
    s.set_piece(Square(80), Piece(31))
    assert s.to_sfen() == "8?/9/9/9/9/9/9/9/?8 b - 1"


@pytest.mark.parametrize("method", ["piece_on", "set_piece"])
def test_none_square_rejected(method):
    s = PositionState(STARTPOS)
    args = (Square.NONE,) if method == "piece_on" else (Square.NONE, Piece.from_usi("P"))
    with pytest.raises(ValueError, match="^square must be on board$"):
        getattr(s, method)(*args)
    assert s.to_sfen() == STARTPOS


@pytest.mark.parametrize(
    "value, error, message",
    [
        (65536, ValueError, "ply must fit in uint16 range (0..65535)"),
        (2**32 - 1, ValueError, "ply must fit in uint16 range (0..65535)"),
        (2**32, OverflowError, None),
        (-1, OverflowError, None),
        ("3", TypeError, None),
    ],
    ids=["65536", "u32-max", "beyond-u32", "negative", "str"],
)
def test_ply_setter_rejects(value, error, message):
    s = PositionState(STARTPOS)
    with pytest.raises(error) as err:
        s.ply = value
    if message:
        assert str(err.value) == message
    assert s.ply == 1


def test_ply_setter_range_ends():
    s = PositionState()
    for v in (0, 65535):
        s.ply = v
        assert s.ply == v and s.to_sfen().endswith(f" {v}")


def test_property_deletion_and_read_only():
    s = PositionState()
    for name in ("ply", "side_to_move"):
        with pytest.raises(AttributeError, match="^can't delete attribute$"):
            delattr(s, name)
    for name in ("board", "hands"):
        with pytest.raises(AttributeError):
            setattr(s, name, None)
    with pytest.raises(TypeError):
        s.side_to_move = 1


def test_returned_values_are_copies():
    s = PositionState(f"{START_PLACEMENT} b 2P 1")
    board = s.board
    board[0] = Piece(0)
    assert s.board[0] == Piece.from_usi("l")
    s.hands[0].add(PieceType.GOLD, 1)
    s.hand(Color.BLACK).add(PieceType.GOLD, 1)
    assert s.to_sfen().endswith(" b 2P 1")


def test_copy_is_independent():
    s = PositionState(STARTPOS)
    for c in (s.copy(), copy.copy(s)):
        assert c == s and c is not s
        c.set_piece(Square.from_usi("5e"), Piece.from_usi("B"))
        c.ply = 9
        c.side_to_move = Color.WHITE
        c.set_hand(Color.BLACK, hand_of(PAWN=1))
        assert s.to_sfen() == STARTPOS


def test_equality_covers_every_field():
    base = PositionState(f"{START_PLACEMENT} b P 5")
    assert base == PositionState(f"{START_PLACEMENT} b P 5")
    changes = {
        "square": lambda s: s.set_piece(Square.from_usi("5e"), Piece.from_usi("p")),
        "hand": lambda s: s.set_hand(Color.WHITE, hand_of(PAWN=1)),
        "side": lambda s: setattr(s, "side_to_move", Color.WHITE),
        "ply": lambda s: setattr(s, "ply", 6),
    }
    for name, change in changes.items():
        other = base.copy()
        change(other)
        assert other != base and not other == base, name
    assert base != STARTPOS and not base == None  # noqa: E711
    for op in (operator.lt, operator.le, operator.gt, operator.ge):
        with pytest.raises(TypeError, match="^PositionState only supports == and !=$"):
            op(base, base)
    with pytest.raises(TypeError):
        hash(base)

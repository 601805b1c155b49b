"""Move, Move32, MoveType and to_move."""

import pytest

from zelkor import Color, Move, Move32, MoveType, Piece, PieceType, Square, to_move

SPECIALS = {0: "none", 129: "null", 258: "resign", 387: "win", 516: ""}
SPECIAL_NAMES = {"MOVE_NONE": 0, "MOVE_NULL": 129, "MOVE_RESIGN": 258, "MOVE_WIN": 387, "MOVE_END": 516}
DROP_LETTERS = "?PLNSBRG"


def sq(text):
    return Square.from_usi(text).value


def square_text(s):
    return f"{s // 9 + 1}{'abcdefghi'[s % 9]}"


# A slow, obviously correct twin of the 16-bit move layout.
def ref_fields(v):
    to, src, drop, promo = v & 0x7F, v >> 7 & 0x7F, bool(v & 0x4000), bool(v & 0x8000)
    return to, src, drop, promo


def ref_is_normal(v):
    to, src, drop, _ = ref_fields(v)
    if v in SPECIALS or to > 80:
        return False
    return 1 <= src <= 7 if drop else src <= 80


def ref_to_usi(v):
    if v in SPECIALS:
        return SPECIALS[v]
    to, src, drop, promo = ref_fields(v)
    if drop and 1 <= src <= 7 and to <= 80:
        return f"{DROP_LETTERS[src]}*{square_text(to)}"
    if not drop and src <= 80 and to <= 80:
        return square_text(src) + square_text(to) + ("+" if promo else "")
    return ""


def ref_move_type(v):
    _, _, drop, promo = ref_fields(v)
    return 1 if promo and not drop else 2 if drop and not promo else 0


MOVE_TYPES = [MoveType.NORMAL, MoveType.PROMOTION, MoveType.DROP]


def test_every_move_value_against_reference():
    for v in range(1 << 16):
        m = Move(v)
        to, src, drop, promo = ref_fields(v)
        text = ref_to_usi(v)
        assert (m.value, int(m), hash(m)) == (v, v, v)
        assert m.to_usi() == str(m) == text, v
        assert repr(m) == f"Move({text})"
        assert (m.to_sq.value, m.from_sq.value) == (to, src)
        assert (m.is_drop(), m.is_promotion(), m.is_normal()) == (drop, promo, ref_is_normal(v)), v
        assert m.move_type == MOVE_TYPES[ref_move_type(v)], v
        dropped = m.dropped_piece_type
        assert (None if dropped is None else dropped.value) == (src if drop else None), v
        if m.is_normal() and not (drop and promo):
            assert Move.from_usi(text) == m, v


def test_move32_reads_its_low_half():
    for v in range(0, 1 << 16, 7):
        hi = (v * 40503) & 0xFFFF
        m32 = Move32(hi << 16 | v)
        m = Move(v)
        assert m32.to_usi() == str(m32) == m.to_usi()
        assert repr(m32) == f"Move32({m.to_usi()})"
        assert (m32.is_drop(), m32.is_promotion(), m32.is_normal()) == (m.is_drop(), m.is_promotion(), m.is_normal())
        assert (m32.to_sq, m32.from_sq, m32.move_type) == (m.to_sq, m.from_sq, m.move_type)
        assert repr(m32.dropped_piece_type) == repr(m.dropped_piece_type)
        assert m32.to_move() == m and isinstance(m32.to_move(), Move)
        assert m32.piece_after_move.value == hi & 0x1F


@pytest.mark.parametrize("cls", [Move, Move32], ids=lambda c: c.__name__)
@pytest.mark.parametrize("name, value", SPECIAL_NAMES.items())
def test_special_class_attributes(cls, name, value):
    special = getattr(cls, name)
    assert type(special) is cls and special.value == value
    assert str(special) == SPECIALS[value]
    assert not special.is_normal()


@pytest.mark.parametrize(
    "text, value",
    [
        ("7g7f", 60 << 7 | 59),
        ("7g7f+", 0x8000 | 60 << 7 | 59),
        ("7g7fq", 60 << 7 | 59),  # characters after the fourth are ignored, except a "+" in fifth place
        ("7g7f++", 0x8000 | 60 << 7 | 59),
        ("2b3c+", 0x8000 | 10 << 7 | 20),
        ("P*5e", 0x4000 | 1 << 7 | 40),
        ("G*1a", 0x4000 | 7 << 7),
        ("P*5e+", 0x4000 | 1 << 7 | 40),
        ("9i9i", 80 << 7 | 80),
        ("none", 0),
        ("null", 129),
        ("0000", 129),
        ("resign", 258),
        ("win", 387),
    ],
)
def test_move_from_usi(text, value):
    assert Move.from_usi(text).value == value
    assert Move.from_usi(usi=text).value == value


@pytest.mark.parametrize(
    "text",
    ["", "7g7", "p*5e", "K*5e", "+*5e", "P*5j", "P-5e", "7g7j", "0g7f", "7G7f", "Resign", "none ", " 7g7f", "７g7f",
     "P*"],
)
def test_move_from_usi_rejects(text):
    with pytest.raises(ValueError, match="^invalid USI move$"):
        Move.from_usi(text)


def test_drop_fields():
    m = Move.from_usi("P*5e")
    assert m.value == 16552
    assert m.from_sq == Square(1)  # the piece type code, read as a square
    assert m.dropped_piece_type == PieceType.PAWN
    assert m.move_type == MoveType.DROP and m.is_normal()
    assert Move.from_usi("7g7f").dropped_piece_type is None


@pytest.mark.parametrize("value, text", [(516, ""), (127, ""), (81 << 7 | 3, ""), (0x4000 | 8 << 7, "")])
def test_undecodable_values_have_empty_text(value, text):
    assert Move(value).to_usi() == text
    assert not Move(value).is_normal()


# ---------------------------------------------------------------------------
# Move32

def drop32(pt, to, color):
    return Move32(pt << 7 | to | 0x4000 | pt << 16 | color << 20)


@pytest.mark.parametrize(
    "move32, csa",
    [
        (Move32(sq("7g") << 7 | sq("7f") | 1 << 16), "7776FU"),
        (Move32(sq("2h") << 7 | sq("2c") | 14 << 16 | 0x8000), "2823RY"),
        (Move32(sq("3c") << 7 | sq("2b") | 29 << 16), "3322UM"),  # white horse: no color sign
        (drop32(5, sq("4e"), 0), "0045KA"),
        (drop32(7, sq("5b"), 0), "0052KI"),
        (drop32(7, sq("5b"), 1), "0052KI"),
        (Move32(Move.from_usi("G*5b").value), "0052KI"),  # drops name the dropped type
        (Move32(sq("5i") << 7 | sq("5h") | 8 << 16), "5958OU"),
        (Move32.from_usi("7g7f"), None),  # no piece after the move
        (Move32(sq("7g") << 7 | sq("7f") | 15 << 16), None),
        (Move32(sq("7g") << 7 | sq("7f") | 31 << 16), None),
        (Move32.MOVE_RESIGN, None),
        (Move32.MOVE_NONE, None),
        (Move32(127 | 1 << 16), None),
        (Move32(0x4000 | 8 << 7 | 40 | 8 << 16), None),
    ],
    ids=["pawn", "rook-promotes", "white-horse", "bishop-drop", "gold-drop", "white-gold-drop", "drop-without-piece",
         "king", "no-piece", "gold-like", "white-gold-like", "resign", "none", "bad-destination", "king-drop"],
)
def test_move32_to_csa(move32, csa):
    assert move32.to_csa() == csa


@pytest.mark.parametrize(
    "text, value",
    [("7g7f", 60 << 7 | 59), ("2b3c+", 0x8000 | 10 << 7 | 20), ("P*5e", 16552)],
)
def test_move32_from_usi(text, value):
    m = Move32.from_usi(text)
    assert m.value == value
    assert m.piece_after_move == Piece(0)


@pytest.mark.parametrize("text", ["0000", "none", "null", "resign", "win", "", "7g7", "K*5e"])
def test_move32_from_usi_rejects_specials_and_junk(text):
    with pytest.raises(ValueError, match="^invalid USI move$"):
        Move32.from_usi(text)


def test_piece_after_move():
    m = drop32(1, sq("5e"), 1)
    assert m.piece_after_move == Piece.from_usi("p")
    assert m.piece_after_move.color == Color.WHITE
    assert Move32(0xFFFFFFFF).piece_after_move.value == 31


@pytest.mark.parametrize(
    "cls, good, too_large",
    [(Move, 65535, 65536), (Move32, 2**32 - 1, 2**32)],
    ids=["Move", "Move32"],
)
def test_constructor_width(cls, good, too_large):
    assert cls(good).value == good
    assert cls(value=0).value == 0
    for bad in (too_large, -1):
        with pytest.raises(OverflowError):
            cls(bad)
    with pytest.raises(TypeError, match="^argument 'value': 'str' object cannot be interpreted as an integer$"):
        cls("7g7f")
    with pytest.raises(TypeError, match="missing 1 required positional argument: 'value'"):
        cls()


# ---------------------------------------------------------------------------
# MoveType

@pytest.mark.parametrize(
    "mt, code, text, rep",
    [
        (MoveType.NORMAL, 0, "normal", "MoveType.NORMAL"),
        (MoveType.PROMOTION, 1, "promotion", "MoveType.PROMOTION"),
        (MoveType.DROP, 2, "drop", "MoveType.DROP"),
    ],
    ids=str,
)
def test_move_type(mt, code, text, rep):
    assert (str(mt), repr(mt), hash(mt)) == (text, rep, code)
    assert (mt.is_normal(), mt.is_promotion(), mt.is_drop()) == (code == 0, code == 1, code == 2)


def test_move_type_constructor_and_missing_number_protocols():
    assert MoveType() == MoveType.NORMAL
    with pytest.raises(TypeError, match=r"takes 0 positional arguments but 1 was given"):
        MoveType(1)
    with pytest.raises(TypeError):
        int(MoveType.DROP)
    assert not hasattr(MoveType.DROP, "value")


# ---------------------------------------------------------------------------
# to_move

class SmallInt(int):
    pass


class WordyInt(int):
    def __str__(self):
        return "seven"


@pytest.mark.parametrize(
    "arg, value",
    [
        (Move(7739), 7739),
        (Move32(0xABCD0000 | 7739), 7739),
        (Move32(0xFFFF0000), 0),
        (0, 0),
        (65535, 65535),
        (SmallInt(300), 300),
        (-0, 0),
    ],
    ids=["Move", "Move32-high-half", "Move32-only-high-half", "zero", "max", "int-subclass", "minus-zero"],
)
def test_to_move(arg, value):
    m = to_move(arg)
    assert type(m) is Move and m.value == value
    assert to_move(move=arg) == m


def test_to_move_returns_a_new_object():
    m = Move(7739)
    assert to_move(m) is not m


@pytest.mark.parametrize(
    "arg, error, message",
    [
        (True, ValueError, "move must be an integer fitting in uint16 range"),
        (False, ValueError, "move must be an integer fitting in uint16 range"),
        (WordyInt(7), ValueError, "move must be an integer fitting in uint16 range"),
        (-1, ValueError, "move must fit in uint16 range"),
        (65536, ValueError, "move must fit in uint16 range"),
        (2**127 - 1, ValueError, "move must fit in uint16 range"),
        (-(2**127), ValueError, "move must fit in uint16 range"),
        (2**127, ValueError, "move must be an integer fitting in uint16 range"),  # beyond signed 128 bits
        (-(2**127) - 1, ValueError, "move must be an integer fitting in uint16 range"),
        (SmallInt(-5), ValueError, "move must fit in uint16 range"),
        ("7g7f", TypeError, "to_move() expects Move, Move32, or int"),
        ("", TypeError, "to_move() expects Move, Move32, or int"),
        (7739.0, TypeError, "to_move() expects Move, Move32, or int"),
        (None, TypeError, "to_move() expects Move, Move32, or int"),
        (Square(3), TypeError, "to_move() expects Move, Move32, or int"),
    ],
    ids=["True", "False", "int-with-wordy-text", "negative", "65536", "i128-max", "i128-min", "above-i128", "below-i128", "negative-subclass", "usi-str",
         "empty-str", "float", "None", "Square"],
)
def test_to_move_errors(arg, error, message):
    with pytest.raises(error) as err:
        to_move(arg)
    assert str(err.value) == message

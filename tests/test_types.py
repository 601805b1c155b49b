"""Color, PieceType, Piece and Square: codes, text forms, geometry and errors."""

import pytest

from zelkor import Color, Move, Piece, PieceType, Square

USI_LETTERS = ["?", "P", "L", "N", "S", "B", "R", "G", "K", "+P", "+L", "+N", "+S", "+B", "+R", "?"]


def square_text(s):
    return f"{s // 9 + 1}{'abcdefghi'[s % 9]}"


# ---------------------------------------------------------------------------
# Construction from a code, shared by the four one-byte classes.

@pytest.mark.parametrize(
    "cls, default, accepted, rejected, message",
    [
        (Color, 0, [0, 1], [-1, 2, 127, -128], "invalid color value"),
        (PieceType, 0, range(16), [-1, 16, 127], "invalid piece type value"),
        (Piece, 0, [0, *range(1, 16), *range(17, 32)], [-1, 16, 32, 48, 127], "invalid piece value"),
        (Square, 81, range(82), [-1, 82, 127, -128], "invalid square value"),
    ],
    ids=lambda v: v.__name__ if isinstance(v, type) else None,
)
def test_constructor_range(cls, default, accepted, rejected, message):
    assert cls(None).value == default
    for v in accepted:
        obj = cls(v)
        assert (obj.value, int(obj), hash(obj)) == (v, v, v)
        assert obj == v and v == obj and cls(value=v) == obj
    for v in rejected:
        with pytest.raises(ValueError, match=f"^{message}$"):
            cls(v)


@pytest.mark.parametrize("cls", [Color, PieceType, Piece, Square], ids=lambda c: c.__name__)
def test_constructor_outside_signed_byte_overflows(cls):
    for value in (128, -129, 2**64):
        with pytest.raises(OverflowError) as err:
            cls(value)
        assert not str(err.value).startswith("argument")


@pytest.mark.parametrize("cls", [Color, PieceType, Piece, Square], ids=lambda c: c.__name__)
def test_constructor_rejects_non_integers(cls):
    with pytest.raises(TypeError, match=r"^argument 'value': 'str' object cannot be interpreted as an integer$"):
        cls("1")
    with pytest.raises(TypeError, match=r"^argument 'value': 'float' object cannot be interpreted as an integer$"):
        cls(1.0)


PIECE_TYPE_NAMES = ["NO_PIECE_TYPE", "PAWN", "LANCE", "KNIGHT", "SILVER", "BISHOP", "ROOK", "GOLD", "KING",
                    "PRO_PAWN", "PRO_LANCE", "PRO_KNIGHT", "PRO_SILVER", "HORSE", "DRAGON", "GOLD_LIKE"]


def test_class_attributes():
    assert (Color.BLACK.value, Color.WHITE.value, Square.NONE.value) == (0, 1, 81)
    assert [getattr(PieceType, name).value for name in PIECE_TYPE_NAMES] == list(range(16))


@pytest.mark.parametrize("obj", [Color.WHITE, PieceType.PAWN, Piece(1), Square(0)], ids=repr)
def test_value_is_read_only(obj):
    with pytest.raises(AttributeError):
        obj.value = 0


# ---------------------------------------------------------------------------
# Color

@pytest.mark.parametrize(
    "text, expected",
    [("b", 0), ("black", 0), ("B", 0), ("Black", 0), ("BLACK", 0), ("w", 1), ("white", 1), ("W", 1), ("WHITE", 1)],
)
def test_color_from_usi(text, expected):
    assert Color.from_usi(text) == expected
    assert Color.from_usi(usi=text).value == expected


@pytest.mark.parametrize("text", ["x", "", " b", "blacK ", "sente", "X\x00Y", "Ｂ"])
def test_color_from_usi_error_keeps_the_text(text):
    with pytest.raises(ValueError) as err:
        Color.from_usi(text)
    assert str(err.value) == f"invalid color string: {text}"


def test_color_behaviour():
    black, white = Color.BLACK, Color.WHITE
    assert black.flip() == white and white.flip() == black
    assert (black.is_black(), black.is_white(), white.is_black(), white.is_white()) == (True, False, False, True)
    assert (str(black), str(white), repr(black), repr(white)) == ("Black", "White", "Color(Black)", "Color(White)")


# ---------------------------------------------------------------------------
# PieceType

def test_piece_type_against_table():
    for code in range(16):
        pt = PieceType(code)
        assert pt.to_usi() == str(pt) == USI_LETTERS[code]
        assert repr(pt) == f"PieceType({USI_LETTERS[code]})"
        assert pt.is_promotable() == (1 <= code <= 6), code
        assert pt.is_promoted() == (code >= 9), code
        assert pt.promote().value == (code | 8 if 1 <= code <= 6 else code)
        assert pt.demote().value == (code - 8 if 9 <= code <= 14 else code)
        if 1 <= code <= 14:
            assert PieceType.from_usi(USI_LETTERS[code]) == pt


@pytest.mark.parametrize(
    "pair",
    [(PieceType.GOLD, PieceType.GOLD), (PieceType.KING, PieceType.KING), (PieceType.PAWN, PieceType.PRO_PAWN)],
    ids=lambda p: str(p[0]),
)
def test_piece_type_promote_examples(pair):
    assert pair[0].promote() == pair[1]


def test_piece_type_demote_and_gold_like():
    assert PieceType.DRAGON.demote() == PieceType.ROOK
    assert PieceType.GOLD_LIKE.demote() == PieceType.GOLD_LIKE
    assert PieceType.GOLD_LIKE.is_promoted()


@pytest.mark.parametrize("text", ["p", "+p", "k", "", "?", "PP", "P ", " P", "+K", "+G", "+", "Ｐ"])
def test_piece_type_from_usi_rejects(text):
    with pytest.raises(ValueError) as err:
        PieceType.from_usi(text)
    assert str(err.value) == f"invalid piece type: {text}"


# ---------------------------------------------------------------------------
# Piece

def piece_text(code):
    if code == 0:
        return " "
    letters = USI_LETTERS[code & 15]
    return letters.lower() if code & 16 else letters


def test_piece_against_formulas():
    for code in [c for c in range(32) if c != 16]:
        p = Piece(code)
        pt = code & 15
        assert str(p) == piece_text(code)
        assert repr(p) == f"Piece({piece_text(code)})"
        assert p.color == (code >> 4) and isinstance(p.color, Color)
        assert p.piece_type == pt and isinstance(p.piece_type, PieceType)
        assert p.is_promoted() == (pt >= 9), code
        assert p.promote().value == (code + 8 if 1 <= pt <= 6 else code)
        assert p.unpromoted_piece().value == (code if pt == 8 else code & ~8)
        assert p.base_piece_type().value == (8 if pt == 8 else pt & 7)
        if pt != 15:
            assert Piece.from_usi(str(p)) == p


@pytest.mark.parametrize(
    "text, code",
    [
        (" ", 0),
        ("P", 1),
        ("+p", 25),
        ("k", 24),
        ("+R", 14),
        ("ſ", 20),  # LATIN SMALL LETTER LONG S: lower case, upper-cases to "S"
        ("+ſ", 28),
    ],
)
def test_piece_from_usi(text, code):
    assert Piece.from_usi(text).value == code


@pytest.mark.parametrize(
    "text, shown",
    [("x", "X"), ("+", "+"), ("", ""), ("+k", "+K"), ("+g", "+G"), ("++p", "++P"), ("  ", "  "), ("ß", "SS"),
     ("pp", "PP")],
)
def test_piece_from_usi_rejects_with_upper_cased_text(text, shown):
    with pytest.raises(ValueError) as err:
        Piece.from_usi(text)
    assert str(err.value) == f"invalid piece type: {shown}"


@pytest.mark.parametrize(
    "color, piece_type, code, text",
    [
        (Color.BLACK, PieceType.PAWN, 1, "P"),
        (Color.WHITE, PieceType.DRAGON, 30, "+r"),
        (Color.WHITE, PieceType.NO_PIECE_TYPE, 16, "?"),  # no check is made
        (Color.WHITE, PieceType.GOLD_LIKE, 31, "?"),
    ],
)
def test_piece_from_color_type(color, piece_type, code, text):
    p = Piece.from_color_type(color, piece_type)
    assert (p.value, str(p)) == (code, text)
    assert Piece.from_color_type(piece_type=piece_type, color=color) == p


@pytest.mark.parametrize(
    "args, message",
    [
        ((0, PieceType.PAWN), "argument 'color': 'int' object cannot be cast as 'Color'"),
        ((Color.BLACK, 1), "argument 'piece_type': 'int' object cannot be cast as 'PieceType'"),
        ((Color.BLACK, Piece(1)), "argument 'piece_type': 'Piece' object cannot be cast as 'PieceType'"),
        ((None, PieceType.PAWN), "argument 'color': 'NoneType' object cannot be cast as 'Color'"),
    ],
    ids=["int-color", "int-type", "piece-as-type", "none-color"],
)
def test_piece_from_color_type_rejects_other_classes(args, message):
    with pytest.raises(TypeError) as err:
        Piece.from_color_type(*args)
    assert str(err.value) == message


def test_piece_examples():
    white_dragon = Piece.from_usi("+r")
    assert white_dragon.base_piece_type() == PieceType.ROOK
    assert white_dragon.unpromoted_piece() == Piece.from_usi("r")
    assert Piece.from_usi("K").unpromoted_piece() == Piece.from_usi("K")
    assert Piece(0).color == Color.BLACK
    assert str(Piece.from_usi(" ")) == " " and repr(Piece(0)) == "Piece( )"


# ---------------------------------------------------------------------------
# Square

def test_board_squares_against_formulas():
    for code in range(81):
        sq = Square(code)
        f, r = code // 9, code % 9
        assert sq.to_usi() == str(sq) == square_text(code)
        assert repr(sq) == f"Square({square_text(code)})"
        assert (sq.file, sq.rank) == (f, r)
        assert sq.is_valid() and not sq.is_none()
        assert sq.mirror_file().value == 9 * (8 - f) + r
        assert sq.flip_side().value == 80 - code
        assert Square.from_usi(str(sq)) == sq
        assert Square.from_index(code) == sq


def test_square_none():
    none = Square.NONE
    assert (str(none), repr(none), none.to_usi()) == ("NONE", "Square(NONE)", "NONE")
    assert none.is_valid() and none.is_none()
    assert (none.file, none.rank) == (-1, -1)
    assert Square(81) == none and Square.from_usi("NONE") == none
    with pytest.raises(ValueError, match="^square index out of range$"):
        Square.from_index(81)


def test_squares_beyond_none_from_a_move_field():
    # A move's seven-bit source field can name codes no square has; they
    # have no coordinates, like NONE.
    for field in range(82, 128):
        sq = Move(field << 7).from_sq
        assert sq.value == field
        assert (str(sq), repr(sq)) == ("INVALID", "Square(INVALID)")
        assert not sq.is_valid() and not sq.is_none()
        assert (sq.file, sq.rank) == (-1, -1), field


@pytest.mark.parametrize(
    "text, message",
    [
        ("0a", "invalid file character: 0"),
        ("a1", "invalid file character: a"),
        ("1j", "invalid rank character: j"),
        ("10", "invalid rank character: 0"),
        ("1A", "invalid rank character: A"),
        ("none", "invalid square string: none"),
        ("", "invalid square string: "),
        ("1a ", "invalid square string: 1a "),
        ("7", "invalid square string: 7"),
        ("１a", "invalid square string: １a"),
    ],
)
def test_square_from_usi_errors(text, message):
    with pytest.raises(ValueError) as err:
        Square.from_usi(text)
    assert str(err.value) == message


def test_square_from_usi_rejects_one_two_byte_character():
    with pytest.raises(ValueError, match="^invalid (square string|file character|rank character): "):
        Square.from_usi("é")


@pytest.mark.parametrize(
    "text, code, mirrored, flipped",
    [("1a", 0, "9a", "9i"), ("9i", 80, "1i", "1a"), ("5e", 40, "5e", "5e"), ("7g", 60, "3g", "3c")],
)
def test_square_examples(text, code, mirrored, flipped):
    sq = Square.from_usi(text)
    assert sq.value == code
    assert str(sq.mirror_file()) == mirrored
    assert str(sq.flip_side()) == flipped


@pytest.mark.parametrize(
    "idx, error",
    [(81, ValueError), (2**64 - 1, ValueError), (-1, OverflowError), (2**64, OverflowError), ("1", TypeError)],
)
def test_square_from_index_errors(idx, error):
    with pytest.raises(error):
        Square.from_index(idx)

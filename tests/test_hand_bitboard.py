"""Hand (packed counts of pieces in hand) and Bitboard (sets of squares)."""

import random
import re

import pytest

from zelkor import Bitboard, Hand, PieceType, Square

# piece type, shift, field mask, maximum in a game
HAND_FIELDS = [
    (PieceType.PAWN, 0, 0x1F, 18),
    (PieceType.LANCE, 8, 0x7, 4),
    (PieceType.KNIGHT, 12, 0x7, 4),
    (PieceType.SILVER, 16, 0x7, 4),
    (PieceType.BISHOP, 20, 0x3, 2),
    (PieceType.ROOK, 24, 0x3, 2),
    (PieceType.GOLD, 28, 0x7, 4),
]
NON_HAND_TYPES = [PieceType(c) for c in (0, *range(8, 16))]

LOW_MASK = (1 << 63) - 1
HIGH_MASK = (1 << 18) - 1
ALL_PACKED = (1 << 81) - 1


# ---------------------------------------------------------------------------
# Hand

def test_empty_hand():
    for h in (Hand(), Hand.ZERO):
        assert h.is_empty() and h.value == int(h) == 0
        assert (str(h), repr(h)) == ("0x0", "Hand(0x0)")
        assert all(h.count(pt) == 0 for pt, *_ in HAND_FIELDS)


@pytest.mark.parametrize("pt, shift, mask, most", HAND_FIELDS, ids=lambda v: str(v) if isinstance(v, PieceType) else "")
def test_hand_fields(pt, shift, mask, most):
    h = Hand()
    assert h.add(pt, most) is None
    assert h.value == most << shift and h.count(pt) == most and not h.is_empty()
    assert all(h.count(other) == 0 for other, *_ in HAND_FIELDS if other != pt)
    h.sub(pt, None)  # None is one piece
    assert h.count(pt) == most - 1
    h.add(piece_type=pt, amount=None)
    h.sub(pt, most)
    assert h.is_empty()


def test_hand_mixed_counts_and_text():
    h = Hand()
    h.add(PieceType.PAWN, 2)
    h.add(PieceType.LANCE, 1)
    assert (h.value, str(h), repr(h)) == (0x102, "0x102", "Hand(0x102)")
    h.add(PieceType.ROOK, None)
    assert h.value == 0x1000102
    h.add(PieceType.GOLD, 4)
    assert str(h) == "0x41000102"
    assert [h.count(pt) for pt, *_ in HAND_FIELDS] == [2, 1, 0, 0, 0, 1, 4]


@pytest.mark.parametrize(
    "start, op, pt, amount, expected",
    [
        (0, "sub", PieceType.PAWN, 1, 0xFFFFFFFF),
        (0, "sub", PieceType.GOLD, 1, 0xF0000000),
        (0, "add", PieceType.GOLD, 16, 0),  # 16 * 0x10000000 wraps to 0
        (0, "add", PieceType.PAWN, 2**32 - 1, 0xFFFFFFFF),
        (3, "add", PieceType.PAWN, 2**32 - 1, 2),
        (0, "add", PieceType.ROOK, 4, 0x4000000),  # spills into the gap bits
    ],
    ids=["sub-empty-pawn", "sub-empty-gold", "gold-wraps", "max-amount", "max-amount-wraps", "rook-overflows-field"],
)
def test_hand_arithmetic_wraps_without_error(start, op, pt, amount, expected):
    h = Hand()
    h.add(PieceType.PAWN, start)
    getattr(h, op)(pt, amount)
    assert h.value == expected


@pytest.mark.parametrize("pt", NON_HAND_TYPES, ids=str)
def test_hand_rejects_non_hand_piece_types(pt):
    message = "^" + re.escape(f"piece type {pt.to_usi()} cannot be converted to a hand piece") + "$"
    h = Hand()
    h.add(PieceType.PAWN, 3)
    with pytest.raises(ValueError, match=message):
        h.count(pt)
    with pytest.raises(ValueError, match=message):
        h.add(pt, 1)
    with pytest.raises(ValueError, match=message):
        h.sub(pt, None)
    assert h.value == 3


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda h: h.count(1), TypeError, "argument 'piece_type': 'int' object cannot be cast as 'PieceType'"),
        (lambda h: h.add(Square(1), 1), TypeError, "argument 'piece_type': 'Square' object cannot be cast as 'PieceType'"),
        (lambda h: h.add(PieceType.PAWN, "1"), TypeError, "argument 'amount': 'str' object cannot be interpreted as an integer"),
        (lambda h: h.add(PieceType.PAWN, 1.0), TypeError, "argument 'amount': 'float' object cannot be interpreted as an integer"),
        (lambda h: h.add(PieceType.PAWN, -1), OverflowError, None),
        (lambda h: h.sub(PieceType.PAWN, 2**32), OverflowError, None),
    ],
    ids=["count-int", "add-square", "amount-str", "amount-float", "amount-negative", "amount-too-large"],
)
def test_hand_argument_errors(call, error, message):
    h = Hand()
    with pytest.raises(error) as err:
        call(h)
    if message is not None:
        assert str(err.value) == message
    else:
        assert not str(err.value).startswith("argument")
    assert h.is_empty()


def test_hand_amount_is_required():
    with pytest.raises(TypeError, match=r"missing 1 required positional argument: 'amount'"):
        Hand().add(PieceType.PAWN)


def test_hand_has_identity_comparison_only():
    a, b = Hand(), Hand()
    assert a != b and a == a
    assert a != 0
    with pytest.raises(TypeError):
        a < b


# ---------------------------------------------------------------------------
# Bitboard

def squares_of(packed):
    return [s for s in range(81) if packed >> s & 1]


def bitboard_of(squares):
    b = Bitboard()
    for s in squares:
        b.set(Square(s))
    return b


def reference_flip(packed):
    return sum(1 << (80 - s) for s in squares_of(packed))


def reference_mirror(packed):
    return sum(1 << (9 * (8 - s // 9) + s % 9) for s in squares_of(packed))


RANDOM_SETS = [sorted(random.Random(seed).sample(range(81), k)) for seed, k in enumerate([1, 3, 17, 40, 80])]


def test_constants():
    assert Bitboard().is_empty() and Bitboard().count() == 0
    assert Bitboard.EMPTY.parts == (0, 0) and Bitboard.EMPTY.packed == 0
    assert Bitboard.ALL.parts == (LOW_MASK, HIGH_MASK)
    assert Bitboard.ALL.packed == int(Bitboard.ALL) == ALL_PACKED
    assert Bitboard.ALL.count() == 81 and not Bitboard.ALL.is_empty()


def test_single_squares_map_to_their_bit():
    for s in range(81):
        b = Bitboard.from_square(Square(s))
        assert b.packed == int(b) == 1 << s, s
        assert b.parts == ((1 << s, 0) if s < 63 else (0, 1 << (s - 63))), s
        assert b.count() == 1 and b.test(Square(s))
        assert repr(b) == f"Bitboard({hex(1 << s)})"


@pytest.mark.parametrize(
    "low, high, parts",
    [
        (2**64 - 1, 2**64 - 1, (LOW_MASK, HIGH_MASK)),
        (1 << 63, 1 << 18, (0, 0)),
        (5, 1 << 17, (5, 1 << 17)),
    ],
    ids=["all-bits", "only-stray-bits", "in-range"],
)
def test_from_parts_drops_stray_bits(low, high, parts):
    b = Bitboard.from_parts(low, high)
    assert b.parts == parts
    assert b.packed == parts[0] | parts[1] << 63
    assert Bitboard.from_parts(high=high, low=low).parts == parts


@pytest.mark.parametrize(
    "args, error",
    [((-1, 0), OverflowError), ((0, 2**64), OverflowError), ((0, "0"), TypeError), ((1.0, 0), TypeError)],
    ids=["negative-low", "high-too-large", "str-high", "float-low"],
)
def test_from_parts_argument_errors(args, error):
    with pytest.raises(error) as err:
        Bitboard.from_parts(*args)
    name = "low" if args[0] != 0 else "high"
    assert str(err.value).startswith(f"argument '{name}': ") == (error is TypeError)


@pytest.mark.parametrize("squares", RANDOM_SETS, ids=lambda s: f"{len(s)}-squares")
def test_set_test_clear_against_reference(squares):
    b = bitboard_of(squares)
    packed = sum(1 << s for s in squares)
    assert (b.packed, b.count(), repr(b)) == (packed, len(squares), f"Bitboard({hex(packed)})")
    assert [s for s in range(81) if b.test(Square(s))] == squares
    assert b.flip_side().packed == reference_flip(packed)
    assert b.mirror_file().packed == reference_mirror(packed)
    assert b.packed == packed  # flip and mirror leave the receiver alone
    assert b.clear(Square(squares[0])) is None
    assert b.packed == packed & ~(1 << squares[0])


def test_set_and_clear_are_idempotent():
    b = Bitboard()
    sq = Square.from_usi("8a")  # square 63, the first bit of the high word
    b.set(sq)
    b.set(sq)
    assert b.parts == (0, 1)
    b.clear(sq)
    b.clear(sq)
    assert b.is_empty()


def test_pop_lsb_yields_squares_in_ascending_order():
    b = bitboard_of([70, 5])
    assert b.pop_lsb() == Square(5)
    assert b.packed == 1 << 70
    assert b.pop_lsb() == Square(70)
    assert b.pop_lsb() is None
    assert b.is_empty()
    full = Bitboard.from_parts(2**64 - 1, 2**64 - 1)
    assert [full.pop_lsb().value for _ in range(81)] == list(range(81))
    assert full.pop_lsb() is None


@pytest.mark.parametrize(
    "square, flipped, mirrored",
    [("1a", "9i", "9a"), ("5a", "5i", "5a"), ("5e", "5e", "5e"), ("8c", "2g", "2c"), ("7i", "3a", "3i")],
)
def test_flip_and_mirror_examples(square, flipped, mirrored):
    b = Bitboard.from_square(Square.from_usi(square))
    assert b.flip_side().packed == 1 << Square.from_usi(flipped).value
    assert b.mirror_file().packed == 1 << Square.from_usi(mirrored).value


def test_mirror_keeps_the_five_file():
    five_file = bitboard_of(range(36, 45))
    assert five_file.mirror_file().packed == five_file.packed


def test_diagram():
    b = bitboard_of([Square.from_usi(s).value for s in ("1a", "9a", "5e", "9i")])
    assert str(b) == (
        "Bitboard(\n"
        "  100000000\n"  # rank i
        "  000000000\n"
        "  000000000\n"
        "  000000000\n"
        "  000010000\n"  # rank e
        "  000000000\n"
        "  000000000\n"
        "  000000000\n"
        "  100000001\n"  # rank a
        ")"
    )
    assert str(Bitboard.from_square(Square(0))).endswith("\n  000000001\n)")


@pytest.mark.parametrize("method", ["test", "set", "clear"])
def test_square_arguments(method):
    b = bitboard_of([3])
    with pytest.raises(TypeError) as err:
        getattr(b, method)(3)
    assert str(err.value) == "argument 'square': 'int' object cannot be cast as 'Square'"
    with pytest.raises(ValueError, match="^square must be on board$"):
        getattr(b, method)(Square.NONE)
    assert b.packed == 1 << 3


def test_from_square_rejects_none():
    with pytest.raises(ValueError, match="^square must be on board$"):
        Bitboard.from_square(Square.NONE)
    with pytest.raises(TypeError, match="^argument 'square': 'int' object cannot be cast as 'Square'$"):
        Bitboard.from_square(0)


def test_bitboards_are_independent_values():
    a = Bitboard.from_square(Square(1))
    b = a.flip_side().flip_side()
    b.set(Square(2))
    assert a.packed == 1 << 1 and b.packed == 0b110
    assert a != Bitboard.from_square(Square(1))  # identity comparison only
    with pytest.raises(TypeError):
        a < b

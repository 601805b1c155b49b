"""AperyMove, AperyMove32 and their conversions from and to the library's moves."""

import random

import pytest

from zelkor import AperyMove, AperyMove32, Board, Move, Move32, MoveType, PieceType, Square

SPECIALS = [0, 129, 258, 387, 516]


# Obviously correct twins of the two layouts, field by field.
def ref_to_apery(m):
    if m in SPECIALS:
        return m
    to, src, drop, promo = m & 0x7F, m >> 7 & 0x7F, m >> 14 & 1, m >> 15
    if drop:
        src += 80
    return ((promo << 14) + (src << 7) + to) & 0xFFFF


def ref_from_apery(a):
    to, src, promo = a & 0x7F, a >> 7 & 0x7F, a >> 14 & 1
    if src >= 81:
        return (src - 80) << 7 | to | 0x4000
    return (a & 0x3FFF) | promo << 15


def test_every_16_bit_value_converts_like_the_reference():
    for v in range(1 << 16):
        assert Move(v).to_apery().value == ref_to_apery(v), v
        a = AperyMove(v)
        assert a.to_move().value == ref_from_apery(v), v
        src = v >> 7 & 0x7F
        assert a.is_drop() == (src >= 81)
        assert a.is_promotion() == bool(v & 0x4000)
        assert a.is_normal() == a.to_move().is_normal()
        assert a.to_usi() == str(a) == a.to_move().to_usi()


@pytest.mark.parametrize(
    "usi, apery, from_sq, dropped, move_type",
    [
        ("P*5e", (81 << 7) | 40, Square.NONE, PieceType.PAWN, MoveType.DROP),
        ("G*9i", (87 << 7) | 80, Square.NONE, PieceType.GOLD, MoveType.DROP),
        ("7g7f", (60 << 7) | 59, Square(60), None, MoveType.NORMAL),
        ("2b3c+", 0x4000 | (10 << 7) | 20, Square(10), None, MoveType.PROMOTION),
        ("resign", 258, Square(2), None, MoveType.NORMAL),
    ],
)
def test_worked_values(usi, apery, from_sq, dropped, move_type):
    a = AperyMove.from_usi(usi)
    assert a.value == int(a) == hash(a) == apery
    assert a.to_move() == Move.from_usi(usi) and Move.from_usi(usi).to_apery() == a
    assert a.to_usi() == usi and repr(a) == f"AperyMove({usi})"
    assert a.to_sq == Square(apery & 0x7F) and a.from_sq == from_sq
    assert a.dropped_piece_type == dropped and a.move_type == move_type
    a32 = AperyMove32(apery | 0x150000)
    assert a32.to_apery_move() == a and a32.to_usi() == usi and repr(a32) == f"AperyMove32({usi})"
    assert (a32.from_sq, a32.dropped_piece_type, a32.move_type) == (from_sq, dropped, move_type)


@pytest.mark.parametrize("text", ["", "7g7", "P*0e", "K*5e", "9j9i", "abc"])
def test_from_usi_rejects(text):
    with pytest.raises(ValueError, match="^invalid USI move$"):
        AperyMove.from_usi(text)


def test_move32_fields_in_the_start_position():
    board = Board()
    a = board.apery_move32_from_move(Move.from_usi("7g7f"))
    assert a.value == ((60 << 7) | 59) | 1 << 16
    assert (a.piece_type_before, a.captured_piece_type, a.piece_type_after) == (PieceType.PAWN, PieceType(0), PieceType.PAWN)
    assert not a.is_capture()
    assert Move32.from_usi("7g7f").to_apery(board) == a == board.apery_move32_from_move32(Move32.from_usi("7g7f"))
    # Drops and specials carry no piece types; no legality check is made.
    assert board.apery_move32_from_move(Move.from_usi("P*5e")).value == (81 << 7) | 40
    assert board.apery_move32_from_move(Move(258)).value == 258
    assert board.apery_move32_from_move(Move.from_usi("5e5d")).value == (40 << 7) | 39


def test_capture_records_the_type_without_color():
    board = Board("4k4/9/9/9/4+r4/9/9/9/4RK3 b - 1")
    a = board.apery_move32_from_move(Move.from_usi("5i5e+"))
    assert a.captured_piece_type == PieceType.DRAGON and a.value >> 20 == 14
    assert a.piece_type_before == PieceType.ROOK and a.piece_type_after == PieceType.DRAGON
    assert a.is_capture() and a.is_promotion()
    assert a.to_move32(board) == board.move32_from_move(Move.from_usi("5i5e+"))


@pytest.mark.parametrize(
    "value, before_after",
    [
        (0x4000 | (60 << 7) | 59 | 1 << 16, (PieceType.PAWN, PieceType.PRO_PAWN)),
        (0x4000 | (60 << 7) | 59 | 7 << 16, (PieceType.GOLD, PieceType.GOLD)),  # gold does not promote
        (0x4000 | (60 << 7) | 59 | 14 << 16, (PieceType.DRAGON, PieceType.DRAGON)),
        ((86 << 7) | 40, (PieceType(0), PieceType.ROOK)),
    ],
)
def test_piece_type_after(value, before_after):
    a = AperyMove32(value)
    assert (a.piece_type_before, a.piece_type_after) == before_after


@pytest.mark.parametrize("value", [258, 129, 0, (60 << 7) | 99, (95 << 7) | 40])
def test_to_move32_keeps_values_that_are_no_board_move(value):
    converted = AperyMove(value).to_move().value
    assert AperyMove32(value | 3 << 16).to_move32(Board()) == Move32(converted)


def test_to_move32_of_a_move_that_does_not_fit_is_zero():
    assert AperyMove32((50 << 7) | 49).to_move32(Board()) == Move32(0)  # 6f6e: empty origin


def test_round_trips_over_playouts():
    rng = random.Random(5)
    board = Board()
    for _ in range(400):
        legal = board.legal_moves_full()
        if not legal:
            board.reset()
            continue
        for m32 in legal:
            a = m32.to_apery(board)
            assert a.to_move32(board) == m32
            assert a.to_move() == m32.to_move()
            assert a.piece_type_after.value == m32.piece_after_move.value & 15
        board.push_move32(rng.choice(legal))


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: Move32(0).to_apery(0), "argument 'board': 'int' object cannot be cast as 'Board'"),
        (lambda: AperyMove32(0).to_move32(None), "argument 'board': 'NoneType' object cannot be cast as 'Board'"),
        (lambda: Board().apery_move32_from_move(Move32(0)), "argument 'mv': 'Move32' object cannot be cast as 'Move'"),
        (lambda: Board().apery_move32_from_move32(Move(0)), "argument 'mv': 'Move' object cannot be cast as 'Move32'"),
    ],
)
def test_argument_types(call, message):
    with pytest.raises(TypeError) as err:
        call()
    assert str(err.value) == message


@pytest.mark.parametrize("cls, bad", [(AperyMove, [65536, -1]), (AperyMove32, [2**32, -1])])
def test_constructor_range(cls, bad):
    for v in bad:
        with pytest.raises(OverflowError):
            cls(v)

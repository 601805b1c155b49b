"""Policy move labels: the labelling of moves, the compact numbering of the
structurally valid labels and the tables between them."""

import random

import pytest

import zelkor
from zelkor import (
    COMPACT_MOVE_LABEL_COUNT,
    COMPACT_TO_MOVE_LABEL,
    MOVE_LABEL_COUNT,
    MOVE_LABEL_TO_COMPACT,
    Board,
    Color,
    Move,
    Move32,
    compact_move_label,
    compact_move_label_to_move_label,
    is_structurally_valid_move_label,
    move_label,
    move_label_to_compact,
)

BLACK, WHITE = Color.BLACK, Color.WHITE
DROP, PROMOTION = 0x4000, 0x8000
SPECIAL_MOVES = [0, 129, 258, 387, 516]


def board_move(frm, to, promote=False):
    return (frm << 7) | to | (PROMOTION if promote else 0)


def drop(piece_type, to):
    return DROP | (piece_type << 7) | to


def label_or_none(move, turn):
    try:
        return move_label(move, turn)
    except ValueError:
        return None


# ---------------------------------------------------------------------------
# Labelling

@pytest.mark.parametrize(
    "usi, turn, label, valid",
    [
        ("7g7f", BLACK, 59, True),
        ("3c3d", WHITE, 59, True),  # the same pawn push seen from white's side
        ("8i7g", BLACK, 789, True),
        ("8i7g+", BLACK, 1599, False),  # a knight cannot promote landing on rank g
        ("P*5e", BLACK, 1660, True),
        ("G*9i", BLACK, 2186, True),
    ],
)
def test_worked_examples(usi, turn, label, valid):
    move = Move.from_usi(usi)
    for form in (move, Move32(move.value | (5 << 16)), move.value, usi):
        assert move_label(form, turn) == label
        assert move_label(move=form, turn=turn) == label
    assert is_structurally_valid_move_label(label) is valid
    assert compact_move_label(move, turn) == MOVE_LABEL_TO_COMPACT[label]
    assert (compact_move_label(move, turn) is None) is not valid


@pytest.mark.parametrize(
    "move",
    [
        *SPECIAL_MOVES,
        "null",
        Move.MOVE_NULL,
        board_move(60, 81),  # destination off the board
        board_move(81, 59),  # origin off the board
        board_move(127, 59, promote=True),
        drop(0, 40),  # no piece type
        drop(8, 40),  # a king is never dropped
        drop(127, 40),
        board_move(40, 40),  # a piece that stays where it is
        board_move(80, 80, promote=True),
    ],
    ids=repr,
)
@pytest.mark.parametrize("turn", [BLACK, WHITE], ids=str)
def test_moves_without_a_label(move, turn):
    with pytest.raises(ValueError) as err:
        move_label(move, turn)
    assert str(err.value) == "move cannot be encoded as a policy label"
    assert compact_move_label(move, turn) is None


def reference_label(move, turn):
    """The labelling written out plainly from the direction table."""
    to, field = move & 0x7F, (move >> 7) & 0x7F
    if move in SPECIAL_MOVES or to > 80:
        return None
    frame = (lambda s: 80 - s) if turn == WHITE else (lambda s: s)
    if move & DROP:
        return (20 + field - 1) * 81 + frame(to) if 1 <= field <= 7 else None
    if field > 80:
        return None
    t, o = frame(to), frame(field)
    df, dr = t // 9 - o // 9, t % 9 - o % 9
    if dr == -2 and df in (1, -1):
        direction = 8 if df == 1 else 9
    elif dr < 0:
        direction = 0 if df == 0 else 1 if df > 0 else 2
    elif dr == 0:
        direction = None if df == 0 else 3 if df > 0 else 4
    else:
        direction = 5 if df == 0 else 6 if df > 0 else 7
    if direction is None:
        return None
    return (direction + (10 if move & PROMOTION else 0)) * 81 + t


@pytest.mark.parametrize("turn", [BLACK, WHITE], ids=str)
def test_every_move_value_against_the_reference(turn):
    for value in range(1 << 16):
        assert label_or_none(value, turn) == reference_label(value, turn), hex(value)


# ---------------------------------------------------------------------------
# Validity and the compact numbering

VALID_PER_PLANE = [
    72, 64, 64, 72, 72, 72, 64, 64, 40, 40,
    27, 24, 24, 24, 24, 72, 49, 49, 24, 24,
    72, 72, 63, 81, 81, 81, 81,
]


def test_constants():
    assert (MOVE_LABEL_COUNT, COMPACT_MOVE_LABEL_COUNT) == (2187, 1496)
    assert len(MOVE_LABEL_TO_COMPACT) == MOVE_LABEL_COUNT and len(COMPACT_TO_MOVE_LABEL) == COMPACT_MOVE_LABEL_COUNT


def test_valid_labels_per_plane():
    counts = [sum(c is not None for c in MOVE_LABEL_TO_COMPACT[p * 81:(p + 1) * 81]) for p in range(27)]
    assert counts == VALID_PER_PLANE


def test_compact_tables_are_inverse_and_ordered():
    assert all(a < b for a, b in zip(COMPACT_TO_MOVE_LABEL, COMPACT_TO_MOVE_LABEL[1:]))
    assert [MOVE_LABEL_TO_COMPACT[label] for label in COMPACT_TO_MOVE_LABEL] == list(range(COMPACT_MOVE_LABEL_COUNT))
    assert sum(c is not None for c in MOVE_LABEL_TO_COMPACT) == COMPACT_MOVE_LABEL_COUNT


def test_functions_agree_with_the_lists():
    for label, compact in enumerate(MOVE_LABEL_TO_COMPACT):
        assert move_label_to_compact(label) == compact
        assert is_structurally_valid_move_label(label) is (compact is not None)
    for compact, label in enumerate(COMPACT_TO_MOVE_LABEL):
        assert compact_move_label_to_move_label(compact) == label
        assert move_label_to_compact(compact_move_label_to_move_label(compact)) == compact


@pytest.mark.parametrize(
    "function, arg, result",
    [
        (move_label_to_compact, 2186, 1495),
        (move_label_to_compact, 8, None),  # no piece moves forward onto rank i
        (move_label_to_compact, 0, 0),  # a gold steps forward onto rank a
        (compact_move_label_to_move_label, 1495, 2186),
        (is_structurally_valid_move_label, 8, False),
        (is_structurally_valid_move_label, 2186, True),
    ],
)
def test_table_lookups(function, arg, result):
    assert function(arg) == result
    assert function(label=arg) == result


# Pieces as (steps, slides), for black on an otherwise empty board.
GOLD_STEPS = [(0, -1), (1, -1), (-1, -1), (1, 0), (-1, 0), (0, 1)]
KING_STEPS = GOLD_STEPS + [(1, 1), (-1, 1)]
DIAGONALS = [(1, -1), (-1, -1), (1, 1), (-1, 1)]
ORTHOGONALS = [(0, -1), (1, 0), (-1, 0), (0, 1)]
PIECES = {  # name: (steps, slides, can promote)
    "pawn": ([(0, -1)], [], True),
    "lance": ([], [(0, -1)], True),
    "knight": ([(1, -2), (-1, -2)], [], True),
    "silver": ([(0, -1), (1, -1), (-1, -1), (1, 1), (-1, 1)], [], True),
    "bishop": ([], DIAGONALS, True),
    "rook": ([], ORTHOGONALS, True),
    "gold": (GOLD_STEPS, [], False),
    "king": (KING_STEPS, [], False),
    "horse": (ORTHOGONALS, DIAGONALS, False),
    "dragon": (DIAGONALS, ORTHOGONALS, False),
}
# The smallest rank index an unpromoted piece may land on, or a dropped piece
# stand on: below it the piece could never move again.
LOWEST_UNPROMOTED_RANK = {"pawn": 1, "lance": 1, "knight": 2}
LOWEST_DROP_RANK = {1: 1, 2: 1, 3: 2}


def reachable_labels():
    """Labels of every move some piece can make on an empty board."""
    labels = set()
    for name, (steps, slides, can_promote) in PIECES.items():
        for frm in range(81):
            f, r = divmod(frm, 9)
            targets = [(f + df, r + dr) for df, dr in steps]
            targets += [(f + k * df, r + k * dr) for df, dr in slides for k in range(1, 9)]
            for tf, tr in targets:
                if not (0 <= tf < 9 and 0 <= tr < 9):
                    continue
                to = tf * 9 + tr
                if tr >= LOWEST_UNPROMOTED_RANK.get(name, 0):
                    labels.add(move_label(board_move(frm, to), BLACK))
                if can_promote and (r <= 2 or tr <= 2):
                    labels.add(move_label(board_move(frm, to, promote=True), BLACK))
    for piece_type in range(1, 8):
        for to in range(81):
            if to % 9 >= LOWEST_DROP_RANK.get(piece_type, 0):
                labels.add(move_label(drop(piece_type, to), BLACK))
    return labels


def test_valid_labels_are_the_moves_pieces_can_make():
    assert reachable_labels() == {label for label, c in enumerate(MOVE_LABEL_TO_COMPACT) if c is not None}


# ---------------------------------------------------------------------------
# Moves of real games

def rotated(value):
    """The same move seen from the other side of the board."""
    to, field = value & 0x7F, (value >> 7) & 0x7F
    if not value & DROP:
        field = 80 - field
    return (value & (DROP | PROMOTION)) | (field << 7) | (80 - to)


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_every_legal_move_of_a_playout_has_a_valid_label(seed):
    rng = random.Random(seed)
    b = Board()
    seen = {"white": 0, "drop": 0, "promotion": 0}
    for _ in range(250):
        moves = b.legal_moves()
        if not moves:
            break
        turn = b.turn
        for m in moves:
            label = move_label(m, turn)
            compact = compact_move_label(m, turn)
            assert compact is not None, m.to_usi()
            assert compact_move_label_to_move_label(compact) == label
            if turn == WHITE:
                assert move_label(rotated(m.value), BLACK) == label, m.to_usi()
                seen["white"] += 1
            seen["drop"] += m.is_drop()
            seen["promotion"] += m.is_promotion()
        b.push_move(rng.choice(moves))
    assert all(seen.values()), seen


# ---------------------------------------------------------------------------
# Arguments

@pytest.mark.parametrize(
    "function, arg, error, message",
    [
        (move_label_to_compact, 2187, ValueError, "move label must be in 0..2187"),
        (is_structurally_valid_move_label, 2187, ValueError, "move label must be in 0..2187"),
        (is_structurally_valid_move_label, 65535, ValueError, "move label must be in 0..2187"),
        (compact_move_label_to_move_label, 1496, ValueError, "compact move label must be in 0..1496"),
        (move_label_to_compact, -1, OverflowError, "can't convert negative int to unsigned"),
        (compact_move_label_to_move_label, -1, OverflowError, "can't convert negative int to unsigned"),
        (is_structurally_valid_move_label, 65536, OverflowError, "int too big to convert"),
        (compact_move_label_to_move_label, 65536, OverflowError, "int too big to convert"),
        (move_label_to_compact, "1", TypeError, "argument 'label': 'str' object cannot be interpreted as an integer"),
        (is_structurally_valid_move_label, 1.0, TypeError,
         "argument 'label': 'float' object cannot be interpreted as an integer"),
        (compact_move_label_to_move_label, None, TypeError,
         "argument 'label': 'NoneType' object cannot be interpreted as an integer"),
    ],
)
def test_label_argument_errors(function, arg, error, message):
    with pytest.raises(error) as err:
        function(arg)
    assert str(err.value) == message


@pytest.mark.parametrize("function", [move_label, compact_move_label])
@pytest.mark.parametrize(
    "move, turn, error, message",
    [
        ("7g7f", 0, TypeError, "argument 'turn': 'int' object cannot be cast as 'Color'"),
        ("7g7f", None, TypeError, "argument 'turn': 'NoneType' object cannot be cast as 'Color'"),
        ("7g7z", BLACK, ValueError, "move must be valid USI move when passed as str"),
        (-1, BLACK, ValueError, "move must fit in uint16 range"),
        (65536, BLACK, ValueError, "move must fit in uint16 range"),
        (True, BLACK, ValueError, "move must be an integer fitting in uint16 range"),
        (1.0, BLACK, TypeError, "move must be Move, Move32, int, or USI str"),
        (None, WHITE, TypeError, "move must be Move, Move32, int, or USI str"),
    ],
)
def test_move_argument_errors(function, move, turn, error, message):
    with pytest.raises(error) as err:
        function(move, turn)
    assert str(err.value) == message


def test_module_lists_are_copies():
    to_compact, to_label = zelkor.MOVE_LABEL_TO_COMPACT, zelkor.COMPACT_TO_MOVE_LABEL
    saved = list(to_compact), list(to_label)
    try:
        to_compact[2186] = None
        to_compact[8] = 0
        to_label[0] = 2186
        del to_label[5:]
        assert move_label_to_compact(2186) == 1495 and move_label_to_compact(8) is None
        assert is_structurally_valid_move_label(8) is False
        assert compact_move_label_to_move_label(0) == saved[1][0]
        assert compact_move_label_to_move_label(1495) == 2186
        assert compact_move_label("G*9i", BLACK) == 1495
    finally:
        to_compact[:], to_label[:] = saved

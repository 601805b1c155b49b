"""Repetition verdicts: sennichite, perpetual check, hand superiority, and RepetitionState."""

import pytest

from zelkor import Board, RepetitionState

R = RepetitionState
START = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
SHUFFLE = ["2h3h", "8b7b", "3h2h", "7b8b"]

# White king 4a, black rook 5e: the rook checks on every one of its moves,
# the white king steps 4a <-> 5a.
PERPETUAL_SFEN = "5k3/9/9/9/4R4/9/9/9/K8 b - 1"
PERPETUAL = ["5e4e", "4a5a", "4e5e", "5a4a"]


def play(board, moves):
    for usi in moves:
        board.push_usi(usi)


@pytest.fixture
def start():
    return Board(START)


def test_shuffle_reaches_draw_on_fourth_occurrence(start):
    seen = []
    for _ in range(3):
        play(start, SHUFFLE)
        seen.append((start.repetition_state(), start.is_repetition(), start.is_repetition(1), start.is_repetition(2)))
    assert seen == [
        (R.NONE, False, True, False),
        (R.NONE, False, True, True),
        (R.DRAW, True, True, True),
    ]


def test_position_inside_the_cycle_counts_too(start):
    play(start, SHUFFLE * 3 + SHUFFLE[:1])  # after 2h3h for the fourth time
    assert start.repetition_state() == R.DRAW
    assert start.is_repetition(4) is False


def test_verdict_is_restored_by_undo(start):
    play(start, SHUFFLE * 3)
    start.pop()
    assert start.repetition_state() == R.NONE and not start.is_repetition()
    start.push_usi(SHUFFLE[-1])
    assert start.repetition_state() == R.DRAW


def test_load_forgets_history(start):
    play(start, SHUFFLE * 3)
    start.set_sfen(start.to_sfen())
    assert start.repetition_state() == R.NONE
    assert start.is_repetition() is False
    assert start.is_repetition(0) is True


def test_fresh_position_thresholds(start):
    assert start.is_repetition() is False
    assert start.is_repetition(1) is False
    assert start.is_repetition(0) is True


@pytest.mark.parametrize(
    "threshold, error, message",
    [
        pytest.param(256, OverflowError, None, id="too-big"),
        pytest.param(-1, OverflowError, None, id="negative"),
        pytest.param("3", TypeError, "^argument 'threshold': ", id="str"),
    ],
)
def test_threshold_is_a_byte(start, threshold, error, message):
    with pytest.raises(error, match=message):
        start.is_repetition(threshold)


@pytest.mark.parametrize(
    "plies, expected",
    [
        pytest.param(12, R.LOSE, id="checker-to-move-loses"),
        pytest.param(13, R.WIN, id="checked-side-to-move-wins"),
    ],
)
def test_perpetual_check(plies, expected):
    board = Board(PERPETUAL_SFEN)
    play(board, (PERPETUAL * 4)[:plies])
    assert board.repetition_state() == expected
    assert board.is_repetition()


def test_perpetual_check_not_reported_before_fourth_occurrence():
    board = Board(PERPETUAL_SFEN)
    play(board, PERPETUAL * 2)
    assert board.repetition_state() == R.NONE
    assert board.is_repetition(2)


# Black drops a pawn on 5b, the white rook takes it and returns; the black king
# walks a triangle 1i-1h-2i-1i while the white king steps 9a-9b-9a: the board
# comes back after eight plies with the pawn moved from black's hand to white's.
HAND_CYCLE_SFEN = "k3r4/9/9/9/9/9/9/9/8K b 2P 1"
HAND_CYCLE = ["P*5b", "5a5b", "1i1h", "5b5a", "1h2i", "9a9b", "2i1i", "9b9a"]


def test_hand_loss_and_gain_reported_at_once():
    board = Board(HAND_CYCLE_SFEN)
    play(board, HAND_CYCLE[:7])
    assert board.repetition_state() == R.NONE
    board.push_usi(HAND_CYCLE[7])  # black to move, one pawn fewer than 8 plies ago
    assert board.repetition_state() == R.INFERIOR
    assert board.is_repetition() is False and board.is_repetition(1) is False
    board.push_usi("P*5b")  # white to move, one pawn more than 8 plies ago
    assert board.repetition_state() == R.SUPERIOR
    assert board.is_repetition(1) is False


# The white king steps 1a <-> 1b or walks the triangle 1a-2a-1b while the black
# king goes once round a closed walk of distinct squares.
RING_8 = ["4d5d", "5d6d", "6d6e", "6e6f", "6f5f", "5f4f", "4f4e", "4e4d"]
WHITE_2 = ["1a1b", "1b1a"] * 4
RING_9 = ["5d6d", "6d6e", "6e6f", "6f6g", "6g5g", "5g4g", "4g4f", "4f4e", "4e5d"]
WHITE_3 = ["1a2a", "2a1b", "1b1a"] * 3


@pytest.mark.parametrize(
    "sfen, black, white, detected",
    [
        pytest.param("8k/9/9/5K3/9/9/9/9/9 b - 1", RING_8, WHITE_2, True, id="16-plies-found"),
        pytest.param("8k/9/9/4K4/9/9/9/9/9 b - 1", RING_9, WHITE_3, False, id="18-plies-missed"),
    ],
)
def test_longest_cycle_looked_at(sfen, black, white, detected):
    board = Board(sfen)
    hits = []
    for b_move, w_move in zip(black, white):
        board.push_usi(b_move)
        hits.append(board.is_repetition(1))
        board.push_usi(w_move)
        hits.append(board.is_repetition(1))
    assert hits == [False] * (len(hits) - 1) + [detected]
    assert board.to_sfen().split()[0] == sfen.split()[0]


class TestRepetitionState:
    TEXTS = [
        ("NONE", 0, "rep_none"),
        ("WIN", 1, "rep_win"),
        ("LOSE", 2, "rep_lose"),
        ("DRAW", 3, "rep_draw"),
        ("SUPERIOR", 4, "rep_sup"),
        ("INFERIOR", 5, "rep_inf"),
    ]

    @pytest.mark.parametrize("name, value, text", TEXTS, ids=[t[0] for t in TEXTS])
    def test_texts_and_hash(self, name, value, text):
        state = getattr(R, name)
        assert str(state) == text
        assert state.to_usi() == text
        assert repr(state) == f"RepetitionState({text})"
        assert hash(state) == value

    def test_default_is_none_and_equality(self):
        assert R() == R.NONE
        assert R.WIN == R.WIN
        assert R.WIN != R.LOSE
        assert not (R.DRAW != R.DRAW)

    @pytest.mark.parametrize("op", ["<", "<=", ">", ">="])
    def test_ordering_rejected(self, op):
        with pytest.raises(TypeError, match="^comparison only supports == and !=$"):
            eval(f"R.WIN {op} R.DRAW")

    @pytest.mark.parametrize("other", [0, "rep_none", None], ids=["int", "str", "None"])
    def test_other_types_rejected(self, other):
        with pytest.raises(TypeError, match="^unsupported comparison for RepetitionState$"):
            R.NONE == other  # noqa: B015
        with pytest.raises(TypeError, match="^unsupported comparison for RepetitionState$"):
            R.NONE != other  # noqa: B015

"""Inputs far beyond any real game: long move lists, absurd counts, megabyte texts.

Each must get its ordinary answer or its documented error; how long that
takes is measured by bench/bench_huge_inputs.py, not asserted here.
"""

import pytest

from zelkor import (
    Board,
    Color,
    GameRecord,
    GameResult,
    Move,
    Move32,
    Piece,
    PieceType,
    PositionState,
    Square,
    normalize_usi_position,
    parse_usi_position,
)

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
EMPTY = "9/9/9/9/9/9/9/9/9"
MEGABYTE = 1 << 20
# Kings walking out and back: legal for ever, since repetition does not end
# a position command.
SHUFFLE = " 5i5h 5a5b 5h5i 5b5a"


def test_fifty_thousand_moves():
    command = "position startpos moves" + SHUFFLE * 12500
    board = parse_usi_position(command)
    assert board.game_ply == 50001
    assert board.to_sfen() == STARTPOS[:-1] + "50001"
    assert normalize_usi_position(command) == STARTPOS[:-1] + "50001"
    board.set_usi_position(command)
    assert board.last_move().to_usi() == "5b5a"
    for _ in range(4):
        board.pop()
    assert board.game_ply == 49997


def test_a_record_of_seventy_thousand_moves():
    # Past 65535 plies the move number no longer fits a position's counter;
    # the dictionary form replays and keeps every move all the same.
    moves = SHUFFLE.split() * 17500
    record = GameRecord.from_dict({"init_position_sfen": STARTPOS, "moves": moves + ["5i5h", "5a4b", "5h4h", "4b5a"],
                                   "result": "DRAW_BY_MAX_PLIES"})
    assert record.move_count == 70004 and record.result == GameResult.DRAW_BY_MAX_PLIES
    data = record.to_dict()
    assert [m["move"] for m in data["moves"][-5:]] == ["5b5a", "5i5h", "5a4b", "5h4h", "4b5a"]
    assert GameRecord.from_dict(data).to_dict() == data
    with pytest.raises(ValueError, match=r"^from_dict: moves\[70000\] is illegal in current position$"):
        GameRecord.from_dict({"init_position_sfen": STARTPOS, "moves": moves + ["5i4i"]})


def test_bad_move_at_the_end_of_a_long_command():
    command = "startpos moves" + SHUFFLE * 12500 + " 5a5b"
    with pytest.raises(ValueError) as err:
        parse_usi_position(command)
    assert str(err.value) == f"invalid move value '5a5b' in USI position: {command}"


SFEN_READERS = {
    "Board": Board,
    "Board.set_sfen": lambda text: Board().set_sfen(text),
    "PositionState": PositionState,
}


@pytest.mark.parametrize("read", SFEN_READERS.values(), ids=SFEN_READERS.keys())
@pytest.mark.parametrize(
    "hand, message",
    [
        ("999999999999P", "invalid hand count for PieceType(1): 999999999999"),
        ("9" * 40 + "g", "invalid hand count for PieceType(7): 18446744073709551615"),
        ("2R" * 100_000, "invalid hand count for PieceType(6): 4"),
        ("P" * MEGABYTE, "invalid hand count for PieceType(1): 32"),
    ],
    ids=["twelve-digits", "beyond-64-bits", "many-letters", "megabyte-of-letters"],
)
def test_absurd_hand_counts(read, hand, message):
    with pytest.raises(ValueError) as err:
        read(f"4k4/9/9/9/9/9/9/9/4K4 b {hand} 1")
    assert str(err.value) == message


def test_absurd_hand_count_in_a_position_command():
    command = "sfen 4k4/9/9/9/9/9/9/9/4K4 b 999999999999P 1 moves 5i5h"
    for read in (parse_usi_position, normalize_usi_position, Board().set_usi_position):
        with pytest.raises(ValueError) as err:
            read(command)
        assert str(err.value) == (
            f"invalid USI position SFEN: {command} (invalid hand count for PieceType(1): 999999999999)")


# A megabyte text -> the SFEN error of every SFEN reader.
HUGE_SFENS = [
    ("one-letter", "x" * MEGABYTE, "missing field: Turn"),
    ("long-rank", "p" * MEGABYTE + " b - 1", "invalid square"),
    ("many-ranks", "9/" * (MEGABYTE // 2) + "9 b - 1", "invalid square"),
    ("long-turn", f"{EMPTY} " + "b" * MEGABYTE + " - 1", "invalid turn: 'b'"),
    ("long-ply", f"{EMPTY} b - " + "1" * MEGABYTE, "invalid ply: number too large to fit in target type"),
    ("long-count", f"{EMPTY} b " + "0" * MEGABYTE + "1P 1", None),
    ("blanks", " \u3000\t" * (MEGABYTE // 3), "missing field: Placement"),
]


@pytest.mark.parametrize("read", SFEN_READERS.values(), ids=SFEN_READERS.keys())
@pytest.mark.parametrize("text, message", [c[1:] for c in HUGE_SFENS], ids=[c[0] for c in HUGE_SFENS])
def test_megabyte_sfen(read, text, message):
    if message is None:
        read(text)
        return
    with pytest.raises(ValueError) as err:
        read(text)
    assert str(err.value) == message


def test_megabyte_sfen_leaves_the_board_unchanged():
    board = Board()
    board.push_usi("7g7f")
    with pytest.raises(ValueError):
        board.set_sfen(f"{EMPTY} b - " + "1" * MEGABYTE)
    assert board.to_sfen() == "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2"
    assert board.pop().to_usi() == "7g7f"


# A megabyte command -> the start of the USI position error (the rest is the
# command itself).
HUGE_COMMANDS = [
    ("one-token", "x" * MEGABYTE, "invalid USI position token sequence: "),
    ("unknown-moves", "startpos " + "x" * MEGABYTE, "unexpected token sequence in USI position: "),
    # Characters after the fourth of a move are ignored: this is 7g7e.
    ("long-move", "startpos moves 7g7e" + "7g7f" * (MEGABYTE // 4), "illegal move '7g7e7g7f"),
    ("many-bad-moves", "startpos moves" + " zz" * (MEGABYTE // 3), "invalid move 'zz' in USI position: "),
    ("long-sfen", "sfen " + "p" * MEGABYTE + " b - 1", "invalid USI position SFEN: "),
]


@pytest.mark.parametrize("read", [parse_usi_position, normalize_usi_position, Board().set_usi_position],
                         ids=["parse", "normalize", "set_usi_position"])
@pytest.mark.parametrize("text, start", [c[1:] for c in HUGE_COMMANDS], ids=[c[0] for c in HUGE_COMMANDS])
def test_megabyte_position_command(read, text, start):
    with pytest.raises(ValueError) as err:
        read(text)
    assert str(err.value).startswith(start)


def test_megabyte_of_blanks_is_the_start_position():
    assert normalize_usi_position(" " * MEGABYTE) == "startpos"
    with pytest.raises(ValueError, match="^USI position string must not be empty$"):
        parse_usi_position("\u3000" * MEGABYTE)


# A megabyte text -> the error of each value reader.
HUGE_VALUES = [
    ("Move.from_usi", Move.from_usi, "7g7f" + "x" * MEGABYTE, None),
    ("Move.from_usi-bad", Move.from_usi, "x" * MEGABYTE, "invalid USI move"),
    ("Move32.from_usi", Move32.from_usi, "P*" * MEGABYTE, "invalid USI move"),
    ("Square.from_usi", Square.from_usi, "1a" * MEGABYTE, "invalid square string: " + "1a" * MEGABYTE),
    ("PieceType.from_usi", PieceType.from_usi, "+" * MEGABYTE, "invalid piece type: " + "+" * MEGABYTE),
    ("Piece.from_usi", Piece.from_usi, "p" * MEGABYTE, "invalid piece type: " + "P" * MEGABYTE),
    ("Color.from_usi", Color.from_usi, "B" * MEGABYTE, "invalid color string: " + "B" * MEGABYTE),
]


@pytest.mark.parametrize("read, text, message", [c[1:] for c in HUGE_VALUES], ids=[c[0] for c in HUGE_VALUES])
def test_megabyte_value_text(read, text, message):
    if message is None:
        assert read(text) == Move.from_usi("7g7f")
        return
    with pytest.raises(ValueError) as err:
        read(text)
    assert str(err.value) == message


def test_megabyte_csa_token():
    board = Board()
    with pytest.raises(ValueError, match="^invalid CSA move$"):
        board.move_from_csa("+7776FU" * (MEGABYTE // 7))
    with pytest.raises(ValueError, match="^invalid CSA move$"):
        board.apply_csa("7" * MEGABYTE)
    assert board.to_sfen() == STARTPOS

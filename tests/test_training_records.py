"""HCPE and PackedSfenValue records and the buffers position bytes and
records are written to and read from."""

import array
import struct

import pytest

np = pytest.importorskip("numpy")

import zelkor  # noqa: E402
from zelkor import AperyMove, AperyMove32, Board, GameResult, Move, Move32  # noqa: E402

HCPE = zelkor.numpy.HuffmanCodedPosAndEval
PSV = zelkor.numpy.PackedSfenValue
HCP = zelkor.numpy.HuffmanCodedPos
PSFEN = zelkor.numpy.PackedSfen
MIDDLE = "ln1g3nl/1r1sk1g2/p1pppp1pp/1p4s2/7P1/2P1P4/PPSP1PP1P/2G4R1/LN2KGSNL b Bbp 31"


@pytest.fixture
def board():
    return Board(MIDDLE)


def hcpe_tail(record):
    return struct.unpack("<hHbB", record[32:])


def psv_tail(record):
    return struct.unpack("<hHHbB", record[32:])


# ---------------------------------------------------------------------------
# Record contents and argument rules

def test_records_start_with_their_position_bytes(board):
    hcpe = board.to_hcpe(game_result=GameResult.BLACK_WIN)
    psv = board.to_psv()
    assert len(hcpe) == 38 and hcpe[:32] == board.to_hcp()
    assert len(psv) == 40 and psv[:32] == board.to_packed_sfen()
    assert hcpe[32:] == bytes([0, 0, 0, 0, 1, 0])
    assert psv_tail(psv) == (0, 0, 31, 7, 0)


@pytest.mark.parametrize(
    "best_move, stored",
    [
        (None, 0),
        (AperyMove(10408), 10408),
        (AperyMove32(10408 | 0x150000), 10408),
        (Move.from_usi("P*5e"), 10408),
        (Move32.from_usi("7g7f"), (60 << 7) | 59),
        (Move.from_usi("2b3c+"), 0x4000 | (10 << 7) | 20),
        (Move(258), 258),
        (0x8123, 0x8123),  # an int is the raw value, not converted
        ("P*5e", 10408),
        ("resign", 258),
    ],
)
def test_hcpe_best_move_forms(board, best_move, stored):
    record = board.to_hcpe(best_move=best_move, score=-1234, game_result=2)
    assert hcpe_tail(record) == (-1234, stored, 2, 0)


@pytest.mark.parametrize(
    "game_result, code",
    [
        (GameResult.BLACK_WIN, 1), (GameResult.WHITE_WIN, 2), (GameResult.DRAW_BY_REPETITION, 0),
        (GameResult.DRAW_BY_MAX_PLIES, 0), (GameResult.DRAW_BY_IMPASSE, 0),
        (0, 0), (1, 1), (2, 2), (True, 1),
        ("draw", 0), ("Black_Win", 1), ("WHITE_WIN", 2),
    ],
)
def test_hcpe_game_results(board, game_result, code):
    assert hcpe_tail(board.to_hcpe(game_result=game_result))[2] == code


@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        ({}, ValueError, "game_result is required for hcpe export"),
        ({"game_result": None}, ValueError, "game_result is required for hcpe export"),
        ({"game_result": GameResult.BLACK_WIN_BY_DECLARATION}, ValueError,
         "unsupported GameResult for hcpe export: BlackWinByDeclaration"),
        ({"game_result": GameResult.INVALID}, ValueError, "unsupported GameResult for hcpe export: Invalid"),
        ({"game_result": 3}, ValueError, "invalid hcpe game result: 3"),
        ({"game_result": -1}, ValueError, "invalid hcpe game result: -1"),
        ({"game_result": 200}, ValueError, "invalid hcpe game result: -56"),
        ({"game_result": 256}, TypeError, "game_result must be GameResult, int, or str"),
        ({"game_result": -129}, TypeError, "game_result must be GameResult, int, or str"),
        ({"game_result": 1.0}, TypeError, "game_result must be GameResult, int, or str"),
        ({"game_result": "black_win_by_timeout"}, ValueError, "invalid hcpe game result name: BLACK_WIN_BY_TIMEOUT"),
        ({"game_result": 1, "best_move": "7g7"}, ValueError, "best_move must be valid USI move when passed as str"),
        ({"game_result": 1, "best_move": 65536}, ValueError, "best_move must fit in uint16 range"),
        ({"game_result": 1, "best_move": 1.5}, TypeError,
         "best_move must be AperyMove, AperyMove32, Move, Move32, int, or USI str"),
        # The move is read before the result, the score before both.
        ({"best_move": 1.5}, TypeError, "best_move must be AperyMove, AperyMove32, Move, Move32, int, or USI str"),
        ({"score": 40000, "best_move": 1.5}, OverflowError, None),
        ({"game_result": 1, "out": bytearray(37)}, TypeError,
         "out must be writable uint8[38] or HuffmanCodedPosAndEval ndarray with fields"),
    ],
)
def test_hcpe_argument_errors(board, kwargs, error, message):
    with pytest.raises(error) as err:
        board.to_hcpe(**kwargs)
    if message is not None:
        assert str(err.value) == message


@pytest.mark.parametrize(
    "kwargs, tail",
    [
        ({}, (0, 0, 31, 7, 0)),
        ({"mv": "7g7f", "score": 32767, "game_result": "black_win", "game_ply": 65535},
         (32767, (60 << 7) | 59, 65535, 0, 0)),
        ({"mv": Move32.from_usi("2b3c+"), "game_result": GameResult.WHITE_WIN_BY_TRY_RULE, "game_ply": 0},
         (0, 0x8000 | (10 << 7) | 20, 0, 21, 0)),
        ({"mv": 0xFFFF, "score": -32768, "game_result": 16}, (-32768, 0xFFFF, 31, 16, 0)),
    ],
)
def test_psv_fields(board, kwargs, tail):
    assert psv_tail(board.to_psv(**kwargs)) == tail


@pytest.mark.parametrize(
    "kwargs, error, message",
    [
        ({"game_ply": 70000}, ValueError, "game_ply must fit in uint16 range (0..65535)"),
        ({"game_ply": -1}, OverflowError, None),
        ({"game_result": 14}, ValueError, "invalid GameResult value"),
        ({"game_result": 256}, TypeError, "result must be GameResult, int, or str"),
        ({"game_result": "draw"}, ValueError, "invalid GameResult name: draw"),
        ({"game_result": 1.0}, TypeError, "result must be GameResult, int, or str"),
        ({"mv": "x"}, ValueError, "move must be valid USI move when passed as str"),
        ({"mv": 1.0}, TypeError, "move must be Move, Move32, int, or USI str"),
        ({"mv": -1}, ValueError, "move must fit in uint16 range"),
        # The ply range is checked after the move and the result.
        ({"game_ply": 70000, "game_result": "nope"}, ValueError, "invalid GameResult name: nope"),
        ({"out": [0] * 39}, TypeError, "out must be writable uint8[40] or PackedSfenValue ndarray with fields"),
    ],
)
def test_psv_argument_errors(board, kwargs, error, message):
    with pytest.raises(error) as err:
        board.to_psv(**kwargs)
    if message is not None:
        assert str(err.value) == message


# ---------------------------------------------------------------------------
# Writing position bytes: to_hcp and to_packed_sfen

POSITION_WRITERS = [
    ("to_hcp", HCP, "hcp", "out must be writable uint8[32] or HuffmanCodedPos ndarray with 'hcp' field"),
    ("to_packed_sfen", PSFEN, "sfen", "out must be writable uint8[32] or PackedSfen ndarray with 'sfen' field"),
]


class Sub(np.ndarray):
    """An ndarray subclass: written item by item, never by the shortcut."""


@pytest.mark.parametrize("method, dtype, key, message", POSITION_WRITERS, ids=[w[0] for w in POSITION_WRITERS])
def test_position_bytes_targets(board, method, dtype, key, message):
    expected = getattr(board, method)()
    write = getattr(board, method)
    for target in [bytearray(32), [0] * 32, array.array("B", [0] * 32), np.zeros(32, np.uint8),
                   np.zeros(32, np.int64), np.zeros(32, np.uint8).view(Sub), memoryview(bytearray(32))]:
        assert write(out=target) is None
        assert bytes(bytearray(int(x) for x in target)) == expected, type(target)
    for records in [np.zeros(3, dtype), np.zeros(3, dtype).view(Sub), np.zeros(1, HCPE if key == "hcp" else PSV)]:
        write(out=records)
        assert bytes(records[0][key]) == expected
        assert not records[1:].tobytes().strip(b"\0")
    rows = np.zeros((2, 32), np.uint8)
    with pytest.raises(TypeError) as err:
        write(out=rows)
    assert str(err.value) == message
    for bad in [bytearray(31), 12, "x" * 31, np.zeros(3, dtype)[0], {}]:
        with pytest.raises(TypeError) as err:
            write(out=bad)
        assert str(err.value) == message


@pytest.mark.parametrize("method", ["to_hcp", "to_packed_sfen"])
def test_position_bytes_assignment_errors_propagate(board, method):
    for immutable in [b"\0" * 32, "x" * 32, tuple(range(32))]:
        with pytest.raises(TypeError, match="does not support item assignment"):
            getattr(board, method)(out=immutable)
    frozen = np.zeros(32, np.uint8)
    frozen.flags.writeable = False
    with pytest.raises(ValueError, match="read-only"):
        getattr(board, method)(out=frozen)


# ---------------------------------------------------------------------------
# Writing records: to_hcpe and to_psv

RECORD_WRITERS = [
    ("to_hcpe", dict(best_move="7g7f", score=-7, game_result=1), HCPE, 38,
     [("hcp", np.uint8, 32), ("eval", np.int16), ("bestMove16", np.uint16), ("gameResult", np.int8)]),
    ("to_psv", dict(mv="7g7f", score=-7, game_result=1, game_ply=9), PSV, 40,
     [("sfen", np.uint8, 32), ("score", np.int16), ("move", np.uint16), ("game_ply", np.uint16),
      ("game_result", np.int8)]),
]


@pytest.mark.parametrize("method, kwargs, dtype, size, unpadded", RECORD_WRITERS, ids=[w[0] for w in RECORD_WRITERS])
def test_record_targets(board, method, kwargs, dtype, size, unpadded):
    write = getattr(board, method)
    expected = write(**kwargs)
    for target in [bytearray(size), [0] * size, np.zeros(size, np.uint8), np.zeros(size, np.uint8).view(Sub)]:
        assert write(**kwargs, out=target) is None
        assert bytes(bytearray(int(x) for x in target)) == expected
    # Record 0 of an array, one record, a one-record slice; fast and slow paths alike.
    for make in [lambda: np.zeros(5, dtype), lambda: np.zeros(5, dtype).view(Sub)]:
        records = make()
        write(**kwargs, out=records)
        write(**kwargs, out=records[2])
        write(**kwargs, out=records[4:5])
        assert [records[i].tobytes() == expected for i in range(5)] == [True, False, True, False, True]
    # Without the pad field the rest is still written.
    short = np.zeros(2, np.dtype(unpadded))
    write(**kwargs, out=short)
    assert short[0].tobytes() == expected[: size - 1]
    # A mapping with the fields works as a single record.
    target = {unpadded[0][0]: [0] * 32}
    write(**kwargs, out=target)
    assert bytes(target.pop(unpadded[0][0])) == expected[:32] and len(target) == len(unpadded)


@pytest.mark.parametrize("method, kwargs, dtype, size, unpadded", RECORD_WRITERS, ids=[w[0] for w in RECORD_WRITERS])
def test_record_targets_refused(board, method, kwargs, dtype, size, unpadded):
    write = getattr(board, method)
    message = ("out must be writable uint8[38] or HuffmanCodedPosAndEval ndarray with fields" if size == 38
               else "out must be writable uint8[40] or PackedSfenValue ndarray with fields")
    frozen = np.zeros(3, dtype)
    frozen.flags.writeable = False
    other = np.zeros(3, HCPE if size == 40 else PSV)
    for bad in [bytearray(size - 1), np.zeros((1, size), np.uint8), frozen, frozen[0], other, other[0], 7, {}]:
        with pytest.raises(TypeError) as err:
            write(**kwargs, out=bad)
        assert str(err.value) == message
    assert not frozen.tobytes().strip(b"\0")
    with pytest.raises(TypeError, match="does not support item assignment"):
        write(**kwargs, out=bytes(size))


def test_board_is_free_while_the_record_is_written(board):
    """Writing may run the caller's code, which may use the board."""
    expected = board.to_hcpe(game_result=0)
    written = []

    class Target:
        def __len__(self):
            return 38

        def __setitem__(self, i, value):
            board.push_usi("9g9f")
            board.pop()
            written.append(value)

    board.to_hcpe(game_result=0, out=Target())
    assert bytes(written) == expected


# ---------------------------------------------------------------------------
# Reading position bytes: set_hcp and set_packed_sfen

POSITION_READERS = [
    ("set_hcp", "to_hcp", HCP, "hcp", "hcp must be 32 bytes",
     "hcp must be bytes-like, uint8[32], or HuffmanCodedPos ndarray with 'hcp' field"),
    ("set_packed_sfen", "to_packed_sfen", PSFEN, "sfen", "psfen must be 32 bytes",
     "psfen must be bytes-like, uint8[32], or PackedSfen ndarray with 'sfen' field"),
]


@pytest.mark.parametrize("setter, getter, dtype, key, length_message, type_message", POSITION_READERS,
                         ids=[r[0] for r in POSITION_READERS])
def test_position_bytes_sources(board, setter, getter, dtype, key, length_message, type_message):
    data = getattr(board, getter)()
    records = np.zeros(2, dtype)
    records[0][key] = np.frombuffer(data, np.uint8)
    rows = np.zeros((2, 32), np.uint8)
    rows[0] = np.frombuffer(data, np.uint8)
    strided = np.zeros(64, np.uint8)
    strided[::2] = np.frombuffer(data, np.uint8)
    sources = [data, bytearray(data), list(data), tuple(data), memoryview(data), np.frombuffer(data, np.uint8),
               np.array(list(data), np.int64), strided[::2], records, records[0], rows, {key: data}, [data]]
    for source in sources:
        target = Board()
        getattr(target, setter)(source)
        assert target.to_sfen().rsplit(" ", 1)[0] == MIDDLE.rsplit(" ", 1)[0], type(source)
    for bad in [data[:31], data + b"\0", list(data)[:31], [], np.zeros(31, np.uint8), {key: data[:5]}, [data[:5]]]:
        with pytest.raises(ValueError) as err:
            getattr(Board(), setter)(bad)
        assert str(err.value) == length_message
    for bad in [12, None, "x" * 32, [300] * 32, [-1] * 32, [1.0] * 32, np.zeros(32, np.int8) - 1, {}]:
        with pytest.raises(TypeError) as err:
            getattr(Board(), setter)(bad)
        assert str(err.value) == type_message


def test_set_hcp_ply_is_checked_before_the_buffer(board):
    with pytest.raises(ValueError, match=r"^game_ply must fit in uint16 range \(0\.\.65535\)$"):
        board.set_hcp(12, game_ply=70000)
    with pytest.raises(OverflowError):
        board.set_hcp(board.to_hcp(), game_ply=-1)
    board.set_hcp(board.to_hcp(), game_ply=65535)
    assert board.game_ply == 65535
    board.set_packed_sfen(board.to_packed_sfen())
    assert board.game_ply == 1

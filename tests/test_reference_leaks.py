"""Calls that succeed and calls that fail give back every reference they
take: memory traced by the interpreter does not grow with repetition."""

import gc
import tracemalloc

import pytest

np = pytest.importorskip("numpy")

import zelkor  # noqa: E402
from zelkor import AperyMove32, Board, GameResult, Move, Move32, move_label  # noqa: E402

BOARD = Board()
HCP = BOARD.to_hcp()
PSFEN = BOARD.to_packed_sfen()
RECORDS = np.zeros(4, zelkor.numpy.HuffmanCodedPosAndEval)
PSV_RECORDS = np.zeros(4, zelkor.numpy.PackedSfenValue)
ROWS = np.zeros((2, 32), np.uint8)
ROWS[0] = np.frombuffer(HCP, np.uint8)


def raises(fn, *args, **kwargs):
    def call():
        try:
            fn(*args, **kwargs)
        except (TypeError, ValueError, OverflowError):
            pass
    return call


CALLS = {
    "to_hcp": lambda: BOARD.to_hcp(),
    "to_hcp list": lambda: BOARD.to_hcp(out=[0] * 32),
    "to_hcp record": lambda: BOARD.to_hcp(out=np.zeros(2, zelkor.numpy.HuffmanCodedPos)),
    "to_hcp refused": raises(BOARD.to_hcp, out=bytearray(3)),
    "set_hcp bytes": lambda: Board().set_hcp(HCP),
    "set_hcp list": lambda: Board().set_hcp(list(HCP)),
    "set_hcp rows": lambda: Board().set_hcp(ROWS),
    "set_hcp refused": raises(Board().set_hcp, [300] * 32),
    "set_hcp bad stream": raises(Board().set_hcp, bytes(32)),
    "set_packed_sfen": lambda: Board().set_packed_sfen(PSFEN),
    "to_hcpe record": lambda: BOARD.to_hcpe(Move(7739), 5, GameResult.BLACK_WIN, RECORDS[1]),
    "to_hcpe slice": lambda: BOARD.to_hcpe("7g7f", 5, "draw", RECORDS[1:2]),
    "to_hcpe dict": lambda: BOARD.to_hcpe(None, 0, 1, {"hcp": [0] * 32}),
    "to_hcpe refused": raises(BOARD.to_hcpe, None, 0, 1, 7),
    "to_hcpe bad result": raises(BOARD.to_hcpe, game_result="nope"),
    "to_psv record": lambda: BOARD.to_psv(Move32(7739), 5, "black_win", 9, PSV_RECORDS[2]),
    "to_psv bad move": raises(BOARD.to_psv, mv="x"),
    "apery": lambda: AperyMove32(7739 | 1 << 16).to_move32(BOARD),
    "labels": lambda: move_label("7g7f", BOARD.turn),
    "label refused": raises(move_label, 129, BOARD.turn),
}


@pytest.mark.parametrize("name", list(CALLS))
def test_repeated_calls_leave_nothing_behind(name):
    call = CALLS[name]
    for _ in range(200):
        call()
    gc.collect()
    tracemalloc.start()
    try:
        before = tracemalloc.get_traced_memory()[0]
        for _ in range(3000):
            call()
        gc.collect()
        grown = tracemalloc.get_traced_memory()[0] - before
    finally:
        tracemalloc.stop()
    assert grown < 3000 * 4, f"{name}: {grown} bytes kept after 3000 calls"

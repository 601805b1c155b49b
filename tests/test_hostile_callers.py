"""Callers that fight back: objects whose methods lie, endless sequences,
look-alike numpy types, shared constants, threads and interpreters. Every
such call ends in a Python exception or a result, never a crash, a hang or a
changed board."""

import os
import subprocess
import sys
import textwrap
import threading

import pytest

import zelkor
from zelkor import Bitboard, Board, Color, GameResult, Hand, Piece, PieceType, Square


def run_python(code, timeout=60):
    # Beside the imported package: "-c" puts the working directory first on
    # the path, where a source checkout has no built module. Boards released
    # away from their threads are left behind on purpose, so a leak checker
    # must not fail the child for them.
    root = os.path.dirname(os.path.dirname(zelkor.__file__))
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
    env = dict(os.environ, PYTHONPATH=root, ASAN_OPTIONS=asan)
    return subprocess.run([sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True,
                          timeout=timeout, env=env, cwd=root)


# ---------------------------------------------------------------------------
# Objects whose methods lie

class LyingStr(str):
    def lower(self):
        return 5

    def upper(self):
        return None


def test_str_subclasses_keep_the_str_case_rules():
    assert Color.from_usi(LyingStr("b")) == Color.BLACK
    assert Piece.from_usi(LyingStr("+r")) == Piece.from_usi("+r")


class WordInt(int):
    def __str__(self):
        return "one"


class BrokenInt(int):
    def __str__(self):
        return 5


def test_int_subclasses_with_lying_texts():
    with pytest.raises(ValueError, match="move must be an integer fitting in uint16 range"):
        zelkor.to_move(WordInt(1))
    with pytest.raises(TypeError, match="__str__ returned non-string"):
        zelkor.to_move(BrokenInt(1))


def test_look_alike_numpy_types_are_not_trusted():
    class Fake(int):
        pass

    Fake.__name__ = Fake.__qualname__ = "numpy.ndarray"
    board = Board()
    for method in ("to_hcp", "to_packed_sfen"):
        with pytest.raises(TypeError, match="^out must be writable uint8"):
            getattr(board, method)(out=Fake(1 + (0x400 << 300)))
    with pytest.raises(TypeError, match="^out must be writable uint8"):
        board.to_hcpe(game_result=0, out=Fake(1 + (0x400 << 300)))

    class Void(bytes):
        pass

    Void.__name__ = Void.__qualname__ = "numpy.void"
    with pytest.raises(TypeError):
        board.to_psv(out=Void(b"\0" * 40))


class Endless:
    def __len__(self):
        return sys.maxsize

    def __getitem__(self, i):
        return 0


class Interrupting:
    def __len__(self):
        return 32

    def __getitem__(self, i):
        raise KeyboardInterrupt


@pytest.mark.parametrize("method, message", [("set_hcp", "hcp must be 32 bytes"),
                                             ("set_packed_sfen", "psfen must be 32 bytes")])
def test_position_bytes_from_hostile_sequences(method, message):
    board = Board()
    with pytest.raises(ValueError, match=f"^{message}$"):
        getattr(board, method)(Endless())
    with pytest.raises(KeyboardInterrupt):
        getattr(board, method)(Interrupting())
    assert board.to_sfen() == Board().to_sfen()


# ---------------------------------------------------------------------------
# Record arrays whose length happens to be a record size

@pytest.mark.parametrize("method, dtype_name, count, kwargs", [
    ("to_hcp", "HuffmanCodedPos", 32, {}),
    ("to_packed_sfen", "PackedSfen", 32, {}),
    ("to_hcpe", "HuffmanCodedPosAndEval", 38, {"game_result": 1}),
    ("to_psv", "PackedSfenValue", 40, {}),
])
def test_record_array_of_record_size_takes_one_record(method, dtype_name, count, kwargs):
    np = pytest.importorskip("numpy")
    records = np.zeros(count, getattr(zelkor.numpy, dtype_name))
    board = Board()
    getattr(board, method)(**kwargs, out=records)
    assert records[0].tobytes() == getattr(board, method)(**kwargs)
    assert not records[1:].tobytes().strip(b"\0")


# ---------------------------------------------------------------------------
# Shared constants

def test_class_constants_cannot_be_changed_for_others():
    Hand.ZERO.add(PieceType.PAWN, 3)
    Bitboard.EMPTY.set(Square(0))
    Bitboard.ALL.pop_lsb()
    GameResult.__members__.clear()
    assert int(Hand.ZERO) == 0
    assert Bitboard.EMPTY.count() == 0 and Bitboard.ALL.count() == 81
    assert len(GameResult.__members__) == 18
    assert list(GameResult.__members__)[0] == "BLACK_WIN"


# ---------------------------------------------------------------------------
# Threads and interpreters

def test_board_of_an_ended_thread_stays_bound_to_it():
    # Thread identifiers are reused; a board must not pass for one made by a
    # later thread. The boards end up released away from their threads.
    done = run_python("""
        import sys, threading
        from zelkor import Board
        sys.unraisablehook = lambda u: None
        boards = []
        for _ in range(20):
            t = threading.Thread(target=lambda: boards.append(Board()))
            t.start()
            t.join()
        refused = []
        def use(board):
            try:
                board.to_sfen()
            except RuntimeError:
                refused.append(board)
        for board in boards:
            t = threading.Thread(target=use, args=(board,))
            t.start()
            t.join()
        print(len(refused))
    """)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.split() == ["20"]


def test_release_on_another_thread_keeps_the_exception_in_flight():
    done = run_python("""
        import sys, threading
        from zelkor import Board
        sys.unraisablehook = lambda u: None
        box = [Board()]
        seen = []
        def run():
            try:
                [box.pop(), 1 / 0]
            except BaseException as e:
                seen.append(repr(e))
        t = threading.Thread(target=run)
        t.start()
        t.join()
        print(seen)
    """)
    assert done.returncode == 0, done.stderr[-2000:]
    assert "ZeroDivisionError" in done.stdout


def test_second_interpreter_is_refused():
    interpreters = pytest.importorskip("_xxsubinterpreters")
    interp = interpreters.create()
    try:
        interpreters.run_string(interp, textwrap.dedent("""
            try:
                import zelkor
            except ImportError as e:
                assert "one interpreter" in str(e), e
            else:
                raise AssertionError("imported in a second interpreter")
        """))
    finally:
        interpreters.destroy(interp)
    assert Board().push_usi("7g7f").to_usi() == "7g7f"


def test_reimport_gives_the_same_module():
    done = run_python("""
        import importlib, sys
        import zelkor._zelkor as first
        del sys.modules["zelkor._zelkor"]
        second = importlib.import_module("zelkor._zelkor")
        print(first is second, second.Board().to_sfen().split()[1])
    """)
    assert done.returncode == 0, done.stderr[-2000:]
    assert done.stdout.split() == ["True", "b"]

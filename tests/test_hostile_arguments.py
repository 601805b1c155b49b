"""Every registered callable, constructor, method and property, called with a
table of hostile values: each call ends in a result or a Python exception,
and a call that raises leaves its Board as it was. The suite runs this under
AddressSanitizer too, where a stray read or write is fatal.

A new class joins the sweep by itself when it can be made without
arguments; otherwise it needs a line in SAMPLES."""

import faulthandler
import importlib
import inspect
import itertools
import random
import sys

import pytest

import zelkor
from zelkor import _zelkor
from zelkor import (AperyMove, AperyMove32, Bitboard, Board, Color, GameRecord, GameRecordMetadata, GameResult, Hand,
                    Move, Move32, MoveRecord, MoveType, Piece, PieceType, PositionState, RepetitionState,
                    SpecialMoveRecord, Square, TimeControl)

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"


class Endless:
    def __len__(self):
        return sys.maxsize

    def __getitem__(self, i):
        return 0


class Raising:
    """Fails in every protocol a converter may try."""

    def __index__(self):
        raise RuntimeError("index")

    def __float__(self):
        raise RuntimeError("float")

    def __len__(self):
        raise RuntimeError("len")

    def __getitem__(self, i):
        raise RuntimeError("getitem")

    def __str__(self):
        raise RuntimeError("str")

    def __fspath__(self):
        raise RuntimeError("fspath")


class LyingStr(str):
    def lower(self):
        return 5

    def upper(self):
        return None


class LyingInt(int):
    def __str__(self):
        return "x"


def hostile_values():
    return [
        None, True, False, 0, -1, 1, 7, 81, 127, 255, 256, 2**15, 2**16, 2**31, 2**32, 2**63, 2**64, -2**63 - 1,
        10**40, 1.5, float("nan"), float("inf"), "", "x", "b", "7g7f", "\0", "é" * 3, "x" * 5000, "+7776FU",
        "startpos moves 7g7f", b"", b"\0" * 32, bytes(range(40)), bytearray(38), [], [0] * 32, [300] * 32,
        (), {}, {"hcp": [0] * 32}, object(), Endless(), Raising(), LyingStr("b"), LyingInt(3),
        Color.WHITE, Square.NONE, Square(80), PieceType.GOLD_LIKE, Piece(31), Move(0xFFFF), Move(7739),
        Move32(2**32 - 1), AperyMove(0xFFFF), AperyMove32(2**32 - 1), MoveType.DROP, RepetitionState.WIN,
        GameResult.ERROR, Hand(), Bitboard.ALL, PositionState(), Board(),
    ]


# Objects of classes that cannot be made without arguments.
SAMPLES = {
    "Color": lambda: [Color.BLACK, Color.WHITE],
    "PieceType": lambda: [PieceType(v) for v in (0, 1, 8, 14, 15)],
    "Piece": lambda: [Piece(v) for v in (0, 1, 15, 30)],
    "Square": lambda: [Square(0), Square(80), Square.NONE],
    "Move": lambda: [Move(v) for v in (0, 7739, 0x4000 | (7 << 7) | 40, 0xFFFF)],
    "Move32": lambda: [Move32(v) for v in (0, 7739, 2**32 - 1)],
    "AperyMove": lambda: [AperyMove(v) for v in (0, 10408, 0xFFFF)],
    "AperyMove32": lambda: [AperyMove32(v) for v in (0, 2**32 - 1)],
    "GameResult": lambda: [GameResult.BLACK_WIN, GameResult.WHITE_WIN_BY_TRY_RULE],
    "Svg": lambda: [Board().to_svg()],
    "ValidationIssue": lambda: Board("9/9/9/9/9/9/9/9/9 b - 1").validate_all().issues[:2],
    "ValidationReport": lambda: [Board().validate_all(), Board("9/9/9/9/9/9/9/9/9 b - 1").validate_all()],
    "Board": lambda: [Board(), Board("ln3k1nl/1r3sg2/p2+Bpp1pp/2pp2p2/1p5P1/2P1P4/PPSP1PP1P/2G2S3/LN2KG1NL w RGSb3p 40")],
    "GameResultInfo": lambda: [record.result_info for record in SAMPLES["GameRecord"]()],
    "TimeControl": lambda: [TimeControl(600, 30, 0)],
    "MoveRecord": lambda: [MoveRecord("7g7f"), MoveRecord("P*5e", time_ms=1, comment="c", engine_info={"eval": 1})],
    "SpecialMoveRecord": lambda: [SpecialMoveRecord("resign", 0), SpecialMoveRecord("unknown", 7, unknown_name="x")],
    "GameRecord": lambda: [
        GameRecord("x"),
        GameRecord(STARTPOS, [MoveRecord("7g7f", engine_info={"extras": {"a": 1}})],
                   GameRecordMetadata(event="e", attributes={"a": "b"}), SpecialMoveRecord("resign", 0)),
    ],
    "Encoder": lambda: [importlib.import_module("zelkor._fast").Encoder("hcpe"),
                        importlib.import_module("zelkor._fast").Encoder("psv", 10, 1, "winner")],
    "BookKey": lambda: [zelkor.book_key_from_position(Board())],
    "BookMove": lambda: [zelkor.BookMove(Move(7739), -5, 3)],
    "BookEntry": lambda: [book_sample().get(zelkor.book_key_from_position(Board()))],
    "MemoryBook": lambda: [zelkor.MemoryBook(), book_sample()],
    "StaticBook": lambda: [zelkor.StaticBook.from_memory_book(zelkor.MemoryBook()),
                           zelkor.StaticBook.from_memory_book(book_sample())],
}


def book_sample():
    book = zelkor.MemoryBook()
    for key in (zelkor.book_key_from_position(Board()), zelkor.book_key_after(Board(), Move(7739))):
        book.insert_move(key, zelkor.BookMove(Move(7739), 1, 2))
    return book


def samples(cls):
    if cls.__name__ in SAMPLES:
        return SAMPLES[cls.__name__]()
    return [cls()]


def board_snapshot(board):
    try:
        last = board.last_move()
        return board.to_sfen(), board.zobrist_hash(), board.game_ply, None if last is None else int(last)
    except RuntimeError:  # in use by the very call under test
        return None


def parameters(fn):
    """The positional count and the keyword-only names of a callable."""
    try:
        params = list(inspect.signature(fn).parameters.values())
    except (TypeError, ValueError):
        return 1, []
    positional = sum(1 for p in params if p.kind in (p.POSITIONAL_ONLY, p.POSITIONAL_OR_KEYWORD))
    return positional, [p.name for p in params if p.kind == p.KEYWORD_ONLY]


def arity(fn):
    return parameters(fn)[0]


def argument_lists(fn, values, rng):
    """Each value in every place, then random mixes."""
    n, keywords = parameters(fn)
    for v in values:
        yield (v,) * n, dict.fromkeys(keywords, v)
    for _ in range(20 * (n + len(keywords)) or 1):
        yield (tuple(rng.choice(values) for _ in range(n)),
               {k: rng.choice(values) for k in keywords if rng.random() < 0.5})


def call_quietly(fn, *args, **kwargs):
    try:
        fn(*args, **kwargs)
    except Exception:  # noqa: BLE001 - any Python exception is a fine answer
        return False
    return True


def sweep_callable(fn, owner, rng):
    values = hostile_values()
    for args, kwargs in argument_lists(fn, values, rng):
        before = board_snapshot(owner) if isinstance(owner, Board) else None
        if not call_quietly(fn, *args, **kwargs) and before is not None:
            assert board_snapshot(owner) == before, (fn, args, kwargs)


def sweep_instance(obj, rng):
    values = hostile_values()
    for name in dir(obj):
        if name.startswith("_"):
            continue
        descriptor = inspect.getattr_static(type(obj), name, None)
        if isinstance(descriptor, type(Board.turn)):  # a property
            call_quietly(getattr, obj, name)
            for v in values:
                call_quietly(setattr, obj, name, v)
            continue
        attr = getattr(obj, name, None)
        if callable(attr):
            sweep_callable(attr, obj, rng)


def registered(kind):
    for name in _zelkor.__all__:
        obj = getattr(_zelkor, name)
        if kind is type and isinstance(obj, type):
            yield name, obj
        elif kind is not type and callable(obj) and not isinstance(obj, type):
            yield name, obj


@pytest.fixture(autouse=True)
def watchdog(tmp_path, monkeypatch):
    # Writers among the callables write into a scratch folder; a hang ends the run.
    monkeypatch.chdir(tmp_path)
    faulthandler.dump_traceback_later(300, exit=True)
    yield
    faulthandler.cancel_dump_traceback_later()


@pytest.mark.parametrize("name, cls", list(registered(type)), ids=[n for n, _ in registered(type)])
def test_class_under_hostile_arguments(name, cls):
    rng = random.Random(name)
    if "__new__" in vars(cls) or getattr(cls, "__text_signature__", None):
        sweep_callable(cls, None, rng)
    try:
        objects = samples(cls)
    except TypeError:
        pytest.fail(f"{name} cannot be made without arguments: add it to SAMPLES")
    for obj in objects:
        sweep_instance(obj, rng)


@pytest.mark.parametrize("name, fn", list(registered(callable)), ids=[n for n, _ in registered(callable)])
def test_function_under_hostile_arguments(name, fn):
    sweep_callable(fn, None, random.Random(name))


# The private modules: the pickling hooks and test helpers, and the dataset's
# per-file encoder, read outside input too.
PRIVATE = [(f"{module.__name__}.{name}", getattr(module, name))
           for module in (_zelkor._testing, _zelkor._pickle_state, importlib.import_module("zelkor._fast"))
           for name in sorted(vars(module)) if not name.startswith("_") and callable(getattr(module, name))]


@pytest.mark.parametrize("name, fn", PRIVATE, ids=[n for n, _ in PRIVATE])
def test_private_callable_under_hostile_arguments(name, fn):
    rng = random.Random(name)
    sweep_callable(fn, None, rng)
    if isinstance(fn, type):
        try:
            objects = samples(fn)
        except TypeError:
            return  # made only with arguments; its constructor was swept above
        for obj in objects:
            sweep_instance(obj, rng)


def test_every_class_method_of_every_class():
    rng = random.Random(1)
    for _, cls in registered(type):
        for name, attr in vars(cls).items():
            if isinstance(attr, classmethod) or type(attr).__name__ == "classmethod_descriptor":
                sweep_callable(getattr(cls, name), None, rng)


def test_board_survives_mixed_sequences():
    rng = random.Random(7)
    board = Board()
    methods = [m for m in dir(board) if not m.startswith("_") and callable(getattr(board, m))]
    values = hostile_values() + [m.to_usi() for m in board.legal_moves()]
    for _ in range(3000):
        method = getattr(board, rng.choice(methods))
        args = tuple(rng.choice(values) for _ in range(arity(method)))
        before = board_snapshot(board)
        if not call_quietly(method, *args):
            assert board_snapshot(board) == before
    assert Board(board.to_sfen()).to_sfen() == board.to_sfen()

"""The module frame: registration, signatures, argument errors, comparison,
hashing and integer conversion, and the numpy dtypes."""

import inspect
import operator
import os
import subprocess
import sys
import textwrap
import types

import pytest

import zelkor
from zelkor import (AperyMove, AperyMove32, Bitboard, Color, GameRecord, GameRecordMetadata, GameResult, Hand,
                    Move, Move32, MoveEngineInfo, MoveRecord, MoveType, Piece, PieceType, SpecialMoveRecord, Square,
                    TimeControl, to_move)

_zelkor = zelkor._zelkor

# Every name the module registers, in registration order, with its kind.
REGISTRATION = [
    *[(name, "class") for name in [
        "Color", "PieceType", "Piece", "Square", "Bitboard", "Hand", "MoveType", "RepetitionState", "Svg",
        "ValidationIssue", "ValidationReport", "PositionState", "Board", "Move", "AperyMove", "Move32",
        "AperyMove32", "GameResult", "GameResultInfo", "TimeControl", "MoveEngineInfo", "MoveRecord",
        "SpecialMoveRecord", "GameRecordMetadata", "GameRecord", "BookKey", "BookMove", "BookEntry", "MemoryBook",
        "StaticBook", "BookBuilder"]],
    ("MOVE_LABEL_COUNT", "constant"),
    ("COMPACT_MOVE_LABEL_COUNT", "constant"),
    ("MOVE_LABEL_TO_COMPACT", "constant"),
    ("COMPACT_TO_MOVE_LABEL", "constant"),
    *[(name, "function") for name in [
        "book_key_from_position", "book_key_after", "book_builder_from_game_record", "parse_usi_position",
        "normalize_usi_position", "to_move", "read_pack", "read_pack_file", "write_pack", "write_pack_file",
        "move_label", "compact_move_label", "move_label_to_compact", "compact_move_label_to_move_label",
        "is_structurally_valid_move_label"]],
    ("dtype", "submodule"),
]
REGISTERED_NOW = ["Color", "PieceType", "Piece", "Square", "Bitboard", "Hand", "MoveType", "Move", "AperyMove",
                  "Move32", "AperyMove32", "GameResult", "GameResultInfo", "TimeControl", "MoveEngineInfo",
                  "MoveRecord", "SpecialMoveRecord", "GameRecordMetadata", "GameRecord", "BookKey", "BookMove",
                  "BookEntry", "MemoryBook", "StaticBook", "BookBuilder",
                  "MOVE_LABEL_COUNT", "COMPACT_MOVE_LABEL_COUNT", "MOVE_LABEL_TO_COMPACT", "COMPACT_TO_MOVE_LABEL",
                  "book_key_from_position", "book_key_after", "book_builder_from_game_record", "to_move",
                  "read_pack", "read_pack_file", "write_pack", "write_pack_file", "move_label", "compact_move_label",
                  "move_label_to_compact", "compact_move_label_to_move_label", "is_structurally_valid_move_label",
                  "dtype"]


def run_python(code):
    root = os.path.dirname(os.path.dirname(os.path.abspath(zelkor.__file__)))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [root, os.environ.get("PYTHONPATH")])))
    # Run beside the imported package, so that "-c" (which puts the working
    # directory first on the path) finds the same zelkor.
    return subprocess.run([sys.executable, *code], capture_output=True, text=True, env=env, timeout=120, cwd=root)


# ---------------------------------------------------------------------------
# Registration

def test_all_follows_the_registration_order():
    names = _zelkor.__all__
    order = [name for name, _ in REGISTRATION]
    assert len(set(names)) == len(names)
    assert set(REGISTERED_NOW) <= set(names)
    assert set(names) <= set(order)
    assert names == sorted(names, key=order.index)
    assert zelkor.__all__ == names


def test_registered_objects_have_their_kind():
    kinds = dict(REGISTRATION)
    for name in _zelkor.__all__:
        obj = getattr(_zelkor, name)
        assert getattr(zelkor, name) is obj
        kind = kinds[name]
        if kind == "class":
            assert isinstance(obj, type) and obj.__name__ == obj.__qualname__ == name
        elif kind == "function":
            assert isinstance(obj, types.BuiltinFunctionType) and obj.__name__ == name
        elif kind == "submodule":
            assert isinstance(obj, types.ModuleType) and obj.__name__ == name


def test_module_has_no_docstring():
    assert _zelkor.__doc__ is None


def test_import_emits_no_warning():
    result = run_python(["-W", "error", "-c", "import zelkor"])
    assert result.returncode == 0, result.stderr


# ---------------------------------------------------------------------------
# Signatures

@pytest.mark.parametrize(
    "obj, signature",
    [
        (Color, "(value)"),
        (PieceType, "(value)"),
        (Piece, "(value)"),
        (Square, "(value)"),
        (Bitboard, "()"),
        (Hand, "()"),
        (MoveType, "()"),
        (Move, "(value)"),
        (Move32, "(value)"),
        (to_move, "(move)"),
        (zelkor.move_label, "(move, turn)"),
        (zelkor.compact_move_label, "(move, turn)"),
        (zelkor.move_label_to_compact, "(label)"),
        (zelkor.compact_move_label_to_move_label, "(label)"),
        (zelkor.is_structurally_valid_move_label, "(label)"),
        (zelkor.numpy.dtype_getattr, "(name)"),
        (Color.from_usi, "($cls, usi)"),
        (Color.flip, "($self)"),
        (Piece.from_color_type, "($cls, color, piece_type)"),
        (Square.from_index, "($cls, idx)"),
        (Hand.count, "($self, piece_type)"),
        (Hand.add, "($self, piece_type, amount)"),
        (Hand.sub, "($self, piece_type, amount)"),
        (Bitboard.from_parts, "($cls, low, high)"),
        (Bitboard.from_square, "($cls, square)"),
        (Bitboard.test, "($self, square)"),
        (Bitboard.pop_lsb, "($self)"),
        (Move32.to_csa, "($self)"),
        (Move32.to_apery, "($self, board)"),
        (AperyMove, "(value)"),
        (AperyMove32, "(value)"),
        (AperyMove32.to_move32, "($self, board)"),
        (GameResult, "(value)"),
        (GameResult.from_str, "($cls, name)"),
        (zelkor.Board.to_hcpe, "($self, best_move=None, score=0, game_result=None, out=None)"),
        (zelkor.Board.to_psv, "($self, mv=None, score=0, game_result=None, game_ply=None, out=None)"),
        (zelkor.Board.set_hcp, "($self, hcp, game_ply=1)"),
        (MoveRecord, "(move, *, time_ms=None, comment=None, engine_info=None)"),
        (SpecialMoveRecord, "(kind, result, unknown_name=None, comment=None, time_ms=None, raw=None)"),
        (TimeControl, "(base_seconds, byoyomi_seconds, increment_seconds)"),
        (GameRecord, "(init_position_sfen, moves=None, metadata=None, terminal=None)"),
        (GameRecord.from_dict, "($cls, data, *, strict=False)"),
        (GameRecord.update_metadata, "($self, patch, *, strict=False)"),
        (GameRecord.from_main_line, "($cls, init_position_sfen, moves, terminal=None, metadata=None)"),
        (GameRecord.from_kif_str, "($cls, text)"),
        (GameRecord.from_kif_file, "($cls, path, encoding=None)"),
        (GameRecord.to_kif, "($self)"),
        (GameRecord.write_kif, "($self, path, encoding=None)"),
        (GameRecord.from_ki2_str, "($cls, text)"),
        (GameRecord.from_ki2_file, "($cls, path, encoding='shift_jis')"),
        (GameRecord.to_ki2, "($self)"),
        (GameRecord.write_ki2, "($self, path, encoding='shift_jis')"),
        (zelkor.Board.to_bod, "($self)"),
        (Move32.to_ki2, "($self, board)"),
        (zelkor.BookMove, "(mv, score, depth)"),
        (zelkor.MemoryBook, "()"),
        (zelkor.BookBuilder, "()"),
        (zelkor.MemoryBook.insert_move, "($self, key, book_move)"),
        (zelkor.StaticBook.from_bytes, "($cls, data)"),
        (zelkor.StaticBook.from_memory_book, "($cls, book)"),
        (zelkor.StaticBook.write_file, "($self, path)"),
        (zelkor.BookBuilder.insert, "($self, key, mv, score, depth)"),
        (zelkor.BookBuilder.insert_for_position, "($self, board, mv, score, depth)"),
        (zelkor.BookBuilder.extend_from_game_record, "($self, record, default_score=0, default_depth=0)"),
        (zelkor.book_builder_from_game_record, "(record, default_score=0, default_depth=0)"),
        (zelkor.book_key_from_position, "(board)"),
        (zelkor.book_key_after, "(board, mv)"),
    ],
    ids=lambda v: getattr(v, "__qualname__", None),
)
def test_text_signature_is_the_whole_documentation(obj, signature):
    assert obj.__text_signature__ == signature
    assert obj.__doc__ is None


CLASSES = [Color, PieceType, Piece, Square, Bitboard, Hand, MoveType, Move, Move32, AperyMove, AperyMove32, GameResult,
           TimeControl, MoveEngineInfo, MoveRecord, SpecialMoveRecord, GameRecordMetadata, GameRecord,
           zelkor.BookKey, zelkor.BookMove, zelkor.BookEntry, zelkor.MemoryBook, zelkor.StaticBook, zelkor.BookBuilder]


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_every_method_carries_only_a_signature(cls):
    for name, attr in vars(cls).items():
        if name.startswith("_") or not callable(getattr(cls, name)) or isinstance(getattr(cls, name), cls):
            continue
        method = getattr(cls, name)
        kind = "$cls" if isinstance(attr, classmethod) or inspect.isbuiltin(method) else "$self"
        assert method.__doc__ is None, name
        assert method.__text_signature__.startswith(f"({kind}"), name
        inspect.signature(method)  # parses


# ---------------------------------------------------------------------------
# Argument binding: the interpreter's own messages, checked against a pure
# Python function with the same parameters and qualified name.

def python_twin(qualname, signature):
    params = [p.strip() for p in signature.strip("()").split(",") if p.strip() and not p.strip().startswith("$")]
    *owners, name = qualname.split(".")
    source = f"def {name}({', '.join(params)}):\n    pass\n"
    for owner in reversed(owners):
        source = f"class {owner}:\n" + textwrap.indent(source, "    ")
    namespace = {}
    exec(source, namespace)
    if not owners:
        return namespace[name], params
    twin = vars(namespace[owners[0]])[name]
    return getattr(twin, "__func__", twin), params


def binding_errors(params):
    dummies = [object()] * len(params)
    yield "too-many", dummies + [object()], {}
    yield "unexpected-keyword", dummies, {"bogus": 1}
    if params:
        yield "missing-all", [], {}
        yield "multiple-values", dummies[:1], {params[0]: object()}
    if len(params) > 1:
        yield "missing-last", dummies[:-1], {}


CALLABLES = [
    (lambda: Color, "Color.__new__", "(value)"),
    (lambda: Hand, "Hand.__new__", "()"),
    (lambda: MoveType, "MoveType.__new__", "()"),
    (lambda: Move32, "Move32.__new__", "(value)"),
    (lambda: Color.from_usi, "Color.from_usi", None),
    (lambda: Piece.from_color_type, "Piece.from_color_type", None),
    (lambda: Square.from_index, "Square.from_index", None),
    (lambda: Hand().add, "Hand.add", None),
    (lambda: Hand().count, "Hand.count", None),
    (lambda: Bitboard.from_parts, "Bitboard.from_parts", None),
    (lambda: Bitboard().set, "Bitboard.set", None),
    (lambda: Move.from_usi, "Move.from_usi", None),
    (lambda: to_move, "to_move", None),
    (lambda: zelkor.BookBuilder().insert, "BookBuilder.insert", None),
    (lambda: zelkor.StaticBook.from_bytes, "StaticBook.from_bytes", None),
    (lambda: zelkor.book_key_after, "book_key_after", None),
    (lambda: zelkor.numpy.dtype_getattr, "dtype_getattr", None),
    (lambda: MoveRecord, "MoveRecord.__new__", "(move, *, time_ms=None, comment=None, engine_info=None)"),
    (lambda: GameRecord.from_dict, "GameRecord.from_dict", None),
    (lambda: GameRecord("x").update_metadata, "GameRecord.update_metadata", None),
]


@pytest.mark.parametrize("get, qualname, signature", CALLABLES, ids=[c[1] for c in CALLABLES])
def test_binding_errors_use_the_interpreter_wording(get, qualname, signature):
    target = get()
    twin, params = python_twin(qualname, signature or target.__text_signature__)
    for case, args, kwargs in binding_errors(params):
        with pytest.raises(TypeError) as expected:
            twin(*args, **kwargs)
        with pytest.raises(TypeError) as actual:
            target(*args, **kwargs)
        assert str(actual.value) == str(expected.value), case


@pytest.mark.parametrize("kwargs", [{}, {"time_ms": 1}, {"time_ms": 1, "comment": "c"}, {"bogus": 1}])
def test_keyword_only_arguments_count_in_the_positional_message(kwargs):
    twin, _ = python_twin("MoveRecord.__new__", MoveRecord.__text_signature__)
    with pytest.raises(TypeError) as expected:
        twin("7g7f", 2, **kwargs)
    with pytest.raises(TypeError) as actual:
        MoveRecord("7g7f", 2, **kwargs)
    assert str(actual.value) == str(expected.value)


@pytest.mark.parametrize(
    "call, name",
    [
        (lambda: Color.from_usi(1), "usi"),
        (lambda: PieceType.from_usi(b"P"), "usi"),
        (lambda: Piece.from_usi(None), "usi"),
        (lambda: Square.from_usi(["1a"]), "usi"),
        (lambda: Move.from_usi(7739), "usi"),
        (lambda: Move32.from_usi(Move(7739)), "usi"),
        (lambda: zelkor.numpy.dtype_getattr(1), "name"),
    ],
    ids=["Color", "PieceType", "Piece", "Square", "Move", "Move32", "dtype_getattr"],
)
def test_str_parameters_accept_only_str(call, name):
    with pytest.raises(TypeError, match=f"^argument '{name}': "):
        call()


class Index:
    def __init__(self, result):
        self.result = result

    def __index__(self):
        if isinstance(self.result, Exception):
            raise self.result
        return self.result


@pytest.mark.parametrize(
    "arg, error, message",
    [
        (Index(40), None, None),
        (Index(TypeError("no index today")), TypeError, "argument 'idx': no index today"),
        (Index(ValueError("no index today")), ValueError, "no index today"),
        (Index(-1), OverflowError, None),
        (2.5, TypeError, "argument 'idx': 'float' object cannot be interpreted as an integer"),
    ],
    ids=["index", "index-type-error", "index-value-error", "index-negative", "float"],
)
def test_only_conversion_type_errors_are_wrapped(arg, error, message):
    if error is None:
        assert Square.from_index(arg) == Square(40)
        return
    with pytest.raises(error) as err:
        Square.from_index(arg)
    if message is not None:
        assert str(err.value) == message
    else:
        assert not str(err.value).startswith("argument")


# ---------------------------------------------------------------------------
# Comparison, hashing and integer conversion

INT_COMPARABLE = [
    # object, its value, ints outside the width, ordering message
    (Color.WHITE, 1, [128, -129], "comparison only supports == and !="),
    (PieceType.DRAGON, 14, [128, -129, 2**64], "comparison only supports == and !="),
    (Piece(30), 30, [128, -129], "comparison only supports == and !="),
    (Square.NONE, 81, [128, -129], "comparison only supports == and !="),
    (Move(7739), 7739, [65536, -1], "Move only supports == and !="),
    (Move32(2**32 - 1), 2**32 - 1, [2**32, -1, 2**100], "Move32 only supports == and !="),
    (AperyMove(10408), 10408, [65536, -1], "AperyMove only supports == and !="),
    (AperyMove32(2**32 - 1), 2**32 - 1, [2**32, -1], "AperyMove32 only supports == and !="),
    # A GameResult meets any unsigned 32-bit int; those above 255 just differ.
    (GameResult.WHITE_WIN_BY_TIMEOUT, 17, [2**32, -1], "GameResult only supports == and !="),
]


@pytest.mark.parametrize("obj, value, outside, order", INT_COMPARABLE, ids=lambda v: repr(v) if not isinstance(v, (int, list, str)) else None)
def test_comparison_with_ints_of_the_width(obj, value, outside, order):
    cls = type(obj)
    assert obj == value and value == obj and not obj != value
    assert obj != value - 1 and value - 1 != obj
    assert obj == cls(value) and not obj != cls(value)
    for other in [*outside, None, str(value), float(value), MoveType.NORMAL]:
        with pytest.raises(TypeError, match=f"^unsupported comparison for {cls.__name__}$"):
            obj == other
        with pytest.raises(TypeError, match=f"^unsupported comparison for {cls.__name__}$"):
            obj < other  # the operand is checked before the operator
    for op in (operator.lt, operator.le, operator.gt, operator.ge):
        for other in (value, cls(value)):
            with pytest.raises(TypeError, match=f"^{order}$"):
                op(obj, other)


def test_reflected_comparison():
    assert 0 == Color.BLACK and 1 != Color.BLACK
    assert Color.BLACK != 1
    with pytest.raises(TypeError, match="^unsupported comparison for Color$"):
        None == Color.BLACK  # noqa: E711
    with pytest.raises(TypeError, match="^unsupported comparison for Color$"):
        Color.BLACK == None  # noqa: E711


def test_move_classes_do_not_compare_with_each_other():
    with pytest.raises(TypeError, match="^unsupported comparison for Move$"):
        Move(5) == Move32(5)
    with pytest.raises(TypeError, match="^unsupported comparison for Move32$"):
        Move32(5) == Move(5)
    with pytest.raises(TypeError, match="^unsupported comparison for Color$"):
        Color.BLACK == Piece(0)


def test_move_type_compares_only_with_move_type():
    assert MoveType.DROP == MoveType.DROP and MoveType.DROP != MoveType.NORMAL
    for other in (0, 2, None, "drop"):
        with pytest.raises(TypeError, match="^unsupported comparison for MoveType$"):
            MoveType.DROP == other
    with pytest.raises(TypeError, match="^comparison only supports == and !=$"):
        MoveType.DROP < MoveType.NORMAL


@pytest.mark.parametrize("obj, value", [case[:2] for case in INT_COMPARABLE], ids=lambda v: repr(v) if not isinstance(v, int) else None)
def test_hash_agrees_with_int_equality(obj, value):
    assert hash(obj) == hash(value) and int(obj) == value
    assert {value: "x"}[obj] == "x" and {obj: "y"}[value] == "y"


@pytest.mark.parametrize(
    "obj",
    [Color.WHITE, PieceType.PAWN, Piece(1), Square(1), Move(1), Move32(1), Hand.ZERO, Bitboard.ALL],
    ids=lambda o: type(o).__name__,
)
def test_int_conversion_is_not_an_index(obj):
    int(obj)
    with pytest.raises(TypeError):
        operator.index(obj)
    with pytest.raises(TypeError):
        [0, 1][obj]


@pytest.mark.parametrize(
    "obj, prop",
    [(Piece(1), "color"), (Square(1), "file"), (Move(1), "to_sq"), (Move32(1), "piece_after_move"),
     (Hand(), "value"), (Bitboard(), "packed"), (Bitboard(), "parts")],
    ids=lambda v: v if isinstance(v, str) else type(v).__name__,
)
def test_properties_are_read_only(obj, prop):
    with pytest.raises(AttributeError):
        setattr(obj, prop, getattr(obj, prop))
    with pytest.raises(AttributeError):
        delattr(obj, prop)


# ---------------------------------------------------------------------------
# The dtype submodule, exposed as zelkor.numpy

DTYPE_SIZES = {"PackedSfen": 32, "PackedSfenValue": 40, "HuffmanCodedPos": 32, "HuffmanCodedPosAndEval": 38}


def test_dtype_submodule_frame():
    import zelkor.numpy as zn

    assert zn is zelkor.numpy is _zelkor.dtype
    assert zn.__all__[0] == "dtype_getattr"
    assert zn.__getattr__ is zn.dtype_getattr


def test_dtypes_with_numpy():
    np = pytest.importorskip("numpy")
    zn = zelkor.numpy
    assert [name for name in vars(zn) if name in DTYPE_SIZES] == list(DTYPE_SIZES)
    for name, size in DTYPE_SIZES.items():
        dtype = getattr(zn, name)
        assert isinstance(dtype, np.dtype) and dtype.itemsize == size
        assert zn.dtype_getattr(name) == dtype
        assert zn.dtype_getattr(name=name).itemsize == size


@pytest.mark.parametrize("name", ["NoSuchDtype", "packedsfen", "PackedSfen ", ""])
def test_unknown_dtype_name(name):
    pytest.importorskip("numpy")
    message = f"module 'zelkor.numpy' has no attribute '{name}'"
    with pytest.raises(AttributeError) as err:
        zelkor.numpy.dtype_getattr(name)
    assert str(err.value) == message
    with pytest.raises(AttributeError) as err:
        getattr(zelkor.numpy, name)
    assert str(err.value) == message


def test_without_numpy():
    script = textwrap.dedent("""
        import sys
        sys.modules["numpy"] = None
        import zelkor, zelkor.numpy
        from zelkor import numpy as zn
        assert zelkor.Move(7739).to_usi() == "7g7f"
        assert not [name for name in vars(zn) if name.startswith(("Packed", "Huffman"))]
        for name in ["PackedSfen", "HuffmanCodedPosAndEval", "NoSuchDtype"]:
            for get in (lambda: getattr(zn, name), lambda: zn.dtype_getattr(name)):
                try:
                    get()
                except ImportError as e:
                    assert str(e) == "numpy is required for zelkor.numpy." + name, str(e)
                else:
                    raise AssertionError(name)
        print("done")
    """)
    result = run_python(["-c", script])
    assert result.returncode == 0, result.stderr
    assert result.stdout == "done\n"

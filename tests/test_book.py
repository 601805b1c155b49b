"""Opening books: keys of positions and after a move, book moves and entries,
the memory book, the static book with its bytes and files, the builder."""

import array
import pathlib
import struct

import pytest

from zelkor import (Board, BookBuilder, BookEntry, BookKey, BookMove, GameRecord, GameResult, MemoryBook, Move, Move32,
                    MoveRecord, SpecialMoveRecord, StaticBook, book_builder_from_game_record, book_key_after,
                    book_key_from_position)

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"

# Quiet moves, captures of promoted pieces (which go to the hand unpromoted),
# promotions, drops, either side to move.
POSITIONS = [
    STARTPOS,
    "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
    "4k4/4g4/4+P4/9/9/9/9/9/4K4 w - 1",
    "ln1g3nl/1r1s1kg2/p1pppp1pp/6p2/1p7/2P6/PPBPPPPPP/2S2SKR1/LN1G1G1NL w b 20",
]

# Two entries, written by hand: 0x0123456789abcdef with 7g7f (-1, 2), and
# 0xfedcba9876543210 with P*5e (300, 0) and 8h2b+ (-32768, 65535).
TWO_ENTRY_BOOK = bytes.fromhex(
    "5a454c4b4f52424b 0100 0300 08 00 02000000 03000000"
    " efcdab8967452301 1032547698badcfe"
    " 00000000 01000000 03000000"
    " 3b1e ffff 0200  a840 2c01 0000  0aa3 0080 ffff")
EMPTY_BOOK = bytes.fromhex("5a454c4b4f52424b 0100 0300 08 00 00000000 00000000 00000000")


def usi(text):
    return Move.from_usi(text)


def key_after(*moves):
    board = Board()
    for m in moves:
        board.push_usi(m)
    return book_key_from_position(board)


def moves_of(entry):
    return [(str(m), m.score, m.depth) for m in entry.moves]


def expected_image(entries):
    """The file image of (key, [(usi, score, depth)]) pairs, written field by
    field: keys ascending, offsets as running totals, moves in entry order."""
    entries = sorted(entries)
    moves = [m for _, ms in entries for m in ms]
    out = b"ZELKORBK" + struct.pack("<HHBBII", 1, 3, 8, 0, len(entries), len(moves))
    out += b"".join(struct.pack("<Q", key) for key, _ in entries)
    total = 0
    out += struct.pack("<I", 0)
    for _, ms in entries:
        total += len(ms)
        out += struct.pack("<I", total)
    out += b"".join(struct.pack("<HhH", usi(m).value, s, d) for m, s, d in moves)
    return out


# ---------------------------------------------------------------------------
# Keys

@pytest.mark.parametrize("sfen", POSITIONS)
def test_key_after_a_move_is_the_key_of_the_position_it_leads_to(sfen):
    board = Board(sfen)
    key = book_key_from_position(board)
    assert (key.low, key.high) == (board.zobrist_hash(), 0)
    for mv in board.legal_moves():
        after = board.copy()
        after.push_move(mv)
        assert book_key_after(board, mv) == book_key_from_position(after), mv
    assert board.to_sfen() == sfen


@pytest.mark.parametrize("value", [0xFFFF, 0, Move.MOVE_RESIGN.value, 81, 0x4428])
def test_key_after_refuses_what_is_no_board_move(value):
    with pytest.raises(ValueError, match=f"^book error: invalid data: move {value:#x} is not a board move$"):
        book_key_after(Board(), Move(value))


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: book_key_after(Board(), 7739), "argument 'mv': 'int' object cannot be cast as 'Move'"),
        (lambda: book_key_after(Board(), Move32(7739)), "argument 'mv': 'Move32' object cannot be cast as 'Move'"),
        (lambda: book_key_after(Board(), "7g7f"), "argument 'mv': 'str' object cannot be cast as 'Move'"),
        (lambda: book_key_from_position("startpos"), "argument 'board': 'str' object cannot be cast as 'Board'"),
        (lambda: BookMove(usi("7g7f"), 1.0, 0), "argument 'score': 'float' object cannot be interpreted as an integer"),
    ],
)
def test_arguments_of_the_wrong_type(call, message):
    with pytest.raises(TypeError) as err:
        call()
    assert str(err.value) == message


def test_book_key_values():
    keys = [book_key_from_position(Board(sfen)) for sfen in POSITIONS]
    for key in keys:
        low = key.low
        assert int(key) == low
        assert hash(key) == (low - 2**64 if low >= 2**63 else low)
        assert str(key) == hex(low) and repr(key) == f"BookKey(low={hex(low)}, high=0x0)"
    assert any(key.low >= 2**63 for key in keys) and any(key.low < 2**63 for key in keys)
    # Two keys of one position: equal, one hash, one dictionary slot.
    again = book_key_from_position(Board(POSITIONS[0]))
    assert again == keys[0] and not again != keys[0] and again is not keys[0]
    assert keys[0] != keys[1]
    assert {keys[0]: "start"}[again] == "start"
    with pytest.raises(TypeError, match="^BookKey only supports == and !=$"):
        keys[0] < again
    for other in (keys[0].low, None, str(keys[0]), usi("7g7f")):
        with pytest.raises(TypeError, match="^unsupported comparison for BookKey$"):
            keys[0] == other


@pytest.mark.parametrize("cls", [BookKey, BookEntry, StaticBook])
def test_library_made_classes_cannot_be_instantiated(cls):
    with pytest.raises(TypeError, match=f"cannot create '{cls.__name__}' instances"):
        cls()


# ---------------------------------------------------------------------------
# Book moves and the memory book

@pytest.mark.parametrize(
    "args, error",
    [
        ((usi("8h2b+"), -32768, 65535), None),
        ((usi("P*5e"), 32767, 0), None),
        ((usi("7g7f"), 32768, 0), OverflowError),
        ((usi("7g7f"), -32769, 0), OverflowError),
        ((usi("7g7f"), 0, 65536), OverflowError),
        ((usi("7g7f"), 0, -1), OverflowError),
        ((7739, 0, 0), TypeError),
    ],
)
def test_book_move(args, error):
    if error:
        with pytest.raises(error):
            BookMove(*args)
        return
    m = BookMove(*args)
    assert (m.mv, m.score, m.depth) == args and isinstance(m.mv, Move)
    assert str(m) == str(args[0])
    assert repr(m) == f"BookMove(move={args[0]}, score={args[1]}, depth={args[2]})"


def test_memory_book_appends_without_merging():
    book = MemoryBook()
    start, after = key_after(), key_after("7g7f")
    assert (len(book), repr(book), book.get(start), book.contains(start)) == (0, "MemoryBook(len=0)", None, False)
    book.insert_move(start, BookMove(usi("7g7f"), 10, 3))
    taken = book.get(start)
    book.insert_move(after, BookMove(usi("3c3d"), 0, 0))
    book.insert_move(start, BookMove(usi("7g7f"), 10, 3))
    assert len(book) == 2 and repr(book) == "MemoryBook(len=2)"
    assert book.contains(after) and not book.contains(key_after("2g2f"))
    entry = book.get(start)
    assert moves_of(entry) == [("7g7f", 10, 3), ("7g7f", 10, 3)] and len(entry) == 2
    assert entry.key == start and entry.key is not start
    assert repr(entry) == f"BookEntry(key={hex(start.low)}, moves=2)"
    # An entry is a snapshot.
    assert moves_of(taken) == [("7g7f", 10, 3)]


# ---------------------------------------------------------------------------
# The static book

def two_position_memory_book():
    book = MemoryBook()
    for key, m in [(key_after("7g7f"), ("3c3d", 5, 1)), (key_after(), ("7g7f", 10, 3)),
                   (key_after("7g7f"), ("8c8d", -5, 9)), (key_after(), ("2g2f", 20, 0))]:
        book.insert_move(key, BookMove(usi(m[0]), m[1], m[2]))
    return book


def test_static_book_from_memory_book():
    memory = two_position_memory_book()
    book = StaticBook.from_memory_book(memory)
    start, after = key_after(), key_after("7g7f")
    # Keys ascending, each key's moves in insertion order.
    entries = [(start.low, [("7g7f", 10, 3), ("2g2f", 20, 0)]), (after.low, [("3c3d", 5, 1), ("8c8d", -5, 9)])]
    assert book.to_bytes() == expected_image(entries)
    assert len(book) == 2 and repr(book) == "StaticBook(len=2)"
    assert moves_of(book.get(start)) == entries[0][1] and book.get(after).key == after
    assert book.contains(after) and not book.contains(key_after("2g2f")) and book.get(key_after("2g2f")) is None

    empty = StaticBook.from_memory_book(MemoryBook())
    assert empty.to_bytes() == EMPTY_BOOK and len(EMPTY_BOOK) == 26
    assert len(empty) == 0 and empty.get(start) is None


@pytest.mark.parametrize(
    "as_input",
    [bytes, bytearray, memoryview, list, tuple, lambda b: array.array("B", b), lambda b: memoryview(b"x" + b)[1:],
     lambda b: memoryview(b + bytes(8))[:len(b)]],
    ids=["bytes", "bytearray", "memoryview", "list", "tuple", "array", "memoryview-offset", "memoryview-prefix"],
)
def test_static_book_reads_any_sequence_of_byte_values(as_input):
    book = StaticBook.from_bytes(as_input(TWO_ENTRY_BOOK))
    assert len(book) == 2 and book.to_bytes() == TWO_ENTRY_BOOK


def test_static_book_reads_numpy_bytes_in_place_and_strided():
    np = pytest.importorskip("numpy")
    flat = np.frombuffer(TWO_ENTRY_BOOK, np.uint8)
    assert StaticBook.from_bytes(flat).to_bytes() == TWO_ENTRY_BOOK
    strided = np.zeros(2 * len(TWO_ENTRY_BOOK), np.uint8)
    strided[::2] = flat
    assert StaticBook.from_bytes(strided[::2]).to_bytes() == TWO_ENTRY_BOOK
    assert StaticBook.from_bytes(flat.astype(np.int64)).to_bytes() == TWO_ENTRY_BOOK


def patched(data, at, part):
    return data[:at] + part + data[at + len(part):]


@pytest.mark.parametrize(
    "data, message",
    [
        (TWO_ENTRY_BOOK[:-1], "invalid book format: unexpected eof"),
        (TWO_ENTRY_BOOK[:7], "invalid book format: unexpected eof"),
        (TWO_ENTRY_BOOK[:21], "invalid book format: unexpected eof"),
        (TWO_ENTRY_BOOK[:40], "invalid book format: unexpected eof"),
        (TWO_ENTRY_BOOK + b"\0", "invalid book format: trailing bytes"),
        (b"ZELKORBX" + TWO_ENTRY_BOOK[8:], "invalid book format: magic mismatch"),
        (patched(TWO_ENTRY_BOOK, 8, b"\x02\x00"), "unsupported feature: version mismatch"),
        (patched(TWO_ENTRY_BOOK, 10, b"\x01\x00"), "unsupported feature: score/depth is required"),
        (patched(TWO_ENTRY_BOOK, 12, b"\x04"), "unsupported feature: invalid key size"),
        (patched(TWO_ENTRY_BOOK, 42, b"\x04"), "invalid book format: offsets must be non-decreasing"),
        (patched(TWO_ENTRY_BOOK, 46, b"\x02"), "invalid book format: last offset must match move count"),
        (TWO_ENTRY_BOOK[:22] + TWO_ENTRY_BOOK[30:38] + TWO_ENTRY_BOOK[22:30] + TWO_ENTRY_BOOK[38:],
         "invalid book format: keys must be strictly ascending"),
        (TWO_ENTRY_BOOK[:22] + TWO_ENTRY_BOOK[22:30] * 2 + TWO_ENTRY_BOOK[38:],
         "invalid book format: keys must be strictly ascending"),
    ],
    ids=["truncated", "short-magic", "short-header", "short-offsets", "trailing", "magic", "version", "flags",
         "key-size", "offsets-decrease", "last-offset", "unsorted-keys", "duplicate-keys"],
)
def test_static_book_refuses_malformed_bytes(data, message):
    with pytest.raises(ValueError) as err:
        StaticBook.from_bytes(data)
    assert str(err.value) == f"book error: {message}"


def test_static_book_reads_sixteen_byte_keys_as_their_low_halves():
    wide = TWO_ENTRY_BOOK[:12] + b"\x10" + TWO_ENTRY_BOOK[13:22]
    wide += TWO_ENTRY_BOOK[22:30] + b"\xff" * 8 + TWO_ENTRY_BOOK[30:38] + b"\x01" * 8 + TWO_ENTRY_BOOK[38:]
    assert StaticBook.from_bytes(wide).to_bytes() == TWO_ENTRY_BOOK


@pytest.mark.parametrize(
    "data, error, message",
    [
        ("ZELKORBK", TypeError, "argument 'data': 'str' object cannot be converted to 'Sequence'"),
        (None, TypeError, "argument 'data': 'NoneType' object cannot be converted to 'Sequence'"),
        ([90, 1.5], TypeError, "argument 'data': 'float' object cannot be interpreted as an integer"),
        ([90, 256], OverflowError, None),
        ([90, -1], OverflowError, None),
    ],
)
def test_static_book_bytes_argument(data, error, message):
    with pytest.raises(error) as err:
        StaticBook.from_bytes(data)
    if message:
        assert str(err.value) == message


def test_static_book_files(tmp_path):
    book = StaticBook.from_memory_book(two_position_memory_book())
    path = str(tmp_path / "opening.bin")
    book.write_file(path)
    with open(path, "rb") as f:
        assert f.read() == book.to_bytes()
    assert StaticBook.from_file(path).to_bytes() == book.to_bytes()
    # An existing file is truncated.
    StaticBook.from_bytes(TWO_ENTRY_BOOK).write_file(path)
    assert StaticBook.from_file(path=path).to_bytes() == TWO_ENTRY_BOOK

    with open(path, "ab") as f:
        f.write(b"\0")
    with pytest.raises(ValueError, match="^book error: invalid book format: trailing bytes$"):
        StaticBook.from_file(path)


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda d: StaticBook.from_file(str(d / "missing.bin")), "io error: No such file or directory"),
        (lambda d: StaticBook.from_file(str(d)), "io error: Is a directory"),
        (lambda d: StaticBook.from_bytes(EMPTY_BOOK).write_file(str(d)), "io error: Is a directory"),
        (lambda d: StaticBook.from_file(str(d / "a\0b")), "io error: path contains a NUL byte"),
        (lambda d: StaticBook.from_bytes(EMPTY_BOOK).write_file(str(d / "a\0b")), "io error: path contains a NUL byte"),
    ],
    ids=["missing", "directory", "write-directory", "nul-read", "nul-write"],
)
def test_static_book_file_errors(tmp_path, call, message):
    with pytest.raises(ValueError) as err:
        call(tmp_path)
    assert str(err.value) == f"book error: {message}"
    assert list(tmp_path.iterdir()) == []


def test_static_book_paths_are_str():
    with pytest.raises(TypeError, match="^argument 'path': 'PosixPath' object cannot be converted to 'PyString'$"):
        StaticBook.from_file(pathlib.Path("book.bin"))


# ---------------------------------------------------------------------------
# The builder

def test_builder_inserts_and_hands_out_its_book():
    builder = BookBuilder()
    assert repr(builder) == "BookBuilder()"
    board = Board()
    builder.insert_for_position(board, usi("7g7f"), 10, 9)
    builder.insert(book_key_from_position(board), usi("2g2f"), 50, 0)
    builder.insert(key_after("7g7f"), usi("3c3d"), 1, 1)
    first = builder.into_memory()
    assert len(first) == 2 and moves_of(first.get(key_after())) == [("7g7f", 10, 9), ("2g2f", 50, 0)]
    assert len(builder.into_memory()) == 0

    for m, score, depth in [("2g2f", 10, 9), ("3g3f", 50, 0), ("7g7f", 50, 1), ("1g1f", 50, 1), ("5g5f", 50, 0)]:
        builder.insert(key_after(), usi(m), score, depth)
    book = builder.build_static()
    # Score, then depth, both descending; then the smaller move value.
    assert moves_of(book.get(key_after())) == [("1g1f", 50, 1), ("7g7f", 50, 1), ("3g3f", 50, 0), ("5g5f", 50, 0),
                                              ("2g2f", 10, 9)]
    assert len(builder.build_static()) == 0


@pytest.mark.parametrize(
    "args, error",
    [
        ((book_key_from_position(Board()), usi("7g7f"), 32768, 0), OverflowError),
        ((book_key_from_position(Board()), usi("7g7f"), 0, 65536), OverflowError),
        ((Board().zobrist_hash(), usi("7g7f"), 0, 0), TypeError),
        ((book_key_from_position(Board()), "7g7f", 0, 0), TypeError),
    ],
)
def test_builder_insert_arguments(args, error):
    builder = BookBuilder()
    with pytest.raises(error):
        builder.insert(*args)
    assert len(builder.into_memory()) == 0


# ---------------------------------------------------------------------------
# Records into books

def game(*moves, sfen=STARTPOS):
    return GameRecord(sfen, [m if isinstance(m, MoveRecord) else MoveRecord(usi(m)) for m in moves])


def test_each_move_of_a_record_is_filed_under_the_position_before_it():
    book = book_builder_from_game_record(game("7g7f", "3c3d"), default_score=10, default_depth=3)
    assert len(book) == 2
    assert moves_of(book.get(key_after())) == [("7g7f", 10, 3)]
    assert moves_of(book.get(key_after("7g7f"))) == [("3c3d", 10, 3)]


def test_engine_info_scores_a_move_and_the_defaults_fill_in():
    builder = BookBuilder()
    builder.extend_from_game_record(game(MoveRecord(usi("7g7f"), engine_info={"eval": 55}),
                                         MoveRecord(usi("3c3d"), engine_info={"depth": 7}),
                                         MoveRecord(usi("2g2f"), engine_info={"eval": -3, "depth": 12})), 10, 3)
    # The same move from another record is stored again.
    builder.extend_from_game_record(game("7g7f"))
    book = builder.into_memory()
    assert moves_of(book.get(key_after())) == [("7g7f", 55, 3), ("7g7f", 0, 0)]
    assert moves_of(book.get(key_after("7g7f"))) == [("3c3d", 10, 7)]
    assert moves_of(book.get(key_after("7g7f", "3c3d"))) == [("2g2f", -3, 12)]


def test_moves_hung_below_a_terminal_are_walked():
    record = game("7g7f")
    record.set_main_terminal(SpecialMoveRecord("RESIGN", GameResult.BLACK_WIN))
    record.extend_main_line([MoveRecord(usi("3c3d"))])
    book = book_builder_from_game_record(record)
    assert moves_of(book.get(key_after("7g7f"))) == [("3c3d", 0, 0)] and len(book) == 2


NO_TURN = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL"


@pytest.mark.parametrize(
    "record, message",
    [
        (game("7g7f", "3c3d", "3d3e", "2g2f"), "traversal failed: illegal move at node 3 (ply 3)"),
        (game("7g7f", "7g7f"), "traversal failed: illegal move at node 2 (ply 2)"),
        (game("5e5d"), "traversal failed: illegal move at node 1 (ply 1)"),
        (game("7g7f", sfen=NO_TURN), "invalid init sfen: MissingField(Turn)"),
        (game("7g7f", sfen=NO_TURN + " x - 1"), "invalid init sfen: InvalidTurn('x')"),
    ],
    ids=["third-move", "second-move", "first-move", "missing-turn", "bad-turn"],
)
def test_a_record_with_an_error_adds_nothing(record, message):
    builder = BookBuilder()
    builder.insert(key_after(), usi("2g2f"), 1, 1)
    with pytest.raises(ValueError) as err:
        builder.extend_from_game_record(record, 5, 5)
    assert str(err.value) == f"book error: invalid data: {message}"
    with pytest.raises(ValueError) as err:
        book_builder_from_game_record(record)
    assert str(err.value) == f"book error: invalid data: {message}"
    book = builder.into_memory()
    assert len(book) == 1 and moves_of(book.get(key_after())) == [("2g2f", 1, 1)]


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: book_builder_from_game_record("7g7f"), TypeError,
         "argument 'record': 'str' object cannot be cast as 'GameRecord'"),
        (lambda: BookBuilder().extend_from_game_record(game("7g7f"), default_depth=-1), OverflowError, None),
        (lambda: book_builder_from_game_record(game("7g7f"), 32768), OverflowError, None),
    ],
)
def test_record_arguments(call, error, message):
    with pytest.raises(error) as err:
        call()
    if message:
        assert str(err.value) == message

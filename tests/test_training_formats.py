"""Pack and sbinpack records and training entries from records, through Python:
the entry points, their messages, files and argument forms. The byte layouts
themselves are pinned by hand-written fixtures in tests/cpp."""

import os

import pytest

import zelkor
from zelkor import GameRecord, GameResult, MoveRecord, SpecialMoveRecord

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
TESTING = zelkor._zelkor._testing


def evaluated(*moves, evals=None):
    evals = evals or [10 * (i + 1) for i in range(len(moves))]
    return [MoveRecord(m, engine_info={"eval": e}) for m, e in zip(moves, evals)]


def game(*moves, terminal=("resign", "BLACK_WIN"), sfen=STARTPOS, evals=None):
    end = SpecialMoveRecord(*terminal) if terminal else None
    return GameRecord(sfen, evaluated(*moves, evals=evals), terminal=end)


ONE_MOVE = bytes([0x01, 0x3B, 0x1E, 0x32, 0x00, 0x81, 0x00, 0x00])


# ---------------------------------------------------------------------------
# Pack

def test_pack_of_a_one_move_game_in_every_byte_form():
    record = game("7g7f", evals=[50])
    assert record.to_pack() == ONE_MOVE
    np = pytest.importorskip("numpy")
    strided = np.frombuffer(bytes(b for x in ONE_MOVE for b in (x, 0)), np.uint8)[::2]
    for data in (ONE_MOVE, bytearray(ONE_MOVE), memoryview(ONE_MOVE), list(ONE_MOVE), tuple(ONE_MOVE),
                 np.frombuffer(ONE_MOVE, np.uint8), strided):
        back = GameRecord.from_pack(data)
        assert [m.move.to_usi() for m in back.moves] == ["7g7f"]
        assert back.moves[0].engine_info.eval == 50
        assert back.result == GameResult.BLACK_WIN
        assert back.main_terminal.raw == "pack:end_reason=resign"
    assert zelkor.write_pack([record, record]) == ONE_MOVE * 2
    assert zelkor.write_pack(r for r in [record]) == ONE_MOVE
    assert zelkor.write_pack([]) == b""
    assert [r.move_count for r in zelkor.read_pack(ONE_MOVE * 3)] == [1, 1, 1]
    assert zelkor.read_pack(b"") == []


def test_pack_keeps_start_move_number_and_clamps_scores():
    record = game("7g7f", sfen=STARTPOS[:-1] + "2", evals=[32500])
    data = record.to_pack()
    assert data[0] == 0 and data[33:35] == b"\x02\x00" and data[37:39] == (32000).to_bytes(2, "little")
    back = GameRecord.from_pack(data)
    assert back.init_position_sfen == STARTPOS[:-1] + "2"
    assert back.moves[0].engine_info.eval == 32000


@pytest.mark.parametrize("call, message", [
    (lambda: GameRecord.from_pack(b""), "pack: no games found"),
    (lambda: GameRecord.from_pack(ONE_MOVE * 2), "pack: multiple games not supported"),
    (lambda: zelkor.read_pack(ONE_MOVE[:3]), "pack: truncated pack data"),
    (lambda: zelkor.read_pack(b"\x01\x83\x01\x00"), "pack: invalid pack terminal marker: 0x0183"),
    (lambda: zelkor.read_pack(b"\x01\x00\x00\x00"), "pack: inconsistent pack outcome: result=Draw, reason=Resign"),
    (lambda: game("7g7f", terminal=None).to_pack(), "pack: pack export requires a terminal result"),
    (lambda: GameRecord(STARTPOS, [*evaluated("7g7f"), MoveRecord("3c3d")],
                        terminal=SpecialMoveRecord("resign", 0)).to_pack(), "pack: missing eval for record move 1"),
    # A record assembled in Python may hold a move that is not legal.
    (lambda: game("7g7f", "7g7f").to_pack(), "pack: illegal pack move at ply 1: 0x1e3b on "
                                             "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2"),
    (lambda: zelkor.write_pack([game("7g7f"), game("7g7f", terminal=None)]),
     "pack: pack export requires a terminal result"),
], ids=["no game", "two games", "truncated", "marker", "inconsistent", "no terminal", "missing eval", "illegal",
        "second record"])
def test_pack_errors(call, message):
    with pytest.raises(ValueError) as e:
        call()
    assert str(e.value) == message


def test_pack_argument_errors():
    with pytest.raises(TypeError):
        zelkor.write_pack(5)
    with pytest.raises(TypeError, match="^records must contain GameRecord instances$"):
        zelkor.write_pack([game("7g7f"), ONE_MOVE])
    with pytest.raises(TypeError, match="argument 'data'"):
        zelkor.read_pack("01")
    with pytest.raises(TypeError, match="argument 'data'"):
        GameRecord.from_pack([1, "x"])
    with pytest.raises(OverflowError):
        zelkor.read_pack([1, 256])


def test_pack_files(tmp_path):
    path = tmp_path / "games.pack"
    records = [game("7g7f"), game("2g2f", "8c8d", terminal=("repetition_draw", "DRAW_BY_REPETITION"))]
    assert zelkor.write_pack_file(path, records) is None
    assert path.read_bytes() == zelkor.write_pack(records)
    assert [r.move_count for r in zelkor.read_pack_file(str(path))] == [1, 2]
    # A record that cannot be written leaves the file as it was.
    with pytest.raises(ValueError, match="^pack: pack export requires a terminal result$"):
        zelkor.write_pack_file(path, [records[0], game("7g7f", terminal=None)])
    assert path.read_bytes() == zelkor.write_pack(records)
    missing = tmp_path / "missing.pack"
    with pytest.raises(ValueError) as e:
        zelkor.read_pack_file(missing)
    assert str(e.value) == f"failed to read pack file '{missing}': No such file or directory"
    with pytest.raises(ValueError) as e:
        zelkor.write_pack_file(tmp_path, records)
    assert str(e.value) == f"failed to write pack file '{tmp_path}': Is a directory"
    if os.path.exists("/dev/full"):
        with pytest.raises(ValueError) as e:
            zelkor.write_pack_file("/dev/full", records)
        assert str(e.value) == "failed to flush pack file '/dev/full': No space left on device"
    with pytest.raises(TypeError):
        zelkor.read_pack_file(b"games.pack")


# ---------------------------------------------------------------------------
# Sbinpack

def test_sbinpack_chain_round_trip():
    record = game("7g7f", "3c3d", evals=[120, 90])
    data = record.to_sbinpack(stem_score=100)
    assert data[:8] == b"SBIN" + (44).to_bytes(4, "little")
    assert data[-4:] == bytes([0x04, 0x28, 0x04, 0x3B])  # fifth moves, +20 and -30 zigzagged
    back = GameRecord.from_sbinpack(data)
    assert [(m.move.to_usi(), m.engine_info.eval) for m in back.moves] == [("7g7f", 120), ("3c3d", 90)]
    assert back.result == GameResult.BLACK_WIN
    empty = GameRecord(STARTPOS).to_sbinpack()
    assert len(empty) == 48 and empty[8 + 34:8 + 36] == b"\0\0"


def test_sbinpack_results_read_back_as_themselves():
    for result in GameResult.__members__.values():
        record = game("7g7f", terminal=("unknown", result))
        assert GameRecord.from_sbinpack(record.to_sbinpack()).result == result


@pytest.mark.parametrize("call, message", [
    (lambda: game("7g7f").to_sbinpack(include_main=False), "sbinpack: no chains to serialize"),
    (lambda: GameRecord(STARTPOS, [*evaluated("7g7f"), MoveRecord("3c3d")]).to_sbinpack(), "sbinpack: MissingEval(1)"),
    (lambda: game("7g7e").to_sbinpack(), "sbinpack: UnencodableMove(73274)"),
    (lambda: game(sfen="4k4/9/9/9/9/9/9/9/4K4 b - 1024").to_sbinpack(), "sbinpack: MoveNumberTooLarge(1024)"),
    (lambda: GameRecord("x").to_sbinpack(), "sbinpack: Sfen(MissingField(Turn))"),
    (lambda: GameRecord.from_sbinpack(b""), "sbinpack: no chains found"),
    (lambda: GameRecord.from_sbinpack(b"SBIN\0\0\0"), "sbinpack: Truncated"),
    (lambda: GameRecord.from_sbinpack(b"SBIX\0\0\0\0"), "sbinpack: InvalidMagic"),
    (lambda: GameRecord.from_sbinpack(game("7g7f").to_sbinpack()[:-1]), "sbinpack: Truncated"),
    (lambda: GameRecord.from_sbinpack(game("7g7f").to_sbinpack() * 2), "sbinpack: multiple chains not supported"),
], ids=["no chains", "missing eval", "illegal", "move number", "sfen", "empty", "short", "magic", "cut", "two"])
def test_sbinpack_errors(call, message):
    with pytest.raises(ValueError) as e:
        call()
    assert str(e.value) == message


def test_sbinpack_variations_are_chains_of_their_own():
    record = game("7g7f", "3c3d", "2g2f")
    TESTING.add_variation_line(record, 1, evaluated("8c8d"))
    data = record.to_sbinpack(include_variations=True)
    with pytest.raises(ValueError, match="^sbinpack: multiple chains not supported$"):
        GameRecord.from_sbinpack(data)
    alone = record.to_sbinpack(include_main=False, include_variations=True)
    back = GameRecord.from_sbinpack(alone)
    assert back.init_position_sfen == "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2"
    assert [m.move.to_usi() for m in back.moves] == ["8c8d"]
    with pytest.raises(OverflowError):
        record.to_sbinpack(stem_score=2**15)


# ---------------------------------------------------------------------------
# Training entries

def test_to_psv_entries_of_the_main_line():
    np = pytest.importorskip("numpy")
    record = game("7g7f", "3c3d", "2g2f")
    entries = record.to_psv()
    assert [len(e) for e in entries] == [40, 40, 40]
    rows = np.frombuffer(b"".join(entries), zelkor.numpy.PackedSfenValue)
    assert rows["game_ply"].tolist() == [1, 2, 3]
    assert rows["game_result"].tolist() == [0, 0, 0]
    assert rows["score"].tolist() == [10, 20, 30]
    assert rows["move"].tolist() == [zelkor.Move.from_usi(m).value for m in ("7g7f", "3c3d", "2g2f")]
    board = zelkor.Board()
    board.set_packed_sfen(entries[0][:32])
    assert board.to_sfen() == STARTPOS
    no_terminal = game("7g7f", "3c3d", terminal=None).to_psv()
    assert [e[38] for e in no_terminal] == [7, 7]


def test_to_psv_lines_and_order():
    record = GameRecord(STARTPOS, [*evaluated("7g7f", "3c3d"), MoveRecord("2g2f")])
    assert record.to_psv(include_main=False, include_variations=True) == []
    TESTING.add_variation_line(record, 0, evaluated("2g2f"))   # at move 1
    TESTING.add_variation_line(record, 1, evaluated("8c8d"))   # at move 2
    TESTING.add_variation_line(record, 5, [MoveRecord("2g2f")])  # below 8c8d, unevaluated
    with pytest.raises(ValueError) as e:
        record.to_psv(include_main=False, include_variations=True)
    assert str(e.value) == "to_psv: missing eval at node_id=6 (move=2g2f)"
    with pytest.raises(ValueError, match=r"^to_psv: missing eval at node_id=3 \(move=2g2f\)$"):
        record.to_psv()
    clean = GameRecord(STARTPOS, evaluated("7g7f", "3c3d", "2g2f"))
    TESTING.add_variation_line(clean, 0, evaluated("2g2f"))
    TESTING.add_variation_line(clean, 1, evaluated("8c8d"))
    moves = [int.from_bytes(e[34:36], "little") for e in clean.to_psv(include_variations=True)]
    assert [zelkor.Move(m).to_usi() for m in moves] == ["7g7f", "3c3d", "2g2f", "8c8d", "2g2f"]
    with pytest.raises(TypeError):
        clean.to_psv(True)


def test_to_psv_refuses_what_it_cannot_play_or_encode():
    with pytest.raises(ValueError) as e:
        game("7g7f", "7g7f").to_psv()
    assert str(e.value) == "to_psv: illegal move at node_id=2 (move=7g7f)"
    with pytest.raises(ValueError) as e:
        GameRecord("x").to_psv()
    assert str(e.value) == "missing field: Turn"


def test_to_psv_of_a_deep_record():
    steps = ["5i5h", "5a5b", "5h5i", "5b5a"]
    record = GameRecord("4k4/9/9/9/9/9/9/9/4K4 b - 1",
                        [MoveRecord(steps[i % 4], engine_info={"eval": 1}) for i in range(100_000)])
    TESTING.add_variation_line(record, 50_000, evaluated("5i4h"))
    [entry] = record.to_psv(include_main=False, include_variations=True)
    assert int.from_bytes(entry[36:38], "little") == 50_001
    with pytest.raises(ValueError, match=r"^to_psv: move number 65536 at node_id=65536 does not fit in 16 bits$"):
        record.to_psv()

import io
import json
import os
import subprocess
import sys
import tarfile
import zipfile

import numpy as np
import pytest

import zelkor
from zelkor import Board, GameRecord, GameResult
from zelkor.dataset import convert

HCPE = zelkor.numpy.HuffmanCodedPosAndEval
PSV = zelkor.numpy.PackedSfenValue

# Black resigns after four evaluated moves: white wins.
MOVES = ["7g7f", "3c3d", "8h2b+", "3a2b"]
EVALS = [30, -20, 500, -450]
GAME_CSA = ("V2.2\nN+先手\nN-後手\nPI\n+\n+7776FU\n'** 30\n-3334FU\n'** -20\n+8822UM\n'** 500\n-3122GI\n'** -450\n"
            "%TORYO\n")
GAME_KIF = ("先手：先手\n後手：後手\n手合割：平手\n手数----指手---------消費時間--\n"
            "   1 ７六歩(77)\n**評価値=30\n   2 ３四歩(33)\n**評価値=-20\n   3 ２二角成(88)\n**評価値=500\n"
            "   4 同　銀(31)\n**評価値=-450\n   5 投了\n")
GAME_KI2 = "先手：先手\n後手：後手\n手合割：平手\n▲７六歩 △３四歩 ▲２二角成 △同銀\nまで4手で後手の勝ち\n"
RECORD = GameRecord.from_csa_str(GAME_CSA)


def expected_rows(layout, evals=EVALS, moves=MOVES):
    board = Board()
    rows = []
    for ply, (move, score) in enumerate(zip(moves, evals), 1):
        if layout == "hcpe":
            rows.append(board.to_hcpe(best_move=move, score=score, game_result=GameResult.WHITE_WIN))
        else:
            rows.append(board.to_psv(move, score=score, game_result=GameResult.WHITE_WIN, game_ply=ply))
        board.push_usi(move)
    return b"".join(rows)


def read_shard(path):
    if path.endswith(".npy"):
        return np.load(path).tobytes()
    with open(path, "rb") as f:
        return f.read()


def shard_bytes(report):
    return b"".join(read_shard(p) for p in report.shards)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
    return path


def run(sources, out, **kwargs):
    kwargs.setdefault("progress", False)
    return convert(sources, out, **kwargs)


# The same game in every format and encoding the collections hold.
SAME_GAME = [
    ("game.csa", GAME_CSA.encode("utf-8"), EVALS),
    ("game.csa", GAME_CSA.encode("utf-8-sig").replace(b"\n", b"\r\n"), EVALS),
    ("game.csa", GAME_CSA.encode("cp932"), EVALS),
    ("game.csa", GAME_CSA.encode("euc_jp"), EVALS),
    ("game.kif", GAME_KIF.encode("cp932"), EVALS),
    ("game.kifu", GAME_KIF.encode("utf-8"), EVALS),
    ("game.kif", GAME_KIF.encode("euc_jp"), EVALS),
    ("game.ki2", GAME_KI2.encode("cp932"), [0, 0, 0, 0]),
    ("game.jkf", RECORD.to_jkf().encode("utf-8"), [0, 0, 0, 0]),  # JKF holds no evaluations
    ("game.pack", RECORD.to_pack(), EVALS),
    ("game.sbinpack", RECORD.to_sbinpack(), EVALS),
]


@pytest.mark.parametrize("name, data, evals", SAME_GAME)
@pytest.mark.parametrize("layout", ["hcpe", "psv"])
def test_every_format_gives_the_rows_of_the_library_encoders(tmp_path, name, data, evals, layout):
    path = write(str(tmp_path / "in" / name), data)
    report = run([path], tmp_path / "out", format=layout)
    assert report.failures == []
    assert (report.files, report.games, report.positions) == (1, 1, 4)
    assert shard_bytes(report) == expected_rows(layout, evals)
    shard = np.load(report.shards[0])
    assert shard.dtype == (HCPE if layout == "hcpe" else PSV)
    if layout == "psv" and evals == EVALS:
        assert shard.tobytes() == b"".join(RECORD.to_psv())


BLACK_WINS = "PI\n+\n+7776FU\n-3334FU\n+2726FU\n%TORYO\n"  # white resigns
UNFINISHED = "PI\n+\n+7776FU\n-3334FU\n"


@pytest.mark.parametrize("kwargs, rows, skipped", [
    # HCPE rows need a winner or a draw: the unfinished game has neither.
    ({}, ["w0", "w1", "w2", "w3", "b0", "b1", "b2"], {"no_outcome": 1}),
    ({"min_moves": 4}, ["w0", "w1", "w2", "w3"], {"min_moves": 2}),
    ({"results": ["black_win"]}, ["b0", "b1", "b2"], {"result": 2}),
    ({"results": [GameResult.WHITE_WIN, "none"]}, ["w0", "w1", "w2", "w3"], {"result": 1, "no_outcome": 1}),
    ({"side": "black"}, ["w0", "w2", "b0", "b2"], {"no_outcome": 1}),
    ({"side": "white"}, ["w1", "w3", "b1"], {"no_outcome": 1}),
    ({"side": "winner"}, ["w1", "w3", "b0", "b2"], {"no_outcome": 1}),
    ({"format": "psv"}, ["w0", "w1", "w2", "w3", "b0", "b1", "b2", "u0", "u1"], {}),
    ({"format": "psv", "results": ["none"]}, ["u0", "u1"], {"result": 2}),
])
def test_filters(tmp_path, kwargs, rows, skipped):
    files = [write(str(tmp_path / "in" / n), t) for n, t in
             [("1.csa", GAME_CSA), ("2.csa", BLACK_WINS), ("3.csa", UNFINISHED)]]
    report = run(files, tmp_path / "out", **kwargs)
    layout = kwargs.get("format", "hcpe")
    # Rows by hand: the position before each move of each game.
    boards = {}
    for game, moves, result in [("w", MOVES, GameResult.WHITE_WIN), ("b", ["7g7f", "3c3d", "2g2f"], GameResult.BLACK_WIN),
                                ("u", ["7g7f", "3c3d"], None)]:
        board = Board()
        for i, move in enumerate(moves):
            score = EVALS[i] if game == "w" else 0
            if layout == "hcpe":
                boards[f"{game}{i}"] = board.to_hcpe(best_move=move, score=score, game_result=result or 0)
            else:
                boards[f"{game}{i}"] = board.to_psv(move, score=score, game_result=result)
            board.push_usi(move)
    assert shard_bytes(report) == b"".join(boards[r] for r in rows)
    assert {k: v for k, v in report.skipped.items() if v} == skipped
    assert report.games == 3 and report.failures == []


def test_dedup_keeps_the_first_row_of_each_position_across_files(tmp_path):
    corpus = os.path.join(os.path.dirname(__file__), "data", "corpus", "csa")
    sources = [write(str(tmp_path / "in" / "a.csa"), GAME_CSA),
               os.path.join(corpus, "kfw771_kiou2025_sennichite_utf8.csa"),  # repeats its own positions
               write(str(tmp_path / "in" / "b.csa"), GAME_CSA)]
    plain = run(sources, tmp_path / "plain")
    deduped = run(sources, tmp_path / "dedup", dedup=True)
    rows = np.load(plain.shards[0])
    seen, first = set(), []
    for row in rows:
        position = row["hcp"].tobytes()  # a position's bytes name it as its key does
        if position not in seen:
            seen.add(position)
            first.append(row.tobytes())
    assert shard_bytes(deduped) == b"".join(first)
    assert deduped.duplicates == len(rows) - len(first) > 4
    assert deduped.positions == len(first)


def test_sources_come_in_a_fixed_order_into_shards_of_the_size_asked(tmp_path):
    one, two = GAME_CSA, BLACK_WINS
    write(str(tmp_path / "in" / "b" / "2.csa"), two)
    write(str(tmp_path / "in" / "a.csa"), one)
    write(str(tmp_path / "in" / "notes.txt"), "not a record")  # ignored in a directory
    os.symlink(tmp_path / "in", tmp_path / "in" / "z_loop")  # a link back up is not walked again
    with zipfile.ZipFile(tmp_path / "in" / "c.zip", "w") as z:
        z.writestr("x/2.csa", two)
        z.writestr("x/1.csa", one)
    with tarfile.open(tmp_path / "d.tar.gz", "w:gz") as t:
        for name, text in [("1.csa", one), ("2.csa", two)]:
            data = text.encode()
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
    write(str(tmp_path / "e" / "1.csa"), one)
    sources = [tmp_path / "in", str(tmp_path / "d.tar.gz"), str(tmp_path / "e" / "*.csa")]
    report = run(sources, tmp_path / "out", shard_size=5)
    w, b = expected_rows("hcpe"), run([str(tmp_path / "in" / "b" / "2.csa")], tmp_path / "b")
    b = shard_bytes(b)
    # a.csa, b/2.csa, then c.zip in archive order, d.tar.gz, the glob.
    expected = w + b + b + w + w + b + w
    assert report.files == 7 and report.failures == []
    assert [os.path.basename(p) for p in report.shards] == [f"hcpe-{i:05d}.npy" for i in range(5)]
    assert [len(np.load(p)) for p in report.shards] == [5, 5, 5, 5, 5]
    assert shard_bytes(report) == expected
    raw = run(sources, tmp_path / "raw", shard_size=5, shard_format="bin", prefix="raw")
    assert [os.path.basename(p) for p in raw.shards][-1] == "raw-00004.bin"
    assert shard_bytes(raw) == expected
    with pytest.raises(FileExistsError):
        run(sources, tmp_path / "out", shard_size=5)
    again = run(sources, tmp_path / "out", shard_size=7, overwrite=True)
    assert len(again.shards) == 4 and shard_bytes(again) == expected
    assert sorted(os.listdir(tmp_path / "out")) == [f"hcpe-{i:05d}.npy" for i in range(4)] + ["report.json"]


def test_every_failed_file_is_reported_and_the_rest_converted(tmp_path):
    good = write(str(tmp_path / "in" / "good.csa"), GAME_CSA)
    illegal = write(str(tmp_path / "in" / "illegal.csa"), "PI\n+\n+7776FU\n-7776FU\n")
    undecodable = write(str(tmp_path / "in" / "undecodable.kif"), b"\x81\x20\x81\x20")
    truncated = write(str(tmp_path / "in" / "truncated.pack"), RECORD.to_pack()[:-3])
    broken_zip = write(str(tmp_path / "in" / "broken.zip"), b"PK not really")
    unknown = write(str(tmp_path / "other" / "game.txt"), GAME_CSA)
    missing = str(tmp_path / "missing.csa")
    pattern = str(tmp_path / "nothing" / "*.kif")
    report = run([tmp_path / "in", unknown, missing, pattern], tmp_path / "out")
    assert shard_bytes(report) == expected_rows("hcpe")
    reasons = dict(report.failures)
    assert list(reasons) == [broken_zip, illegal, truncated, undecodable, unknown, missing, pattern]
    assert reasons[broken_zip].startswith("cannot read archive: ")
    assert reasons[illegal] == RecordError(GameRecord.from_csa_str, "PI\n+\n+7776FU\n-7776FU\n")
    assert reasons[truncated].startswith("pack: ")
    assert "can't decode" in reasons[undecodable]
    assert reasons[unknown] == "unknown record format (by file extension)"
    assert reasons[missing] == "no such file or directory"
    assert reasons[pattern] == "no file matches the pattern"
    assert report.files == 8 and good not in reasons
    with open(tmp_path / "out" / "report.json", encoding="utf-8") as f:
        assert [tuple(x) for x in json.load(f)["failures"]] == report.failures


def RecordError(read, text):
    with pytest.raises(ValueError) as e:
        read(text)
    return str(e.value)


def collection(tmp_path):
    corpus = os.path.join(os.path.dirname(__file__), "data", "corpus")
    return [os.path.join(corpus, "csa"), os.path.join(corpus, "jkf"), write(str(tmp_path / "game.csa"), GAME_CSA)]


def test_local_processes_write_the_same_shards(tmp_path):
    sources = collection(tmp_path)
    one = run(sources, tmp_path / "one", shard_size=300, dedup=True, chunk_files=1)
    two = run(sources, tmp_path / "two", shard_size=300, dedup=True, chunk_files=1, processes=2)
    assert one.positions > 1000 and len(one.shards) > 3 and one.failures
    assert shard_bytes(two) == shard_bytes(one)
    assert (two.failures, two.skipped, two.duplicates) == (one.failures, one.skipped, one.duplicates)


def test_dask_cluster_writes_the_same_shards(tmp_path):
    distributed = pytest.importorskip("dask.distributed")
    sources = collection(tmp_path)
    local = run(sources, tmp_path / "local", shard_size=300, chunk_files=2)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address="127.0.0.1:0") as cluster, \
            distributed.Client(cluster) as client:
        remote = run(sources, tmp_path / "dask", shard_size=300, chunk_files=2, client=client)
    assert shard_bytes(remote) == shard_bytes(local)
    assert remote.failures == local.failures


def test_command_line(tmp_path):
    good = write(str(tmp_path / "in" / "good.csa"), GAME_CSA)
    bad = write(str(tmp_path / "in" / "bad.csa"), "PI\n+\n+7776FU\n-7776FU\n")
    command = [sys.executable, "-m", "zelkor.dataset"]
    shown = subprocess.run(command + ["--help"], capture_output=True, text=True)
    assert shown.returncode == 0 and "--format {hcpe,psv}" in shown.stdout
    done = subprocess.run(command + [str(tmp_path / "in"), "--out", str(tmp_path / "out"), "--format", "psv",
                                     "--shard-format", "bin", "--side", "black", "--results", "white_win,none"],
                          capture_output=True, text=True)
    assert done.returncode == 1
    assert f"failed: {bad}: " in done.stderr
    with open(tmp_path / "out" / "psv-00000.bin", "rb") as f:
        assert f.read() == b"".join(r for i, r in enumerate(RECORD.to_psv()) if i % 2 == 0)
    refused = subprocess.run(command + [good, "--out", str(tmp_path / "out"), "--format", "psv"],
                             capture_output=True, text=True)
    assert refused.returncode == 2 and "already holds shards" in refused.stderr

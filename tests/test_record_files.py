"""Record files: paths, the default encodings of the formats, reading with a
detected encoding, and writing that never leaves a file half written."""

import itertools
import os
import pathlib

import pytest

from zelkor import GameRecord, _zelkor

files = _zelkor._testing

TEXT = "先手：髙橋①\n後手：羽生\n"


@pytest.mark.parametrize(
    "path, encoding",
    [
        ("a.kifu", "utf-8"),
        ("a.KIFU", "utf-8"),
        ("dir/a.Kifu", "utf-8"),
        ("a.kifu/", "utf-8"),
        ("a.kif", "shift_jis"),
        ("a.kifu.kif", "shift_jis"),
        (".kifu", "shift_jis"),
        ("dir.kifu/a", "shift_jis"),
        ("a", "shift_jis"),
        ("..", "shift_jis"),
        (pathlib.Path("x/a.kifu"), "utf-8"),
    ],
)
def test_kif_default_encoding(path, encoding):
    assert files.default_encoding("kif", path) == encoding
    assert files.default_encoding("csa", path) == "shift_jis"
    assert files.default_encoding("jkf", path) == "utf-8"


def test_paths_must_give_str():
    assert files.path_to_string(pathlib.Path("a/b.kif")) == "a/b.kif"
    for bad in (b"a.kifu", 5):
        with pytest.raises(TypeError):
            files.path_to_string(bad)
        with pytest.raises(TypeError):
            files.default_encoding("kif", bad)


@pytest.fixture
def folder(tmp_path):
    yield tmp_path
    # Nothing is ever left beside the files written.
    leftovers = [p.name for p in tmp_path.iterdir() if p.name.startswith(".")]
    assert leftovers == []


@pytest.mark.parametrize(
    "data, text",
    [
        (b"\xef\xbb\xbf" + TEXT.encode(), TEXT),
        (TEXT.encode(), TEXT),
        (TEXT.encode("cp932"), TEXT),
        ("先手：羽生\n".encode("shift_jis"), "先手：羽生\n"),
        ("先手：羽生 善治\n後手：谷川\n".encode("euc_jp"), "先手：羽生 善治\n後手：谷川\n"),
        (b"a\r\nb\rc\n", "a\nb\nc\n"),
        (b"", ""),
    ],
    ids=["bom", "utf-8", "cp932", "shift_jis", "euc-jp", "line-ends", "empty"],
)
def test_auto_detects_the_encoding(folder, data, text):
    path = folder / "game.kif"
    path.write_bytes(data)
    assert files.read_text(path, "auto") == text
    assert files.read_text(str(path), "AUTO") == text


def test_explicit_encodings_read_as_pathlib_reads(folder):
    path = folder / "game.kif"
    path.write_bytes(TEXT.encode("cp932").replace(b"\n", b"\r\n"))
    assert files.read_text(path, "cp932") == pathlib.Path(path).read_text(encoding="cp932") == TEXT
    # A name ending in kifu reads as UTF-8 by default, any other as Shift_JIS.
    (folder / "game.kifu").write_bytes(TEXT.encode())
    assert files.read_text(folder / "game.kifu") == TEXT
    path.write_bytes("羽生".encode("shift_jis"))
    assert files.read_text(path, None) == files.read_text(path, None, "csa") == "羽生"
    path.write_bytes(TEXT.encode("cp932"))
    with pytest.raises(UnicodeDecodeError):
        files.read_text(path, "shift_jis")  # ① is CP932 only
    with pytest.raises(UnicodeDecodeError):
        files.read_text(path, "utf-8")
    with pytest.raises(LookupError):
        files.read_text(path, "no-such-codec")
    with pytest.raises(FileNotFoundError):
        files.read_text(folder / "missing.kif", "auto")
    path.write_bytes(b"\xef\xbb\xbf" + TEXT.encode("cp932"))
    with pytest.raises(UnicodeDecodeError, match="^'utf-8' codec"):
        files.read_text(path, "auto")


def test_writing_encodes_and_replaces(folder):
    path = folder / "game.kif"
    files.write_text(path, TEXT, "cp932")
    assert path.read_bytes() == TEXT.encode("cp932")
    files.write_text(str(path), "羽生\n")
    assert path.read_bytes() == "羽生\n".encode("shift_jis")
    files.write_text(folder / "game.kifu", TEXT)
    assert (folder / "game.kifu").read_bytes() == TEXT.encode()
    files.write_text(folder / "game.jkf", TEXT, None, "jkf")
    assert (folder / "game.jkf").read_text(encoding="utf-8") == TEXT


@pytest.mark.parametrize(
    "text, encoding, error",
    [("髙橋", "shift_jis", UnicodeEncodeError), ("①", "euc_jp", UnicodeEncodeError), ("a", "no-such-codec", LookupError)],
)
def test_a_failed_write_leaves_the_old_file(folder, text, encoding, error):
    path = folder / "game.kif"
    path.write_bytes(b"old content")
    with pytest.raises(error) as err:
        files.write_text(path, text, encoding)
    with pytest.raises(error) as expected:
        text.encode(encoding)
    assert str(err.value) == str(expected.value)
    assert path.read_bytes() == b"old content"
    with pytest.raises(error):
        files.write_text(folder / "new.kif", text, encoding)
    assert not (folder / "new.kif").exists()


def assert_reads_as_the_interpreter(path, data, codec):
    # The file of `data` reads as the interpreter decodes it, or fails with
    # the interpreter's error.
    path.write_bytes(data)
    try:
        expected = data.decode(codec)
    except UnicodeDecodeError as e:
        with pytest.raises(UnicodeDecodeError) as err:
            files.read_text(path, codec)
        assert str(err.value) == str(e)
    else:
        assert files.read_text(path, codec) == expected


@pytest.mark.parametrize("codec", ["shift_jis", "cp932"])
def test_shift_jis_codecs_are_the_interpreters(folder, codec):
    # The core reads and writes these two itself: every character gives the
    # interpreter's bytes or the interpreter's error, and every code reads
    # back as the interpreter reads it.
    path = folder / "all.txt"
    written, refused = [], []
    for c in itertools.chain(range(0x80, 0xD800), range(0xE000, 0x10000)):
        try:
            chr(c).encode(codec)
            written.append(chr(c))
        except UnicodeEncodeError:
            refused.append(chr(c))
    text = "ASCII first, " + "".join(written) + "\n"
    files.write_text(path, text, codec)
    assert path.read_bytes() == text.encode(codec)
    for c in refused + ["\U0001F600"]:
        with pytest.raises(UnicodeEncodeError) as err:
            files.write_text(path, "x" + c, codec)
        with pytest.raises(UnicodeEncodeError) as expected:
            ("x" + c).encode(codec)
        assert str(err.value) == str(expected.value)
    assert path.read_bytes() == text.encode(codec)

    codes = [bytes([b]) for b in range(0x80, 0x100)]
    codes += [bytes([lead, trail]) for lead in range(0x81, 0x100) for trail in range(0x40, 0x100)]
    readable = []
    for code in codes:
        try:
            readable.append((code, code.decode(codec)))
        except UnicodeDecodeError:
            pass
    path.write_bytes(b"x".join(code for code, _ in readable))
    assert files.read_text(path, codec) == "x".join(c for _, c in readable)
    # A cut lead byte, trail bytes out of range, an empty cell, an NEC
    # character, the single bytes code page 932 alone defines.
    for data in (b"a\x81", b"\x81\x39", b"\x81\xfd", b"\x85\x40", b"\x87\x40", b"\x80", b"\xa0", b"\xfd"):
        assert_reads_as_the_interpreter(path, data, codec)


@pytest.mark.parametrize("codec", ["shift_jis", "cp932"])
@pytest.mark.parametrize("odd", ["a", "ASCII, a word or two", "ｱ", "①", "é", "～", "〜", "∥", "¬", "\U0001F600"])
def test_shift_jis_codecs_in_long_runs(folder, codec, odd):
    # Runs of kana and kanji go several characters a step, and so do runs
    # of ASCII; a character that cannot, at any place of a run, is read and
    # written as the interpreter reads and writes it.
    path = folder / "run.txt"
    run = "漢字かなカナ" * 4
    for at in range(12):
        text = run[:at] + odd + run[at:]
        try:
            data = text.encode(codec)
        except UnicodeEncodeError as expected:
            with pytest.raises(UnicodeEncodeError) as err:
                files.write_text(path, text, codec)
            assert str(err.value) == str(expected)
        else:
            files.write_text(path, text, codec)
            assert path.read_bytes() == data
        try:
            data = text.encode("cp932")
        except UnicodeEncodeError:
            continue
        assert_reads_as_the_interpreter(path, data, codec)


STR_SHAPES = [
    "",
    "a",
    "plain ASCII, longer than a word or two",
    "é",
    "aéb" * 5,
    "ā",
    "\u0800\u0fff\ud7ff\ue000\uffff",
    "\U0001F600",
    "漢\U0001F600字é",
    "".join(chr(c) for c in itertools.chain(range(0x0E, 0xD800, 7), range(0xE000, 0x10000, 3))),
    "".join(chr(c) for c in range(0x10000, 0x110000, 4099)),
] + [lead + "漢字かな" * k + tail for k in range(1, 6) for lead in ("", "a", "ab") for tail in ("", "x", "é")]


@pytest.mark.parametrize("text", STR_SHAPES)
def test_text_read_becomes_the_interpreters_str(folder, text):
    # Strs are made from UTF-8 by the library's own loop, in the narrowest
    # kind that holds them (a wider one would compare unequal), in runs of
    # kana and kanji of every length and alignment.
    path = folder / "text.txt"
    path.write_bytes(text.encode())
    assert files.read_text(path, "utf-8") == text


def test_writing_keeps_the_file_itself(folder):
    target = folder / "real.kif"
    target.write_bytes(b"old")
    os.chmod(target, 0o640)
    link = folder / "link.kif"
    link.symlink_to(target.name)
    files.write_text(link, "new", "utf-8")
    assert link.is_symlink() and target.read_bytes() == b"new"
    assert os.stat(target).st_mode & 0o777 == 0o640
    # A file with a second name is written in place, under both names.
    second = folder / "second.kif"
    os.link(target, second)
    files.write_text(second, "newer", "utf-8")
    assert target.read_bytes() == second.read_bytes() == b"newer"
    assert os.stat(target).st_ino == os.stat(second).st_ino


@pytest.mark.parametrize(
    "where, error",
    [("missing/game.kif", FileNotFoundError), (".", IsADirectoryError)],
)
def test_file_system_errors_name_the_path(folder, where, error):
    path = folder / where
    with pytest.raises(error) as err:
        files.write_text(path, "x", "utf-8")
    with pytest.raises(error) as expected:
        path.write_text("x", encoding="utf-8")
    assert (type(err.value), err.value.errno, err.value.filename) == (
        type(expected.value), expected.value.errno, expected.value.filename)


class Named(os.PathLike):
    def __init__(self, name):
        self.name = name

    def __fspath__(self):
        return self.name


def outcome(call):
    try:
        return ("ok", call())
    except Exception as e:  # noqa: BLE001 - the outcome is compared whole
        return (type(e), str(e), getattr(e, "errno", None), getattr(e, "filename", None))


# Strs that name a file as they are, strs that pathlib first normalises (so
# that a Path names another file, or none), and what is no str at all.
@pytest.mark.parametrize(
    "path",
    ["game.csa", "d/game.csa", "d/../game.csa", "missing.csa", "d", "\udcff.csa", "a\0b.csa",
     "", ".", "./game.csa", "d//game.csa", "d/./game.csa", "d/game.csa/", "d/game.csa/.", "d/", "d/.",
     "ゲーム.csa", b"game.csa", pathlib.Path("game.csa"), pathlib.PurePath("d/game.csa"), Named("d//game.csa"),
     Named(b"game.csa"), 5],
)
def test_paths_name_the_files_pathlib_names(folder, monkeypatch, path):
    monkeypatch.chdir(folder)
    for d in ("d", "out", "out/d"):
        (folder / d).mkdir()
    record = GameRecord.from_csa_str("+\n+7776FU\n")
    for name in ("game.csa", "d/game.csa", "ゲーム.csa"):
        record.write_csa(name)
    read = outcome(lambda: GameRecord.from_csa_file(path).to_csa())
    expected = outcome(lambda: GameRecord.from_csa_str(pathlib.Path(path).read_text(encoding="shift_jis")).to_csa())
    assert read == expected
    if isinstance(path, str) and "\0" not in path:
        # Written where pathlib writes, or failing as it fails.
        wrote = outcome(lambda: record.write_csa(os.path.join("out", path)))
        expected = outcome(lambda: pathlib.Path("out", path).write_text(record.to_csa(), encoding="shift_jis"))
        assert (wrote[0], wrote[2:]) == (expected[0], expected[2:])

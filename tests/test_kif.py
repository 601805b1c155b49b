"""KIF and KI2 records from Python: texts and files in the encodings real
collections use, the errors a caller sees, the board diagram and the KI2
text of one move."""

import pathlib
import pickle

import pytest

from zelkor import Board, GameRecord, Move, Move32, MoveRecord

RECORDS = pathlib.Path(__file__).parent / "data" / "records"
STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"

GAME = """\
棋戦：髙橋杯①
先手：髙橋
後手：羽生
手合割：平手
*開始前の注釈
手数----指手---------消費時間--
   1 ７六歩(77)   ( 0:03/00:00:03)
*一行目
*二行目
   2 ３四歩(33)   ( 0:05/00:00:05)+
   3 ２二角成(88) ( 0:01/00:00:04)
**評価値=312
   4 同　銀(31)   ( 0:02/00:00:07)
   5 投了         ( 0:10/00:00:14)
まで4手で後手の勝ち

変化：2手
   2 ８四歩(83)   ( 0:07/00:00:07)
   3 中断         ( 0:00/00:00:03)
まで2手で中断
"""


def tree(record, times=True, node=0):
    """Everything a record holds below `node`, variations included."""
    move, end = record.node_move(node), record.node_terminal(node)
    if move:
        here = (move.move.to_usi(), move.time_ms if times else None, move.comment,
                move.engine_info.eval if move.engine_info else None)
    elif end:
        here = (end.kind, end.result, end.unknown_name, end.comment, end.time_ms if times else None)
    else:
        here = (record.init_position_sfen, record.to_dict()["metadata"])
    return here, [tree(record, times, child) for child in record.children(node)]


def test_kif_text_reads_into_the_record_it_says():
    record = GameRecord.from_kif_str(GAME)
    assert [m.move.to_usi() for m in record.moves] == ["7g7f", "3c3d", "8h2b+", "3a2b"]
    assert (record.metadata.black_player, record.metadata.event) == ("髙橋", "髙橋杯①")
    assert record.metadata.comment == "開始前の注釈"
    first, _, third, _ = record.moves
    assert (first.time_ms, first.comment, third.engine_info.eval) == (3000, "一行目\n二行目", 312)
    assert (record.result.name, record.main_terminal.raw, record.end_time_ms) == ("WHITE_WIN", "5 投了         ( 0:10/00:00:14)", 10000)
    # The alternative second move, with its own ending.
    alternative = record.children(record.main_line_ids()[0])[1]
    assert record.node_move(alternative).move.to_usi() == "8c8d"
    ending = record.node_terminal(record.children(alternative)[0])
    assert (ending.kind, ending.result.name) == ("INTERRUPT", "PAUSED")


def test_both_writers_read_back_as_the_same_record():
    record = GameRecord.from_kif_str(GAME)
    assert tree(GameRecord.from_kif_str(record.to_kif())) == tree(record)
    ki2 = record.to_ki2()
    assert "\n△３四歩    ▲２二角成\n**評価値=312\n△同\u3000銀\n" in ki2
    assert tree(GameRecord.from_ki2_str(ki2), times=False) == tree(record, times=False)


@pytest.mark.parametrize("ending", [
    "   3 投了\nまで2手で後手の勝ち\n",  # the sentence agrees with the parity of the moves
    "   3 投了\nまで2手で先手の勝ち\n",  # the sentence names the other side
    "まで7手で先手の勝ち\n",  # a sentence alone, its count wrong
])
def test_the_closing_sentence_names_the_winner_and_the_writers_keep_it(ending):
    text = "手合割：平手\n   1 ７六歩(77)\n   2 ３四歩(33)\n" + ending
    record = GameRecord.from_kif_str(text)
    winner = "BLACK_WIN" if "先手の勝ち" in ending else "WHITE_WIN"
    assert (record.main_terminal.kind, record.result.name) == ("RESIGN", winner)
    assert GameRecord.from_kif_str(record.to_kif()).result.name == winner
    assert GameRecord.from_ki2_str(record.to_ki2()).result.name == winner


def kif_bytes(text, encoding):
    if encoding == "utf-8-bom":
        return b"\xef\xbb\xbf" + text.encode()
    return text.replace("\n", "\r\n").encode(encoding)


# EUC-JP has no 髙 and no ①.
PLAIN = GAME.replace("髙", "高").replace("①", "一")


@pytest.mark.parametrize("text, encoding", [(GAME, "utf-8"), (GAME, "utf-8-bom"), (GAME, "cp932"), (PLAIN, "euc_jp")])
def test_files_in_any_encoding_read_with_auto(tmp_path, text, encoding):
    expected = GameRecord.from_kif_str(text)
    kif, ki2 = tmp_path / "game.kif", tmp_path / "game.ki2"
    kif.write_bytes(kif_bytes(text, encoding))
    ki2.write_bytes(kif_bytes(expected.to_ki2(), encoding))
    assert tree(GameRecord.from_kif_file(kif, "auto")) == tree(expected)
    assert tree(GameRecord.from_ki2_file(str(ki2), encoding="AUTO"), times=False) == tree(expected, times=False)


def test_files_take_the_default_encoding_of_their_format(tmp_path):
    record = GameRecord.from_kif_str(PLAIN)
    for name, encoding in [("a.kif", "shift_jis"), ("a.KIFU", "utf-8"), ("b.kifu", None)]:
        record.write_kif(tmp_path / name, encoding)
    assert (tmp_path / "a.kif").read_bytes() == record.to_kif().encode("shift_jis")
    assert (tmp_path / "a.KIFU").read_bytes() == (tmp_path / "b.kifu").read_bytes() == record.to_kif().encode()
    record.write_ki2(tmp_path / "a.ki2")
    record.write_ki2(tmp_path / "b.ki2", None)
    assert (tmp_path / "a.ki2").read_bytes() == (tmp_path / "b.ki2").read_bytes() == record.to_ki2().encode("shift_jis")
    for path in ("a.kif", "a.KIFU"):
        assert tree(GameRecord.from_kif_file(tmp_path / path)) == tree(record)
    assert tree(GameRecord.from_kif_file(tmp_path / "a.KIFU", encoding="utf-8")) == tree(record)
    assert tree(GameRecord.from_ki2_file(tmp_path / "a.ki2", None), times=False) == tree(record, times=False)


def test_codec_and_file_errors_are_the_interpreters(tmp_path):
    record = GameRecord.from_kif_str(GAME)
    path = tmp_path / "game.kif"
    path.write_bytes(b"old")
    with pytest.raises(UnicodeEncodeError):
        record.write_kif(path)  # 髙 and ① are CP932 only
    with pytest.raises(UnicodeEncodeError):
        record.write_ki2(path, "shift_jis")
    assert path.read_bytes() == b"old"
    record.write_kif(path, "cp932")
    with pytest.raises(UnicodeDecodeError):
        GameRecord.from_kif_file(path)
    with pytest.raises(LookupError):
        GameRecord.from_ki2_file(path, "no-such-codec")
    with pytest.raises(FileNotFoundError):
        GameRecord.from_kif_file(tmp_path / "missing.kif", "auto")
    # A record that cannot be written leaves the file as it was.
    with pytest.raises(ValueError, match="^illegal move at index 0$"):
        GameRecord(STARTPOS, [MoveRecord("7g7e")]).write_kif(path)
    assert path.read_bytes() == record.to_kif().encode("cp932")


def extended(record, usi):
    record.extend_main_line([MoveRecord(usi)])
    return record


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: GameRecord.from_kif_str("1 ７六飛(77)\n"), "illegal move at index 0 (line 1: 1 ７六飛(77))"),
        (lambda: GameRecord.from_kif_str("1 同　歩(77)\n"), "invalid KIF move: 1 同　歩(77)"),
        (lambda: GameRecord.from_kif_str("1 ７六歩(77)\n読み筋\n"), "invalid KIF line: 読み筋"),
        (lambda: GameRecord.from_kif_str("1 ７六歩(77)\n変化：3手\n3 ２六歩(27)\n"),
         "invalid KIF line: variation start out of range: 3"),
        (lambda: GameRecord.from_ki2_str("▲７六歩\n▲７六歩\n"), "invalid KI2 move: ▲７六歩"),
        (lambda: GameRecord.from_ki2_str("▲７六歩\n△３四歩\n▲７四歩(76)\n"),
         "illegal move at index 2 (line 3: ▲７四歩(76))"),
        (lambda: GameRecord("x").to_kif(), "SFEN parsing failed: missing field: Turn"),
        (lambda: GameRecord("x").to_ki2(), "SFEN parsing failed: missing field: Turn"),
        (lambda: GameRecord(STARTPOS, [MoveRecord("7g7f"), MoveRecord("7f7e")]).to_ki2(), "illegal move at index 1"),
        # A record read from a text has had its moves tested; one added
        # later is tested again when the record is written.
        (lambda: extended(GameRecord.from_kif_str(GAME), "1c1d").to_kif(), "illegal move at index 4"),
        (lambda: extended(GameRecord.from_ki2_str("▲７六歩\n"), "7f7e").to_kif(), "illegal move at index 1"),
    ],
)
def test_reader_and_writer_errors(call, message):
    with pytest.raises(ValueError) as err:
        call()
    assert str(err.value) == message


@pytest.mark.parametrize(
    "call, argument",
    [
        (lambda: GameRecord.from_kif_str(b"1 7g7f"), "text"),
        (lambda: GameRecord.from_ki2_file(5), None),
        (lambda: GameRecord(STARTPOS).write_kif("a.kif", encoding=5), "encoding"),
        (lambda: Move32(7739).to_ki2(STARTPOS), "board"),
    ],
)
def test_argument_kinds(call, argument):
    with pytest.raises(TypeError) as err:
        call()
    if argument:
        assert f"'{argument}'" in str(err.value)


def played(*usi, sfen=STARTPOS):
    board = Board(sfen)
    for m in usi:
        board.apply_usi(m)
    return board


def test_board_diagrams_name_the_last_move_by_its_square():
    alone = Board().to_bod()
    assert alone.startswith("後手の持駒：なし\n  ９ ８ ７ ６ ５ ４ ３ ２ １\n+---------------------------+\n")
    assert alone.endswith("| 香 桂 銀 金 玉 金 銀 桂 香|九\n+---------------------------+\n先手の持駒：なし")
    assert played("7g7f").to_bod().endswith("先手の持駒：なし\n後手番\n\n手数＝1\u3000▲７六歩\u3000まで")
    # A recapture is written with its square, never with 同.
    recapture = played("2g2f", "8c8d", "2f2e", "8d8e", "2e2d", "2c2d").to_bod()
    assert recapture.startswith("後手の持駒：歩\n") and recapture.endswith("\n\n手数＝6\u3000△２四歩\u3000まで")


@pytest.mark.parametrize(
    "board, usi, text",
    [
        (played("2g2f", "8c8d", "2f2e", "8d8e", "2e2d"), "2c2d", "△同　歩"),
        (Board("4k4/9/6S2/9/9/9/9/9/4K4 b - 1"), "3c2b", "▲２二銀不成"),
        (Board("4k4/9/9/9/9/3+R5/9/9/4+R3K b - 1"), "5i5e", "▲５五龍右"),
        (Board("4k4/9/9/9/9/9/9/9/4K4 b B 1"), "B*5e", "▲５五角"),
        (Board("4k4/9/9/9/9/9/9/9/B3K4 b B 1"), "B*5e", "▲５五角打"),
    ],
)
def test_move_texts(board, usi, text):
    move = board.move32_from_move(Move.from_usi(usi))
    assert move.to_ki2(board) == text
    # Without its piece a board move cannot be written.
    assert Move32.from_usi(usi).to_ki2(board) == (text if "*" in usi else None)


def test_a_special_move_has_no_text():
    assert Move32(Move.from_usi("resign").value).to_ki2(Board()) is None


CORPUS = sorted(RECORDS.glob("ki*/*"))


@pytest.mark.parametrize("path", CORPUS, ids=[p.name for p in CORPUS])
def test_corpus_files_read_through_the_file_methods(path):
    read = GameRecord.from_ki2_file if path.parent.name == "ki2" else GameRecord.from_kif_file
    detected = read(path, "auto")
    assert detected.move_count > 0
    # The format's default encoding reads the same game, or fails as its
    # codec does: a .ki2u file is UTF-8, yet KI2 defaults to Shift_JIS.
    try:
        default = read(path)
    except UnicodeDecodeError:
        assert path.suffix in (".ki2u", ".ki2")
        return
    assert [m.move for m in default.moves] == [m.move for m in detected.moves]
    assert default.result == detected.result


@pytest.mark.parametrize("path", CORPUS, ids=[p.name for p in CORPUS])
def test_a_read_record_writes_as_the_same_tree_tested_move_by_move(path):
    # The moves of a record read from a file were tested as it was read, and
    # the writer takes them as they stand; the same tree rebuilt from its
    # pickled state has every move tested again, and gives the same texts.
    read = GameRecord.from_ki2_file if path.parent.name == "ki2" else GameRecord.from_kif_file
    record = read(path, "auto")
    rebuilt = pickle.loads(pickle.dumps(record))
    assert (rebuilt.to_kif(), rebuilt.to_ki2()) == (record.to_kif(), record.to_ki2())

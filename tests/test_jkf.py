"""JKF in Python: the corpus files from several writers, the JSON every
record writes (checked with the json module), reading back what the writer
writes, files and errors."""

import json
import pathlib

import pytest

from zelkor import GameRecord, GameRecordMetadata, MoveRecord, SpecialMoveRecord, TimeControl, _zelkor

CORPUS = pathlib.Path(__file__).parent / "data" / "corpus"
STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
add_variation_line = _zelkor._testing.add_variation_line


def tree_size(record):
    """(nodes below the root, alternatives): every child past the first is one."""
    nodes = alternatives = 0
    stack = [record.root_node_id()]
    while stack:
        children = record.children(stack.pop())
        nodes += len(children)
        alternatives += max(0, len(children) - 1)
        stack += children
    return nodes, alternatives


# file, main-line moves, terminal kind, result, nodes, alternatives, black, white, first and last main moves
CORPUS_ROWS = [
    ("kifu_notebook_joseki_forks.jkf", 45, None, "INVALID", 2655, 227, None, None, "7g7f", "6g6f"),
    ("kiou2025_sennichite.jkf", 96, "REPETITION_DRAW", "DRAW_BY_REPETITION", 97, 0, "藤井聡太棋王", "増田康宏八段",
     "2g2f", "4a4d"),
    ("ryuou2014_compact.jkf", 117, "RESIGN", "BLACK_WIN", 118, 0, "羽生善治", "糸谷哲郎", "7g7f", "B*7c"),
    ("ryuou2014_pretty.jkf", 117, "RESIGN", "BLACK_WIN", 118, 0, "羽生善治", "糸谷哲郎", "7g7f", "B*7c"),
    ("same_move_minimal.jkf", 5, None, "INVALID", 5, 0, None, None, "7g7f", "2g2f"),
    ("shogiboardq_test_basic.jkf", 7, None, "INVALID", 7, 0, "テスト先手", "テスト後手", "7g7f", "6i7h"),
]


@pytest.mark.parametrize("row", CORPUS_ROWS, ids=lambda row: row[0])
def test_corpus_files(row):
    name, moves, kind, result, nodes, alternatives, black, white, first, last = row
    record = GameRecord.from_jkf_file(CORPUS / "jkf" / name)
    assert record.init_position_sfen == STARTPOS
    assert record.move_count == moves
    assert (record.main_terminal and record.main_terminal.kind) == kind
    assert record.result.name == result
    assert tree_size(record) == (nodes, alternatives)
    assert (record.metadata.black_player, record.metadata.white_player) == (black, white)
    assert (str(record.moves[0].move), str(record.moves[-1].move)) == (first, last)
    # What the writer writes is JSON, sorted and compact, and reads back to a
    # record that writes the same text.
    text = record.to_jkf()
    assert json.dumps(json.loads(text), ensure_ascii=False, separators=(",", ":"), sort_keys=True) == text
    again = GameRecord.from_jkf_str(text)
    assert again.to_jkf() == text
    assert tree_size(again) == (nodes, alternatives)


def test_corpus_details():
    ryuou = GameRecord.from_jkf_file(CORPUS / "jkf" / "ryuou2014_pretty.jkf")
    meta = ryuou.metadata
    assert (meta.event, meta.site, meta.start_date) == ("第２７期竜王戦挑戦者決定三番勝負　第２局", "東京・将棋会館",
                                                        "2014/09/02 10:00")
    # "各５時間" (full-width digits) is no time control this reader knows: it stays as written.
    assert meta.time_control is None and meta.attributes["持ち時間"] == "各５時間"
    assert meta.attributes["手合割"] == "平手　　"
    assert ryuou.moves[0].comment.startswith("comment comment")
    kiou = GameRecord.from_jkf_file(CORPUS / "jkf" / "kiou2025_sennichite.jkf")
    assert kiou.metadata.time_control.to_spec() == "14400+0+0"  # "4時間"
    assert kiou.metadata.attributes["備考"] == "昼休前66手目15分¥n"
    assert kiou.end_time_ms == 0
    joseki = GameRecord.from_jkf_file(CORPUS / "jkf" / "kifu_notebook_joseki_forks.jkf")
    assert joseki.moves[0].comment == "角道を空ける"
    alternative = joseki.children(joseki.root_node_id())[1]
    assert (str(joseki.node_move(alternative).move), joseki.node_move(alternative).comment) == ("2g2f", "飛車先の歩を突く")


def test_writer_output():
    record = GameRecord(STARTPOS, [MoveRecord("7g7f", time_ms=3723000, comment="a\n\n b "), MoveRecord("3c3d")],
                        GameRecordMetadata(black_player="先手", time_control=TimeControl(5400, 30, 0),
                                           attributes={"先手": "shadowed", "戦型": "相掛かり"}),
                        SpecialMoveRecord("resign", "WHITE_WIN", time_ms=5000))
    add_variation_line(record, 1, [MoveRecord("8c8d")])
    text = record.to_jkf()
    assert text == (
        '{"header":{"先手":"先手","戦型":"相掛かり","持ち時間":"1時間30分秒読み30秒"},"initial":{"preset":"HIRATE"},'
        '"moves":[{},{"comments":["a","b"],"move":{"color":0,"from":{"x":7,"y":7},"piece":"FU","to":{"x":7,"y":6}},'
        '"time":{"now":{"h":1,"m":2,"s":3},"total":{"h":1,"m":2,"s":3}}},'
        '{"forks":[[{"move":{"color":1,"from":{"x":8,"y":3},"piece":"FU","to":{"x":8,"y":4}},'
        '"time":{"now":{"m":0,"s":0},"total":{"m":0,"s":0}}}]],'
        '"move":{"color":1,"from":{"x":3,"y":3},"piece":"FU","to":{"x":3,"y":4}},'
        '"time":{"now":{"m":0,"s":0},"total":{"m":0,"s":0}}},{"special":"TORYO","time":{"now":{"m":0,"s":5}}}]}')
    back = GameRecord.from_jkf_str(text)
    assert back.to_jkf() == text
    assert [str(m.move) for m in back.moves] == ["7g7f", "3c3d"] and back.children(1) == [2, 3]
    assert GameRecord(STARTPOS).to_jkf() == '{"initial":{"preset":"HIRATE"},"moves":[{}]}'
    with pytest.raises(ValueError, match="^illegal move at index 1$"):
        GameRecord(STARTPOS, [MoveRecord("7g7f"), MoveRecord("7f7e")]).to_jkf()


@pytest.mark.parametrize(
    "text, error, message",
    [
        ("{", json.JSONDecodeError, "Expecting property name"),
        ("[]", ValueError, "invalid JKF at the document: a JKF document is an object"),
        ('{"initial":{"preset":"X"}}', ValueError, "invalid JKF at initial.preset: unknown preset X"),
        ('{"moves":[{},{"move":{"from":{"x":7,"y":7},"to":{"x":7,"y":5},"piece":"FU"}}]}', ValueError,
         "invalid JKF at moves[1]: illegal move 7g7e"),
        ('{"moves":[{},{"move":{"from":{"x":7,"y":7},"to":{"x":7,"y":6},"piece":"FU","color":1}}]}', ValueError,
         "invalid JKF at moves[1].move: a move of the side not to move"),
        ('{"moves":[{},{"comments":[1]}]}', ValueError, "invalid JKF at moves[1].comments: a comment line is a string"),
        ('{"header":{"a":[]}}', ValueError, "invalid JKF at header.a: a header value is a string or an integer"),
        ("[" * 5000 + "]" * 5000, RecursionError, ""),
    ],
)
def test_reader_errors(text, error, message):
    with pytest.raises(error) as e:
        GameRecord.from_jkf_str(text)
    assert str(e.value).startswith(message)


def test_files(tmp_path):
    record = GameRecord.from_jkf_file(CORPUS / "jkf" / "ryuou2014_compact.jkf")
    for encoding in (None, "utf-8", "cp932", "euc_jp"):
        path = tmp_path / f"record.{encoding}.jkf"
        record.write_jkf(path, encoding) if encoding else record.write_jkf(path)
        assert path.read_bytes().decode(encoding or "utf-8") == record.to_jkf()
        assert GameRecord.from_jkf_file(path, encoding=encoding or "utf-8").to_jkf() == record.to_jkf()
    assert GameRecord.from_jkf_file(tmp_path / "record.euc_jp.jkf", encoding="auto").to_jkf() == record.to_jkf()
    with pytest.raises(TypeError):
        GameRecord.from_jkf_str(b"{}")

"""CSA records in Python: the corpus files as a person reads them, in every
encoding they come in; files, errors and Board.to_csa; and the JKF each
corpus record writes, checked with the json module."""

import json
import pathlib

import pytest

from zelkor import Board, GameRecord, GameRecordMetadata, MoveRecord, SpecialMoveRecord

CORPUS = pathlib.Path(__file__).parent / "data" / "corpus"
STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
EIGHT_PIECES = "3gkg3/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1"
NINE_PAWNS = "7pk/7p1/7p1/7p1/7p1/7p1/7p1/7p1/7p1 b 4L2R4n4s 1"

# file, encoding, start, moves, terminal kind, result, black, white, (header field, value)
CORPUS_ROWS = [
    ("csa2005_gps_vs_kshogi_timeleft.csa", "ascii", STARTPOS, 173, "RESIGN", "BLACK_WIN", "sente", "gote",
     ("event", None)),
    ("csa2005_yamada_vs_gps_eucjp_padded.csa", "euc_jp", STARTPOS, 107, "RESIGN", "BLACK_WIN", "gps",
     "山田将棋 Version 2.18 (LEVEL5)", ("start_date", None)),
    ("csa_standard_example.csa", "cp932", STARTPOS, 2, "INTERRUPT", "PAUSED", "NAKAHARA", "YONENAGA",
     ("site", "KAZUSA ARC")),
    ("csa_standard_example_noeol.csa", "cp932", STARTPOS, 2, "INTERRUPT", "PAUSED", "NAKAHARA", "YONENAGA",
     ("end_date", "2003/05/03 11:11:05")),
    ("floodgate2008_uchifuzume_sjis_comments.csa", "cp932", STARTPOS, 103, None, "INVALID", "usapyon-on-note",
     "KShogi900", ("event", "wdoor+floodgate-900-0+usapyon-on-note+KShogi900+20080217020012")),
    ("floodgate2010_gps_toryo.csa", "ascii", STARTPOS, 158, "RESIGN", "WHITE_WIN", "gps_normal", "gps_l",
     ("start_date", "2010/05/07 12:00:00")),
    ("floodgate2016_v2_evals_toryo.csa", "ascii", STARTPOS, 196, "RESIGN", "WHITE_WIN", "Titanda_L", "HarrySan",
     ("event", "wdoor+floodgate-600-10F+Titanda_L+HarrySan+20160614033003")),
    ("gps2007_sennichite_no_terminal.csa", "ascii", STARTPOS, 110, None, "INVALID", "test", "gps",
     ("start_date", "2007/08/22 03:17:40")),
    ("kfw708_8mai_PI_handicap_chudan.csa", "cp932", EIGHT_PIECES, 25, "INTERRUPT", "PAUSED", "shitate", "uwate",
     ("end_date", "2014/10/13 18:53:37")),
    ("kfw708_8mai_board_handicap_chudan.csa", "cp932", EIGHT_PIECES, 25, "INTERRUPT", "PAUSED", "shitate", "uwate",
     ("end_date", "2014/10/13 18:53:37")),
    ("kfw708_9fu_komabetsu_no_rows.csa", "cp932", NINE_PAWNS, 61, "MATE", "BLACK_WIN", "shitate", "uwate",
     ("start_date", "2014/10/14 01:15:29")),
    ("kfw708_9fu_tsume_hands_tsumi.csa", "cp932", NINE_PAWNS, 61, "MATE", "BLACK_WIN", "shitate", "uwate",
     ("start_date", "2014/10/14 01:15:29")),
    ("kfw708_illegal_move.csa", "cp932", STARTPOS, 2, "FOUL_LOSE", "WHITE_WIN_BY_ILLEGAL_MOVE", "sent0", "gote",
     ("start_date", "2014/10/22 12:36:56")),
    ("kfw708_minus_illegal_action.csa", "cp932", STARTPOS, 2, "FOUL_WIN", "BLACK_WIN_BY_ILLEGAL_MOVE", None, None,
     ("end_date", "2014/10/22 12:37:28")),
    ("kfw771_kiou2025_sennichite_utf8.csa", "utf-8", STARTPOS, 96, "REPETITION_DRAW", "DRAW_BY_REPETITION",
     "藤井聡太棋王", "増田康宏八段", ("site", "新潟県新潟市「新潟グランドホテル」")),
    ("shogihome_v3_utf8_PI.csa", "utf-8", STARTPOS, 15, None, "INVALID", None, None, ("start_date", "13:28:35")),
    ("shogiserver2006_256moves_no_terminal.csa", "ascii", STARTPOS, 256, None, "INVALID", "gps9_p", "gps8_pgsklp",
     ("event", "wdoor+pgsklp_32-0-30+gps9_p+gps8_pgsklp+20060428070035")),
    ("shogiserver2006_illegal_kachi.csa", "ascii", STARTPOS, 315, "FOUL_LOSE", "BLACK_WIN_BY_ILLEGAL_MOVE", "gps9_p",
     "gps8_pgsklp", ("start_date", "2006/04/28 07:00:35")),
    ("shogiserver2020_dr1_kachi_dup_usi_pv.csa", "ascii", STARTPOS, 400, "ENTERING_OF_KING",
     "BLACK_WIN_BY_DECLARATION", "aobazero", "viper", ("start_date", "2020/07/19 20:10:37")),
]


def summary(record):
    t = record.main_terminal
    return (record.init_position_sfen, [str(m.move) for m in record.moves], [m.time_ms for m in record.moves],
            [m.comment for m in record.moves], [m.engine_info and m.engine_info.eval for m in record.moves],
            t and (t.kind, t.result, t.comment, t.time_ms, t.raw), record.to_dict()["metadata"])


@pytest.mark.parametrize("row", CORPUS_ROWS, ids=lambda row: row[0])
def test_corpus_files(row):
    name, encoding, sfen, moves, kind, result, black, white, (field, value) = row
    record = GameRecord.from_csa_file(CORPUS / "csa" / name, encoding=encoding)
    assert record.init_position_sfen == sfen
    assert record.move_count == moves
    assert (record.main_terminal.kind if record.main_terminal else None) == kind
    assert record.result.name == result
    meta = record.metadata
    assert (meta.black_player, meta.white_player, getattr(meta, field)) == (black, white, value)
    # Every file gives its times; "auto" finds its encoding.
    assert all(m.time_ms is not None for m in record.moves)
    assert summary(GameRecord.from_csa_file(CORPUS / "csa" / name, encoding="auto")) == summary(record)
    # CSA, record, CSA, record: the same record.
    assert summary(GameRecord.from_csa_str(record.to_csa())) == summary(record)
    # The JKF of the record is JSON, and reads back with the same moves and end.
    text = record.to_jkf()
    document = json.loads(text)
    assert json.dumps(document, ensure_ascii=False, separators=(",", ":"), sort_keys=True) == text
    assert len(document["moves"]) == moves + 1 + (kind is not None)
    back = GameRecord.from_jkf_str(text)
    assert [m.move for m in back.moves] == [m.move for m in record.moves]
    assert back.result == record.result
    assert (back.main_terminal and back.main_terminal.kind) == kind


def test_corpus_details():
    example = GameRecord.from_csa_file(CORPUS / "csa" / "csa_standard_example.csa")
    assert example.metadata.time_control.to_spec() == "1500+0+0"
    assert example.metadata.attributes == {"OPENING": "YAGURA"}
    assert example.metadata.comment.splitlines()[:3] == ['----------棋譜ファイルの例"example.csa"-----------------',
                                                          "バージョン", "対局者名"]
    assert [m.time_ms for m in example.moves] == [12000, 6000]

    floodgate = GameRecord.from_csa_file(CORPUS / "csa" / "floodgate2016_v2_evals_toryo.csa")
    first, last = floodgate.moves[0], floodgate.moves[-1]
    assert (first.engine_info.eval, first.engine_info.extras) == (104, {})
    assert (last.engine_info.eval, last.comment) == (-32768, None)
    assert floodgate.moves[-4].engine_info.extras == {"pv": "-0067FU +6858OU -0068KI"}
    assert floodgate.end_comment.endswith("summary:toryo:Titanda_L lose:HarrySan win\n$END_TIME:2016/06/14 04:19:38")

    padded = GameRecord.from_csa_file(CORPUS / "csa" / "csa2005_yamada_vs_gps_eucjp_padded.csa", encoding="euc_jp")
    assert padded.moves[0].comment == "T0\n7776\n1手目  ▲7六歩"

    # The Shift_JIS default cannot read a UTF-8 file; "auto" can.
    with pytest.raises(UnicodeDecodeError):
        GameRecord.from_csa_file(CORPUS / "csa" / "kfw771_kiou2025_sennichite_utf8.csa")


@pytest.mark.parametrize(
    "text, message",
    [
        ("+7776FU\n-3334FU\n-2726FU\n", "line 3: move of the side not to move at index 2: -2726FU"),
        ("PI\n+\n+7776FU\n+7775FU\n", "line 4: move of the side not to move at index 1: +7775FU"),
        ("+7776FU\n-3334FU,+7775FU\n", "line 2: illegal move at index 2: +7775FU"),
        ("+7776FU\nX\n", "line 2: invalid CSA line: X"),
        ("+7776FU\n-33\n", "line 2: invalid CSA move line: -33"),
        ("P1-KY-KE?\n", "line 1: invalid CSA board line: P1-KY-KE?"),
        ("P1 *  *  *  * -OU\nP+00FU" + "00FU" * 40 + "\n", "SFEN parsing failed: invalid hand count for PieceType(1): 41"),
    ],
)
def test_errors_name_the_line(text, message):
    with pytest.raises(ValueError) as e:
        GameRecord.from_csa_str(text)
    assert str(e.value) == message


def test_writing():
    record = GameRecord(STARTPOS, [MoveRecord("7g7f", time_ms=3000, comment="いい手"), MoveRecord("3c3d")],
                        GameRecordMetadata(black_player="A\n%TORYO", white_player="羽生"),
                        SpecialMoveRecord("foul_lose", "WHITE_WIN_BY_ILLEGAL_MOVE"))
    assert record.to_csa() == ("V2.2\nN+A %TORYO\nN-羽生\nPI\n+\n+7776FU\nT3\n'*いい手\n-3334FU\n%ILLEGAL_MOVE\n")
    back = GameRecord.from_csa_str(record.to_csa())
    assert (back.metadata.black_player, back.move_count, back.result.name) == ("A %TORYO", 2, "WHITE_WIN_BY_ILLEGAL_MOVE")

    record.write_csa("/dev/null")
    with pytest.raises(ValueError, match="illegal move at index 0"):
        GameRecord(STARTPOS, [MoveRecord("7g7e")]).to_csa()
    with pytest.raises(ValueError, match="SFEN parsing failed"):
        GameRecord("x").to_csa()


def test_files(tmp_path):
    record = GameRecord.from_csa_file(CORPUS / "csa" / "kfw771_kiou2025_sennichite_utf8.csa", encoding="auto")
    for encoding, suffix in [(None, "sjis"), ("shift_jis", "sjis"), ("utf-8", "utf8"), ("euc_jp", "euc")]:
        path = tmp_path / f"record.{suffix}.csa"
        record.write_csa(path, encoding) if encoding else record.write_csa(path)
        assert path.read_bytes().decode(encoding or "shift_jis") == record.to_csa()
        assert summary(GameRecord.from_csa_file(path, encoding=encoding or "shift_jis")) == summary(record)
    # A text the encoding cannot hold fails before the file is touched.
    path = tmp_path / "kept.csa"
    path.write_bytes(b"old")
    record.metadata = GameRecordMetadata(black_player="髙橋①")
    with pytest.raises(UnicodeEncodeError):
        record.write_csa(path, "ascii")
    assert path.read_bytes() == b"old"
    with pytest.raises(FileNotFoundError):
        GameRecord.from_csa_file(tmp_path / "missing.csa")
    with pytest.raises(TypeError):
        GameRecord.from_csa_str(b"+7776FU")


def test_board_to_csa():
    board = Board("4k4/9/9/9/9/9/9/9/4K4 w 2PL2r 1")
    assert board.to_csa() == (
        "P1 *  *  *  * -OU *  *  *  * \nP2 *  *  *  *  *  *  *  *  * \nP3 *  *  *  *  *  *  *  *  * \n"
        "P4 *  *  *  *  *  *  *  *  * \nP5 *  *  *  *  *  *  *  *  * \nP6 *  *  *  *  *  *  *  *  * \n"
        "P7 *  *  *  *  *  *  *  *  * \nP8 *  *  *  *  *  *  *  *  * \nP9 *  *  *  * +OU *  *  *  * \n"
        "P+00FU00FU00KY\nP-00HI00HI\n-")
    assert GameRecord.from_csa_str(board.to_csa()).init_position_sfen == "4k4/9/9/9/9/9/9/9/4K4 w 2PL2r 1"

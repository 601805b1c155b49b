"""GameRecord as an object: construction, the main line, nodes, metadata, and
reads that hand out copies."""

import pytest

from zelkor import (GameRecord, GameRecordMetadata, GameResult, MoveEngineInfo, MoveRecord, SpecialMoveRecord,
                    TimeControl, _zelkor)

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
add_variation_line = _zelkor._testing.add_variation_line


def line(*usi):
    return [MoveRecord(m) for m in usi]


def shape(record):
    """Every node as 'id:payload[children]', as a plain model would draw the tree."""
    out = []
    n = 0
    while True:
        try:
            move, terminal = record.node_move(n), record.node_terminal(n)
        except IndexError:
            return " ".join(out)
        payload = str(move.move) if move else terminal.kind if terminal else "root"
        out.append(f"{n}:{payload}{record.children(n)}".replace(" ", ""))
        n += 1


def test_an_empty_record():
    r = GameRecord(STARTPOS)
    assert (r.move_count, r.moves, r.result, r.main_terminal, r.main_line_ids(), r.root_node_id(), r.children(0)) == (
        0, [], GameResult.INVALID, None, [], 0, [])
    assert (r.end_time_ms, r.end_comment, r.node_parent(0), r.node_move(0), r.node_terminal(0)) == (
        None, None, None, None, None)
    assert repr(r) == f"GameRecord(init_position_sfen='{STARTPOS}', moves=0, result=INVALID)"
    assert r.init_position_sfen == STARTPOS


def test_construction():
    meta = GameRecordMetadata(event="E", game_name="G", game_type="T", updated_date="D",
                              black_time_control=TimeControl(1, 2, 3))
    end = SpecialMoveRecord("resign", "white_win", comment="end", time_ms=9)
    for r in (GameRecord(STARTPOS, line("7g7f", "3c3d"), meta, end),
              GameRecord.from_main_line(STARTPOS, line("7g7f", "3c3d"), end, meta)):
        assert shape(r) == "0:root[1] 1:7g7f[2] 2:3c3d[3] 3:RESIGN[]"
        assert (r.move_count, r.result, r.end_comment, r.end_time_ms) == (2, GameResult.WHITE_WIN, "end", 9)
        assert (r.game_name, r.game_type, r.updated_date, r.white_time_control) == ("G", "T", "D", None)
        assert r.black_time_control.to_spec() == "1+2+3"
        assert r.metadata.event == "E"
    # The start position is stored as given and checked only by what replays it.
    assert GameRecord("x").init_position_sfen == "x"
    with pytest.raises(ValueError, match="^initial position SFEN cannot be empty$"):
        GameRecord("")
    with pytest.raises(ValueError, match="^initial position SFEN cannot be empty$"):
        GameRecord.from_main_line("", [])
    assert GameRecord(STARTPOS, (MoveRecord("7g7f"),)).move_count == 1


class EndlessText:
    def __getitem__(self, i):
        return "7g7f"


@pytest.mark.parametrize(
    "kwargs, message",
    [
        ({"moves": "abc"}, "argument 'moves': expected a sequence of MoveRecord, got 'str'"),
        ({"moves": 5}, "argument 'moves': expected a sequence of MoveRecord, got 'int'"),
        ({"moves": {"7g7f": 1}}, "argument 'moves': expected a sequence of MoveRecord, got 'dict'"),
        ({"moves": [MoveRecord("7g7f"), "7g7f"]}, "argument 'moves': 'str' object cannot be cast as 'MoveRecord'"),
        ({"moves": EndlessText()}, "argument 'moves': 'str' object cannot be cast as 'MoveRecord'"),
        ({"metadata": {"event": "e"}}, "argument 'metadata': 'dict' object cannot be cast as 'GameRecordMetadata'"),
        ({"terminal": "resign"}, "argument 'terminal': 'str' object cannot be cast as 'SpecialMoveRecord'"),
        ({"init_position_sfen": b"x"}, "argument 'init_position_sfen': 'bytes' object cannot be converted to 'PyString'"),
    ],
)
def test_construction_refusals(kwargs, message):
    with pytest.raises(TypeError) as err:
        GameRecord(**{"init_position_sfen": STARTPOS, **kwargs})
    assert str(err.value) == message


def test_main_line_editing():
    r = GameRecord(STARTPOS, line("7g7f"))
    first = r.set_main_terminal(SpecialMoveRecord("resign", "black_win"))
    second = r.set_main_terminal(SpecialMoveRecord("timeout", "white_win_by_timeout", comment="late", time_ms=3))
    assert first == second == 2
    assert shape(r) == "0:root[1] 1:7g7f[2] 2:TIMEOUT[]"
    assert (r.result, r.end_comment, r.end_time_ms) == (GameResult.WHITE_WIN_BY_TIMEOUT, "late", 3)
    assert r.node_terminal(2).kind == "TIMEOUT"

    # Moves after a terminal hang below it; the line then ends in a move.
    assert r.extend_main_line(line("3c3d", "2g2f")) == [3, 4]
    assert shape(r) == "0:root[1] 1:7g7f[2] 2:TIMEOUT[3] 3:3c3d[4] 4:2g2f[]"
    assert (r.main_line_ids(), r.move_count, r.result, r.main_terminal) == ([1, 3, 4], 3, GameResult.INVALID, None)
    assert [str(m.move) for m in r.moves] == ["7g7f", "3c3d", "2g2f"]
    assert r.extend_main_line([]) == []

    r.main_terminal = SpecialMoveRecord("mate", "white_win")
    assert r.main_terminal.kind == "MATE" and r.node_parent(5) == 4
    with pytest.raises(ValueError, match=r"^main_terminal cannot be cleared \(set a SpecialMoveRecord\)$"):
        r.main_terminal = None
    with pytest.raises(TypeError, match="^argument 'terminal': 'int' object cannot be cast as 'SpecialMoveRecord'$"):
        r.main_terminal = 5
    for name in ("main_terminal", "metadata"):
        with pytest.raises(AttributeError, match="^can't delete attribute$"):
            delattr(r, name)
    assert r.main_terminal.kind == "MATE"


def test_variations_and_node_ids():
    r = GameRecord(STARTPOS, line("7g7f", "3c3d"))
    assert add_variation_line(r, 0, line("2g2f", "8c8d")) == [3, 4]
    assert add_variation_line(r, 0, line("5g5f")) == [5]
    assert add_variation_line(r, 1, []) == []
    assert shape(r) == "0:root[1,3,5] 1:7g7f[2] 2:3c3d[] 3:2g2f[4] 4:8c8d[] 5:5g5f[]"
    assert r.main_line_ids() == [1, 2]
    assert (r.node_parent(4), r.node_parent(5)) == (3, 0)
    for node_id, error in [(6, IndexError), (2**32, IndexError), (2**32 + 1, IndexError), (-1, OverflowError),
                           (2**64, OverflowError)]:
        for method in (r.node_parent, r.node_move, r.node_terminal, r.children):
            with pytest.raises(error) as err:
                method(node_id)
            if error is IndexError:
                assert str(err.value) == "node_id out of range"
    with pytest.raises(TypeError, match="^argument 'node_id': "):
        r.children("0")


def test_reads_are_copies():
    info = MoveEngineInfo(eval=5, extras={"pv": "7g7f"})
    r = GameRecord(STARTPOS, [MoveRecord("7g7f", comment="c", engine_info=info)],
                   GameRecordMetadata(event="E", attributes={"a": "1"}), SpecialMoveRecord("resign", 0))
    m = r.moves[0]
    m.comment = "changed"
    m.engine_info = None
    r.node_move(1).time_ms = 5
    r.node_move(1).engine_info.set_extra("pv", "x")
    meta = r.metadata
    meta.event = "changed"
    meta.set_attribute("b", "2")
    r.main_terminal.comment = "changed"
    r.node_terminal(2).raw = "changed"
    info.eval = 7
    assert (r.moves[0].comment, r.moves[0].time_ms, r.moves[0].engine_info.extras, r.moves[0].engine_info.eval) == (
        "c", None, {"pv": "7g7f"}, 5)
    assert (r.metadata.event, r.metadata.attributes) == ("E", {"a": "1"})
    assert (r.main_terminal.comment, r.main_terminal.raw) == (None, None)
    # Changes count once assigned back.
    r.metadata = meta
    assert r.metadata.attributes == {"a": "1", "b": "2"}


def test_metadata_editing():
    r = GameRecord(STARTPOS, metadata=GameRecordMetadata(event="E", attributes={"a": "1"}))
    r.set_metadata_attribute("b", "2")
    assert r.remove_metadata_attribute("a") == "1"
    assert r.remove_metadata_attribute("a") is None
    assert r.metadata.attributes == {"b": "2"}
    r.clear_metadata_attributes()
    assert (r.metadata.event, r.metadata.attributes) == ("E", {})
    with pytest.raises(TypeError, match="^argument 'metadata': 'NoneType' object cannot be cast as 'GameRecordMetadata'$"):
        r.metadata = None
    assert r.metadata.event == "E"


@pytest.mark.parametrize(
    "use, message",
    [(lambda r: r.set_metadata_attribute("x", "y"), "Already borrowed"), (lambda r: r.metadata, "Already mutably borrowed")],
    ids=["change", "read"],
)
def test_a_record_being_changed_refuses_other_uses(use, message):
    r = GameRecord(STARTPOS)

    class Seconds:
        def __index__(self):
            use(r)
            return 1

    # The patch reads its values while the record is held for the change.
    with pytest.raises(RuntimeError, match=f"^{message}$"):
        r.update_metadata({"time_control": {"base_seconds": Seconds()}})
    assert r.metadata.attributes == {} and r.metadata.time_control is None

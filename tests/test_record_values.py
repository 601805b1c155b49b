"""The value classes of a game record: TimeControl, MoveEngineInfo, MoveRecord,
SpecialMoveRecord, GameRecordMetadata and GameResultInfo."""

import math

import pytest

from zelkor import (GameRecord, GameRecordMetadata, GameResult, GameResultInfo, Move, Move32, MoveEngineInfo,
                    MoveRecord, SpecialMoveRecord, TimeControl)

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"


# ---------------------------------------------------------------------------
# TimeControl

@pytest.mark.parametrize(
    "spec, parsed",
    [
        ("600+30+0", (600, 30, 0)),
        (" 600 + 30 + 0 ", (600, 30, 0)),
        ("0+0+0", (0, 0, 0)),
        ("1.0+2+3", (1, 2, 3)),
        ("4294967295+0+0", (4294967295, 0, 0)),
        ("1.5+2+3", None),
        ("+1+2", None),
        ("++", None),
        ("600+30", None),
        ("600+30+0+", None),
        ("4294967296+0+0", None),
        ("-5+0+0", None),
    ],
)
def test_time_control_specs(spec, parsed):
    if parsed is None:
        for read in (TimeControl.from_spec, TimeControl.normalize_spec):
            with pytest.raises(ValueError, match="^invalid time control spec$"):
                read(spec)
        return
    tc = TimeControl.from_spec(spec)
    assert (tc.base_seconds, tc.byoyomi_seconds, tc.increment_seconds) == parsed
    assert TimeControl.normalize_spec(spec) == tc.to_spec() == "+".join(map(str, parsed))
    assert repr(tc) == "TimeControl(base_seconds={}, byoyomi_seconds={}, increment_seconds={})".format(*parsed)


def test_time_control_fields_are_unsigned_32_bit_and_read_only():
    assert TimeControl(4294967295, 0, 0).base_seconds == 4294967295
    for bad in (-1, 2**32):
        with pytest.raises(OverflowError):
            TimeControl(0, bad, 0)
    with pytest.raises(TypeError, match="^argument 'increment_seconds': "):
        TimeControl(0, 0, "1")
    with pytest.raises(AttributeError):
        TimeControl(1, 2, 3).base_seconds = 5
    with pytest.raises(TypeError, match="^argument 'spec': "):
        TimeControl.from_spec(600)


# ---------------------------------------------------------------------------
# MoveEngineInfo

def test_eval_is_saturated_to_16_bits():
    for given, stored in [(40000, 32767), (-40000, -32768), (32001, 32001), (-32001, -32001), (0, 0)]:
        info = MoveEngineInfo(eval=given)
        assert info.eval == stored
        info.eval = -given
        assert info.eval == max(-32768, min(32767, -given))
    with pytest.raises(OverflowError):
        MoveEngineInfo(eval=2**31)


@pytest.mark.parametrize(
    "extras, wall_time_ms",
    [
        ({"wall_time_ms": 5}, 5),
        ({"arena.wall_time_ms": 7}, 7),
        ({"wall_time_ms": "x", "arena.wall_time_ms": 7}, None),
        ({"wall_time_ms": 1.0}, None),
        ({}, None),
    ],
)
def test_timing_extras_have_accessors_with_a_fallback_key(extras, wall_time_ms):
    info = MoveEngineInfo(extras=extras)
    assert info.wall_time_ms == wall_time_ms
    renamed = MoveEngineInfo(extras={k.replace("wall_time", "latency_delta"): v for k, v in extras.items()})
    assert renamed.latency_delta_ms == wall_time_ms


def test_timing_setters_replace_both_keys():
    info = MoveEngineInfo(extras={"wall_time_ms": 1, "arena.wall_time_ms": 2, "other": 3})
    info.wall_time_ms = 9
    assert info.extras == {"wall_time_ms": 9, "other": 3}
    info.wall_time_ms = None
    assert info.extras == {"other": 3}
    # The constructor's timing arguments win over extras of the same key.
    info = MoveEngineInfo(latency_delta_ms=-4, extras={"latency_delta_ms": 8, "arena.latency_delta_ms": 1})
    assert info.extras == {"latency_delta_ms": -4}


@pytest.mark.parametrize(
    "value, stored",
    [
        (True, True),
        (False, False),
        (5, 5),
        (-2**63, -2**63),
        (2**63 - 1, 2**63 - 1),
        (2**63, float(2**63)),
        (2.5, 2.5),
        ("text", "text"),
    ],
    ids=["true", "false", "int", "int64-min", "int64-max", "wider-int", "float", "str"],
)
def test_extra_values_keep_their_type(value, stored):
    info = MoveEngineInfo()
    info.set_extra("k", value)
    assert info.extras["k"] == stored and type(info.extras["k"]) is type(stored)
    assert MoveEngineInfo(extras={"k": value}).extras == {"k": stored}
    assert info.remove_extra("k") == stored and info.remove_extra("k") is None


@pytest.mark.parametrize(
    "value, error, message",
    [
        (float("nan"), ValueError, "extras float values must be finite"),
        (float("inf"), ValueError, "extras float values must be finite"),
        (10**400, ValueError, "extras float values must be finite"),
        (None, TypeError, "extras values must be str, int, float, or bool"),
        ([1], TypeError, "extras values must be str, int, float, or bool"),
    ],
)
def test_extra_values_refused(value, error, message):
    info = MoveEngineInfo(extras={"kept": 1})
    with pytest.raises(error, match=f"^{message}$"):
        info.set_extra("k", value)
    # A dict with one bad value stores none of its values.
    with pytest.raises(error, match=f"^{message}$"):
        info.extras = {"a": 1, "k": value}
    with pytest.raises(error, match=f"^{message}$"):
        MoveEngineInfo(extras={"k": value})
    assert info.extras == {"kept": 1}


@pytest.mark.parametrize(
    "extras, message",
    [([("a", 1)], "extras must be dict[str, str|int|float|bool]"), ({1: 1}, "extras keys must be str")],
)
def test_extras_must_be_a_dict_of_str_keys(extras, message):
    with pytest.raises(TypeError) as err:
        MoveEngineInfo(extras=extras)
    assert str(err.value) == message
    info = MoveEngineInfo(extras={"kept": 1})
    with pytest.raises(TypeError):
        info.extras = extras
    with pytest.raises(TypeError):
        info.extras = None
    assert info.extras == {"kept": 1}


def test_engine_info_integer_widths_are_refused_not_wrapped():
    info = MoveEngineInfo(depth=65535, nodes=2**64 - 1, seldepth=0)
    for name, bad in [("depth", 65536), ("seldepth", -1), ("nodes", 2**64), ("eval", 2**31),
                      ("wall_time_ms", 2**63)]:
        with pytest.raises(OverflowError):
            MoveEngineInfo(**{name: bad})
        before = getattr(info, name)
        with pytest.raises(OverflowError):
            setattr(info, name, bad)
        assert getattr(info, name) == before
    assert (info.depth, info.nodes, info.seldepth) == (65535, 2**64 - 1, 0)


def test_engine_info_repr_and_clearing():
    info = MoveEngineInfo(eval=250, nodes=10, extras={"a": 1})
    assert repr(info) == "MoveEngineInfo(eval=Some(250), depth=None, nodes=Some(10), seldepth=None)"
    info.eval = info.nodes = None
    info.clear_extras()
    assert repr(info) == "MoveEngineInfo(eval=None, depth=None, nodes=None, seldepth=None)"
    assert info.extras == {}
    extras = info.extras
    extras["x"] = 1
    assert info.extras == {}
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del info.eval


# ---------------------------------------------------------------------------
# MoveRecord

@pytest.mark.parametrize(
    "move, usi",
    [("7g7f", "7g7f"), (Move(7739), "7g7f"), (Move32(7739 | 1 << 16), "7g7f"), (7739, "7g7f"), ("P*5e", "P*5e"),
     ("8h2b+", "8h2b+")],
    ids=["usi", "Move", "Move32", "int", "drop", "promotion"],
)
def test_move_record_accepts_every_move_form(move, usi):
    m = MoveRecord(move)
    assert m.move == Move.from_usi(usi)
    assert (m.time_ms, m.comment, m.engine_info) == (None, None, None)


@pytest.mark.parametrize(
    "move, error, message",
    [
        (0, ValueError, "move must be a normal move"),
        (129, ValueError, "move must be a normal move"),
        (258, ValueError, "move must be a normal move"),
        (387, ValueError, "move must be a normal move"),
        (516, ValueError, "move must be a normal move"),
        ("resign", ValueError, "move must be a normal move"),
        (81, ValueError, "move must be a normal move"),  # destination square 81
        (0x4000 | 8 << 7 | 40, ValueError, "move must be a normal move"),  # a king drop
        ("7g7", ValueError, "move must be valid USI move when passed as str"),
        (65536, ValueError, "move must fit in uint16 range"),
        (True, ValueError, "move must be an integer fitting in uint16 range"),
        (1.0, TypeError, "move must be Move, Move32, int, or USI str"),
    ],
)
def test_move_record_refuses_other_moves(move, error, message):
    with pytest.raises(error) as err:
        MoveRecord(move)
    assert str(err.value) == message


def test_move_record_fields():
    info = MoveEngineInfo(eval=-30)
    m = MoveRecord("7g7f", time_ms=1500, comment="a\nb", engine_info=info)
    assert repr(m) == "MoveRecord(move=7g7f, time_ms=Some(1500), has_engine_info=true)"
    assert (m.time_ms, m.comment, m.engine_info.eval) == (1500, "a\nb", -30)
    # The record holds its own copy, and hands out copies.
    info.eval = 1
    m.engine_info.eval = 2
    assert m.engine_info.eval == -30
    m.time_ms = m.comment = m.engine_info = None
    assert repr(m) == "MoveRecord(move=7g7f, time_ms=None, has_engine_info=false)"
    assert MoveRecord("7g7f", engine_info={"depth": 3}).engine_info.depth == 3
    with pytest.raises(TypeError, match=r"^MoveRecord\.__new__\(\) takes 1 positional argument but 2 were given$"):
        MoveRecord("7g7f", 5)
    with pytest.raises(AttributeError):
        m.move = Move(7739)


def test_move_record_refusals_leave_it_unchanged():
    m = MoveRecord("7g7f", time_ms=5, comment="c", engine_info={"eval": 1})
    for name, bad, error in [("time_ms", 2**32, OverflowError), ("time_ms", -1, OverflowError),
                             ("comment", b"c", TypeError), ("engine_info", {"eval": 2}, TypeError)]:
        with pytest.raises(error):
            setattr(m, name, bad)
    assert (m.time_ms, m.comment, m.engine_info.eval) == (5, "c", 1)
    with pytest.raises(TypeError, match="^engine_info must be MoveEngineInfo or dict$"):
        MoveRecord("7g7f", engine_info=[1])
    with pytest.raises(OverflowError):
        MoveRecord("7g7f", time_ms=2**32)


# ---------------------------------------------------------------------------
# SpecialMoveRecord

KINDS = ["INTERRUPT", "RESIGN", "MAX_MOVES", "IMPASSE", "DRAW", "REPETITION_DRAW", "MATE", "NO_MATE", "TIMEOUT",
         "FOUL_WIN", "FOUL_LOSE", "ENTERING_OF_KING", "WIN_BY_DEFAULT", "LOSE_BY_DEFAULT", "TRY", "UNKNOWN"]


@pytest.mark.parametrize("kind", KINDS)
def test_every_kind_in_any_case(kind):
    t = SpecialMoveRecord(kind.lower(), "black_win", unknown_name="named")
    assert t.kind == kind
    assert t.unknown_name == ("named" if kind == "UNKNOWN" else None)
    assert t.result == GameResult.BLACK_WIN


def test_special_move_record_fields():
    assert SpecialMoveRecord("unknown", 0).unknown_name == "UNKNOWN"
    t = SpecialMoveRecord("Resign", GameResult.WHITE_WIN, comment="c", time_ms=1500, raw="投了")
    assert repr(t) == "SpecialMoveRecord(kind=RESIGN, result=WHITE_WIN, time_ms=Some(1500))"
    assert (t.comment, t.time_ms, t.raw) == ("c", 1500, "投了")
    t.comment = t.time_ms = t.raw = None
    assert (t.comment, t.time_ms, t.raw) == (None, None, None)
    for name in ("kind", "unknown_name", "result"):
        with pytest.raises(AttributeError):
            setattr(t, name, getattr(t, name))
    with pytest.raises(OverflowError):
        t.time_ms = 2**32
    assert t.time_ms is None


@pytest.mark.parametrize(
    "kind, result, error, message",
    [
        ("foo", 0, ValueError, "invalid SpecialMove kind: FOO"),
        ("", 0, ValueError, "invalid SpecialMove kind: "),
        ("resign", 14, ValueError, "invalid GameResult value"),
        ("resign", "black", ValueError, "invalid GameResult name: black"),
        ("resign", 256, TypeError, "result must be GameResult, int, or str"),
        ("resign", None, TypeError, "result must be GameResult, int, or str"),
        (1, 0, TypeError, "argument 'kind': 'int' object cannot be converted to 'PyString'"),
    ],
)
def test_special_move_record_refusals(kind, result, error, message):
    with pytest.raises(error) as err:
        SpecialMoveRecord(kind, result)
    assert str(err.value) == message


# ---------------------------------------------------------------------------
# GameRecordMetadata

TEXT_FIELDS = ["event", "site", "black_player", "white_player", "game_name", "game_type", "impasse_rule",
               "start_date", "end_date", "updated_date", "comment"]
TIME_FIELDS = ["time_control", "black_time_control", "white_time_control"]


def test_metadata_fields_read_and_write():
    values = {name: f"{name} text" for name in TEXT_FIELDS}
    values.update({name: TimeControl(i, 10, 0) for i, name in enumerate(TIME_FIELDS)})
    m = GameRecordMetadata(**values, max_moves=256, attributes={"手合割": "平手"})
    for name in TEXT_FIELDS:
        assert getattr(m, name) == values[name]
        setattr(m, name, None)
        assert getattr(m, name) is None
    for i, name in enumerate(TIME_FIELDS):
        assert getattr(m, name).to_spec() == f"{i}+10+0"
        setattr(m, name, None)
    assert (m.max_moves, m.attributes) == (256, {"手合割": "平手"})
    m.max_moves = None
    assert repr(m) == "GameRecordMetadata(event=None, site=None, players=None/None)"


def test_metadata_attributes():
    m = GameRecordMetadata()
    m.set_attribute("a", "1")
    m.set_attribute("a", "2")
    attributes = m.attributes
    attributes["b"] = "3"
    assert m.attributes == {"a": "2"}
    assert m.remove_attribute("a") == "2" and m.remove_attribute("a") is None
    m.attributes = {"x": "y"}
    m.clear_attributes()
    assert m.attributes == {}
    for bad in (None, {"x": 1}, {1: "x"}, [("x", "y")]):
        m.attributes = {"kept": "v"}
        with pytest.raises(TypeError):
            m.attributes = bad
        assert m.attributes == {"kept": "v"}


def test_metadata_refusals_leave_it_unchanged():
    m = GameRecordMetadata(event="e", max_moves=1, time_control=TimeControl(1, 2, 3))
    for name, bad, error in [("event", 1, TypeError), ("max_moves", 2**32, OverflowError),
                             ("max_moves", -1, OverflowError), ("time_control", "600+0+0", TypeError),
                             ("time_control", {"base_seconds": 1}, TypeError)]:
        with pytest.raises(error):
            setattr(m, name, bad)
        with pytest.raises(error):
            GameRecordMetadata(**{name: bad})
    assert (m.event, m.max_moves, m.time_control.to_spec()) == ("e", 1, "1+2+3")


@pytest.mark.parametrize(
    "event, shown",
    [("A", 'Some("A")'), ('say "hi"\\', r'Some("say \"hi\"\\")'), ("a\nb\tc", r'Some("a\nb\tc")'),
     ("将棋", 'Some("将棋")')],
)
def test_metadata_repr_escapes_texts(event, shown):
    m = GameRecordMetadata(event=event, black_player="b")
    assert repr(m) == f'GameRecordMetadata(event={shown}, site=None, players=Some("b")/None)'


# ---------------------------------------------------------------------------
# GameResultInfo

def test_game_result_info_comes_only_from_a_record():
    with pytest.raises(TypeError, match="^cannot create 'GameResultInfo' instances$"):
        GameResultInfo()
    record = GameRecord(STARTPOS, [MoveRecord("7g7f")],
                        terminal=SpecialMoveRecord("resign", "black_win", comment="c", time_ms=5, raw="r"))
    info = record.result_info
    assert (info.result, info.ply_count, info.reason, info.end_time_ms, info.end_comment) == (
        GameResult.BLACK_WIN, 1, "r", 5, "c")
    assert repr(info) == "GameResultInfo(result=BLACK_WIN, ply_count=1, end_time_ms=Some(5))"
    empty = GameRecord(STARTPOS).result_info
    assert (empty.result, empty.ply_count, empty.reason, empty.end_time_ms, empty.end_comment) == (
        GameResult.INVALID, 0, None, None, None)
    with pytest.raises(AttributeError):
        info.ply_count = 2


def test_floats_read_back_exactly():
    values = [0.1, -0.0, 1e308, 5e-324, math.pi]
    info = MoveEngineInfo(extras={str(i): v for i, v in enumerate(values)})
    assert list(info.extras.values()) == values

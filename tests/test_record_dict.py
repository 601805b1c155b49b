"""The dictionary form of a record: to_dict, from_dict and update_metadata."""

import copy
import json
import random

import pytest

from zelkor import (Board, GameRecord, GameRecordMetadata, GameResult, Move, MoveEngineInfo, MoveRecord,
                    SpecialMoveRecord, TimeControl)

STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
KINDS = ["INTERRUPT", "RESIGN", "MAX_MOVES", "IMPASSE", "DRAW", "REPETITION_DRAW", "MATE", "NO_MATE", "TIMEOUT",
         "FOUL_WIN", "FOUL_LOSE", "ENTERING_OF_KING", "WIN_BY_DEFAULT", "LOSE_BY_DEFAULT", "TRY", "UNKNOWN"]
TEXT_FIELDS = ["event", "site", "black_player", "white_player", "game_name", "game_type", "impasse_rule",
               "start_date", "end_date", "updated_date", "comment"]
METADATA_KEYS = ["event", "site", "black_player", "white_player", "game_name", "game_type", "max_moves",
                 "impasse_rule", "start_date", "end_date", "updated_date", "comment", "time_control",
                 "black_time_control", "white_time_control", "attributes"]
TEXTS = ["", "a", "二歩\n三行目", 'quote " and \\ back', "\t", "🐉"]


# ---------------------------------------------------------------------------
# Random records and a reference for to_dict written over the object API.

def maybe(rng, make):
    return make() if rng.random() < 0.6 else None


def random_extra(rng):
    return rng.choice([lambda: rng.choice(TEXTS), lambda: rng.randint(-2**63, 2**63 - 1),
                       lambda: rng.uniform(-1e9, 1e9), lambda: rng.random() < 0.5, lambda: 0])()


def random_engine_info(rng):
    if rng.random() < 0.1:
        return MoveEngineInfo()  # empty: reading it back drops it
    return MoveEngineInfo(eval=maybe(rng, lambda: rng.randint(-40000, 40000)),
                          depth=maybe(rng, lambda: rng.randint(0, 65535)),
                          nodes=maybe(rng, lambda: rng.randint(0, 2**64 - 1)),
                          seldepth=maybe(rng, lambda: rng.randint(0, 65535)),
                          extras={f"k{i}": random_extra(rng) for i in range(rng.randint(0, 4))})


def random_metadata(rng):
    fields = {name: maybe(rng, lambda: rng.choice(TEXTS)) for name in TEXT_FIELDS}
    for name in ("time_control", "black_time_control", "white_time_control"):
        fields[name] = maybe(rng, lambda: TimeControl(rng.randint(0, 2**32 - 1), rng.randint(0, 600), 0))
    return GameRecordMetadata(**fields, max_moves=maybe(rng, lambda: rng.choice([0, 256, 2**32 - 1])),
                              attributes={rng.choice(TEXTS) + str(i): rng.choice(TEXTS) for i in range(3)})


def random_record(seed):
    rng = random.Random(seed)
    board, moves = Board(), []
    for _ in range(rng.randint(0, 60)):
        legal = board.legal_moves()
        if not legal:
            break
        move = rng.choice(legal)
        board.push_move(move)
        moves.append(MoveRecord(move, time_ms=maybe(rng, lambda: rng.choice([0, 1500, 2**32 - 1])),
                                comment=maybe(rng, lambda: rng.choice(TEXTS)),
                                engine_info=maybe(rng, lambda: random_engine_info(rng))))
    kind = KINDS[seed % len(KINDS)]
    terminal = None if seed % 17 == 16 else SpecialMoveRecord(
        kind, rng.choice(list(GameResult.__members__.values())), unknown_name=maybe(rng, lambda: rng.choice(TEXTS)),
        comment=maybe(rng, lambda: rng.choice(TEXTS)), time_ms=maybe(rng, lambda: rng.randint(0, 2**32 - 1)),
        raw=maybe(rng, lambda: rng.choice(TEXTS)))
    return GameRecord(STARTPOS, moves, random_metadata(rng), terminal)


def engine_info_dict(info):
    if info is None:
        return None
    return {"eval": info.eval, "depth": info.depth, "nodes": info.nodes, "seldepth": info.seldepth,
            "extras": info.extras}


def time_control_dict(tc):
    return tc and {"base_seconds": tc.base_seconds, "byoyomi_seconds": tc.byoyomi_seconds,
                   "increment_seconds": tc.increment_seconds}


def reference_dict(record):
    meta, end = record.metadata, record.main_terminal
    metadata = {name: getattr(meta, name) for name in METADATA_KEYS}
    for name in ("time_control", "black_time_control", "white_time_control"):
        metadata[name] = time_control_dict(metadata[name])
    return {
        "version": 1,
        "init_position_sfen": record.init_position_sfen,
        "moves": [{"move": str(m.move), "comment": m.comment, "time_ms": m.time_ms,
                   "engine_info": engine_info_dict(m.engine_info)} for m in record.moves],
        "metadata": metadata,
        "result": {"result": record.result.value, "ply_count": record.move_count, "reason": end and end.raw,
                   "end_time_ms": end and end.time_ms, "end_comment": end and end.comment,
                   "kind": end and end.kind, "unknown_name": end and end.unknown_name},
    }


def without_empty_engine_infos(data):
    data = copy.deepcopy(data)
    for m in data["moves"]:
        info = m["engine_info"]
        if info and all(v is None for k, v in info.items() if k != "extras") and not info["extras"]:
            m["engine_info"] = None
    return data


@pytest.mark.parametrize("seed", range(40))
def test_round_trip_keeps_the_main_line_and_its_end(seed):
    record = random_record(seed)
    data = record.to_dict()
    assert data == reference_dict(record)
    assert list(data) == ["version", "init_position_sfen", "moves", "metadata", "result"]
    assert list(data["metadata"]) == METADATA_KEYS
    assert list(data["result"]) == ["result", "ply_count", "reason", "end_time_ms", "end_comment", "kind",
                                    "unknown_name"]
    for m in data["moves"]:
        assert list(m) == ["move", "comment", "time_ms", "engine_info"]
        assert m["engine_info"] is None or list(m["engine_info"]) == ["eval", "depth", "nodes", "seldepth", "extras"]
    expected = without_empty_engine_infos(data)
    for strict in (False, True):
        back = GameRecord.from_dict(data, strict=strict)
        assert back.to_dict() == expected
        # Keys that are not interned (as json gives them) read the same.
        assert GameRecord.from_dict(json.loads(json.dumps(data)), strict=strict).to_dict() == expected
    if record.main_terminal:
        end, back_end = record.main_terminal, GameRecord.from_dict(data).main_terminal
        assert (back_end.kind, back_end.unknown_name, back_end.result) == (end.kind, end.unknown_name, end.result)


def test_variations_are_not_part_of_the_form():
    from zelkor import _zelkor
    record = GameRecord(STARTPOS, [MoveRecord("7g7f")])
    _zelkor._testing.add_variation_line(record, 0, [MoveRecord("2g2f")])
    back = GameRecord.from_dict(record.to_dict())
    assert back.children(0) == [1] and back.move_count == 1


# ---------------------------------------------------------------------------
# Reading

def test_loose_forms_of_moves_and_results():
    r = GameRecord.from_dict({"init_position_sfen": STARTPOS, "moves": ["7g7f", Move.from_usi("3c3d"),
                                                                         MoveRecord("2g2f", comment="c")],
                              "result": "BLACK_WIN"})
    assert [str(m.move) for m in r.moves] == ["7g7f", "3c3d", "2g2f"] and r.moves[2].comment == "c"
    assert (r.main_terminal.kind, r.result) == ("RESIGN", GameResult.BLACK_WIN)
    moves = iter([{"move": "7g7f", "engine_info": {}}, {"move": "3c3d", "engine_info": MoveEngineInfo(depth=1)}])
    r = GameRecord.from_dict({"init_position_sfen": STARTPOS, "moves": moves})
    assert r.moves[0].engine_info is None and r.moves[1].engine_info.depth == 1
    assert GameRecord.from_dict({"init_position_sfen": "x"}).init_position_sfen == "x"


@pytest.mark.parametrize(
    "result, kind, unknown_name",
    [
        ({"result": 0}, "RESIGN", None),
        (GameResult.DRAW_BY_REPETITION, "REPETITION_DRAW", None),
        ("error", "UNKNOWN", "ERROR"),
        ({"result": "WHITE_WIN_BY_ILLEGAL_MOVE"}, "FOUL_LOSE", None),
        ({"result": 11}, "INTERRUPT", None),
        ({"result": 7}, None, None),
        ({"result": 7, "reason": "x"}, "UNKNOWN", "INVALID"),
        ({"result": 7, "end_time_ms": 0}, "UNKNOWN", "INVALID"),
        ({"result": 0, "kind": "mate"}, "MATE", None),
        ({"result": 7, "kind": "draw"}, "DRAW", None),
        ({"result": 0, "kind": "unknown", "unknown_name": "反則"}, "UNKNOWN", "反則"),
        ({"result": 0, "kind": None, "unknown_name": "ignored"}, "RESIGN", None),
    ],
)
def test_terminal_from_the_result(result, kind, unknown_name):
    r = GameRecord.from_dict({"init_position_sfen": STARTPOS, "result": result})
    end = r.main_terminal
    assert (end and end.kind, end and end.unknown_name) == (kind, unknown_name)


def test_metadata_dicts():
    def read(metadata, strict=False):
        return GameRecord.from_dict({"init_position_sfen": STARTPOS, "metadata": metadata}, strict=strict).metadata

    m = read({"event": "A", "foo": "x", "time_control": "600+30+0", "black_time_control": {"base_seconds": 60},
              "white_time_control": TimeControl(1, 2, 3), "site": None})
    assert (m.event, m.site, m.attributes) == ("A", None, {"foo": "x"})
    assert [tc.to_spec() for tc in (m.time_control, m.black_time_control, m.white_time_control)] == [
        "600+30+0", "60+0+0", "1+2+3"]
    # Keys beyond the fields act on the attributes after them, in order.
    assert read({"attributes": {"a": "1", "b": "2"}, "a": None, "b": "3", "c": "4"}).attributes == {"b": "3", "c": "4"}
    assert read(GameRecordMetadata(event="E")).event == "E"
    assert read({"event": "E", "attributes": {"x": "y"}}, strict=True).attributes == {"x": "y"}


# (data, strict, error, message); the record dict around each piece is built below.
def top(**entries):
    return {"init_position_sfen": STARTPOS, **entries}


def move(**entries):
    return top(moves=[{"move": "7g7f", **entries}])


def engine(**entries):
    return move(engine_info=entries)


def result(**entries):
    return top(result=entries)


def metadata(**entries):
    return top(metadata=entries)


REMOVED = "was removed; use black_time_control/white_time_control/time_control"

FROM_DICT_ERRORS = [
    ([], False, TypeError, "from_dict expects dict"),
    ({1: 2, **top()}, True, TypeError, "from_dict: top-level keys must be str"),
    (top(extra=1), True, ValueError, "from_dict: unknown top-level key 'extra'"),
    (top(main_terminal=None), True, ValueError, "from_dict: unknown top-level key 'main_terminal'"),
    (top(main_terminal=None), False, ValueError, "from_dict: 'main_terminal' is no longer supported; use 'result' payload"),
    ({}, False, ValueError, "from_dict: missing 'init_position_sfen'"),
    ({"init_position_sfen": 1}, False, TypeError, "from_dict: 'init_position_sfen' must be str"),
    ({"init_position_sfen": ""}, False, ValueError, "initial position SFEN cannot be empty"),
    (top(moves=None), False, TypeError, "'NoneType' object is not iterable"),
    (top(moves=[{"move": "7g7f", 1: 2}]), True, TypeError, "move dict keys must be str"),
    (move(x=1), True, ValueError, "move dict: unknown key 'x' in strict mode"),
    (top(moves=[{}]), False, ValueError, "move dict: missing 'move'"),
    (top(moves=[{"move": "resign"}]), False, ValueError, "move must be a normal move"),
    (top(moves=[0]), False, ValueError, "move must be a normal move"),
    (top(moves=["7g7"]), False, ValueError, "move must be valid USI move when passed as str"),
    (top(moves=[{"move": 1.5}]), False, TypeError, "move must be Move, Move32, int, or USI str"),
    (top(moves=[70000]), False, ValueError, "move must fit in uint16 range"),
    (move(comment=1), False, TypeError, "move dict: 'comment' must be str or None"),
    (move(time_ms=2**32), False, TypeError, "move dict: 'time_ms' must be int or None"),
    (move(time_ms=-1), False, TypeError, "move dict: 'time_ms' must be int or None"),
    (move(time_ms="5"), False, TypeError, "move dict: 'time_ms' must be int or None"),
    (move(engine_info=5), False, TypeError, "engine_info must be MoveEngineInfo or dict"),
    (move(engine_info={1: 1}), True, TypeError, "engine_info dict keys must be str"),
    (engine(x=1), True, ValueError, "engine_info dict: unknown key 'x' in strict mode"),
    (engine(eval=2**31), False, TypeError, "engine_info dict: 'eval' must be int or None"),
    (engine(eval=1.0), False, TypeError, "engine_info dict: 'eval' must be int or None"),
    (engine(depth=65536), False, TypeError, "engine_info dict: 'depth' must be int or None"),
    (engine(seldepth=-1), False, TypeError, "engine_info dict: 'seldepth' must be int or None"),
    (engine(nodes=2**64), False, TypeError, "engine_info dict: 'nodes' must be int or None"),
    (engine(extras=[1]), False, TypeError, "extras must be dict[str, str|int|float|bool]"),
    (engine(extras={1: 1}), False, TypeError, "extras keys must be str"),
    (engine(extras={"a": float("nan")}), False, ValueError, "extras float values must be finite"),
    (engine(extras={"a": None}), False, TypeError, "extras values must be str, int, float, or bool"),
    ({"init_position_sfen": "x", "moves": []}, False, ValueError, "from_dict: invalid init_position_sfen: "),
    (top(moves=["7g7f", "8b8d"]), False, ValueError, "from_dict: moves[1] is illegal in current position"),
    (top(moves=[MoveRecord("7g7e")]), False, ValueError, "from_dict: moves[0] is illegal in current position"),
    (top(moves=["7g7f", "7g7f"]), False, ValueError, "from_dict: moves[1] could not be normalized against current position"),
    (top(moves=["3c3d"]), False, ValueError, "from_dict: moves[0] could not be normalized against current position"),
    (top(moves=["6i6h+"]), False, ValueError, "from_dict: moves[0] could not be normalized against current position"),
    (top(result=None), False, TypeError, "result must be GameResult, int, or str"),
    (top(result=256), False, TypeError, "result must be GameResult, int, or str"),
    (top(result=14), False, ValueError, "invalid GameResult value"),
    (top(result="black"), False, ValueError, "invalid GameResult name: black"),
    (result(), False, ValueError, "from_dict: result.result is required"),
    (top(result={"result": 0, 1: 1}), True, TypeError, "from_dict: result keys must be str"),
    (result(result=0, x=1), True, ValueError, "from_dict: unknown result key 'x' in strict mode"),
    (result(result=0, reason=1), False, TypeError, "from_dict: result.reason must be str or None"),
    (result(result=0, end_time_ms=2**32), False, TypeError, "from_dict: result.end_time_ms must be int or None"),
    (result(result=0, end_comment=b"x"), False, TypeError, "from_dict: result.end_comment must be str or None"),
    (result(result=0, kind=1), False, TypeError, "from_dict: result.kind must be str or None"),
    (result(result=0, kind="foo"), False, ValueError, "from_dict: invalid result.kind: foo"),
    (result(result=0, unknown_name=1), False, TypeError, "from_dict: result.unknown_name must be str or None"),
    (top(metadata=[]), False, TypeError, "metadata must be GameRecordMetadata or dict"),
    (top(metadata={1: "x"}), False, TypeError, "metadata dict keys must be str"),
    (top(metadata={1: "x"}), True, TypeError, "metadata dict keys must be str"),
    (metadata(foo="x"), True, ValueError, "metadata dict: unknown key 'foo' in strict mode"),
    (metadata(time_specs="x"), True, ValueError, "metadata dict: unknown key 'time_specs' in strict mode"),
    (metadata(time_specs="x"), False, ValueError, f"metadata dict: key 'time_specs' {REMOVED}"),
    (metadata(black_player_name=None), False, ValueError, f"metadata dict: key 'black_player_name' {REMOVED}"),
    (metadata(foo=1), False, TypeError, "metadata dict: unknown key 'foo' must be str or None in permissive mode"),
    (metadata(event=1), False, TypeError, "metadata dict: 'event' must be str or None"),
    (metadata(comment=["c"]), False, TypeError, "metadata dict: 'comment' must be str or None"),
    (metadata(max_moves=-1), False, TypeError, "metadata dict: 'max_moves' must be int or None"),
    (metadata(max_moves=2**32), False, TypeError, "metadata dict: 'max_moves' must be int or None"),
    (metadata(time_control="600+30"), False, ValueError, "invalid time control spec"),
    (metadata(time_control=[600]), False, TypeError, "time control must be TimeControl, str, dict, or None"),
    (metadata(time_control={"base_seconds": None}), False, TypeError, "'base_seconds' must be int"),
    (metadata(time_control={"byoyomi_seconds": 2**32}), False, TypeError, "'byoyomi_seconds' must be int"),
    (metadata(white_time_control={"increment_seconds": "1"}), False, TypeError, "'increment_seconds' must be int"),
    (metadata(attributes={"a": 1}), False, TypeError, "metadata dict: 'attributes' must be dict[str, str]"),
    (metadata(attributes=[("a", "b")]), False, TypeError, "metadata dict: 'attributes' must be dict[str, str]"),
]


@pytest.mark.parametrize("data, strict, error, message", FROM_DICT_ERRORS,
                         ids=[f"{row[3]}-{'strict' if row[1] else 'permissive'}" for row in FROM_DICT_ERRORS])
def test_from_dict_errors(data, strict, error, message):
    given = repr(data)
    with pytest.raises(error) as err:
        GameRecord.from_dict(data, strict=strict)
    if message.endswith(": "):
        assert str(err.value).startswith(message) and len(str(err.value)) > len(message)
    else:
        assert str(err.value) == message
    assert repr(data) == given


def test_strict_mode_accepts_every_written_key():
    data = GameRecord(STARTPOS, [MoveRecord("7g7f", engine_info=MoveEngineInfo(eval=1))],
                      terminal=SpecialMoveRecord("unknown", 0, unknown_name="x")).to_dict()
    assert GameRecord.from_dict(data, strict=True).to_dict() == data


# ---------------------------------------------------------------------------
# update_metadata

def record_with_metadata():
    return GameRecord(STARTPOS, metadata=GameRecordMetadata(
        event="E", site="S", max_moves=10, time_control=TimeControl(1, 2, 3), attributes={"a": "1", "b": "2"}))


@pytest.mark.parametrize(
    "patch, strict, expected",
    [
        ({"site": None}, False, {"site": None}),
        ({"site": "T", "max_moves": None, "time_control": None}, True,
         {"site": "T", "max_moves": None, "time_control": None}),
        ({"time_control": "600+30+0", "black_time_control": {"byoyomi_seconds": 5}}, True,
         {"time_control": {"base_seconds": 600, "byoyomi_seconds": 30, "increment_seconds": 0},
          "black_time_control": {"base_seconds": 0, "byoyomi_seconds": 5, "increment_seconds": 0}}),
        ({"attributes": None}, False, {"attributes": {}}),
        ({"attributes": {"z": "9"}}, True, {"attributes": {"z": "9"}}),
        ({"a": None, "c": "3"}, False, {"attributes": {"b": "2", "c": "3"}}),
        ({"c": "3", "attributes": {}}, False, {"attributes": {}}),
        ({"attributes": {}, "c": "3"}, False, {"attributes": {"c": "3"}}),
        ({}, True, {}),
    ],
)
def test_update_metadata_patches(patch, strict, expected):
    r = record_with_metadata()
    before = r.to_dict()["metadata"]
    r.update_metadata(patch, strict=strict)
    assert r.to_dict()["metadata"] == {**before, **expected}


UPDATE_ERRORS = [
    (5, False, TypeError, "update_metadata expects GameRecordMetadata or dict"),
    ({"event": "B", 1: "x"}, False, TypeError, "update_metadata: patch keys must be str"),
    ({"event": "B", "max_moves": -1}, False, TypeError, "update_metadata: 'max_moves' must be int or None"),
    ({"event": "B", "max_moves": 2**32}, False, TypeError, "update_metadata: 'max_moves' must be int or None"),
    ({"event": 1}, False, TypeError, "update_metadata: 'event' must be str or None"),
    ({"updated_date": 1}, False, TypeError, "update_metadata: 'updated_date' must be str or None"),
    ({"attributes": {"a": 1}}, False, TypeError, "update_metadata: 'attributes' must be dict[str, str] or None"),
    ({"time_control": "x"}, False, ValueError, "invalid time control spec"),
    ({"time_control": 600}, False, TypeError, "time control must be TimeControl, str, dict, or None"),
    ({"a": None, "time_specs": "x"}, False, ValueError, f"update_metadata: key 'time_specs' {REMOVED}"),
    ({"white_player_name": "x"}, True, ValueError, f"update_metadata: key 'white_player_name' {REMOVED}"),
    ({"event": "B", "foo": "x"}, True, ValueError, "update_metadata: unknown key 'foo'"),
    ({"foo": 1}, False, TypeError, "update_metadata: unknown key 'foo' must be str or None in permissive mode"),
]


@pytest.mark.parametrize("patch, strict, error, message", UPDATE_ERRORS, ids=[row[3] for row in UPDATE_ERRORS])
def test_update_metadata_is_all_or_nothing(patch, strict, error, message):
    r = record_with_metadata()
    before = r.to_dict()
    with pytest.raises(error) as err:
        r.update_metadata(patch, strict=strict)
    assert str(err.value) == message
    assert r.to_dict() == before


def test_update_metadata_with_a_metadata_object_replaces_it():
    r = record_with_metadata()
    patch = GameRecordMetadata(site="X")
    r.update_metadata(patch)
    patch.site = "Y"
    assert r.to_dict()["metadata"] == GameRecord(STARTPOS, metadata=GameRecordMetadata(site="X")).to_dict()["metadata"]

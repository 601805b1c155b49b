"""GameResult: members, lookups, predicates and comparison."""

import pytest

from zelkor import GameResult

MEMBERS = {
    "BLACK_WIN": 0, "WHITE_WIN": 1, "DRAW_BY_REPETITION": 2, "ERROR": 3, "BLACK_WIN_BY_DECLARATION": 4,
    "WHITE_WIN_BY_DECLARATION": 5, "DRAW_BY_MAX_PLIES": 6, "INVALID": 7, "BLACK_WIN_BY_FORFEIT": 8,
    "WHITE_WIN_BY_FORFEIT": 9, "DRAW_BY_IMPASSE": 10, "BLACK_WIN_BY_TRY_RULE": 20, "WHITE_WIN_BY_TRY_RULE": 21,
    "BLACK_WIN_BY_ILLEGAL_MOVE": 12, "WHITE_WIN_BY_ILLEGAL_MOVE": 13, "PAUSED": 11, "BLACK_WIN_BY_TIMEOUT": 16,
    "WHITE_WIN_BY_TIMEOUT": 17,
}


def test_members_in_canonical_order():
    assert list(GameResult.__members__) == list(MEMBERS)
    for name, value in MEMBERS.items():
        r = getattr(GameResult, name)
        assert GameResult.__members__[name] == r == GameResult(value) == GameResult.from_str(name.lower())
        assert (r.value, int(r), hash(r), r.name, str(r), repr(r)) == (value, value, value, name, name,
                                                                        f"GameResult.{name}")


def test_predicates_follow_the_values():
    for name, value in MEMBERS.items():
        r = GameResult(value)
        black, white = name.startswith("BLACK_WIN"), name.startswith("WHITE_WIN")
        assert (r.is_black_win(), r.is_white_win(), r.is_win()) == (black, white, black or white)
        assert r.is_draw() == name.startswith("DRAW")
        assert r.is_win_by_declaration() == name.endswith("_BY_DECLARATION")


@pytest.mark.parametrize("value", [14, 15, 18, 19, 22, 255])
def test_gaps_are_no_members(value):
    with pytest.raises(ValueError, match="^invalid GameResult value$"):
        GameResult(value)


@pytest.mark.parametrize("value", [256, -1])
def test_values_outside_a_byte_fail_conversion(value):
    with pytest.raises(OverflowError):
        GameResult(value)


@pytest.mark.parametrize("text", ["", "BLACK", "BLACK_WIN ", "ｂｌａｃｋ_win"])
def test_from_str_rejects_other_names(text):
    with pytest.raises(ValueError) as err:
        GameResult.from_str(text)
    assert str(err.value) == f"invalid GameResult name: {text}"


def test_ints_of_256_and_above_compare_unequal():
    assert GameResult.BLACK_WIN == 0 and GameResult.BLACK_WIN != 256 and not GameResult.BLACK_WIN == 256
    assert GameResult.BLACK_WIN != 2**32 - 1
    with pytest.raises(TypeError, match="^unsupported comparison for GameResult$"):
        GameResult.BLACK_WIN == "BLACK_WIN"

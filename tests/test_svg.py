"""Board.to_svg: document structure, scale, last-move highlights and hands."""

from xml.dom import minidom

import numpy as np
import pytest

from zelkor import Board, Move, Move32, Svg

START = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"
KINGS = "4k4/9/9/9/9/9/9/9/4K4"
KINDS = [
    "pawn", "lance", "knight", "silver", "gold", "bishop", "rook", "king",
    "pro-pawn", "pro-lance", "pro-knight", "pro-silver", "horse", "dragon",
]


def f32(x):
    return np.float32(x)


def parse(svg):
    return minidom.parseString(str(svg)).documentElement


def column(usi):
    return (8 - (int(usi[0]) - 1)) * 20 + 20.5


def row(usi):
    return "abcdefghi".index(usi[1]) * 20 + 10.5


def num(x):
    """Shortest text that reads back as the same 32-bit float, without '.0' for whole numbers."""
    return np.format_float_positional(np.float32(x), trim="-")


def highlights(svg):
    return [
        (r.getAttribute("x"), r.getAttribute("y"), r.getAttribute("fill"))
        for r in parse(svg).getElementsByTagName("rect")
        if r.getAttribute("fill") not in ("", "none")
    ]


def hand_texts(svg, x):
    """(content, y, font-size) of the hand entries in the column at `x`, in document order."""
    return [
        (t.firstChild.data, t.getAttribute("y"), t.getAttribute("font-size"))
        for t in parse(svg).getElementsByTagName("text")
        if t.getAttribute("x") == x and t.parentNode.tagName == "svg"
    ]


@pytest.fixture
def start():
    return Board(START)


def test_start_position_document(start):
    svg = start.to_svg()
    assert isinstance(svg, Svg)
    text = str(svg)
    assert repr(svg) == text == svg._repr_svg_()
    # A board draws itself in a notebook with the same image.
    assert start._repr_svg_() == text
    assert "\n" not in text and text.endswith("</svg>")
    root = parse(svg)
    assert root.tagName == "svg"
    assert root.getAttribute("xmlns") == "http://www.w3.org/2000/svg"
    assert root.getAttribute("xmlns:xlink") == "http://www.w3.org/1999/xlink"
    assert (root.getAttribute("width"), root.getAttribute("height")) == ("230", "192")
    assert root.getAttribute("viewBox") == "0 0 230 192"
    assert text.count("<use ") == 40
    assert highlights(svg) == []
    assert hand_texts(svg, "214") == [("☗", "190", "14")]
    assert hand_texts(svg, "-16") == [("☖", "-10", "14")]


def test_glyph_definitions(start):
    groups = parse(start.to_svg()).getElementsByTagName("defs")[0].getElementsByTagName("g")
    ids = [g.getAttribute("id") for g in groups]
    assert ids == [f"{c}-{k}" for c in ("black", "white") for k in KINDS]
    by_id = {g.getAttribute("id"): g for g in groups}
    assert [t.firstChild.data for t in by_id["white-pro-knight"].getElementsByTagName("text")] == ["成", "桂"]
    assert by_id["white-pro-knight"].getAttribute("transform") == "scale(1.0, 0.5) rotate(180)"
    assert [t.firstChild.data for t in by_id["white-king"].getElementsByTagName("text")] == ["王"]
    assert [t.firstChild.data for t in by_id["black-dragon"].getElementsByTagName("text")] == ["龍"]


def test_pieces_in_square_order():
    # white pro-lance 9a, black horse 5e, white dragon 1i, plus the kings
    board = Board("+l3k4/9/9/9/4+B4/9/9/9/4K3+r b - 1")
    uses = [
        (u.getAttribute("xlink:href"), u.getAttribute("x"), u.getAttribute("y"))
        for u in parse(board.to_svg()).getElementsByTagName("use")
    ]
    # square index order: file 1 first, rank a to i within a file
    expected_order = [("1i", "#white-dragon"), ("5a", "#white-king"), ("5e", "#black-horse"),
                      ("5i", "#black-king"), ("9a", "#white-pro-lance")]
    assert uses == [(href, num(column(s)), num(row(s))) for s, href in expected_order]


@pytest.mark.parametrize(
    "scale, size",
    [
        pytest.param(2, ("460", "384"), id="int-2"),
        pytest.param(0.5, ("115", "96"), id="half"),
        pytest.param(0.0, ("230", "192"), id="zero"),
        pytest.param(-1, ("230", "192"), id="negative"),
        pytest.param(1.1, (num(f32(f32(230) * f32(1.1))), num(f32(f32(192) * f32(1.1)))), id="float32"),
    ],
)
def test_scale(start, scale, size):
    root = parse(start.to_svg(scale=scale))
    assert (root.getAttribute("width"), root.getAttribute("height")) == size
    assert root.getAttribute("viewBox") == "0 0 230 192"


def test_board_move_highlights_to_square_first(start):
    start.push_usi("7g7f")
    expected = [("60.5", "110.5", "#f6b94d"), ("60.5", "130.5", "#fdf0e3")]
    assert highlights(start.to_svg(start.last_move())) == expected
    text = str(start.to_svg(last_move=start.last_move()))
    assert text.index('fill="#fdf0e3"') < text.index('<g stroke="black">')


def test_move16_completed_against_current_position(start):
    # before it is played the 16-bit move still finds its piece on 7g
    assert len(highlights(start.to_svg(Move.from_usi("7g7f")))) == 2
    start.push_usi("7g7f")
    with pytest.raises(ValueError, match="^invalid move value$"):
        start.to_svg(Move.from_usi("7g7f"))
    with pytest.raises(ValueError, match="^invalid move value$"):
        start.to_svg(start.last_move().to_move())


@pytest.mark.parametrize("as_move32", [False, True], ids=["Move", "Move32"])
def test_drop_highlights_one_square(as_move32):
    board = Board(f"{KINGS} b P 1")
    board.push_usi("P*5e")
    move = board.last_move() if as_move32 else Move.from_usi("P*5e")
    assert highlights(board.to_svg(move)) == [("100.5", "90.5", "#f6b94d")]


@pytest.mark.parametrize(
    "move",
    [
        pytest.param(Move.MOVE_NONE, id="none"),
        pytest.param(Move.MOVE_RESIGN, id="resign"),
        pytest.param(Move32.MOVE_WIN, id="win32"),
        pytest.param(Move(81), id="to-81"),
        pytest.param(Move(0x4000 | (8 << 7) | 40), id="drop-type-8"),
    ],
)
def test_invalid_move_values(start, move):
    with pytest.raises(ValueError, match="^invalid move value$"):
        start.to_svg(move)


@pytest.mark.parametrize("value", [0, "7g7f", 1.0], ids=["int", "str", "float"])
def test_wrong_move_type(start, value):
    with pytest.raises(TypeError, match="^move must be Move32 or Move$"):
        start.to_svg(value)


def test_eighteen_pawns_in_hand():
    svg = Board(f"{KINGS} b 18P 1").to_svg()
    assert hand_texts(svg, "214") == [("八", "190", "14"), ("十", "176", "14"), ("歩", "162", "14"), ("☗", "148", "14")]


@pytest.mark.parametrize(
    "count, entries",
    [
        pytest.param(2, ["二", "香"], id="2"),
        pytest.param(1, ["香"], id="1"),
    ],
)
def test_small_counts(count, entries):
    svg = Board(f"{KINGS} w {count}l 1").to_svg()
    contents = [c for c, _, _ in hand_texts(svg, "-16")]
    assert contents == entries + ["☖"]


def test_white_hand_column():
    svg = Board(f"{KINGS} w rb2p 1").to_svg()
    texts = [t for t in parse(svg).getElementsByTagName("text") if t.getAttribute("x") == "-16"]
    assert [t.firstChild.data for t in texts] == ["二", "歩", "角", "飛", "☖"]
    assert [t.getAttribute("y") for t in texts] == ["-10", "-24", "-38", "-52", "-66"]
    assert {t.getAttribute("transform") for t in texts} == {"rotate(180)"}


@pytest.mark.parametrize(
    "hand, entries, size",
    [
        # 八 十 歩, 四 香, 四 桂, 四 銀, 四 金, 角 + mark = 13 entries
        pytest.param("18P4L4N4S4GB", 13, f32(f32(f32(13) / f32(14)) * f32(14)), id="13-entries"),
        pytest.param("18P4L4N4S4G", 12, 14.0, id="12-entries"),
        pytest.param("18P4L4N4S4G2B2R", 16, f32(f32(f32(13) / f32(17)) * f32(14)), id="16-entries"),
    ],
)
def test_font_size_shrinks_for_long_hands(hand, entries, size):
    texts = hand_texts(Board(f"{KINGS} b {hand} 1").to_svg(), "214")
    assert len(texts) == entries
    assert {fs for _, _, fs in texts} == {num(size)}
    assert texts[-1][0] == "☗"
    assert texts[1][1] == num(f32(190) - f32(size))

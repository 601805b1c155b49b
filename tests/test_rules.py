"""Mate detection, position validation and entering-king declaration."""

import pytest

from zelkor import Board, Color, Hand, PieceType, PositionState, Square, ValidationIssue, ValidationReport

START = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"

# ---------------------------------------------------------------- helpers

FULL_SET = {"R": 2, "B": 2, "G": 4, "S": 4, "N": 4, "L": 4, "P": 18}
HAND_ORDER = "RBGSNLP"


def sfen_of(pieces, turn="b", hands=("", "")):
    """Build an SFEN from {"5b": "K", "3c": "+P", ...} and (black hand, white hand) dicts."""
    rows = []
    for rank in "abcdefghi":
        row, gap = "", 0
        for file in "987654321":
            piece = pieces.get(file + rank)
            if piece is None:
                gap += 1
                continue
            row += (str(gap) if gap else "") + piece
            gap = 0
        rows.append(row + (str(gap) if gap else ""))
    hand = "".join(_hand_text(h, upper) for h, upper in zip(hands, (True, False))) or "-"
    return f"{'/'.join(rows)} {turn} {hand} 1"


def _hand_text(hand, upper):
    out = ""
    for letter in HAND_ORDER:
        n = hand.get(letter, 0) if hand else 0
        if n:
            out += (str(n) if n > 1 else "") + (letter if upper else letter.lower())
    return out


def parse_hand(text):
    hand, digits = {}, ""
    for ch in text:
        if ch.isdigit():
            digits += ch
        else:
            hand[ch] = hand.get(ch, 0) + int(digits or 1)
            digits = ""
    return hand


def flip(pieces):
    """Turn the board round: squares rotated 180 degrees, colours swapped."""
    out = {}
    for square, piece in pieces.items():
        file, rank = int(square[0]), square[1]
        out[f"{10 - file}{'abcdefghi'[8 - 'abcdefghi'.index(rank)]}"] = piece.swapcase()
    return out


def declaring_board(pieces, color, hand, extra_pawns=0):
    """Side `color` to move with `hand`; the opponent holds the rest of a full set
    (plus `extra_pawns` pawns), so the material total is 56 + extra_pawns."""
    own = parse_hand(hand)
    rest = dict(FULL_SET)
    for piece in pieces.values():
        letter = piece[-1].upper()
        if letter != "K":
            rest[letter] -= 1
    for letter, n in own.items():
        rest[letter] -= n
    rest["P"] += extra_pawns
    assert all(n >= 0 for n in rest.values())
    if color == "b":
        return Board(sfen_of(pieces, "b", (own, rest)))
    return Board(sfen_of(flip(pieces), "w", (rest, own)))


# ---------------------------------------------------------------- mate


@pytest.mark.parametrize(
    "sfen, mated",
    [
        pytest.param(START, False, id="start"),
        # Gold on 1b checks the king on 1a and is protected by the pawn on 1c.
        pytest.param("8k/8G/8P/9/9/9/9/9/K8 w - 1", True, id="protected-checker"),
        pytest.param("8k/8G/9/9/9/9/9/9/K8 w - 1", False, id="unprotected-checker-captured"),
        # Rook on 9a checks along rank a; the gold on 1c covers 1b and 2b; the only
        # interpositions are pawn drops on files that already hold a white pawn.
        pytest.param("R7k/9/1pppppppG/9/9/9/9/9/K8 w p 1", True, id="block-only-by-double-pawn"),
        pytest.param("R7k/9/1ppp1pppG/9/9/9/9/9/K8 w p 1", False, id="pawn-block-on-free-file"),
        # Not in check, king on 1i boxed in by the white gold and knight, empty hand.
        pytest.param("k8/9/9/9/9/9/6n1g/9/8K b - 1", True, id="no-move-not-in-check"),
        pytest.param("k8/9/9/9/9/9/6n1g/9/8K b P 1", False, id="no-move-but-hand"),
        pytest.param("k8/9/9/9/9/9/9/9/9 b - 1", True, id="nothing-at-all"),
        pytest.param("k8/9/9/9/4G4/9/9/9/9 b - 1", False, id="no-king-movable-gold"),
    ],
)
def test_is_mated(sfen, mated):
    board = Board(sfen)
    assert board.is_mated() is mated
    assert board.is_mated() is (len(board.legal_moves()) == 0)


# ---------------------------------------------------------------- validation


def state_with(sfen, black_hand=None, white_hand=None):
    state = PositionState.from_sfen(sfen)
    for color, counts in ((Color.BLACK, black_hand), (Color.WHITE, white_hand)):
        if counts:
            hand = Hand()
            for piece_type, n in counts.items():
                hand.add(piece_type, n)
            state.set_hand(color, hand)
    return state


def test_start_position_is_valid():
    board = Board(START)
    assert board.validate() is None
    assert board.is_valid() is True
    report = board.validate_all()
    assert isinstance(report, ValidationReport)
    assert report.issues == [] and len(report) == 0 and report.is_valid()
    assert repr(report) == "ValidationReport(is_valid=true, issue_count=0)"


def test_missing_king_only_seen_by_validate_all():
    board = Board("4k4/9/9/9/9/9/9/9/9 b - 1")
    assert board.validate() is None
    assert board.is_valid() is True
    report = board.validate_all()
    assert not report.is_valid()
    assert repr(report) == "ValidationReport(is_valid=false, issue_count=1)"
    (issue,) = report.issues
    assert isinstance(issue, ValidationIssue)
    assert (issue.kind, issue.message, issue.color) == ("NO_KING", "Black king is missing", Color.BLACK)
    assert (issue.file_usi, issue.square, issue.piece_type, issue.count) == (None, None, None, None)
    assert str(issue) == "Black king is missing"
    assert repr(issue) == "ValidationIssue(kind='NO_KING', message=\"Black king is missing\")"


def test_two_kings_reported_before_double_pawn():
    sfen = "4k4/9/9/9/4P4/9/4P4/9/3K1K3 b - 1"
    board = Board(sfen)
    with pytest.raises(ValueError, match="^Black has two or more kings$"):
        board.validate()
    assert board.is_valid() is False
    kings, pawns = board.validate_all().issues
    assert (kings.kind, kings.color) == ("TWO_KINGS", Color.BLACK)
    assert (pawns.kind, pawns.color, pawns.file_usi) == ("DOUBLE_PAWN", Color.BLACK, "5")
    assert pawns.message == "Black has double pawn on file File(4)"
    assert PositionState.from_sfen(sfen).validate_all() == board.validate_all()


def test_full_issue_order():
    # No black king, two white kings, white pawns doubled on file 1, black pawns
    # (promoted ones do not count) fine on file 9, 19 pawns in black's hand,
    # black knight on 1b and white lance on 1i.
    sfen = "k7p/8N/8p/+P8/P8/9/9/9/7kl w - 1"
    state = state_with(sfen, black_hand={PieceType.PAWN: 19})
    issues = state.validate_all().issues
    assert [(i.kind, i.message) for i in issues] == [
        ("NO_KING", "Black king is missing"),
        ("TWO_KINGS", "White has two or more kings"),
        ("DOUBLE_PAWN", "White has double pawn on file File(0)"),
        ("INVALID_HAND_COUNT", "invalid hand count for HandPiece(0): 19"),
        ("INVALID_PLACEMENT", "invalid placement of PieceType(3) on Square(1)"),
        ("INVALID_PLACEMENT", "invalid placement of PieceType(2) on Square(8)"),
    ]
    with pytest.raises(ValueError, match="^White has two or more kings$"):
        state.validate()
    assert state.is_valid() is False


HAND_LIMITS = [
    (PieceType.PAWN, 0, 18),
    (PieceType.LANCE, 1, 4),
    (PieceType.KNIGHT, 2, 4),
    (PieceType.SILVER, 3, 4),
    (PieceType.BISHOP, 4, 2),
    (PieceType.ROOK, 5, 2),
    (PieceType.GOLD, 6, 4),
]


@pytest.mark.parametrize("piece_type, index, limit", HAND_LIMITS, ids=[str(p[0]) for p in HAND_LIMITS])
@pytest.mark.parametrize("color", [Color.BLACK, Color.WHITE], ids=["black", "white"])
def test_hand_count_limits(piece_type, index, limit, color):
    sfen = "4k4/9/9/9/9/9/9/9/4K4 b - 1"
    key = "black_hand" if color == Color.BLACK else "white_hand"
    assert state_with(sfen, **{key: {piece_type: limit}}).is_valid()
    state = state_with(sfen, **{key: {piece_type: limit + 1}})
    (issue,) = state.validate_all().issues
    assert issue.kind == "INVALID_HAND_COUNT"
    assert issue.message == f"invalid hand count for HandPiece({index}): {limit + 1}"
    assert (issue.piece_type, issue.count, issue.color) == (piece_type, limit + 1, None)
    assert (issue.square, issue.file_usi) == (None, None)
    with pytest.raises(ValueError, match=r"^invalid hand count"):
        state.validate()


@pytest.mark.parametrize(
    "sfen, capture, hand, index, count",
    [
        ("4k4/9/9/9/9/9/9/9/3lK4 b 6L 1", "5i6i", "7L", 1, 7),
        ("4k4/9/9/9/9/9/9/9/3bK4 b 2B 1", "5i6i", "3B", 4, 3),
        ("4k4/9/9/9/9/9/9/9/3pK4 b 30P 1", "5i6i", "31P", 0, 31),
    ],
)
def test_a_capture_that_fills_a_hand_field_counts_every_piece(sfen, capture, hand, index, count):
    board = Board(sfen)
    board.push_usi(capture)
    after = board.to_sfen()
    assert after.split()[2] == hand
    assert board.zobrist_hash() == Board(after).zobrist_hash()
    (issue,) = board.validate_all().issues
    assert issue.message == f"invalid hand count for HandPiece({index}): {count}"


# Totals over the board (promoted pieces as their base type) and both hands,
# each hand within its own limit.
TOO_MANY = [
    pytest.param("4k4/9/9/9/9/9/9/9/4K4 b 10P9p 1", PieceType.PAWN, 19, id="pawns-in-both-hands"),
    pytest.param("4k4/9/9/9/9/9/9/+L8/L3K3L b Ll 1", PieceType.LANCE, 5, id="promoted-lance"),
    pytest.param("4k4/9/9/9/9/9/9/9/1+R2K4 b Rr 1", PieceType.ROOK, 3, id="dragon"),
    pytest.param("4k4/9/9/9/9/9/9/9/1G2K2G1 b 2Gg 1", PieceType.GOLD, 5, id="golds"),
]


@pytest.mark.parametrize("sfen, piece_type, count", TOO_MANY)
def test_material_beyond_a_complete_set(sfen, piece_type, count):
    board = Board(sfen)
    (issue,) = board.validate_all().issues
    assert (issue.kind, issue.piece_type, issue.count) == ("TOO_MANY_PIECES", piece_type, count)
    assert issue.message == f"too many pieces of PieceType({int(piece_type.value)}): {count}"
    assert (issue.color, issue.square, issue.file_usi) == (None, None, None)
    with pytest.raises(ValueError, match=r"^too many pieces of "):
        board.validate()
    assert PositionState(sfen).validate_all() == board.validate_all()


def test_the_side_not_to_move_in_check():
    # White to move with the black king attacked: the side to move could
    # take the king. With black to move it is an ordinary check.
    sfen = "4k4/9/9/9/9/9/P8/9/4K3r w - 1"
    assert Board(sfen.replace(" w ", " b ")).is_valid()
    (issue,) = Board(sfen).validate_all().issues
    assert (issue.kind, issue.color) == ("OPPONENT_IN_CHECK", Color.BLACK)
    assert issue.message == "Black king is in check with White to move"
    assert (issue.square, issue.piece_type, issue.count, issue.file_usi) == (None, None, None, None)
    with pytest.raises(ValueError, match="^Black king is in check with White to move$"):
        PositionState(sfen).validate()


def test_new_issues_come_after_hands_and_around_placements():
    # Six golds, a black knight on 1a, the black king attacked by the rook on 1i.
    sfen = "4k3N/9/9/9/9/9/9/9/4K3r w 3G3g 1"
    board = Board(sfen)
    assert [i.kind for i in board.validate_all().issues] == [
        "TOO_MANY_PIECES", "INVALID_PLACEMENT", "OPPONENT_IN_CHECK",
    ]
    assert PositionState(sfen).validate_all() == board.validate_all()


@pytest.mark.parametrize(
    "square, piece, piece_type",
    [
        pytest.param("3a", "P", PieceType.PAWN, id="black-pawn-a"),
        pytest.param("3a", "L", PieceType.LANCE, id="black-lance-a"),
        pytest.param("3a", "N", PieceType.KNIGHT, id="black-knight-a"),
        pytest.param("3b", "N", PieceType.KNIGHT, id="black-knight-b"),
        pytest.param("3i", "p", PieceType.PAWN, id="white-pawn-i"),
        pytest.param("3i", "l", PieceType.LANCE, id="white-lance-i"),
        pytest.param("3i", "n", PieceType.KNIGHT, id="white-knight-i"),
        pytest.param("3h", "n", PieceType.KNIGHT, id="white-knight-h"),
    ],
)
def test_invalid_placement(square, piece, piece_type):
    board = Board(sfen_of({"5a": "k", "5i": "K", square: piece}))
    (issue,) = board.validate_all().issues
    sq = Square.from_usi(square)
    assert (issue.kind, issue.square, issue.piece_type) == ("INVALID_PLACEMENT", sq, piece_type)
    assert issue.message == f"invalid placement of PieceType({int(piece_type.value)}) on Square({sq.value})"
    assert (issue.color, issue.count, issue.file_usi) == (None, None, None)


@pytest.mark.parametrize(
    "square, piece",
    [
        pytest.param("3c", "N", id="black-knight-c"),
        pytest.param("3b", "n", id="white-knight-b"),
        pytest.param("3a", "p", id="white-pawn-a"),
        pytest.param("3i", "L", id="black-lance-i"),
        pytest.param("3a", "+P", id="black-tokin-a"),
        pytest.param("3i", "+n", id="white-promoted-knight-i"),
    ],
)
def test_valid_placement(square, piece):
    assert Board(sfen_of({"5a": "k", "5i": "K", square: piece})).is_valid()


def test_promoted_pawns_do_not_double():
    assert Board("4k4/9/9/4+P4/4P4/9/9/9/4K4 b - 1").is_valid()


def test_issue_and_report_comparisons():
    a = Board("4k4/9/9/9/9/9/9/9/9 b - 1").validate_all()
    b = Board("4k4/9/9/9/9/9/9/9/9 w - 1").validate_all()
    c = Board("9/9/9/9/9/9/9/9/4K4 b - 1").validate_all()
    assert a == b and not (a != b)
    assert a != c
    assert a.issues[0] == b.issues[0]
    assert a.issues[0] != c.issues[0]
    assert (a.issues[0] == 0) is False and (a.issues[0] != "x") is True
    with pytest.raises(TypeError, match="^ValidationIssue only supports == and !=$"):
        a.issues[0] < c.issues[0]  # noqa: B015
    with pytest.raises(TypeError, match="^ValidationReport only supports == and !=$"):
        a <= c  # noqa: B015
    assert a.issues is not a.issues


def test_position_state_matches_board():
    sfen = "k7p/8N/8p/9/9/9/9/9/4K4 b 2B 1"
    board, state = Board(sfen), PositionState.from_sfen(sfen)
    assert state.validate_all() == board.validate_all()
    assert state.is_valid() is board.is_valid() is False
    with pytest.raises(ValueError, match=r"^White has double pawn on file File\(0\)$"):
        state.validate()


# ---------------------------------------------------------------- declaration

# Black king on 5b with ten more black pieces in white's camp, worth 18 points:
# rook 8b and bishop 2b (5 each), golds 4a 6a, silvers 3a 7a, tokins on rank c.
CAMP = {
    "5b": "K", "8b": "R", "2b": "B", "4a": "G", "6a": "G", "3a": "S", "7a": "S",
    "3c": "+P", "4c": "+P", "6c": "+P", "7c": "+P",
    "5i": "k",
}
PROMOTED_CAMP = {**CAMP, "8b": "+R", "2b": "+B"}
TEN_IN_CAMP = {k: v for k, v in CAMP.items() if k != "7c"}
KING_OUTSIDE = {**{k: v for k, v in CAMP.items() if k != "5b"}, "5d": "K"}
IN_CHECK = {**CAMP, "5a": "g"}


@pytest.mark.parametrize("color", ["b", "w"], ids=["black", "white"])
@pytest.mark.parametrize(
    "rules, hand, expected",
    [
        pytest.param((1, 2), "RB3P", True, id="31-points"),
        pytest.param((1, 2), "RB2P", False, id="30-points"),
    ],
)
def test_31_point_rules(rules, hand, expected, color):
    for rule in rules:
        board = declaring_board(CAMP, color, hand)
        board.set_entering_king_rule(rule)
        assert board.can_declare_win() is expected, rule


@pytest.mark.parametrize(
    "color, hand, expected",
    [
        pytest.param("b", "RB", True, id="black-28"),
        pytest.param("b", "B4P", False, id="black-27"),
        pytest.param("w", "R4P", True, id="white-27"),
        pytest.param("w", "R3P", False, id="white-26"),
    ],
)
@pytest.mark.parametrize("rule", [3, 4])
def test_28_27_point_rules(rule, color, hand, expected):
    board = declaring_board(CAMP, color, hand)
    board.set_entering_king_rule(rule)
    assert board.can_declare_win() is expected


@pytest.mark.parametrize(
    "hand, expected",
    [pytest.param("RB", True, id="28"), pytest.param("B4P", False, id="27")],
)
def test_horse_and_dragon_worth_five(hand, expected):
    board = declaring_board(PROMOTED_CAMP, "b", hand)
    board.set_entering_king_rule(3)
    assert board.can_declare_win() is expected


@pytest.mark.parametrize(
    "pieces",
    [
        pytest.param(TEN_IN_CAMP, id="ten-in-camp"),
        pytest.param(KING_OUTSIDE, id="king-outside"),
        pytest.param(IN_CHECK, id="in-check"),
    ],
)
@pytest.mark.parametrize("color", ["b", "w"], ids=["black", "white"])
@pytest.mark.parametrize("rule", [1, 2, 3, 4])
def test_point_rules_refuse(pieces, color, rule):
    board = declaring_board(pieces, color, "RB4P")  # plenty of points
    board.set_entering_king_rule(rule)
    assert board.can_declare_win() is False


@pytest.mark.parametrize(
    "rule, hand, extra_pawns, expected",
    [
        # material 57: white needs 32 under rule 2, 28 under rule 4
        pytest.param(1, "RB3P", 1, True, id="rule1-ignores-material"),
        pytest.param(2, "RB3P", 1, False, id="rule2-one-more-needed"),
        pytest.param(3, "R4P", 1, True, id="rule3-ignores-material"),
        pytest.param(4, "R4P", 1, False, id="rule4-one-more-needed"),
        # material 55: white needs 30 under rule 2, 26 under rule 4
        pytest.param(2, "RB2P", -1, True, id="rule2-one-fewer-needed"),
        pytest.param(4, "R3P", -1, True, id="rule4-one-fewer-needed"),
        pytest.param(3, "R3P", -1, False, id="rule3-still-27"),
    ],
)
def test_white_threshold_follows_material(rule, hand, extra_pawns, expected):
    board = declaring_board(CAMP, "w", hand, extra_pawns)
    board.set_entering_king_rule(rule)
    assert board.can_declare_win() is expected


@pytest.mark.parametrize("rule, expected", [(3, False), (4, True)])
def test_white_threshold_drops_with_sparse_material(rule, expected):
    # 12 pieces on the board, two of them worth 5: material 20, so rule 4 asks
    # white for 27 + (20 - 56) points and the 18 in camp are plenty.
    board = Board(sfen_of(flip(CAMP), "w"))
    board.set_entering_king_rule(rule)
    assert board.can_declare_win() is expected


@pytest.mark.parametrize(
    "rule, hand, expected",
    [
        pytest.param(2, "RB3P", True, id="rule2-31"),
        pytest.param(2, "RB2P", False, id="rule2-30"),
        pytest.param(4, "RB", True, id="rule4-28"),
        pytest.param(4, "B4P", False, id="rule4-27"),
    ],
)
def test_black_threshold_ignores_material(rule, hand, expected):
    # Nothing in white's hand: the material is far below 56.
    board = Board(sfen_of(CAMP, "b", (parse_hand(hand), {})))
    board.set_entering_king_rule(rule)
    assert board.can_declare_win() is expected


@pytest.mark.parametrize("rule", [0, 6])
def test_no_declaration_rules(rule):
    board = declaring_board(CAMP, "b", "RB2G2S")  # 32 points
    board.set_entering_king_rule(rule)
    assert board.can_declare_win() is False


def test_rule_chooser_and_reset():
    board = Board(START)
    assert board.entering_king_rule == 0
    for rule in range(7):
        board.set_entering_king_rule(rule)
        assert board.entering_king_rule == rule
    for bad in (7, 255):
        with pytest.raises(ValueError, match=r"^entering king rule must be 0\.\.6$"):
            board.set_entering_king_rule(bad)
    assert board.entering_king_rule == 6


@pytest.mark.parametrize(
    "reload",
    [
        pytest.param(lambda b, s: b.set_sfen(s), id="set_sfen"),
        pytest.param(lambda b, s: b.set_position_state(PositionState.from_sfen(s)), id="set_position_state"),
    ],
)
def test_load_resets_rule(reload):
    board = declaring_board(CAMP, "b", "RB3P")
    sfen = board.to_sfen()
    board.set_entering_king_rule(1)
    assert board.can_declare_win() is True
    reload(board, sfen)
    assert board.entering_king_rule == 0
    assert board.can_declare_win() is False


def try_board(pieces, turn="b"):
    board = Board(sfen_of(pieces if turn == "b" else flip(pieces), turn))
    board.set_entering_king_rule(5)
    return board


@pytest.mark.parametrize("turn", ["b", "w"], ids=["black", "white"])
@pytest.mark.parametrize(
    "pieces, expected",
    [
        pytest.param({"5b": "K", "5i": "k"}, True, id="straight-step"),
        pytest.param({"4b": "K", "5i": "k"}, True, id="diagonal-step"),
        pytest.param({"5c": "K", "5i": "k"}, False, id="two-steps-away"),
        pytest.param({"5i": "k"}, False, id="no-king"),
        pytest.param({"5b": "K", "5a": "G", "5i": "k"}, False, id="own-piece-on-target"),
        pytest.param({"5b": "K", "5a": "b", "5i": "k"}, True, id="capture-undefended-on-target"),
        pytest.param({"5b": "K", "6b": "s", "5i": "k"}, False, id="target-attacked"),
        pytest.param({"5b": "K", "5e": "r", "5i": "k"}, False, id="attacked-through-king"),
        pytest.param({"5b": "K", "5c": "G", "5e": "r", "5i": "k"}, True, id="slider-blocked"),
        pytest.param({"4b": "K", "2d": "b", "5i": "k"}, False, id="diagonal-through-king"),
    ],
)
def test_try_rule(pieces, expected, turn):
    assert try_board(pieces, turn).can_declare_win() is expected

"""The exact order in which the generators emit moves.

Positions are kept small (often without the mover's king, which the rules
allow) so that every list can be written out in full.
"""

import pytest

from zelkor import Board

STARTPOS_MOVES = [
    # pawns, by ascending target square
    "1g1f", "2g2f", "3g3f", "4g4f", "5g5f", "6g6f", "7g7f", "8g8f", "9g9f",
    # lances, silvers, then the rook (the bishop and the knights have no move)
    "1i1h", "9i9h", "3i3h", "3i4h", "7i6h", "7i7h",
    "2h1h", "2h3h", "2h4h", "2h5h", "2h6h", "2h7h",
    # golds and the king together, by ascending square
    "4i3h", "4i4h", "4i5h", "5i4h", "5i5h", "5i6h", "6i5h", "6i6h", "6i7h",
]


def usi(moves):
    return [m.to_usi() for m in moves]


def both_lists(sfen=None):
    b = Board(sfen)
    legal, pseudo = usi(b.legal_moves()), usi(b.pseudo_legal_moves())
    # The Move32 lists carry the same moves in the same order.
    assert usi(b.legal_moves_full()) == legal
    assert usi(b.pseudo_legal_moves_full()) == pseudo
    return legal, pseudo


def square_name(s):
    return f"{s // 9 + 1}{'abcdefghi'[s % 9]}"


def test_start_position():
    legal, pseudo = both_lists()
    assert legal == pseudo == STARTPOS_MOVES


# Positions without check: both lists are the same, written out in full.
PIECE_ORDER = [
    ("pawn-to-second-last-rank", "9/9/4P4/9/9/9/9/9/9 b - 1", ["5c5b+", "5c5b"]),
    ("pawn-to-last-rank", "9/4P4/9/9/9/9/9/9/9 b - 1", ["5b5a+"]),
    ("pawns-by-target", "9/9/8P/9/9/P8/9/9/4P4 b - 1", ["1c1b+", "1c1b", "5i5h", "9f9e"]),
    ("white-pawn", "9/9/9/9/9/9/4p4/9/9 w - 1", ["5g5h+", "5g5h"]),
    ("lance-promotions-then-plain", "9/9/9/9/4L4/9/9/9/9 b - 1",
     ["5e5a+", "5e5b+", "5e5c+", "5e5b", "5e5c", "5e5d"]),
    ("white-lance", "9/9/9/9/4l4/9/9/9/9 w - 1", ["5e5g+", "5e5h+", "5e5i+", "5e5f", "5e5g", "5e5h"]),
    ("knight-to-first-zone-rank", "9/9/9/9/4N4/9/9/9/9 b - 1", ["5e4c+", "5e4c", "5e6c+", "5e6c"]),
    ("knight-to-last-two-ranks", "9/9/9/4N4/9/9/9/9/9 b - 1", ["5d4b+", "5d6b+"]),
    ("knight-inside-zone", "9/9/4N4/9/9/9/9/9/9 b - 1", ["5c4a+", "5c6a+"]),
    ("silver-outside-zone", "9/9/9/4S4/9/9/9/9/9 b - 1",
     ["5d4c+", "5d4c", "5d5c+", "5d5c", "5d6c+", "5d6c", "5d4e", "5d6e"]),
    ("silver-inside-zone", "9/9/4S4/9/9/9/9/9/9 b - 1",
     ["5c4b+", "5c4b", "5c4d+", "5c4d", "5c5b+", "5c5b", "5c6b+", "5c6b", "5c6d+", "5c6d"]),
    ("bishop-into-zone", "9/9/9/9/4B4/9/9/9/9 b - 1",
     ["5e1a+", "5e1a", "5e2b+", "5e2b", "5e3c+", "5e3c", "5e7c+", "5e7c", "5e8b+", "5e8b", "5e9a+", "5e9a",
      "5e1i", "5e2h", "5e3g", "5e4d", "5e4f", "5e6d", "5e6f", "5e7g", "5e8h", "5e9i"]),
    # The rook on 1a comes before the bishop on 2a: one pass by square over both kinds.
    ("rook-and-bishop-by-square", "7BR/6p1p/9/9/9/9/9/9/9 b - 1",
     ["1a1b+", "1a1b", "2a1b+", "2a1b", "2a3b+", "2a3b"]),
    ("gold-movers-and-king-by-square", "9/9/9/9/9/9/9/9/G3+P3K b - 1",
     ["1i1h", "1i2h", "1i2i", "5i4h", "5i4i", "5i5h", "5i6h", "5i6i", "9i8h", "9i8i", "9i9h"]),
    # A horse never promotes and moves with the gold-movers, after the pawns.
    ("horse-after-pawns", "8+B/7PP/9/9/9/9/9/9/9 b - 1", ["2b2a+", "1a2a"]),
]


@pytest.mark.parametrize("sfen, expected", [c[1:] for c in PIECE_ORDER], ids=[c[0] for c in PIECE_ORDER])
def test_piece_moves(sfen, expected):
    legal, pseudo = both_lists(sfen)
    assert legal == pseudo == expected


# ---------------------------------------------------------------------------
# Drops: pawns first, then per square the other kinds in the order N, L, S, G, B, R;
# with a knight or lance in hand the last rank comes first, then the second-to-last.

KIND_ORDER = "NLSGBR"


def expected_drops(hand, white=False, occupied=(), pawn_files=()):
    """Drops onto an otherwise empty board, in the documented order."""
    last, second = (8, 7) if white else (0, 1)
    free = [s for s in range(81) if s not in occupied]
    out = []
    if "P" in hand:
        out += [f"P*{square_name(s)}" for s in free if s % 9 != last and s // 9 not in pawn_files]
    kinds = [k for k in KIND_ORDER if k in hand]
    if {"N", "L"} & set(hand):
        groups = [
            ([s for s in free if s % 9 == last], [k for k in kinds if k not in "NL"]),
            ([s for s in free if s % 9 == second], [k for k in kinds if k != "N"]),
            ([s for s in free if s % 9 not in (last, second)], kinds),
        ]
    else:
        groups = [(free, kinds)]
    for squares, group_kinds in groups:
        out += [f"{k}*{square_name(s)}" for s in squares for k in group_kinds]
    return out


def test_knight_and_gold_drop_order_written_out():
    legal, _ = both_lists("9/9/9/9/9/9/9/9/9 b NG 1")
    rank_a = [f"G*{f}a" for f in range(1, 10)]
    rank_b = [f"G*{f}b" for f in range(1, 10)]
    assert legal[:18] == rank_a + rank_b
    assert legal[18:24] == ["N*1c", "G*1c", "N*1d", "G*1d", "N*1e", "G*1e"]
    assert legal[-2:] == ["N*9i", "G*9i"] and len(legal) == 18 + 63 * 2


DROP_CASES = [
    ("knight-and-gold", "9/9/9/9/9/9/9/9/9 b NG 1", expected_drops("NG")),
    ("full-hand", "9/9/9/9/9/9/9/9/9 b RBGSNLP 1", expected_drops("RBGSNLP")),
    ("lance-only", "9/9/9/9/9/9/9/9/9 b 2L 1", expected_drops("L")),
    ("no-knight-no-lance", "9/9/9/9/9/9/9/9/9 b BS 1", expected_drops("SB")),
    ("white-knight-and-gold", "9/9/9/9/9/9/9/9/9 w ng 1", expected_drops("NG", white=True)),
    ("white-full-hand", "9/9/9/9/9/9/9/9/9 w rbgsnlp 1", expected_drops("RBGSNLP", white=True)),
    # Board moves come first; no pawn drop on the pawn's file.
    ("after-board-moves", "9/9/9/9/4P4/9/9/9/9 b PG 1",
     ["5e5d"] + expected_drops("PG", occupied=(40,), pawn_files=(4,))),
    # A promoted pawn does not block the file.
    ("promoted-pawn-file", "9/9/9/9/4+P4/9/9/9/9 b P 1",
     ["5e4d", "5e4e", "5e5d", "5e5f", "5e6d", "5e6e"] + expected_drops("P", occupied=(40,))),
]


@pytest.mark.parametrize("sfen, expected", [c[1:] for c in DROP_CASES], ids=[c[0] for c in DROP_CASES])
def test_drops(sfen, expected):
    legal, pseudo = both_lists(sfen)
    assert legal == pseudo == expected


# ---------------------------------------------------------------------------
# Check, pins and pawn-drop mate: the legal list drops moves by swapping in the
# last one, so its order can differ from the pseudo-legal order.

BETWEEN = [f"G*5{r}" for r in "bcdefgh"]
FILTERED = [
    # Rook 5a and bishop 1e both check: king moves only, in both lists.
    ("double-check", "k3r4/9/9/9/8b/9/3S5/9/4K4 b P 1", ["5i4i", "5i6h", "5i6i"], ["5i4i", "5i6h", "5i6i"]),
    # King moves first, then captures and blocks by kind, then drops between.
    ("single-check-evasions", "k3r4/5G3/9/9/9/9/3S5/9/4K4 b G 1",
     ["5i4h", "5i4i", "5i6h", "5i6i", "6g5f", "6g5h", "4b5a", "4b5b"] + BETWEEN,
     ["5i4h", "5i4i", "5i6h", "5i6i", "6g5f", "6g5h", "4b5a", "4b5b"] + BETWEEN),
    ("single-check-drops", "k3r4/9/9/9/9/9/9/9/4K4 b G 1",
     ["5i4h", "5i4i", "5i6h", "5i6i"] + BETWEEN, ["5i4h", "5i4i", "5i6h", "5i6i"] + BETWEEN),
    # The lance on 4a does not check but covers 4h and 4i.
    ("king-into-non-checker-attack", "k3rl3/9/9/9/9/9/9/9/4K4 b - 1",
     ["5i6i", "5i6h"], ["5i4h", "5i4i", "5i6h", "5i6i"]),
    # The gold on 5h is pinned by the rook on 5a.
    ("pinned-gold", "k3r4/9/9/9/9/9/9/4G4/4K4 b - 1",
     ["5i6i", "5i6h", "5h5g", "5i4i", "5i4h"],
     ["5h4g", "5h4h", "5h5g", "5h6g", "5h6h", "5i4h", "5i4i", "5i6h", "5i6i"]),
    # Mated: the king may take the checking gold only in the pseudo-legal list.
    ("checkmated", "8k/8G/8P/9/9/9/9/9/9 w - 1", [], ["1a1b"]),
    ("empty-board", "9/9/9/9/9/9/9/9/9 b - 1", [], []),
]


@pytest.mark.parametrize("sfen, legal, pseudo", [c[1:] for c in FILTERED], ids=[c[0] for c in FILTERED])
def test_filtered_lists(sfen, legal, pseudo):
    assert both_lists(sfen) == (legal, pseudo)


@pytest.mark.parametrize(
    "sfen, present",
    [
        # Silver 3b covers 2a, gold 2c guards 1b and covers 2b: P*1b would mate.
        ("8k/6S2/7G1/9/9/9/9/9/9 b P 1", False),
        # Without the silver the king escapes to 2a: the drop only checks.
        ("8k/9/7G1/9/9/9/9/9/9 b P 1", True),
        # Unsupported, the pawn can be taken by the king.
        ("8k/6S2/9/9/9/9/9/9/9 b P 1", True),
    ],
    ids=["mate", "check-only", "unsupported"],
)
def test_pawn_drop_mate(sfen, present):
    legal, pseudo = both_lists(sfen)
    assert ("P*1b" in legal, "P*1b" in pseudo) == (present, present)
    assert "P*1c" in legal and "P*1c" in pseudo
    b = Board(sfen)
    assert all(b.is_legal_move(m) for m in b.legal_moves())

"""The move generator against a slow reference written from the rules.

The reference knows nothing of bitboards, pins or evasions: it walks every
piece's moves square by square, applies each candidate to a plain board and
keeps it when the mover's king is not attacked afterwards. The engine's
legal list must agree with it as a set on every position of seeded random
playouts, and the single-move legality test must agree with the list.
"""

import random

import pytest

from zelkor import Board, Move, Move32

PAWN, LANCE, KNIGHT, SILVER, BISHOP, ROOK, GOLD, KING = range(1, 9)
PRO_PAWN, PRO_LANCE, PRO_KNIGHT, PRO_SILVER, HORSE, DRAGON = range(9, 15)
GOLD_MOVERS = {GOLD, PRO_PAWN, PRO_LANCE, PRO_KNIGHT, PRO_SILVER}

# (file delta, rank delta) from black's side: rank delta -1 is forward.
STEPS = {
    PAWN: [(0, -1)],
    KNIGHT: [(-1, -2), (1, -2)],
    SILVER: [(0, -1), (-1, -1), (1, -1), (-1, 1), (1, 1)],
    GOLD: [(0, -1), (-1, -1), (1, -1), (-1, 0), (1, 0), (0, 1)],
    KING: [(df, dr) for df in (-1, 0, 1) for dr in (-1, 0, 1) if (df, dr) != (0, 0)],
    HORSE: [(0, -1), (0, 1), (-1, 0), (1, 0)],
    DRAGON: [(-1, -1), (1, -1), (-1, 1), (1, 1)],
}
SLIDES = {
    LANCE: [(0, -1)],
    BISHOP: [(-1, -1), (1, -1), (-1, 1), (1, 1)],
    ROOK: [(0, -1), (0, 1), (-1, 0), (1, 0)],
    HORSE: [(-1, -1), (1, -1), (-1, 1), (1, 1)],
    DRAGON: [(0, -1), (0, 1), (-1, 0), (1, 0)],
}


def targets(board, sq, piece):
    """Squares the piece on sq moves to or attacks, own pieces included."""
    color, kind = piece >> 4, piece & 15
    if kind in GOLD_MOVERS:
        kind = GOLD
    f, r = divmod(sq, 9)
    for df, dr in STEPS.get(kind, []):
        nf, nr = f + df, r + (dr if color == 0 else -dr)
        if 0 <= nf < 9 and 0 <= nr < 9:
            yield nf * 9 + nr
    for df, dr in SLIDES.get(kind, []):
        dr = dr if color == 0 else -dr
        nf, nr = f + df, r + dr
        while 0 <= nf < 9 and 0 <= nr < 9:
            yield nf * 9 + nr
            if board[nf * 9 + nr]:
                break
            nf, nr = nf + df, nr + dr


def attacked(board, sq, by):
    return any(p and p >> 4 == by and sq in targets(board, s, p) for s, p in enumerate(board))


def king_of(board, color):
    return next((s for s, p in enumerate(board) if p == (color << 4) | KING), None)


def in_zone(color, sq):
    r = sq % 9
    return r <= 2 if color == 0 else r >= 6


def dead(color, kind, sq):
    """A piece that could never move again from sq."""
    r = sq % 9 if color == 0 else 8 - sq % 9
    return (kind in (PAWN, LANCE) and r == 0) or (kind == KNIGHT and r <= 1)


def play(board, hands, color, move):
    board, hands = list(board), [dict(hands[0]), dict(hands[1])]
    to = move & 0x7F
    if move & 0x4000:
        kind = (move >> 7) & 0x7F
        board[to] = (color << 4) | kind
        hands[color][kind] -= 1
    else:
        frm = (move >> 7) & 0x7F
        if board[to]:
            kind = board[to] & 15
            base = kind - 8 if kind > KING else kind
            hands[color][base] = hands[color].get(base, 0) + 1
        board[to] = board[frm] + (8 if move & 0x8000 else 0)
        board[frm] = 0
    return board, hands


def pseudo_moves(board, hands, color):
    for sq, p in enumerate(board):
        if not p or p >> 4 != color:
            continue
        kind = p & 15
        for to in set(targets(board, sq, p)):
            if board[to] and board[to] >> 4 == color:
                continue
            if PAWN <= kind <= ROOK and (in_zone(color, sq) or in_zone(color, to)):
                yield (sq << 7) | to | 0x8000
            if not dead(color, kind, to):
                yield (sq << 7) | to
    for kind, n in hands[color].items():
        if n <= 0:
            continue
        for to in range(81):
            if board[to] or dead(color, kind, to):
                continue
            if kind == PAWN and any(board[(to // 9) * 9 + r] == (color << 4) | PAWN for r in range(9)):
                continue
            yield (kind << 7) | to | 0x4000


def king_safe(board, color):
    k = king_of(board, color)
    return k is None or not attacked(board, k, color ^ 1)


def reference_legal(board, hands, color, check_drop_mate=True):
    legal = set()
    for m in pseudo_moves(board, hands, color):
        after, after_hands = play(board, hands, color, m)
        if not king_safe(after, color):
            continue
        if check_drop_mate and m & 0x4000 and (m >> 7) & 0x7F == PAWN:
            enemy = king_of(after, color ^ 1)
            if enemy is not None and attacked(after, enemy, color) and not reference_legal(
                after, after_hands, color ^ 1, check_drop_mate=False
            ):
                continue
        legal.add(m)
    return legal


def snapshot(b):
    state = b.to_position_state()
    board = [int(p) for p in state.board]
    hands = []
    for h in state.hands:
        v = int(h)
        hands.append({k: (v >> s) & m for k, s, m in zip(range(1, 8), (0, 8, 12, 16, 20, 24, 28), (31, 7, 7, 7, 3, 3, 7))})
    return board, hands, int(b.turn)


STARTS = {
    "even": None,
    "lance-handicap": "lnsgkgsn1/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "two-piece": "lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
    "full-hands": "4k4/9/9/9/9/9/9/9/4K4 b 2R2B4G4S4N4L9P9p 1",
    "no-black-king": "4k4/9/9/9/9/9/9/9/9 b 2R2BG4S4N4L9P3g9p 1",
}


def playout(start, seed, plies):
    rng = random.Random(seed)
    b = Board(start)
    for _ in range(plies):
        yield b
        moves = b.legal_moves()
        if not moves:
            return
        b.push_move(rng.choice(moves))


@pytest.mark.parametrize("start", STARTS.values(), ids=STARTS.keys())
def test_legal_list_matches_reference(start):
    for seed in range(4):
        for b in playout(start, seed, 120):
            board, hands, color = snapshot(b)
            legal = [int(m) for m in b.legal_moves()]
            assert len(legal) == len(set(legal)), b.to_sfen()
            assert set(legal) == reference_legal(board, hands, color), b.to_sfen()
            full = b.legal_moves_full()
            assert [int(m) & 0xFFFF for m in full] == legal
            assert all(b.move32_from_move(Move(int(m) & 0xFFFF)) == m for m in full)


@pytest.mark.parametrize("start", STARTS.values(), ids=STARTS.keys())
def test_single_move_legality_agrees_with_the_list(start):
    rng = random.Random(7)
    for b in playout(start, 11, 150):
        legal = {int(m) for m in b.legal_moves()}
        legal_full = {int(m) for m in b.legal_moves_full()}
        for m in b.pseudo_legal_moves():
            assert b.is_legal_move(m) == (int(m) in legal), (b.to_sfen(), m)
        for m in b.pseudo_legal_moves_full():
            assert b.is_legal_move32(m) == (int(m) in legal_full), (b.to_sfen(), m)
        for _ in range(40):
            # A 16-bit move is judged by its completion against the board,
            # which drops a drop's promotion flag.
            v = rng.getrandbits(16)
            try:
                completed = int(b.move32_from_move(Move(v)))
            except ValueError:
                completed = 0
            assert b.is_legal_move(Move(v)) == (completed in legal_full), (b.to_sfen(), v)
            # A Move32 without its piece field is judged as the bare move.
            w = rng.getrandbits(21) if rng.random() < 0.9 else rng.getrandbits(32)
            expected = w in legal_full or (w < 0x10000 and w in legal)
            assert b.is_legal_move32(Move32(w)) == expected, (b.to_sfen(), w)
        for m in legal:
            assert b.is_legal_move32(Move32(m))
            assert not b.is_legal_move32(Move32(m | 1 << 24))
            if m & 0x4000:
                assert not b.is_legal_move32(Move32(m | 0x8000))


@pytest.mark.parametrize("start", STARTS.values(), ids=STARTS.keys())
def test_keys_and_undo_along_playouts(start):
    b = Board(start)
    history = []
    rng = random.Random(3)
    for _ in range(200):
        moves = b.legal_moves()
        if not moves:
            break
        history.append((b.to_sfen(), b.zobrist_hash()))
        b.push_move(rng.choice(moves))
        assert b.zobrist_hash() == Board(b.to_sfen()).zobrist_hash(), b.to_sfen()
    while history:
        b.pop()
        assert (b.to_sfen(), b.zobrist_hash()) == history.pop()
    assert b.pop() is None


# The longest lists found for positions that load: full hands over an almost
# empty board, sliders in the promotion zone, many kings. Each side to move.
LONGEST = [
    ("R7R/1S1S1S1S1/3B1B3/1S5S1/9/3K5/9/9/L1L1L1L1L b RBGSNLP 1", 641),
    ("l1l1l1l1l/9/9/5k3/9/1s5s1/3b1b3/1s1s1s1s1/r7r w rbgsnlp 1", 641),
    ("R7R/1S1S1S1S1/3B1B3/1K1K1K1K1/9/1K1K1K1K1/9/1K7/2L1L1L1L b RBGSNLP 1", 644),
]


@pytest.mark.parametrize("sfen, count", LONGEST, ids=["one-king", "one-king-white", "nine-kings"])
def test_longest_lists_hold_every_move(sfen, count):
    b = Board(sfen)
    board, hands, color = snapshot(b)
    # Nothing of the other side stands on the board: every move is legal.
    expected = set(pseudo_moves(board, hands, color))
    for moves in (b.pseudo_legal_moves(), b.legal_moves()):
        values = [int(m) for m in moves]
        assert len(values) == count and set(values) == expected
    assert len(b.pseudo_legal_moves_full()) == len(b.legal_moves_full()) == count
    assert not b.is_mated()

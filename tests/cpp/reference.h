/*
 * Generates the legal moves of a shogi position by brute force, for other code to be compared
 * with. legal_moves drives the rest: it takes destinations from attacks, plays each candidate
 * through king_safe_after and apply, and calls itself at most once more to see whether a pawn drop
 * is mate. Squares are read as file = s / 9 and rank = s % 9 throughout. The caller's position is
 * never changed, since apply works on its own copy.
 */
#pragma once

// An obviously correct, slow rules reference: attacks by walking the board,
// legality by playing the move on a copy and looking for an attack on the
// king, pawn-drop mate by looking for any reply. It shares nothing with the
// engine but the value types.
#include <algorithm>
#include <vector>

#include "board/parser.h"
#include "types/bitboard.h"
#include "types/moves.h"

namespace reference {

using namespace zelkor;

// One direction of movement: file step, rank step, and whether the piece keeps going until
// something stops it.
struct Dir {
    int df, dr;
    bool slide;
};

// Black's view: rank step -1 is forward.
inline std::vector<Dir> directions(PieceType pt) {
    const std::vector<Dir> gold = {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    switch (pt) {
    case PAWN: return {{0, -1, 0}};
    case LANCE: return {{0, -1, 1}};
    case KNIGHT: return {{-1, -2, 0}, {1, -2, 0}};
    case SILVER: return {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    case GOLD: case PRO_PAWN: case PRO_LANCE: case PRO_KNIGHT: case PRO_SILVER: return gold;
    case KING: return {{-1, -1, 0}, {0, -1, 0}, {1, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, {1, 1, 0}};
    case BISHOP: return {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
    case ROOK: return {{0, -1, 1}, {0, 1, 1}, {-1, 0, 1}, {1, 0, 1}};
    case HORSE: return {{-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    case DRAGON: return {{0, -1, 1}, {0, 1, 1}, {-1, 0, 1}, {1, 0, 1}, {-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    default: return {};
    }
}

// Squares a piece of colour c on s attacks, given the occupied squares. A blocker's square is
// included whichever side owns it, so callers that want moves must drop the squares of their own
// pieces.
inline Bitboard attacks(PieceType pt, Color c, Square s, Bitboard occ) {
    Bitboard out;
    for (Dir d : directions(pt)) {
        // The table is written for Black, so White's rank step is negated: a black pawn on rank 6
        // attacks rank 5, a white one rank 7. File steps need no change because the step lists are
        // symmetric from left to right.
        int dr = c == BLACK ? d.dr : -d.dr;
        for (int f = s / 9 + d.df, r = s % 9 + dr; f >= 0 && f < 9 && r >= 0 && r < 9; f += d.df, r += dr) {
            out.set(make_square(f, r));
            // The square is set before this test, which is what puts the first occupied square of
            // a slide into the result.
            if (!d.slide || occ.test(make_square(f, r))) break;
        }
    }
    return out;
}

inline Bitboard occupancy(const PositionState& p) {
    Bitboard b;
    for (int s = 0; s < SQUARE_NB; ++s)
        if (p.board[s] != NO_PIECE) b.set(Square(s));
    return b;
}

// Occupancy is rebuilt from the position given. After a king steps back along a rook's line, its
// old square is already empty and the rook still reaches it.
inline bool attacked(const PositionState& p, Square s, Color by) {
    Bitboard occ = occupancy(p);
    for (int f = 0; f < SQUARE_NB; ++f) {
        Piece pc = p.board[f];
        if (pc != NO_PIECE && color_of(pc) == by && attacks(type_of(pc), by, Square(f), occ).test(s)) return true;
    }
    return false;
}

// Returns SQ_NONE when that side has no king on the board; callers have to test for it.
inline Square king(const PositionState& p, Color c) {
    for (int s = 0; s < SQUARE_NB; ++s)
        if (p.board[s] == make_piece(c, KING)) return Square(s);
    return SQ_NONE;
}

// Rank index counted from c's last rank (0 = where c's pawns promote last).
inline int rank_from_last(Square s, Color c) { return c == BLACK ? s % 9 : 8 - s % 9; }

// Plays the move without checking it: a drop must have its piece in hand and a board move must
// start from an occupied square.
inline PositionState apply(PositionState p, Move m) {
    Color us = p.side_to_move;
    Square to = to_sq(m);
    if (is_drop(m)) {
        p.board[to] = make_piece(us, drop_type(m));
        p.hands[us].sub(drop_type(m));
    } else {
        Piece pc = p.board[from_sq(m)];
        // The capture goes to the hand before the destination is overwritten below, and as its
        // unpromoted type: a captured dragon is added as a rook.
        if (p.board[to] != NO_PIECE) p.hands[us].add(demote(type_of(p.board[to])));
        p.board[from_sq(m)] = NO_PIECE;
        p.board[to] = is_promotion(m) ? promote(pc) : pc;
    }
    p.side_to_move = ~us;
    ++p.ply;
    return p;
}

// p still has the mover to move, so its side_to_move names the king to look for in n, where the
// turn has already passed. A side without a king can't be in check, so its moves pass.
inline bool king_safe_after(const PositionState& p, Move m) {
    PositionState n = apply(p, m);
    Square k = king(n, p.side_to_move);
    return k == SQ_NONE || !attacked(n, k, ~p.side_to_move);
}

// Sorted legal moves; pawn_drop_mate_rule off is only used for the reply
// search (a pawn drop never answers a pawn check).
inline std::vector<Move> legal_moves(const PositionState& p, bool pawn_drop_mate_rule = true) {
    std::vector<Move> out;
    Color us = p.side_to_move;
    Bitboard occ = occupancy(p);
    for (int f = 0; f < SQUARE_NB; ++f) {
        Piece pc = p.board[f];
        if (pc == NO_PIECE || color_of(pc) != us) continue;
        PieceType pt = type_of(pc);
        Bitboard targets = attacks(pt, us, Square(f), occ);
        for (int t = 0; t < SQUARE_NB; ++t) {
            if (!targets.test(Square(t)) || (p.board[t] != NO_PIECE && color_of(p.board[t]) == us)) continue;
            int rt = rank_from_last(Square(t), us), rf = rank_from_last(Square(f), us);
            // A piece may not end where it could never move again: pawn and lance on the last
            // rank, knight on the last two. For Black a pawn going from rank 1 to rank 0 has only
            // its promotion listed.
            bool dead = ((pt == PAWN || pt == LANCE) && rt == 0) || (pt == KNIGHT && rt <= 1);
            if (!dead && king_safe_after(p, make_move(Square(f), Square(t)))) out.push_back(make_move(Square(f), Square(t)));
            // Promotion is open when the move starts or ends in the last three ranks, so a silver
            // leaving the zone may still promote. It is tested apart from the plain move, and both
            // can be listed.
            if (is_promotable(pt) && (rt <= 2 || rf <= 2) && king_safe_after(p, make_promotion(Square(f), Square(t))))
                out.push_back(make_promotion(Square(f), Square(t)));
        }
    }
    for (int pt = PAWN; pt <= GOLD; ++pt) {
        if (!p.hands[us].has(PieceType(pt))) continue;
        for (int t = 0; t < SQUARE_NB; ++t) {
            if (p.board[t] != NO_PIECE) continue;
            int rt = rank_from_last(Square(t), us);
            if (((pt == PAWN || pt == LANCE) && rt == 0) || (pt == KNIGHT && rt <= 1)) continue;
            if (pt == PAWN) {
                bool two_pawns = false;
                // Only an unpromoted pawn of the same side on the file forbids the drop; a
                // promoted pawn is a different piece and doesn't match.
                for (int r = 0; r < 9; ++r) two_pawns |= p.board[make_square(t / 9, r)] == make_piece(us, PAWN);
                if (two_pawns) continue;
            }
            Move m = make_drop(PieceType(pt), Square(t));
            if (!king_safe_after(p, m)) continue;
            if (pt == PAWN && pawn_drop_mate_rule) {
                // The costly reply search runs only for a pawn that checks the king. The occupancy
                // from before the drop is good enough here, because a pawn attacks a single square
                // and its own square doesn't matter. Passing false ends the recursion after one
                // level.
                Square k = king(p, ~us);
                if (k != SQ_NONE && attacks(PAWN, us, Square(t), occ).test(k) &&
                    legal_moves(apply(p, m), false).empty())
                    continue;
            }
            out.push_back(m);
        }
    }
    // Ordered by move value, not by the order of generation, so two lists can be compared element
    // by element.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace reference

#pragma once

// Inline legality tests of Position; included by position.h.
#include "board/position/position.h"
#include "board/reach.h"

namespace zelkor {

// A king's step onto a square no piece of the other side attacks. Out of
// line: an attack scan of every kind of piece, for the few moves that are
// king moves, would otherwise crowd the registers of every other move.
template <Color Us>
[[gnu::noinline]] bool Position::king_step_is_legal(Square from, Square to) const {
    return KING_ATTACKS[from].test(to) && !attacked_by_color_fast<~Us>(to, bb_.occupied ^ SQUARE_BBS[from]);
}

// Out of line, as most moves are board moves: the drop's tests would take
// registers from theirs.
template <Color Us>
[[gnu::noinline]] bool Position::is_legal_drop_for(uint32_t m, Piece pf) const {
    constexpr Color Them = ~Us;
    Square to = to_sq(m);
    Square k = king_square_[Us];
    Bitboard checkers = state().checkers;
    PieceType d = drop_type(m);
    if (pf != NO_PIECE && pf != make_piece(Us, d)) return false;
    if (!is_hand_piece(d) || board_[to] != NO_PIECE || !hands_[Us].has(d)) return false;
    if ((d == PAWN || d == LANCE) && LAST_RANK_BB[Us].test(to)) return false;
    if (d == KNIGHT && LAST_TWO_RANKS_BB[Us].test(to)) return false;
    if (checkers && (checkers.more_than_one() || !between_bb(checkers.lsb(), k).test(to))) return false;
    if (d == PAWN) {
        if (pieces(Us, PAWN) & FILE_BB[file_of(to)]) return false;
        Square their_king = king_square_[Them];
        if (their_king != SQ_NONE && pawn_attacks<Us>(to).test(their_king) && !legal_drop_for<Us>(to))
            return false;
    }
    return true;
}

template <Color Us>
inline bool Position::is_legal_move_for(uint32_t m, bool check_piece) const {
    Square to = to_sq(m);
    Piece pf = check_piece ? piece_after(Move32(m)) : NO_PIECE;
    if (to >= SQUARE_NB) return false;
    if (is_drop(m)) return is_legal_drop_for<Us>(m, pf);

    Square from = from_sq(m);
    if (from >= SQUARE_NB) return false;
    Piece pc = board_[from];
    if (pc == NO_PIECE || color_of(pc) != Us) return false;
    PieceType pt = type_of(pc);
    bool promo = is_promotion(m);
    if (pf != NO_PIECE && pf != (promo && is_promotable(pt) ? Piece(pc + PROMOTION_BIT) : pc)) return false;
    Piece target = board_[to];
    if (target != NO_PIECE && color_of(target) == Us) return false;
    if (!promo) {
        if ((pt == PAWN || pt == LANCE) && LAST_RANK_BB[Us].test(to)) return false;
        if (pt == KNIGHT && LAST_TWO_RANKS_BB[Us].test(to)) return false;
    } else if (!is_promotable(pt) || !(PROMOTION_ZONE_BB[Us].test(from) || PROMOTION_ZONE_BB[Us].test(to))) {
        return false;
    }
    if (pt == KING) return king_step_is_legal<Us>(from, to);
    if (!reaches(pc, from, to, bb_.occupied)) return false;
    if (Bitboard checkers = state().checkers) {
        if (checkers.more_than_one()) return false;
        Square c = checkers.lsb();
        if (to != c && !between_bb(c, king_square_[Us]).test(to)) return false;
    }
    return is_legal_non_king_move(Us, from, to);
}

template <Color Us>
inline bool Position::is_legal_move32_for(Move32 m) const {
    // No generator emits bits above the piece field or a drop that claims to
    // promote; accepting them would let a value the legal list never holds
    // pass as legal.
    if ((m >> 21) != 0 || (is_drop(m) && is_promotion(m))) return false;
    return is_legal_move_for<Us>(m, true);
}

}  // namespace zelkor

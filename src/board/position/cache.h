#pragma once

// Inline cache computations of Position; included by position.h.
#include "board/position/position.h"

namespace zelkor {

// Pieces of either color that alone stand between C's king and a slider of
// the other color, and those sliders whose lone blocker is C's own piece.
// Other snipers on the line are looked through.
template <Color C>
inline void Position::compute_slider_info(StateInfo& st) const {
    constexpr Color Them = ~C;
    Bitboard blockers, pinners;
    Square k = king_square_[C];
    if (k != SQ_NONE) {
        Bitboard snipers = bb_.by_color[Them] & ((bb_.rook_dragon & ROOK_EMPTY_ATTACKS[k]) |
                                                 (bb_.bishop_horse & BISHOP_EMPTY_ATTACKS[k]) |
                                                 (bb_.by_type[LANCE] & lance_empty_attacks(k, C)));
        Bitboard occ = bb_.occupied ^ snipers;
        while (snipers) {
            Square s = snipers.pop_lsb();
            Bitboard b = between_bb(s, k) & occ;
            if (b && !b.more_than_one()) {
                blockers |= b;
                if (b & bb_.by_color[C]) pinners |= SQUARE_BBS[s];
            }
        }
    }
    st.blockers_for_king[C] = blockers;
    st.pinners[C] = pinners;
}

// For the side to move S: the squares from which each kind of S's pieces
// would attack the opponent king.
template <Color S>
inline void Position::compute_check_squares(StateInfo& st) const {
    constexpr Color O = ~S;
    Bitboard* cs = st.check_square_slots;
    Square k = king_square_[O];
    if (k == SQ_NONE) {
        for (int i = 1; i < CHECK_SLOT_NB; ++i) cs[i] = Bitboard();
        return;
    }
    Bitboard bishop = bishop_attacks(k, bb_.occupied);
    Bitboard rook = rook_attacks(k, bb_.occupied);
    cs[CHECK_SLOT[PAWN]] = pawn_attacks<O>(k);
    cs[CHECK_SLOT[LANCE]] = rook & VERTICAL_RAYS[k][O];
    cs[CHECK_SLOT[KNIGHT]] = knight_attacks<O>(k);
    cs[CHECK_SLOT[SILVER]] = silver_attacks<O>(k);
    cs[CHECK_SLOT[BISHOP]] = bishop;
    cs[CHECK_SLOT[ROOK]] = rook;
    cs[CHECK_SLOT[GOLD]] = gold_attacks<O>(k);
    cs[CHECK_SLOT[HORSE]] = bishop | KING_ATTACKS[k];
    cs[CHECK_SLOT[DRAGON]] = rook | KING_ATTACKS[k];
}

}  // namespace zelkor

#pragma once

// Inline cache computations of Position; included by position.h.
#include "board/position/position.h"

namespace zelkor {

// Other snipers on a line are looked through: a piece that alone blocks one
// is a blocker even when a second sniper stands behind the first.
// Out of line: it runs once per position at most, and inlined into the
// flattened apply it would take registers from the common path.
template <Color C>
[[gnu::noinline]] void Position::compute_slider_info(StateInfo& st) const {
    constexpr Color Them = ~C;
    Bitboard blockers;
    Square k = king_square_[C];
    if (k != SQ_NONE) {
        Bitboard snipers = bb_.by_color[Them] & ((bb_.rook_dragon & ROOK_EMPTY_ATTACKS[k]) |
                                                 (bb_.bishop_horse & BISHOP_EMPTY_ATTACKS[k]) |
                                                 (bb_.by_type[LANCE] & lance_empty_attacks(k, C)));
        Bitboard occ = bb_.occupied ^ snipers;
        while (snipers) {
            Bitboard b = between_bb(snipers.pop_lsb(), k) & occ;
            if (b && !b.more_than_one()) blockers |= b;
        }
    }
    st.blockers_for_king[C] = blockers;
    st.pins_known |= uint8_t(1u << C);
}

template <Color C>
inline Bitboard Position::blockers_in(StateInfo& st) const {
    if (!(st.pins_known & (1u << C))) [[unlikely]] compute_slider_info<C>(st);
    return st.blockers_for_king[C];
}

template <Color C>
inline Bitboard Position::blockers_for_king() const {
    return blockers_in<C>(*states_.top());
}

// Step pieces by reverse lookup from k; sliders along a line from k with
// nothing between.
[[gnu::always_inline]] inline bool Position::attacks_king_from(PieceType pt, Color c, Square s, Square k) const {
    constexpr uint8_t DIAGONALS = DIR_RIGHT_UP | DIR_RIGHT_DOWN | DIR_LEFT_UP | DIR_LEFT_DOWN;
    constexpr uint8_t ORTHOGONALS = DIR_RIGHT | DIR_UP | DIR_DOWN | DIR_LEFT;
    Color o = ~c;
    Direction d = direction_of(k, s);
    auto open_line = [&](uint8_t directions) { return (d & directions) && !(between_bb(k, s) & bb_.occupied); };
    switch (pt) {
    case PAWN: return pawn_attacks(k, o).test(s);
    case LANCE: return open_line(c == BLACK ? DIR_DOWN : DIR_UP);
    case KNIGHT: return knight_attacks(k, o).test(s);
    case SILVER: return silver_attacks(k, o).test(s);
    case BISHOP: return open_line(DIAGONALS);
    case ROOK: return open_line(ORTHOGONALS);
    case GOLD: case PRO_PAWN: case PRO_LANCE: case PRO_KNIGHT: case PRO_SILVER: return gold_attacks(k, o).test(s);
    case HORSE: return KING_ATTACKS[k].test(s) || open_line(DIAGONALS);
    case DRAGON: return KING_ATTACKS[k].test(s) || open_line(ORTHOGONALS);
    default: return false;
    }
}

}  // namespace zelkor

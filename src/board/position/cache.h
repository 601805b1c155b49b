#pragma once

// Inline cache computations of Position; included by position.h.
#include "board/position/position.h"
#include "board/reach.h"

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

// The piece on `from` alone stands between the king and a slider, and the
// move leaves that line. A blocker has nothing between itself and the king,
// except in a position loaded with the other side in check: looking through
// that side's snipers, a piece behind one that checks already counts as a
// blocker, yet moving it uncovers nothing.
template <Color C>
inline bool Position::uncovers_line_to(StateInfo& st, Square from, Square to, Square k) const {
    Direction d = direction_of(from, k);
    return d != DIR_NONE && blockers_in<C>(st).test(from) && d != direction_of(to, k) &&
           !(between_bb(from, k) & bb_.occupied);
}

template <Color C>
inline Bitboard Position::blockers_for_king() const {
    return blockers_in<C>(*states_.top());
}

inline bool Position::attacks_king_from(PieceType pt, Color c, Square s, Square k) const {
    return reaches(make_piece(c, pt), s, k, bb_.occupied);
}

}  // namespace zelkor

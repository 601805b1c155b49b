#pragma once

// Inline attack queries of Position; included by position.h.
#include "board/position/position.h"

namespace zelkor {

// A piece of color C attacks s exactly when a piece of the same kind of the
// other color standing on s would attack it: reverse lookup from s.
template <Color C>
inline Bitboard Position::attackers_to_color_fast(Square s, Bitboard occ) const {
    constexpr Color Them = ~C;
    const BitboardSet& b = bb_;
    Bitboard steps = (b.by_type[PAWN] & pawn_attacks<Them>(s)) | (b.by_type[KNIGHT] & knight_attacks<Them>(s)) |
                     (b.silver_hdk & silver_attacks<Them>(s)) | (b.golds_hdk & gold_attacks<Them>(s));
    Bitboard sliders = (b.bishop_horse & bishop_attacks(s, occ)) |
                       (rook_attacks(s, occ) & (b.rook_dragon | (b.by_type[LANCE] & lance_empty_attacks(s, Them))));
    return b.by_color[C] & (steps | sliders);
}

template <Color C>
inline bool Position::attacked_by_color_fast(Square s, Bitboard occ) const {
    constexpr Color Them = ~C;
    const BitboardSet& b = bb_;
    Bitboard own = b.by_color[C];
    if (own & ((b.silver_hdk & silver_attacks<Them>(s)) | (b.golds_hdk & gold_attacks<Them>(s)) |
               (b.by_type[PAWN] & pawn_attacks<Them>(s)) | (b.by_type[KNIGHT] & knight_attacks<Them>(s))))
        return true;
    // Sliders only when one stands on a line through s at all.
    Bitboard bishops = own & b.bishop_horse & BISHOP_EMPTY_ATTACKS[s];
    if (bishops && (bishops & bishop_attacks(s, occ))) return true;
    Bitboard rooks = own & ((b.rook_dragon & ROOK_EMPTY_ATTACKS[s]) | (b.by_type[LANCE] & lance_empty_attacks(s, Them)));
    return rooks && (rooks & rook_attacks(s, occ));
}

// Only a piece on a line through the king can be pinned, and most moves
// start off every such line: that is a byte to read, where the pins may
// first have to be worked out. No line leads to SQ_NONE.
inline bool Position::is_legal_non_king_move(Color c, Square from, Square to) const {
    Square k = king_square_[c];
    Direction d = direction_of(from, k);
    if (d == DIR_NONE || !blockers_for_king(c).test(from)) return true;
    return d == direction_of(to, k);
}

template <Color Us>
inline bool Position::gives_check_for(Move32 m) const {
    constexpr Color Them = ~Us;
    Square k = king_square_[Them];
    if (k == SQ_NONE) return false;
    Square to = to_sq(m);
    bool direct = attacks_king_from(type_of(piece_after(m)), Us, to, k);
    if (is_drop(m)) return direct;
    // A blocker leaving its line uncovers a check, as checkers_after_move sees it.
    return direct || uncovers_line_to<Them>(*states_.top(), from_sq(m), to, k);
}

inline bool Position::gives_check(Move32 m) const {
    return side_to_move_ == BLACK ? gives_check_for<BLACK>(m) : gives_check_for<WHITE>(m);
}

}  // namespace zelkor

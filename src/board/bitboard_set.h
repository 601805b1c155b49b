#pragma once

#include "board/attack_tables.h"
#include "types/bitboard.h"
#include "types/color.h"
#include "types/piece.h"

namespace zelkor {

// The piece sets of a position. The combined sets group the types that share
// an attack pattern, so attack queries test a pattern once per group.
struct BitboardSet {
    Bitboard by_type[PIECE_TYPE_NB];
    Bitboard by_color[COLOR_NB];
    Bitboard occupied;
    Bitboard golds;         // GOLD and the promoted minor pieces
    Bitboard hdk;           // HORSE, DRAGON, KING: the one-step king move
    Bitboard bishop_horse;
    Bitboard rook_dragon;
    Bitboard silver_hdk;
    Bitboard golds_hdk;

    // Whether a type belongs to any combined set: all but PAWN, LANCE and
    // KNIGHT (and no piece), so a move of those alone leaves them as they are.
    static constexpr bool in_combined(PieceType pt) { return pt >= SILVER; }

    void recompute_combined() {
        golds = by_type[GOLD] | by_type[PRO_PAWN] | by_type[PRO_LANCE] | by_type[PRO_KNIGHT] | by_type[PRO_SILVER];
        hdk = by_type[HORSE] | by_type[DRAGON] | by_type[KING];
        bishop_horse = by_type[BISHOP] | by_type[HORSE];
        rook_dragon = by_type[ROOK] | by_type[DRAGON];
        silver_hdk = by_type[SILVER] | hdk;
        golds_hdk = golds | hdk;
    }

    void toggle(Color c, PieceType pt, Square s) {
        Bitboard b = SQUARE_BBS[s];
        by_type[pt] ^= b;
        by_color[c] ^= b;
        occupied ^= b;
    }

    // c's piece leaves from as a from_type and stands on to as a to_type:
    // the color and occupancy sets change once, by both squares.
    void move(Color c, PieceType from_type, Square from, PieceType to_type, Square to) {
        Bitboard f = SQUARE_BBS[from], t = SQUARE_BBS[to], both = f | t;
        by_type[from_type] ^= f;
        by_type[to_type] ^= t;
        by_color[c] ^= both;
        occupied ^= both;
    }
};

}  // namespace zelkor

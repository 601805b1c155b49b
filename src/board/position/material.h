#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "board/bitboard_set.h"
#include "board/parser.h"
#include "types/hand.h"
#include "types/piece.h"

namespace zelkor {

// How many pieces of each hand type a position holds, indexed by PieceType
// PAWN..GOLD: on the board (promoted pieces as their base type) and in both
// hands. Play never changes these totals: a capture moves a piece from the
// board into a hand, a drop moves it back.
using Material = std::array<uint32_t, GOLD + 1>;

inline Material count_material(const Piece* board, const Hand* hands) {
    Material m{};
    for (int s = 0; s < SQUARE_NB; ++s)
        if (PieceType pt = demote(type_of(board[s])); is_hand_piece(pt)) ++m[pt];
    for (unsigned pt = PAWN; pt <= GOLD; ++pt)
        m[pt] += hands[BLACK].count(PieceType(pt)) + hands[WHITE].count(PieceType(pt));
    return m;
}

// The pieces of a complete set, kings apart: what a real game holds.
constexpr uint32_t piece_set_count(PieceType pt) {
    constexpr std::array<uint8_t, GOLD + 1> SET = {0, 18, 4, 4, 4, 2, 2, 4};
    return SET[pt];
}

// The same from a board's bitboards: a promoted type counts as its base type.
inline Material count_material(const BitboardSet& bb, const Hand* hands) {
    Material m{};
    for (unsigned pt = PAWN; pt <= GOLD; ++pt) {
        PieceType t = PieceType(pt);
        m[pt] = uint32_t(bb.by_type[t].count() + (is_promotable(t) ? bb.by_type[promote(t)].count() : 0)) +
                hands[BLACK].count(t) + hands[WHITE].count(t);
    }
    return m;
}

// What every load refuses: a type with more pieces than a hand field counts.
// One side could capture them all and carry out of its field, and move
// generation is bounded only for positions within these counts.
inline std::optional<SfenError> material_error(const Material& m) {
    for (unsigned pt = PAWN; pt <= GOLD; ++pt)
        if (m[pt] > Hand::capacity(PieceType(pt)))
            return SfenError(SfenErrorKind::TOO_MANY_PIECES, ErrorArg::word("PieceType(" + std::to_string(pt) + ")"),
                             m[pt], Hand::capacity(PieceType(pt)));
    return std::nullopt;
}

// The same test from a state, square by square.
inline std::optional<SfenError> check_material(const PositionState& s) {
    return material_error(count_material(s.board.data(), s.hands.data()));
}

}  // namespace zelkor

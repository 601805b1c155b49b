#pragma once
// A start position as the record readers collect it from a diagram or from
// position lines: pieces by square and hand counts by type, both written by
// hand and so with no bound on a count. Turned into SFEN text, which the
// position load then checks.
#include <array>
#include <cstdint>
#include <string>

#include "types/color.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor {

struct BoardMap {
    std::array<Piece, SQUARE_NB> squares{};
    // Indexed by color, then by the hand piece type PAWN..GOLD.
    std::array<std::array<uint32_t, KING>, COLOR_NB> hands{};

    void add_to_hand(Color c, PieceType pt, uint32_t n = 1) {
        uint32_t& k = hands[c][pt];
        k = k + n < k ? UINT32_MAX : k + n;
    }
};

// "<board> <b|w> <hands> 1": ranks from 1 to 9, files from 9 to 1; the hands
// black first, each in the order FU KY KE GI KI KA HI (P L N S G B R), a
// count above one written before its letter, "-" for no hand piece at all.
std::string board_map_sfen(const BoardMap& map, Color side_to_move);

}  // namespace zelkor

#pragma once

#include <array>
#include <cstdint>

#include "types/color.h"
#include "types/hand.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor {

// A plain, editable snapshot of a position; nothing about it is checked.
struct PositionState {
    std::array<Hand, COLOR_NB> hands{};
    uint16_t ply = 1;
    std::array<Piece, SQUARE_NB> board{};
    Color side_to_move = BLACK;

    bool operator==(const PositionState&) const = default;
};

}  // namespace zelkor

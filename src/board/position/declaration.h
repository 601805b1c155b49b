#pragma once

#include <cstdint>
#include <optional>

#include "types/hand.h"
#include "types/piece.h"

namespace zelkor {

class Position;

// Entering-king rule codes held by a position:
//
//   0, 6   no declaration (0 is the state after every load)
//   1, 2   points, 31 for both colors
//   3, 4   points, 28 for black and 27 for white
//   5      try rule: the king steps onto the opponent king's starting square
//
// Codes 2 and 4 move white's threshold with the material in play (a full set
// weighs 56), so that a handicap giver needs fewer points. Other codes
// declare nothing.
enum EnteringKingRule : uint8_t {
    ENTERING_NONE = 0,
    ENTERING_POINTS_31 = 1,
    ENTERING_POINTS_31_ADJUSTED = 2,
    ENTERING_POINTS_28 = 3,
    ENTERING_POINTS_28_ADJUSTED = 4,
    ENTERING_TRY = 5,
    ENTERING_NONE_EXPLICIT = 6,
};

struct EnteringThresholds {
    uint32_t black;
    uint32_t white;

    bool operator==(const EnteringThresholds&) const = default;
};

// Material in play: 1 per piece on the board or in a hand, 5 per bishop, rook,
// horse or dragon; 56 for a full set.
uint32_t entering_material(const Piece* board, const Hand* hands);

// The point thresholds of a point rule for this board and hands; nothing for
// the codes that count no points, which keep the thresholds they find.
std::optional<EnteringThresholds> entering_thresholds(uint8_t rule, const Piece* board, const Hand* hands);

// Puts a rule in force on pos, with the thresholds it sets.
void load_entering_king_rule(Position& pos, uint8_t rule);

// Whether the side to move may declare a win under the rule in force.
bool can_declare_win(const Position& pos);

}  // namespace zelkor

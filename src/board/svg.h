#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "types/hand.h"
#include "types/moves.h"
#include "types/piece.h"

namespace zelkor {

// A rendered board, as the Svg class of the Python module holds it.
struct SvgImage {
    std::string document;
};

// A last move the renderer accepts: not the none move, not a special move,
// and decodable (squares on the board, a drop of a hand piece type).
constexpr bool svg_last_move_ok(uint32_t m) { return is_valid_board_move(m); }

// The board as a self-contained SVG document: 81 board codes (codes that name
// no piece are skipped), both hands, and the squares of last_move highlighted.
// last_move must pass svg_last_move_ok and scale must be positive.
std::string render_svg(const Piece* board, const Hand* hands, std::optional<Move32> last_move, float scale);

}  // namespace zelkor

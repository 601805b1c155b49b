// Moves that come from outside: completing a 16-bit move from the board, and
// the undo that checks there is a move to undo.
#include "board/position/position.h"

namespace zelkor {

Move32 Position::move32_from_move(Move m) const {
    if (is_special(m)) return Move32(m);
    Square to = to_sq(m);
    if (to >= SQUARE_NB) return Move32(0);
    if (is_drop(m)) {
        PieceType pt = drop_type(m);
        return is_hand_piece(pt) ? make_drop32(side_to_move_, pt, to) : Move32(0);
    }
    Square from = from_sq(m);
    if (from >= SQUARE_NB) return Move32(0);
    Piece pc = board_[from];
    if (pc == NO_PIECE || color_of(pc) != side_to_move_) return Move32(0);
    if (!is_promotion(m)) return make_move32(from, to, pc);
    return is_promotable(type_of(pc)) ? make_promotion32(from, to, pc) : Move32(0);
}

std::optional<MoveError> Position::undo_move32(Move32 m) {
    if (states_.depth() == 0) return MoveError(MoveErrorKind::STACK_UNDERFLOW);
    // The side that made m is the one not to move now.
    side_to_move_ == WHITE ? undo_move32_unchecked<BLACK>(m) : undo_move32_unchecked<WHITE>(m);
    return std::nullopt;
}

}  // namespace zelkor

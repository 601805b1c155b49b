// The undo that checks there is a move to undo.
#include "board/position/position.h"

namespace zelkor {

std::optional<MoveError> Position::undo_move32(Move32 m) {
    if (states_.depth() == 0) return MoveError(MoveErrorKind::STACK_UNDERFLOW);
    undo_move32_unchecked_for(m);
    return std::nullopt;
}

}  // namespace zelkor

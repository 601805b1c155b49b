#pragma once
// validate() as Board and PositionState answer it.
#include "binding.h"
#include "board/position/validation.h"

namespace zelkor::py {

// None for a valid position, else ValueError with the first issue's text.
PyObject* first_issue(const Piece* board, const Hand* hands, Color side_to_move);

}  // namespace zelkor::py

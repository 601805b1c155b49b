/*
 * Wraps the raw move value as hexadecimal text in the refusal.
 */
#include "book/book_key.h"

#include "book/book_text.h"

namespace zelkor {

BookError not_a_board_move(Move m) { return BookError(BookErrorKind::NOT_A_BOARD_MOVE, ErrorArg::word(hex_text(m))); }

}  // namespace zelkor

/*
 * Works out both keys from scratch: piece-square keys XORed with white's side key, and the two
 * hand keys summed separately.
 */
#include "board/position/position.h"

namespace zelkor {

std::pair<uint64_t, uint64_t> Position::compute_keys() const {
    uint64_t board_key = side_to_move_ == WHITE ? ZOBRIST.side_key : 0;
    for (int s = 0; s < SQUARE_NB; ++s) board_key ^= psq_key(board_[s], Square(s));
    return {board_key, zelkor::hand_key(BLACK, hands_[BLACK]) + zelkor::hand_key(WHITE, hands_[WHITE])};
}

}  // namespace zelkor

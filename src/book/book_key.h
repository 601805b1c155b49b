#pragma once

#include <cstdint>
#include <optional>

#include "board/position/position.h"
#include "book/book_error.h"

namespace zelkor {

// A book key as the Python side sees it: 128 bits in two halves. Every key
// the library makes has high = 0 and low = the position key; books store and
// compare the low half alone.
struct BookKey {
    uint64_t low = 0;
    uint64_t high = 0;
};

inline BookKey book_key_from_position(const Position& pos) { return {pos.key(), 0}; }

BookError not_a_board_move(Move m);

// The book key of the position m would lead to, from the position's keys and
// board alone: nothing is applied and legality is not checked, so for a
// pseudo-legal move it is the key the position would have after the move.
// The move must be decodable as a board move (its squares and dropped type
// index the board and the key tables); anything else is refused.
inline std::optional<BookError> book_key_after(const Position& pos, Move m, BookKey& out) {
    if (!is_valid_board_move(m)) return not_a_board_move(m);
    Color us = pos.side_to_move();
    Square to = to_sq(m);
    uint64_t board = pos.board_key() ^ ZOBRIST.side_key;
    uint64_t hand = pos.hand_key();
    if (is_drop(m)) {
        board ^= psq_key(make_piece(us, drop_type(m)), to);
        hand -= hand_piece_key(us, drop_type(m));
    } else {
        Square from = from_sq(m);
        Piece moved = pos.piece_on(from);
        Piece captured = pos.piece_on(to);
        // An empty square's key is zero; a captured king goes to no hand.
        board ^= psq_key(captured, to);
        if (PieceType base = demote(type_of(captured)); is_hand_piece(base)) hand += hand_piece_key(us, base);
        Piece placed = is_promotion(m) ? promote(moved) : moved;
        board ^= psq_key(moved, from) ^ psq_key(placed, to);
    }
    out = {board ^ hand, 0};
    return std::nullopt;
}

}  // namespace zelkor

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "types/moves.h"

namespace zelkor {

// One candidate move of a book position, laid out as a book file stores it
// (6 bytes, little-endian, no padding), so that moves are copied between a
// file image and memory in one block:
//
//   byte 0..1   2..3        4..5
//        mv     score i16   depth u16
struct BookMove {
    Move mv;
    int16_t score;
    uint16_t depth;

    bool operator==(const BookMove&) const = default;
};
static_assert(sizeof(BookMove) == 6 && alignof(BookMove) == 2);
static_assert(offsetof(BookMove, score) == 2 && offsetof(BookMove, depth) == 4);

// A book move and the key it is filed under.
struct KeyedMove {
    uint64_t key;
    BookMove move;
};

// An entry handed out by a lookup: the key and a copy of its moves, in the
// order the book stores them.
struct BookEntry {
    uint64_t key;
    std::vector<BookMove> moves;

    bool operator==(const BookEntry&) const = default;
};

// Best first: higher score, then greater depth, then the smaller move value.
// Moves equal in all three keep their order when sorted stably.
constexpr bool better_book_move(const BookMove& a, const BookMove& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.depth != b.depth) return a.depth > b.depth;
    return a.mv < b.mv;
}

}  // namespace zelkor

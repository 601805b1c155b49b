#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "board/position/position.h"
#include "book/book_error.h"
#include "book/memory_book.h"
#include "book/static_book.h"
#include "records/record.h"

namespace zelkor {

// Fills a memory book from single moves and from game records, and hands the
// book out. A record's every move, main line and variations alike, is filed
// under the key of the position before it.
class BookBuilder {
public:
    explicit BookBuilder(uint32_t move_limit = MemoryBook::MOVE_LIMIT) : book_(move_limit) {}

    // Fails only when the book is full.
    std::optional<BookError> insert(uint64_t key, BookMove m) { return book_.insert_move(key, m); }

    // Adds one book move per move of the record, scored by its engine
    // information where it has an eval or a depth and by the defaults where
    // not. A record is added whole or not at all: an illegal move, a bad
    // start position or a full book leaves the builder as it was.
    std::optional<BookError> extend_from_game_record(const GameRecord& record, int16_t default_score,
                                                     uint16_t default_depth);

    // Hands out everything collected, moves in insertion order, and starts
    // afresh.
    MemoryBook into_memory();
    // The static book of everything collected, each key's moves best first
    // (better_book_move), and starts afresh.
    StaticBook build_static();

    const MemoryBook& book() const { return book_; }

private:
    // A node whose children are being visited: the moves played to reach it
    // and the last of them (0 for the root and for a terminal, which the walk
    // passes through without playing anything).
    struct Frame {
        ChildIds::iterator next;
        uint32_t ply;
        Move32 played;
    };

    // Walks the record into pending_; the book is not touched.
    std::optional<BookError> collect(const GameRecord& record, int16_t default_score, uint16_t default_depth);

    MemoryBook book_;
    // The walk's working state, kept between records so that their memory is reused.
    Position pos_;
    std::vector<Frame> stack_;
    std::vector<KeyedMove> pending_;
};

}  // namespace zelkor

#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "board/position/position.h"
#include "book/book_error.h"
#include "book/memory_book.h"
#include "book/static_book.h"
#include "common/default_init_vector.h"
#include "records/record.h"

namespace zelkor {

// Collects book moves from single insertions and from game records, and
// hands them out as a memory book or a static book. A record's every move,
// main line and variations alike, is filed under the key of the position
// before it.
//
// The moves are kept as one log in insertion order, so that a record costs
// its walk and an append: keys are grouped only when the book is handed out,
// by hashing into a memory book or by sorting into a static one.
class BookBuilder {
public:
    explicit BookBuilder(uint32_t move_limit = MemoryBook::MOVE_LIMIT) : move_limit_(move_limit) {}

    // Fails only when the book is full.
    std::optional<BookError> insert(uint64_t key, BookMove m);

    // Adds one book move per move of the record, scored by its engine
    // information where it has an eval or a depth and by the defaults where
    // not. A record is added whole or not at all: an illegal move (named by
    // its node and its ply, the moves played to reach it), a bad start
    // position or a full book leaves the builder as it was.
    std::optional<BookError> extend_from_game_record(const GameRecord& record, int16_t default_score,
                                                     uint16_t default_depth);

    // Hands out everything collected, each key's moves in insertion order,
    // and starts afresh.
    MemoryBook into_memory();
    // The static book of everything collected, each key's moves best first
    // (better_book_move), and starts afresh.
    StaticBook build_static();

    size_t move_count() const { return moves_.size(); }

private:
    // A node whose children are being visited: the moves played to reach it
    // and the last of them (0 for the root and for a terminal, which the walk
    // passes through without playing anything).
    struct Frame {
        ChildIds::iterator next;
        uint32_t ply;
        Move32 played;
    };

    // Walks the record, appending its moves to the log.
    std::optional<BookError> collect(const GameRecord& record, int16_t default_score, uint16_t default_depth);

    DefaultInitVector<KeyedMove> moves_;
    uint32_t move_limit_;
    // The walk's working state, kept between records so that its memory is reused.
    Position pos_;
    std::vector<Frame> stack_;
};

}  // namespace zelkor

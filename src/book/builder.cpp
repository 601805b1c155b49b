/*
 * Gathers single insertions and game records into one flat log of keyed moves, then turns the log
 * into a book. A record is walked depth first with an explicit stack and one shared position:
 * moves are applied on the way down and undone when their frame is popped. The log's earlier
 * length is the rollback point if a record fails.
 */
#include "book/builder.h"

namespace zelkor {

namespace {

BookMove book_move_of(const MoveRecord& m, int16_t default_score, uint16_t default_depth) {
    // Score and depth fall back separately: an eval of 50 without a depth gives score 50 and the
    // default depth.
    std::optional<MoveEngineInfo> info = m.engine_info();
    return {m.move(), info && info->eval ? info->eval->value : default_score,
            info && info->depth ? *info->depth : default_depth};
}

}  // namespace

std::optional<BookError> BookBuilder::collect(const GameRecord& record, int16_t default_score,
                                              uint16_t default_depth) {
    // A walk that stopped at an illegal move leaves its frames and a half-played position behind,
    // so both are reset here.
    stack_.clear();
    if (auto e = pos_.set_sfen(record.init_position_sfen()))
        return BookError(BookErrorKind::INVALID_INIT_SFEN, ErrorArg::word(e->debug()));
    stack_.push_back({record.children(GameRecord::root_node_id()).begin(), 0, Move32{}});
    while (!stack_.empty()) {
        Frame& top = stack_.back();
        if (*top.next == NO_NODE) {
            if (top.played) pos_.undo_move32(top.played);
            stack_.pop_back();
            continue;
        }
        // Advance before the push below, which may reallocate the stack and invalidate top; ply is
        // copied out for the same reason.
        const NodeId child = *top.next++;
        uint32_t ply = top.ply;
        Move32 played{};
        if (const MoveRecord* m = record.node_move(child)) {
            ++ply;
            played = pos_.move32_from_move(m->move());
            if (!pos_.is_legal_move32(played)) return BookError(BookErrorKind::ILLEGAL_RECORD_MOVE, child, ply);
            moves_.push_back({pos_.key(), book_move_of(*m, default_score, default_depth)});
            pos_.apply_move32(played);
        }
        stack_.push_back({record.children(child).begin(), ply, played});
    }
    return std::nullopt;
}

std::optional<BookError> BookBuilder::insert(uint64_t key, BookMove m) {
    if (moves_.size() >= move_limit_) return BookError(BookErrorKind::TOO_MANY_MOVES, move_limit_);
    moves_.push_back({key, m});
    return std::nullopt;
}

std::optional<BookError> BookBuilder::extend_from_game_record(const GameRecord& record, int16_t default_score,
                                                              uint16_t default_depth) {
    const size_t before = moves_.size();
    auto e = collect(record, default_score, default_depth);
    // Checked once after the walk, so the log may exceed the limit until it is cut back.
    if (!e && moves_.size() > move_limit_) e = BookError(BookErrorKind::TOO_MANY_MOVES, move_limit_);
    if (e) moves_.resize(before);
    return e;
}

MemoryBook BookBuilder::into_memory() {
    MemoryBook book(move_limit_);
    book.insert_moves(moves_);  // within the limit, so it cannot fail
    DefaultInitVector<KeyedMove>().swap(moves_);
    return book;
}

StaticBook BookBuilder::build_static() {
    StaticBook book = StaticBook::from_keyed_moves(moves_, StaticBook::MoveOrder::BEST_FIRST);
    DefaultInitVector<KeyedMove>().swap(moves_);
    return book;
}

}  // namespace zelkor

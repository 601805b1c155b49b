#pragma once
// A position that replays the moves of a record. Moves from outside take the
// checked road (legality, then apply). Every 200 applied moves the position
// drops its history, so a line of any length holds a bounded number of
// plies; nothing here looks back further than the position itself (no
// repetition verdict is read, so none is worked out), and dropping the
// history changes nothing else.
#include <cstdint>
#include <optional>
#include <string_view>

#include "board/position/position.h"

namespace zelkor {

class Replay {
public:
    static constexpr unsigned HISTORY_PLIES = 200;

    // Starts afresh from a start SFEN; the position is unchanged on an error.
    std::optional<SfenError> reset(std::string_view sfen) {
        plies_ = 0;
        return pos_.set_sfen(sfen);
    }

    Position& position() { return pos_; }
    const Position& position() const { return pos_; }

    // Applies m when it is legal; the move applied, with its piece, or
    // nothing when m is not legal (the position is then unchanged).
    std::optional<Move32> apply(Move m) {
        Move32 m32 = Move32(m);
        if (!pos_.apply_if_legal<false>(m32)) return std::nullopt;
        count_ply();
        return m32;
    }

    // For a move known to be legal, such as one taken from the legal list.
    void apply_legal(Move32 m32) {
        pos_.apply_move32_with_gives_check_for<false>(m32, gives_check(m32));
        count_ply();
    }

    // The position with its history dropped: a small copy to come back to.
    Position snapshot() {
        pos_.drop_history();
        plies_ = 0;
        return pos_;
    }
    void restore(Position snapshot) {
        pos_ = std::move(snapshot);
        plies_ = 0;
    }
    // Loads a position from its state, every cache computed afresh, as a
    // reader of the same position from bytes would.
    void load(const PositionState& state) {
        (void)pos_.set_position_state(state);  // taken from a position, so it loads
        plies_ = 0;
    }

private:
    // A move from off every line through the other king can only check
    // directly, which needs none of the pins the full test works out.
    bool gives_check(Move32 m32) const {
        const Color us = pos_.side_to_move();
        const Square king = pos_.king_square(~us);
        if (king == SQ_NONE) return false;
        if (!is_drop(m32) && (ROOK_EMPTY_ATTACKS[king] | BISHOP_EMPTY_ATTACKS[king]).test(from_sq(m32)))
            return pos_.gives_check(m32);
        return pos_.attacks_king_from(type_of(piece_after(m32)), us, to_sq(m32), king);
    }

    void count_ply() {
        if (++plies_ < HISTORY_PLIES) return;
        pos_.drop_history();
        plies_ = 0;
    }

    Position pos_;
    unsigned plies_ = 0;
};

}  // namespace zelkor

#pragma once
// A position that replays the moves of a record. Moves from outside take the
// checked road (legality, then apply); every 200 applied moves the position
// reloads its own state, which drops the history, so a line of any length
// holds a bounded number of plies. Nothing replayed here looks back further
// than the position itself (no repetition verdict is read).
#include <cstdint>

#include "board/position/position.h"

namespace zelkor {

class Replay {
public:
    static constexpr unsigned REBASE_PLIES = 200;

    Position& position() { return pos_; }
    const Position& position() const { return pos_; }

    // Applies m when it is legal; the move applied, with its piece, or
    // nothing when m is not legal (the position is then unchanged).
    std::optional<Move32> apply(Move m) {
        Move32 m32 = Move32(m);
        if (!pos_.apply_if_legal(m32)) return std::nullopt;
        count_ply();
        return m32;
    }

    // For a move known to be legal, such as one taken from the legal list.
    void apply_legal(Move32 m32) {
        pos_.apply_move32(m32);
        count_ply();
    }

    // Starts over from a position given as a state (a snapshot taken with
    // position().position_state()).
    void restore(const PositionState& state) {
        (void)pos_.set_position_state(state);  // it loaded once, so it loads again
        plies_ = 0;
    }

private:
    void count_ply() {
        if (++plies_ == REBASE_PLIES) restore(pos_.position_state());
    }

    Position pos_;
    unsigned plies_ = 0;
};

}  // namespace zelkor

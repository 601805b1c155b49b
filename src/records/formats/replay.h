#pragma once
// The working position of a record reader or writer. Every move from a
// record passes the legality test before it is applied, and the position is
// rebuilt from its own SFEN every 200 applied moves, so that its history
// stays bounded however long the record is.
#include <optional>
#include <string_view>

#include "board/position/position.h"

namespace zelkor {

class ReplayPosition {
public:
    static constexpr unsigned RELOAD_INTERVAL = 200;

    std::optional<SfenError> reset(std::string_view sfen) {
        since_reload_ = 0;
        return pos_.set_sfen(sfen);
    }

    const Position& position() const { return pos_; }
    Color side_to_move() const { return pos_.side_to_move(); }

    // Applies m when it is legal in the current position; false otherwise,
    // and nothing changes. A board move must move the side's own piece.
    bool play(Move m) {
        Move32 full = pos_.move32_from_move(m);
        if (is_special(m) || full == Move32(0) || !pos_.apply_if_legal(full)) return false;
        if (++since_reload_ == RELOAD_INTERVAL) {
            since_reload_ = 0;
            [[maybe_unused]] auto reloaded = pos_.set_sfen(pos_.sfen());
            assert(!reloaded);
        }
        return true;
    }

private:
    Position pos_;
    unsigned since_reload_ = 0;
};

}  // namespace zelkor

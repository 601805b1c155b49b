#pragma once

// Positions and squares named by text that the test itself supplies, so a
// rejected text is a failure of the test.
#include <string_view>

#include "board/position/position.h"
#include "check.h"

inline zelkor::Position load(std::string_view sfen) {
    zelkor::Position pos;
    CHECK(!pos.set_sfen(sfen));
    return pos;
}

inline zelkor::Square sq(std::string_view usi) {
    zelkor::Square s = zelkor::SQ_NONE;
    CHECK(!zelkor::parse_square(usi, s));
    return s;
}

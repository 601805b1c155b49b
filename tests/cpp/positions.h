#pragma once

// A position loaded from SFEN text that the test itself supplies, so a
// rejected text is a failure of the test.
#include <string_view>

#include "board/position/position.h"
#include "check.h"

inline zelkor::Position load(std::string_view sfen) {
    zelkor::Position pos;
    CHECK(!pos.set_sfen(sfen));
    return pos;
}

#pragma once

#include <optional>
#include <string_view>

#include "board/position/position.h"

namespace zelkor {

// The even-game start position.
Position hirate_position();

// Reads a USI `position` command ("[position] startpos|sfen ...|<sfen>
// [moves ...]") into `out`, applying each move after checking it. On failure
// `out` is unspecified.
std::optional<UsiPositionError> parse_usi_position_inner(std::string_view text, Position& out);

// The canonical text of a `position` command: "startpos" for the untouched
// even game (and for blank text), else the SFEN of the final position.
std::optional<UsiPositionError> normalize_usi_position(std::string_view text, std::string& out);

}  // namespace zelkor

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zelkor {

// Why a position cannot be written in 256 bits: the code has room for one
// king of each color and the 38 other pieces of a game, no more.
enum class PositionEncodeError : uint8_t { MISSING_KING, TOO_MANY_PIECES };

inline constexpr std::array<std::string_view, 2> POSITION_ENCODE_ERROR_TEXT = {
    "a king is missing",
    "more pieces than a game has",
};

constexpr std::string_view to_string(PositionEncodeError e) { return POSITION_ENCODE_ERROR_TEXT[size_t(e)]; }

}  // namespace zelkor

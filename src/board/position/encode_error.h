#pragma once

#include <cstdint>

#include "common/error.h"

namespace zelkor {

// Why a position cannot be written in 256 bits: the code has room for one
// king of each color and the 38 other pieces of a game, no more.
enum class PositionEncodeErrorKind : uint8_t { MISSING_KING, TOO_MANY_PIECES };

inline constexpr ErrorText POSITION_ENCODE_ERROR_TEXTS[] = {
    {"a king is missing", "MissingKing"},
    {"more pieces than a game has", "TooManyPieces"},
};
constexpr ErrorText error_text(PositionEncodeErrorKind k) { return POSITION_ENCODE_ERROR_TEXTS[size_t(k)]; }
using PositionEncodeError = Error<PositionEncodeErrorKind>;

}  // namespace zelkor

#pragma once

#include <cstdint>

#include "common/error.h"

namespace zelkor {

// Why a position cannot be written in 256 bits: the code has room for one
// king of each color and the 38 other pieces of a game, no more, and only for
// real pieces. UNCODED_PIECE carries the code and the square (USI) of the
// first square holding a code that names no piece.
enum class PositionEncodeErrorKind : uint8_t { MISSING_KING, TOO_MANY_PIECES, UNCODED_PIECE };

inline constexpr ErrorText POSITION_ENCODE_ERROR_TEXTS[] = {
    {"a king is missing", "MissingKing"},
    {"more pieces than a game has", "TooManyPieces"},
    {"piece code {} on square {} names no piece", "UncodedPiece { piece: {}, square: {} }"},
};
constexpr ErrorText error_text(PositionEncodeErrorKind k) { return POSITION_ENCODE_ERROR_TEXTS[size_t(k)]; }
using PositionEncodeError = Error<PositionEncodeErrorKind>;

}  // namespace zelkor

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/error.h"
#include "board/position/bit_stream.h"
#include "board/position/encode_error.h"
#include "board/position/position.h"

namespace zelkor {

// PackedSfen: the second 32-byte position code, in the frame of
// position_code.h. A piece is a kind code, then a promoted bit p (left out
// for gold), then a color bit c (1 for white); bit sequences in stream order:
//
//   kind    empty 0  pawn 10  lance 1100  knight 1101  silver 1110
//           gold 11110  bishop 111110  rook 111111
//   board   kind p c (empty: the single 0)
//   hand    kind without its leading 1, p = 0, c
//   box     the hand code with p = 1 and c = 0; gold, which has no p, takes
//           the white promoted silver 11011
//
// Both trees are complete; a hand code with p = 1 is a box piece. King
// fields 81..127 stand for an absent king.
enum class PackedSfenErrorKind : uint8_t { INVALID_CURSOR, INVALID_PIECE_CODE };

// Both forms are the variant name.
inline constexpr ErrorText PACKED_SFEN_ERROR_TEXTS[] = {
    {"InvalidCursor", "InvalidCursor"},
    {"InvalidPieceCode", "InvalidPieceCode"},
};
constexpr ErrorText error_text(PackedSfenErrorKind k) { return PACKED_SFEN_ERROR_TEXTS[size_t(k)]; }
using PackedSfenError = Error<PackedSfenErrorKind>;

// Writes `out`; on failure `out` holds no meaningful bytes.
std::optional<PositionEncodeError> to_packed_sfen(const Position& pos, PositionBytes& out);

// Replaces the position by the one `psfen` (32 bytes) encodes, at move number
// game_ply, with a fresh history; on failure the position is untouched.
std::optional<PackedSfenError> set_packed_sfen(Position& pos, const uint8_t* psfen, uint16_t game_ply);

}  // namespace zelkor

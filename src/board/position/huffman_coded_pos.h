#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/error.h"
#include "board/position/bit_stream.h"
#include "board/position/encode_error.h"
#include "board/position/position.h"

namespace zelkor {

// HuffmanCodedPos: a position without its move number in 32 bytes, in the
// frame of position_code.h with these codes (bit sequences in stream order):
//
//   board   empty 0        pawn 10cp        lance 1100cp     knight 1110cp
//           silver 1101cp  gold 11110c      bishop 111110cp  rook 111111cp
//           (c: 1 for white; p: 1 for promoted)
//   hand    pawn 00c  lance 1000c  knight 1100c  silver 1010c  gold 1110c
//           bishop 111110c  rook 111111c
//   box     pawn 010  lance 10010  knight 11010  silver 10110  gold 10111
//           bishop 1111000  rook 1111010
//
// The hand and box codes leave out 011, 10011, 11011, 1111001 and 1111011.
enum class HuffmanCodedPosErrorKind : uint8_t { INVALID_CURSOR, INVALID_PIECE_CODE, INVALID_KING_SQUARE };

// INVALID_KING_SQUARE carries the 7-bit value read.
inline constexpr ErrorText HUFFMAN_CODED_POS_ERROR_TEXTS[] = {
    {"invalid huffman cursor", "InvalidCursor"},
    {"invalid huffman piece code", "InvalidPieceCode"},
    {"invalid king square in HuffmanCodedPos: {}", "InvalidKingSquare({})"},
};
constexpr ErrorText error_text(HuffmanCodedPosErrorKind k) { return HUFFMAN_CODED_POS_ERROR_TEXTS[size_t(k)]; }
using HuffmanCodedPosError = Error<HuffmanCodedPosErrorKind>;

// Writes `out`; on failure `out` holds no meaningful bytes.
std::optional<PositionEncodeError> to_huffman_coded_pos(const Position& pos, PositionBytes& out);

// Replaces the position by the one `hcp` (32 bytes) encodes, at move number
// game_ply, with a fresh history; on failure the position is untouched.
std::optional<HuffmanCodedPosError> set_huffman_coded_pos(Position& pos, const uint8_t* hcp, uint16_t game_ply);

}  // namespace zelkor

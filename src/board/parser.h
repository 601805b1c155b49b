#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/position_state.h"
#include "common/error.h"
#include "types/color.h"
#include "types/hand.h"
#include "types/piece.h"

namespace zelkor {

enum class SfenErrorKind : uint8_t {
    MISSING_FIELD,
    INVALID_PIECE,
    INVALID_SQUARE,
    INVALID_HAND_COUNT,
    INVALID_TURN,
    INVALID_PLY,
    TRAILING_TOKEN,
    INVALID_MOVE,
    TOO_MANY_PIECES,
};

// Arguments by kind: MISSING_FIELD the field's name (Placement, Turn, Hand,
// Ply); INVALID_PIECE and INVALID_TURN one character; INVALID_HAND_COUNT the
// piece type as PieceType(n) and the count; INVALID_PLY the IntParseError;
// TRAILING_TOKEN and INVALID_MOVE a text; TOO_MANY_PIECES, refused when a
// position is loaded, the piece type as PieceType(n), its count on the board
// and in both hands, and what a hand field holds.
inline constexpr ErrorText SFEN_ERROR_TEXTS[] = {
    {"missing field: {}", "MissingField({})"},
    {"invalid piece: '{}'", "InvalidPiece('{}')"},
    {"invalid square", "InvalidSquare"},
    {"invalid hand count for {}: {}", "InvalidHandCount { piece: {}, count: {} }"},
    {"invalid turn: '{}'", "InvalidTurn('{}')"},
    {"invalid ply: {}", "InvalidPly({})"},
    {"trailing token: '{}'", "TrailingToken({})"},
    {"invalid move in sequence: '{}'", "InvalidMove({})"},
    {"too many pieces of {}: {} (a hand holds at most {})", "TooManyPieces { piece: {}, count: {}, limit: {} }"},
};
constexpr ErrorText error_text(SfenErrorKind k) { return SFEN_ERROR_TEXTS[size_t(k)]; }
using SfenError = Error<SfenErrorKind>;

// Reads SFEN text; on failure `out` is left untouched. A missing ply reads
// as 0.
std::optional<SfenError> parse_sfen(std::string_view text, PositionState& out);

// SFEN of a board, hands and side; the ply is appended when given.
std::string generate_sfen(const Piece* board, const Hand* hands, Color side_to_move, std::optional<uint32_t> ply);

inline std::string generate_sfen(const PositionState& s, bool include_ply = true) {
    return generate_sfen(s.board.data(), s.hands.data(), s.side_to_move,
                         include_ply ? std::optional<uint32_t>(s.ply) : std::nullopt);
}

}  // namespace zelkor

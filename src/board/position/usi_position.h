#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/position/position.h"
#include "common/error.h"

namespace zelkor {

// Why a USI `position` command was rejected. Every message but the first two
// quotes the whole command; the SFEN kinds add the SFEN error, the move kinds
// name the move token first.
enum class UsiPositionErrorKind : uint8_t {
    EMPTY,
    NO_TOKENS,
    SFEN_TOO_SHORT,
    SFEN_INVALID,
    BARE_SFEN_TOO_SHORT,
    BARE_SFEN_INVALID,
    UNEXPECTED_TOKEN,
    UNREADABLE_MOVE,
    INVALID_MOVE_VALUE,
    ILLEGAL_MOVE,
};

inline constexpr ErrorText USI_POSITION_ERROR_TEXTS[] = {
    {"USI position string must not be empty", "Empty"},
    {"USI position string must contain tokens", "NoTokens"},
    {"invalid USI position (expected 'sfen <board> <turn> <hand> <ply>'): {}", "SfenTooShort({})"},
    {"invalid USI position SFEN: {} ({})", "InvalidSfen({}, {})"},
    {"invalid USI position token sequence: {}", "BareSfenTooShort({})"},
    {"invalid SFEN token: {} ({})", "InvalidBareSfen({}, {})"},
    {"unexpected token sequence in USI position: {}", "UnexpectedToken({})"},
    {"invalid move '{}' in USI position: {}", "UnreadableMove({}, {})"},
    {"invalid move value '{}' in USI position: {}", "InvalidMoveValue({}, {})"},
    {"illegal move '{}' in USI position: {}", "IllegalMove({}, {})"},
};
constexpr ErrorText error_text(UsiPositionErrorKind k) { return USI_POSITION_ERROR_TEXTS[size_t(k)]; }
using UsiPositionError = Error<UsiPositionErrorKind>;

// Reads a USI `position` command ("[position] startpos|sfen ...|<sfen>
// [moves ...]") into `out`, applying each move after checking it. On failure
// `out` is unspecified.
std::optional<UsiPositionError> parse_usi_position_inner(std::string_view text, Position& out);

// The canonical text of a `position` command: "startpos" for the untouched
// even game (and for blank text), else the SFEN of the final position.
std::optional<UsiPositionError> normalize_usi_position(std::string_view text, std::string& out);

}  // namespace zelkor

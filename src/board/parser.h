#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "types/color.h"
#include "types/hand.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor {

// A plain, editable snapshot of a position; nothing about it is checked.
struct PositionState {
    std::array<Hand, COLOR_NB> hands{};
    uint16_t ply = 1;
    std::array<Piece, SQUARE_NB> board{};
    Color side_to_move = BLACK;

    bool operator==(const PositionState&) const = default;
};

enum class SfenField : uint8_t { PLACEMENT, TURN, HAND, PLY };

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

enum class IntParseError : uint8_t { EMPTY, INVALID_DIGIT, POS_OVERFLOW };

// Why a SFEN text or a position was rejected. `text` holds the offending
// character (one UTF-8 character) or token, depending on the kind;
// TOO_MANY_PIECES, refused when a position is loaded, names the piece type
// and its count on the board and in both hands.
struct SfenError {
    explicit SfenError(SfenErrorKind k) : kind(k) {}

    SfenErrorKind kind;
    SfenField field = SfenField::PLACEMENT;
    IntParseError ply_error = IntParseError::EMPTY;
    PieceType piece = NO_PIECE_TYPE;
    uint64_t count = 0;  // saturates: the digits may run on for ever
    std::string text;

    bool operator==(const SfenError&) const = default;
};

// "missing field: Turn", "invalid piece: 'x'", ...
std::string to_string(const SfenError& e);

// Reads SFEN text; on failure `out` is left untouched. A missing ply reads
// as 0.
std::optional<SfenError> parse_sfen(std::string_view text, PositionState& out);

// SFEN of a board, hands and side; the ply is appended when given.
std::string generate_sfen(const Piece* board, const Hand* hands, Color side_to_move, std::optional<uint32_t> ply);

inline std::string generate_sfen(const PositionState& s, bool include_ply = true) {
    return generate_sfen(s.board.data(), s.hands.data(), s.side_to_move,
                         include_ply ? std::optional<uint32_t>(s.ply) : std::nullopt);
}

// Unicode white space, as the text readers split and trim at it.
bool is_unicode_space(char32_t c);
// Decodes one UTF-8 character at s[i] (the text is valid UTF-8) and returns
// its byte length.
int utf8_decode(std::string_view s, size_t i, char32_t& out);
std::string_view trim_unicode_space(std::string_view s);

// Takes the next field of `rest` delimited by runs of Unicode white space;
// false when none is left.
bool next_field(std::string_view& rest, std::string_view& field);

}  // namespace zelkor

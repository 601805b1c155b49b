#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "types/color.h"
#include "types/hand.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor {

enum class ValidationKind : uint8_t {
    NO_KING,
    TWO_KINGS,
    DOUBLE_PAWN,
    INVALID_HAND_COUNT,
    INVALID_PLACEMENT,
    TOO_MANY_PIECES,
    OPPONENT_IN_CHECK,
};

inline constexpr std::array<std::string_view, 7> VALIDATION_KIND_TEXT = {
    "NO_KING", "TWO_KINGS", "DOUBLE_PAWN", "INVALID_HAND_COUNT", "INVALID_PLACEMENT", "TOO_MANY_PIECES",
    "OPPONENT_IN_CHECK",
};

constexpr std::string_view to_string(ValidationKind k) { return VALIDATION_KIND_TEXT[size_t(k)]; }

// A structural fault of a position. The payload by kind:
//
//   NO_KING, TWO_KINGS    color
//   DOUBLE_PAWN           file (index 0..8), color
//   INVALID_HAND_COUNT    hand_piece (0 PAWN .. 5 ROOK, 6 GOLD: PieceType - 1), count
//   INVALID_PLACEMENT     square, piece_type
//   TOO_MANY_PIECES       piece_type (PAWN..GOLD), count on the board and in both hands
//   OPPONENT_IN_CHECK     color (the side not to move, whose king is attacked)
//
// Fields outside the payload stay at their defaults, so == compares kind and
// payload.
struct ValidationIssue {
    ValidationKind kind = ValidationKind::NO_KING;
    Color color = BLACK;
    uint8_t file = 0;
    uint8_t hand_piece = 0;
    Square square = SQ_11;
    PieceType piece_type = NO_PIECE_TYPE;
    uint32_t count = 0;

    static constexpr ValidationIssue no_king(Color c) { return {ValidationKind::NO_KING, c}; }
    static constexpr ValidationIssue two_kings(Color c) { return {ValidationKind::TWO_KINGS, c}; }
    static constexpr ValidationIssue double_pawn(int file, Color c) {
        return {ValidationKind::DOUBLE_PAWN, c, uint8_t(file)};
    }
    static constexpr ValidationIssue invalid_hand_count(PieceType pt, uint32_t n) {
        return {ValidationKind::INVALID_HAND_COUNT, BLACK, 0, uint8_t(pt - 1), SQ_11, NO_PIECE_TYPE, n};
    }
    static constexpr ValidationIssue invalid_placement(Square s, PieceType pt) {
        return {ValidationKind::INVALID_PLACEMENT, BLACK, 0, 0, s, pt};
    }
    static constexpr ValidationIssue too_many_pieces(PieceType pt, uint32_t n) {
        return {ValidationKind::TOO_MANY_PIECES, BLACK, 0, 0, SQ_11, pt, n};
    }
    static constexpr ValidationIssue opponent_in_check(Color c) { return {ValidationKind::OPPONENT_IN_CHECK, c}; }

    // The piece type of an INVALID_HAND_COUNT issue's hand piece.
    constexpr PieceType hand_piece_type() const { return PieceType(hand_piece + 1); }

    bool operator==(const ValidationIssue&) const = default;
};

// "Black king is missing", "White has double pawn on file File(4)", ...
std::string to_string(const ValidationIssue& issue);

// Every issue of a position, in report order, in a fixed array: at most one
// king issue per color, two doubled-pawn issues per file, seven hand issues
// per color, seven material issues, one issue per square and one check.
struct ValidationReport {
    static constexpr size_t CAPACITY = 2 + 2 * 9 + 2 * 7 + 7 + 81 + 1;

    ValidationIssue issues[CAPACITY];
    size_t count = 0;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const ValidationIssue& operator[](size_t i) const { return issues[i]; }
    const ValidationIssue* begin() const { return issues; }
    const ValidationIssue* end() const { return issues + count; }
    void push(const ValidationIssue& issue) { issues[count++] = issue; }

    bool operator==(const ValidationReport& other) const {
        return count == other.count && std::equal(begin(), end(), other.begin());
    }
};

// Every fault of 81 board codes, two hands and the side to move: kings,
// doubled pawns, hand counts, material beyond a complete set, placements
// square by square, then a king of the side not to move in check.
ValidationReport validate_all(const Piece* board, const Hand* hands, Color side_to_move);

// The first fault validate_all would report, except that a missing king is
// none: a mating problem may leave out the attacker's king.
std::optional<ValidationIssue> validate(const Piece* board, const Hand* hands, Color side_to_move);

}  // namespace zelkor

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/error.h"

namespace zelkor {

// Squares run file-major: file index * 9 + rank index, where file index 0 is
// USI file 1 and rank index 0 is rank a (black's promotion side).
enum Square : uint8_t {
    SQ_11 = 0,
    SQ_55 = 40,
    SQ_99 = 80,
    SQ_NONE = 81,
    SQUARE_NB = 81,
};

enum File : int8_t { FILE_1, FILE_2, FILE_3, FILE_4, FILE_5, FILE_6, FILE_7, FILE_8, FILE_9, FILE_NB };
enum Rank : int8_t { RANK_A, RANK_B, RANK_C, RANK_D, RANK_E, RANK_F, RANK_G, RANK_H, RANK_I, RANK_NB };

namespace detail {
constexpr std::array<int8_t, 82> make_coordinate_table(bool file) {
    std::array<int8_t, 82> t{};
    for (int s = 0; s < 81; ++s) t[s] = int8_t(file ? s / 9 : s % 9);
    t[81] = -1;
    return t;
}
}  // namespace detail

// -1 for SQ_NONE.
inline constexpr std::array<int8_t, 82> FILE_OF = detail::make_coordinate_table(true);
inline constexpr std::array<int8_t, 82> RANK_OF = detail::make_coordinate_table(false);

constexpr File file_of(Square s) { return File(FILE_OF[s]); }
constexpr Rank rank_of(Square s) { return Rank(RANK_OF[s]); }
constexpr Square make_square(int file, int rank) { return Square(file * 9 + rank); }

// Rotate the board 180 degrees.
constexpr Square flip_side(Square s) { return Square(80 - s); }
// Mirror across the 5-file.
constexpr Square mirror_file(Square s) { return Square((s % 9) * 2 - s + 72); }

// Two characters for a board square, "NONE" for 81, "INVALID" above.
struct SquareText {
    char buf[8];
    uint8_t len;
    constexpr std::string_view view() const { return {buf, len}; }
};

constexpr SquareText square_usi(unsigned s) {
    SquareText t{};
    if (s < SQUARE_NB) {
        t.buf[0] = char('1' + s / 9);
        t.buf[1] = char('a' + s % 9);
        t.len = 2;
    } else {
        std::string_view w = s == SQ_NONE ? "NONE" : "INVALID";
        for (char c : w) t.buf[t.len++] = c;
    }
    return t;
}

// Checked in this order: the length, then each character. BAD_LENGTH
// carries the whole text, the others the offending character.
enum class SquareParseErrorKind : uint8_t { BAD_LENGTH, BAD_FILE, BAD_RANK };

inline constexpr ErrorText SQUARE_PARSE_ERROR_TEXTS[] = {
    {"invalid square string: {}", "BadLength({})"},
    {"invalid file character: {}", "BadFile('{}')"},
    {"invalid rank character: {}", "BadRank('{}')"},
};
constexpr ErrorText error_text(SquareParseErrorKind k) { return SQUARE_PARSE_ERROR_TEXTS[size_t(k)]; }
using SquareParseError = Error<SquareParseErrorKind>;

// Byte-exact: "NONE" or a digit 1..9 and a letter a..i; on failure `out` is
// untouched.
inline std::optional<SquareParseError> parse_square(std::string_view s, Square& out) {
    using K = SquareParseErrorKind;
    if (s == "NONE") {
        out = SQ_NONE;
        return std::nullopt;
    }
    // A lone two-byte UTF-8 character is two bytes long but no square text.
    if (s.size() != 2 || (unsigned char)s[0] >= 0x80) return SquareParseError(K::BAD_LENGTH, s);
    if (s[0] < '1' || s[0] > '9') return SquareParseError(K::BAD_FILE, ErrorArg::character(s.substr(0, 1)));
    if (s[1] < 'a' || s[1] > 'i') return SquareParseError(K::BAD_RANK, ErrorArg::character(s.substr(1, 1)));
    out = make_square(s[0] - '1', s[1] - 'a');
    return std::nullopt;
}

// Board-square form only: the two characters of a move's square.
constexpr bool parse_board_square(char f, char r, Square& out) {
    if (f < '1' || f > '9' || r < 'a' || r > 'i') return false;
    out = make_square(f - '1', r - 'a');
    return true;
}

}  // namespace zelkor

#pragma once

#include <array>
#include <cstdint>
#include <string_view>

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
constexpr bool is_on_board(unsigned s) { return s < SQUARE_NB; }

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

enum class SquareParseError : uint8_t { OK, BAD_LENGTH, BAD_FILE, BAD_RANK };

struct SquareParse {
    Square square;
    SquareParseError error;
};

// Byte-exact: "NONE" or a digit 1..9 and a letter a..i.
constexpr SquareParse parse_square(std::string_view s) {
    if (s == "NONE") return {SQ_NONE, SquareParseError::OK};
    // A lone two-byte UTF-8 character is two bytes long but no square text.
    if (s.size() != 2 || (unsigned char)s[0] >= 0x80) return {SQ_NONE, SquareParseError::BAD_LENGTH};
    if (s[0] < '1' || s[0] > '9') return {SQ_NONE, SquareParseError::BAD_FILE};
    if (s[1] < 'a' || s[1] > 'i') return {SQ_NONE, SquareParseError::BAD_RANK};
    return {make_square(s[0] - '1', s[1] - 'a'), SquareParseError::OK};
}

// Board-square form only: the two characters of a move's square.
constexpr bool parse_board_square(char f, char r, Square& out) {
    if (f < '1' || f > '9' || r < 'a' || r > 'i') return false;
    out = make_square(f - '1', r - 'a');
    return true;
}

}  // namespace zelkor

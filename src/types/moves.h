#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "piece.h"
#include "square.h"

namespace zelkor {

// A move, independent of any position:
//
//   bit 15     14     13 .. 7                           6 .. 0
//       promo  drop   from square, or dropped type      to square
//
// Special values share the layout but are no board moves.
enum Move : uint16_t {
    MOVE_NONE = 0,
    MOVE_NULL = 129,
    MOVE_RESIGN = 258,
    MOVE_WIN = 387,
    MOVE_END = 516,
};

// A Move plus the piece that stands on the destination after it:
//
//   bit 31 .. 21   20 .. 16              15 .. 0
//       zero       piece after the move  Move
enum Move32 : uint32_t {};

enum class MoveType : uint8_t { NORMAL = 0, PROMOTION = 1, DROP = 2 };

constexpr uint16_t MOVE_DROP_FLAG = 0x4000;
constexpr uint16_t MOVE_PROMOTION_FLAG = 0x8000;

constexpr Square to_sq(uint32_t m) { return Square(m & 0x7F); }
constexpr Square from_sq(uint32_t m) { return Square((m >> 7) & 0x7F); }
constexpr PieceType drop_type(uint32_t m) { return PieceType((m >> 7) & 0x7F); }
constexpr bool is_drop(uint32_t m) { return m & MOVE_DROP_FLAG; }
constexpr bool is_promotion(uint32_t m) { return m & MOVE_PROMOTION_FLAG; }
constexpr Piece piece_after(Move32 m) { return Piece((m >> 16) & 0x1F); }
constexpr Move move16(Move32 m) { return Move(m & 0xFFFF); }

constexpr bool is_special(uint32_t m) {
    return m == MOVE_NONE || m == MOVE_NULL || m == MOVE_RESIGN || m == MOVE_WIN || m == MOVE_END;
}

constexpr MoveType move_type(uint32_t m) {
    bool promo = is_promotion(m), drop = is_drop(m);
    if (promo && !drop) return MoveType::PROMOTION;
    if (drop && !promo) return MoveType::DROP;
    return MoveType::NORMAL;
}

// Decodable as a board move; says nothing about legality.
constexpr bool is_valid_board_move(uint32_t m) {
    m &= 0xFFFF;
    if (is_special(m) || to_sq(m) >= SQUARE_NB) return false;
    return is_drop(m) ? is_hand_piece(drop_type(m)) : from_sq(m) < SQUARE_NB;
}

constexpr Move make_move(Square from, Square to) { return Move((from << 7) | to); }
constexpr Move make_promotion(Square from, Square to) { return Move((from << 7) | to | MOVE_PROMOTION_FLAG); }
constexpr Move make_drop(PieceType pt, Square to) { return Move((pt << 7) | to | MOVE_DROP_FLAG); }

constexpr Move32 make_move32(Square from, Square to, Piece p) {
    return Move32((from << 7) | to | ((p & 0x1F) << 16));
}
constexpr Move32 make_promotion32(Square from, Square to, Piece p) {
    return Move32((from << 7) | to | ((promote(p) & 0x1F) << 16) | MOVE_PROMOTION_FLAG);
}
constexpr Move32 make_drop32(Color c, PieceType pt, Square to) {
    return Move32((pt << 7) | to | MOVE_DROP_FLAG | (pt << 16) | (c << 20));
}

// Short texts built without allocation.
struct MoveText {
    char buf[8];
    uint8_t len;
    constexpr std::string_view view() const { return {buf, len}; }
    constexpr void append(std::string_view s) {
        for (char c : s) buf[len++] = c;
    }
};

namespace detail {
constexpr std::string_view DROP_LETTERS = "?PLNSBRG";
}  // namespace detail

// "7g7f", "2b3c+", "P*5e", the special words, or "" for anything undecodable.
constexpr MoveText move_to_usi(uint32_t m) {
    MoveText t{};
    m &= 0xFFFF;
    switch (m) {
    case MOVE_NONE: t.append("none"); return t;
    case MOVE_NULL: t.append("null"); return t;
    case MOVE_RESIGN: t.append("resign"); return t;
    case MOVE_WIN: t.append("win"); return t;
    case MOVE_END: return t;
    }
    Square to = to_sq(m);
    if (to >= SQUARE_NB) return t;
    if (is_drop(m)) {
        if (!is_hand_piece(drop_type(m))) return t;
        t.buf[t.len++] = detail::DROP_LETTERS[drop_type(m)];
        t.buf[t.len++] = '*';
    } else {
        if (from_sq(m) >= SQUARE_NB) return t;
        t.append(square_usi(from_sq(m)).view());
    }
    t.append(square_usi(to).view());
    if (!is_drop(m) && is_promotion(m)) t.buf[t.len++] = '+';
    return t;
}

// Reads USI move text; characters after a move's fourth are ignored unless
// the fifth is "+".
constexpr std::optional<Move> move_from_usi(std::string_view s) {
    if (s == "win") return MOVE_WIN;
    if (s == "resign") return MOVE_RESIGN;
    if (s == "null" || s == "0000") return MOVE_NULL;
    if (s == "none") return MOVE_NONE;
    // Character positions are what count, and any non-ASCII character fails
    // the square and letter checks below, so bytes serve as characters here
    // as long as the first four are ASCII.
    if (s.size() < 4) return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if ((unsigned char)s[i] >= 0x80) return std::nullopt;
    Square to;
    if (s[1] == '*') {
        size_t k = detail::DROP_LETTERS.find(s[0]);
        if (k == std::string_view::npos || k == 0) return std::nullopt;
        if (!parse_board_square(s[2], s[3], to)) return std::nullopt;
        return make_drop(PieceType(k), to);
    }
    Square from;
    if (!parse_board_square(s[0], s[1], from) || !parse_board_square(s[2], s[3], to)) return std::nullopt;
    if (s.size() > 4 && s[4] == '+') return make_promotion(from, to);
    return make_move(from, to);
}

}  // namespace zelkor

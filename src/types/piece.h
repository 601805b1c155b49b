#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "color.h"

namespace zelkor {

// Promoting adds 8; only PAWN..ROOK promote. GOLD_LIKE names the set of
// gold-movers in piece-type sets and never stands on a board.
enum PieceType : uint8_t {
    NO_PIECE_TYPE,
    PAWN, LANCE, KNIGHT, SILVER, BISHOP, ROOK, GOLD, KING,
    PRO_PAWN, PRO_LANCE, PRO_KNIGHT, PRO_SILVER, HORSE, DRAGON,
    GOLD_LIKE,
    PIECE_TYPE_NB = 16,
};

constexpr int PROMOTION_BIT = 8;

// A piece is color << 4 | type: black 1..14, white 17..30, 0 is the empty square.
enum Piece : uint8_t {
    NO_PIECE = 0,
    B_PAWN = 1, B_LANCE, B_KNIGHT, B_SILVER, B_BISHOP, B_ROOK, B_GOLD, B_KING,
    B_PRO_PAWN, B_PRO_LANCE, B_PRO_KNIGHT, B_PRO_SILVER, B_HORSE, B_DRAGON,
    W_PAWN = 17, W_LANCE, W_KNIGHT, W_SILVER, W_BISHOP, W_ROOK, W_GOLD, W_KING,
    W_PRO_PAWN, W_PRO_LANCE, W_PRO_KNIGHT, W_PRO_SILVER, W_HORSE, W_DRAGON,
    PIECE_NB = 32,
};

constexpr Piece make_piece(Color c, PieceType pt) { return Piece((c << 4) | pt); }
constexpr PieceType type_of(Piece p) { return PieceType(p & 15); }
constexpr Color color_of(Piece p) { return Color((p >> 4) & 1); }

// The types a hand can hold: the unpromoted non-king types.
constexpr bool is_hand_piece(unsigned pt) { return pt >= PAWN && pt <= GOLD; }
constexpr bool is_promotable(PieceType pt) { return pt >= PAWN && pt <= ROOK; }
constexpr bool is_promoted(PieceType pt) { return pt >= PRO_PAWN; }
constexpr PieceType promote(PieceType pt) { return is_promotable(pt) ? PieceType(pt | PROMOTION_BIT) : pt; }
constexpr PieceType demote(PieceType pt) { return pt >= PRO_PAWN && pt <= DRAGON ? PieceType(pt - PROMOTION_BIT) : pt; }
constexpr Piece promote(Piece p) { return is_promotable(type_of(p)) ? Piece(p + PROMOTION_BIT) : p; }
// The piece before promotion and its type; kings have no promotion bit to clear.
constexpr Piece unpromoted(Piece p) { return type_of(p) == KING ? p : Piece(p & ~PROMOTION_BIT); }
constexpr PieceType base_type(PieceType pt) { return pt == KING ? KING : PieceType(pt & ~PROMOTION_BIT); }


namespace detail {
constexpr std::array<std::string_view, PIECE_TYPE_NB> PIECE_TYPE_USI = {
    "?", "P", "L", "N", "S", "B", "R", "G", "K", "+P", "+L", "+N", "+S", "+B", "+R", "?",
};
constexpr std::array<std::string_view, PIECE_TYPE_NB> PIECE_USI_WHITE = {
    "?", "p", "l", "n", "s", "b", "r", "g", "k", "+p", "+l", "+n", "+s", "+b", "+r", "?",
};
}  // namespace detail

// USI letters of a piece type; "?" for anything that is not a real piece.
constexpr std::string_view piece_type_usi(unsigned pt) {
    return pt < PIECE_TYPE_NB ? detail::PIECE_TYPE_USI[pt] : std::string_view("?");
}

// USI form of a piece: a blank for the empty square, lower case for white.
constexpr std::string_view piece_usi(unsigned p) {
    if (p == NO_PIECE) return " ";
    return (p & 16) ? detail::PIECE_USI_WHITE[p & 15] : detail::PIECE_TYPE_USI[p & 15];
}

// Upper-case USI piece-type text only ("P", "+R", ...).
constexpr std::optional<PieceType> parse_piece_type(std::string_view s) {
    for (unsigned pt = PAWN; pt <= DRAGON; ++pt)
        if (detail::PIECE_TYPE_USI[pt] == s) return PieceType(pt);
    return std::nullopt;
}

}  // namespace zelkor

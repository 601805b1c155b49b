#pragma once

#include <array>
#include <cstdint>

#include "board/attack_tables.h"
#include "board/lookup.h"
#include "types/bitboard.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor {

// Whether one piece reaches one square, answered from the step between the
// squares alone: one table read for every kind of piece, where a bitboard of
// its attacks would first pick the kind's own table or slider. Kings reach
// nothing here: a king gives no check, and a king move is tested for the
// squares attacked around it anyway.

namespace detail {

// A square as file * 17 + rank: the difference of two codes names the step
// between the squares on its own, as ranks differ by less than 17.
constexpr std::array<uint8_t, SQUARE_NB> make_grid_codes() {
    std::array<uint8_t, SQUARE_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s) t[s] = uint8_t(s / 9 * 17 + s % 9);
    return t;
}

inline constexpr int REACH_ORIGIN = 8 * 17 + 8;

constexpr std::array<std::array<int, 2>, 4> ORTHOGONAL_LINES = {{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};
constexpr std::array<std::array<int, 2>, 4> DIAGONAL_LINES = {{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
constexpr std::array<std::array<int, 2>, 1> LANCE_LINE = {{{0, -1}}};

// Per grid difference plus REACH_ORIGIN: bit pc when piece pc reaches the
// square in one step, bit 32 + pc when it reaches it along a line with
// nothing between. Steps are black's; white's mirror them in rank. Kings
// have no bits.
constexpr std::array<uint64_t, 2 * REACH_ORIGIN + 1> make_reach_table() {
    std::array<uint64_t, 2 * REACH_ORIGIN + 1> t{};
    auto add = [&](PieceType pt, const auto& steps, bool line) {
        for (Color c : {BLACK, WHITE}) {
            int up = c == BLACK ? 1 : -1;
            for (auto [df, dr] : steps)
                for (int k = 1; k <= (line ? 8 : 1); ++k)
                    t[size_t(REACH_ORIGIN + k * (df * 17 + dr * up))] |= uint64_t(1) << (make_piece(c, pt) + (line ? 32 : 0));
        }
    };
    add(PAWN, PAWN_STEPS, false);
    add(LANCE, LANCE_LINE, true);
    add(KNIGHT, KNIGHT_STEPS, false);
    add(SILVER, SILVER_STEPS, false);
    add(BISHOP, DIAGONAL_LINES, true);
    add(ROOK, ORTHOGONAL_LINES, true);
    for (PieceType pt : {GOLD, PRO_PAWN, PRO_LANCE, PRO_KNIGHT, PRO_SILVER}) add(pt, GOLD_STEPS, false);
    add(HORSE, KING_STEPS, false);
    add(HORSE, DIAGONAL_LINES, true);
    add(DRAGON, KING_STEPS, false);
    add(DRAGON, ORTHOGONAL_LINES, true);
    return t;
}

}  // namespace detail

inline constexpr auto GRID_CODE = detail::make_grid_codes();
alignas(64) inline constexpr auto REACH_BY_STEP = detail::make_reach_table();

// Whether piece pc on `from` attacks `to` (two board squares) under the
// occupancy occ; false for NO_PIECE and kings.
inline bool reaches(Piece pc, Square from, Square to, const Bitboard& occ) {
    uint64_t r = REACH_BY_STEP[size_t(detail::REACH_ORIGIN + GRID_CODE[to] - GRID_CODE[from])] >> pc;
    if (r & 1) return true;
    return (r >> 32 & 1) && !(between_bb(from, to) & occ);
}

}  // namespace zelkor

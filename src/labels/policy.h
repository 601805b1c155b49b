#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "types/color.h"
#include "types/moves.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor {

// A policy label names a move as one class of a network's output, seen from
// the side to move (white's squares are rotated 180 degrees):
//
//   label = plane * 81 + destination square
//
//   plane  0 .. 9    board move in direction 0..9 (LABEL_STEP)
//         10 .. 19   the same directions, promoting
//         20 .. 26   drop of pawn, lance, knight, silver, bishop, rook, gold
//
//   directions, by the sign of the file and rank change (rank -1 = forward):
//     0 ( 0,-1)  1 (+,-)  2 (-,-)  3 (+, 0)  4 (-, 0)
//     5 ( 0,+)   6 (+,+)  7 (-,+)  8 knight (+1,-2)  9 knight (-1,-2)
constexpr int MOVE_LABEL_PLANE_NB = 27;
constexpr int MOVE_LABEL_COUNT = MOVE_LABEL_PLANE_NB * SQUARE_NB;
constexpr int COMPACT_MOVE_LABEL_COUNT = 1496;

constexpr int PROMOTION_PLANE_OFFSET = 10;
constexpr int DROP_PLANE_BASE = 20;

// The one step (file, rank) that leads in each direction; the validity rule
// walks back from the destination along it.
struct LabelStep {
    int8_t file, rank;
};
inline constexpr std::array<LabelStep, 10> LABEL_STEP = {{
    {0, -1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {1, 1}, {-1, 1}, {1, -2}, {-1, -2},
}};

namespace detail {

// Direction by (file delta + 8) * 17 + (rank delta + 8); -1 for a piece that
// stays where it is. A lookup keeps labelling free of sign branches.
constexpr std::array<int8_t, 17 * 17> make_label_direction() {
    auto sign = [](int x) { return (x > 0) - (x < 0); };
    std::array<int8_t, 17 * 17> t{};
    for (int df = -8; df <= 8; ++df)
        for (int dr = -8; dr <= 8; ++dr) {
            int d = -1;
            if (dr == -2 && (df == 1 || df == -1)) {
                d = df == 1 ? 8 : 9;
            } else if (df != 0 || dr != 0) {
                for (int k = 0; k < 8; ++k)
                    if (LABEL_STEP[k].file == sign(df) && LABEL_STEP[k].rank == sign(dr)) d = k;
            }
            t[(df + 8) * 17 + dr + 8] = int8_t(d);
        }
    return t;
}

}  // namespace detail

inline constexpr std::array<int8_t, 17 * 17> LABEL_DIRECTION = detail::make_label_direction();

struct MoveLabel {
    // Not checked for legality nor the promotion flag for plausibility; none
    // for special moves, undecodable fields and a move that stays in place.
    static constexpr std::optional<uint16_t> from_move(uint16_t move, Color turn) {
        if (!is_valid_board_move(move)) return std::nullopt;
        const unsigned to = turn == WHITE ? 80 - to_sq(move) : to_sq(move);
        if (is_drop(move)) return uint16_t((DROP_PLANE_BASE + drop_type(move) - 1) * SQUARE_NB + to);
        const unsigned from = turn == WHITE ? 80 - from_sq(move) : from_sq(move);
        const int df = FILE_OF[to] - FILE_OF[from], dr = RANK_OF[to] - RANK_OF[from];
        const int direction = LABEL_DIRECTION[(df + 8) * 17 + dr + 8];
        if (direction < 0) return std::nullopt;
        const int plane = direction + (is_promotion(move) ? PROMOTION_PLANE_OFFSET : 0);
        return uint16_t(plane * SQUARE_NB + to);
    }
};

namespace detail {

// Whether some piece could make the move on an otherwise empty board, with
// the promotion zone on ranks 0..2 of the mover's frame.
constexpr bool label_rule(int label) {
    const int plane = label / SQUARE_NB, to = label % SQUARE_NB;
    const int f = to / 9, r = to % 9;
    auto on_board = [](int file, int rank) { return file >= 0 && file < 9 && rank >= 0 && rank < 9; };
    if (plane >= DROP_PLANE_BASE) {
        const int pt = plane - DROP_PLANE_BASE + 1;
        return r >= (pt == PAWN || pt == LANCE ? 1 : pt == KNIGHT ? 2 : 0);
    }
    const bool promotes = plane >= PROMOTION_PLANE_OFFSET;
    const int direction = plane % PROMOTION_PLANE_OFFSET;
    const LabelStep step = LABEL_STEP[direction];
    if (direction >= 8) return on_board(f - step.file, r - step.rank) && (promotes ? r <= 2 : r >= 2);
    if (!promotes) return on_board(f - step.file, r - step.rank);
    for (int k = 1; k <= 8; ++k) {
        const int from_rank = r - k * step.rank;
        if (on_board(f - k * step.file, from_rank) && (from_rank <= 2 || r <= 2)) return true;
    }
    return false;
}

inline constexpr uint16_t NO_COMPACT_LABEL = 0xFFFF;

constexpr std::array<uint16_t, MOVE_LABEL_COUNT> make_label_to_compact() {
    std::array<uint16_t, MOVE_LABEL_COUNT> t{};
    uint16_t next = 0;
    for (int l = 0; l < MOVE_LABEL_COUNT; ++l) t[l] = label_rule(l) ? next++ : NO_COMPACT_LABEL;
    return t;
}

}  // namespace detail

// Compact labels number the structurally valid labels in ascending order.
inline constexpr std::array<uint16_t, MOVE_LABEL_COUNT> MOVE_LABEL_TO_COMPACT = detail::make_label_to_compact();

namespace detail {
constexpr std::array<uint16_t, COMPACT_MOVE_LABEL_COUNT> make_compact_to_label() {
    std::array<uint16_t, COMPACT_MOVE_LABEL_COUNT> t{};
    for (int l = 0; l < MOVE_LABEL_COUNT; ++l)
        if (MOVE_LABEL_TO_COMPACT[l] != NO_COMPACT_LABEL) t[MOVE_LABEL_TO_COMPACT[l]] = uint16_t(l);
    return t;
}
}  // namespace detail

inline constexpr std::array<uint16_t, COMPACT_MOVE_LABEL_COUNT> COMPACT_TO_MOVE_LABEL = detail::make_compact_to_label();

// The label must be below MOVE_LABEL_COUNT.
constexpr std::optional<uint16_t> move_label_to_compact(uint16_t label) {
    const uint16_t c = MOVE_LABEL_TO_COMPACT[label];
    return c == detail::NO_COMPACT_LABEL ? std::nullopt : std::optional<uint16_t>(c);
}

// The label must be below MOVE_LABEL_COUNT.
constexpr bool is_structurally_valid_move_label(uint16_t label) {
    return MOVE_LABEL_TO_COMPACT[label] != detail::NO_COMPACT_LABEL;
}

}  // namespace zelkor

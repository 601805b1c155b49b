/*
 * Builds tables giving the direction from one square to another and the set of squares strictly
 * between them. Each table is filled once, on first demand, under its own once_flag, and the
 * accessors at the end run the matching init before they read.
 */
#include "lookup.h"

#include <mutex>

namespace zelkor {

namespace detail {
// Index 81 is SQ_NONE. The builders write only 0 to 80, so its rows and columns keep their static
// zeros.
uint8_t direction_table[82][82];
uint16_t between_index[82][82];
Bitboard between_bbs[BETWEEN_BB_COUNT];
}  // namespace detail

namespace {

std::once_flag direction_once, between_once;

Direction compute_direction(int from, int to) {
    // Files grow to the left and ranks downward: from 0 to 20 both differences are 2, which is
    // DIR_LEFT_DOWN. Equal or unaligned squares fall through to DIR_NONE.
    int df = to / 9 - from / 9, dr = to % 9 - from % 9;
    if (df < 0 && dr < 0 && df == dr) return DIR_RIGHT_UP;
    if (df < 0 && dr == 0) return DIR_RIGHT;
    if (df < 0 && dr > 0 && -df == dr) return DIR_RIGHT_DOWN;
    if (df == 0 && dr < 0) return DIR_UP;
    if (df == 0 && dr > 0) return DIR_DOWN;
    if (df > 0 && dr < 0 && df == -dr) return DIR_LEFT_UP;
    if (df > 0 && dr == 0) return DIR_LEFT;
    if (df > 0 && dr > 0 && df == dr) return DIR_LEFT_DOWN;
    return DIR_NONE;
}

void build_direction_table() {
    for (int a = 0; a < SQUARE_NB; ++a)
        for (int b = 0; b < SQUARE_NB; ++b) detail::direction_table[a][b] = compute_direction(a, b);
}

// Distinct sets are numbered in the order of the pairs a < b, a then b
// ascending; set 0 is the empty set shared by every other pair.
void build_between_table() {
    int next = 1;
    for (int a = 0; a < SQUARE_NB; ++a)
        for (int b = a + 1; b < SQUARE_NB; ++b) {
            Direction d = compute_direction(a, b);
            if (d == DIR_NONE) continue;
            // A direction is a single bit, and its position selects the step. For 0 and 20 the
            // step is 10, so the set holds just square 10; alignment guarantees that the walk
            // lands on b.
            int step = DIRECTION_STEP[__builtin_ctz(d)];
            Bitboard between;
            for (int s = a + step; s != b; s += step) between.set(Square(s));
            // Adjacent squares use up no number and stay at index 0.
            if (between.is_empty()) continue;
            detail::between_bbs[next] = between;
            detail::between_index[a][b] = detail::between_index[b][a] = uint16_t(next++);
        }
}

}  // namespace

void init_direction_table() { std::call_once(direction_once, build_direction_table); }
void init_between_table() { std::call_once(between_once, build_between_table); }

Direction direction(Square from, Square to) {
    init_direction_table();
    return direction_of(from, to);
}

Bitboard between(Square a, Square b) {
    init_between_table();
    return between_bb(a, b);
}

uint16_t between_index(Square a, Square b) {
    init_between_table();
    return detail::between_index[a][b];
}

}  // namespace zelkor

#pragma once

#include <cstdint>

#include "attack_tables.h"
#include "types/bitboard.h"
#include "types/square.h"

namespace zelkor {

// The direction of one square as seen from another, named from black's side
// (up is toward rank a, right toward file 1).
enum Direction : uint8_t {
    DIR_NONE = 0,
    DIR_RIGHT_UP = 1,
    DIR_RIGHT = 2,
    DIR_RIGHT_DOWN = 4,
    DIR_UP = 8,
    DIR_DOWN = 16,
    DIR_LEFT_UP = 32,
    DIR_LEFT = 64,
    DIR_LEFT_DOWN = 128,
};

// The square step of each direction flag, indexed by the flag's bit number.
inline constexpr int8_t DIRECTION_STEP[8] = {-10, -9, -8, -1, 1, 8, 9, 10};

inline constexpr int BETWEEN_BB_COUNT = 785;

namespace detail {
// Built once by init_direction_table / init_between_table; read-only after.
extern uint8_t direction_table[82][82];
extern uint16_t between_index[82][82];
extern Bitboard between_bbs[BETWEEN_BB_COUNT];
}  // namespace detail

void init_direction_table();
void init_between_table();
inline void init_geometry() {
    init_direction_table();
    init_between_table();
}

// Unguarded lookups for the engine's hot paths: every Position constructor
// builds the tables first.
inline Direction direction_of(Square from, Square to) { return Direction(detail::direction_table[from][to]); }
inline Bitboard between_bb(Square a, Square b) { return detail::between_bbs[detail::between_index[a][b]]; }

// Guarded lookups for everyone else; squares may be 0..81.
Direction direction(Square from, Square to);
Bitboard between(Square a, Square b);
uint16_t between_index(Square a, Square b);

}  // namespace zelkor

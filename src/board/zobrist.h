#pragma once

#include <array>
#include <cstdint>

#include "types/color.h"
#include "types/hand.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor {

// The hash keys are part of the persistent format (book keys are stored in
// files), so they are generated at compile time from a fixed xorshift64*
// sequence and must never change. Outputs are numbered from 0 by generator
// call; every fourth output is used:
//
//   output 0                         side_key
//   output 8 + 4 * (81 * (p-1) + s)  psq[p][s]   p = 1..31, s = 0..80
//   output 10052 + 4 * (7 * c + t-1) hand[c][t]  c = 0..1,  t = 1..7
//
// psq[0][*], psq[*][81] and hand[*][0] stay zero, so an empty square, the
// none square and a non-hand type contribute nothing.
struct ZobristTable {
    std::array<std::array<uint64_t, 82>, PIECE_NB> psq{};
    std::array<std::array<uint64_t, 8>, COLOR_NB> hand{};
    uint64_t side_key = 0;
};

namespace detail {

constexpr ZobristTable make_zobrist() {
    ZobristTable z{};
    uint64_t state = 20151225;
    auto next = [&state] {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    };
    auto skip_to = [&next](int& index, int target) {
        uint64_t v = 0;
        while (index <= target) v = next(), ++index;
        return v;
    };
    int index = 0;
    z.side_key = skip_to(index, 0);
    for (int p = 1; p < PIECE_NB; ++p)
        for (int s = 0; s < SQUARE_NB; ++s) z.psq[p][s] = skip_to(index, 8 + 4 * (81 * (p - 1) + s));
    for (int c = 0; c < COLOR_NB; ++c)
        for (int t = 1; t <= 7; ++t) z.hand[c][t] = skip_to(index, 10052 + 4 * (7 * c + t - 1));
    return z;
}

}  // namespace detail

alignas(64) inline constexpr ZobristTable ZOBRIST = detail::make_zobrist();

inline constexpr uint64_t psq_key(Piece p, Square s) { return ZOBRIST.psq[p][s]; }
inline constexpr uint64_t hand_piece_key(Color c, PieceType pt) { return ZOBRIST.hand[c][pt]; }

// The additive hand key of one color's hand.
constexpr uint64_t hand_key(Color c, Hand h) {
    uint64_t k = 0;
    for (int t = PAWN; t <= GOLD; ++t) k += uint64_t(h.count(PieceType(t))) * ZOBRIST.hand[c][t];
    return k;
}

static_assert(ZOBRIST.side_key == 0x909d1e2758b29699ull);
static_assert(ZOBRIST.psq[31][80] == 0x377ce1d6dcf921e9ull);

}  // namespace zelkor

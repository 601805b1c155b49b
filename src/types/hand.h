#pragma once

#include <array>
#include <cstdint>

#include "piece.h"

namespace zelkor {

// The counts of the seven hand piece types packed into one word, so that
// adding or removing a piece is one addition and two hands compare as ints:
//
//   bit  28..30  27..26 24..25  22..23 20..21  19  16..18  15  12..14  11  8..10  5..7  0..4
//        GOLD    -      ROOK    -      BISHOP  -   SILVER  -   KNIGHT  -   LANCE  -     PAWN
//
// The gap bits stay zero in a valid hand. Arithmetic wraps without range
// checks: keeping counts in their fields is the caller's job.
namespace detail {
constexpr std::array<uint8_t, 7> HAND_SHIFT = {0, 8, 12, 16, 20, 24, 28};
constexpr std::array<uint8_t, 7> HAND_MASK = {0x1F, 0x7, 0x7, 0x7, 0x3, 0x3, 0x7};
}  // namespace detail

struct Hand {
    uint32_t value = 0;

    static constexpr uint32_t unit(PieceType pt) { return uint32_t(1) << detail::HAND_SHIFT[pt - 1]; }
    // The largest count the field of pt holds: 31 pawns, 7 lances, knights,
    // silvers or golds, 3 bishops or rooks.
    static constexpr uint32_t capacity(PieceType pt) { return detail::HAND_MASK[pt - 1]; }

    constexpr uint32_t count(PieceType pt) const {
        return (value >> detail::HAND_SHIFT[pt - 1]) & detail::HAND_MASK[pt - 1];
    }
    constexpr bool has(PieceType pt) const { return count(pt) != 0; }
    constexpr void add(PieceType pt, uint32_t n = 1) { value += n * unit(pt); }
    constexpr void sub(PieceType pt, uint32_t n = 1) { value -= n * unit(pt); }
    constexpr bool is_empty() const { return value == 0; }

    friend constexpr bool operator==(Hand a, Hand b) { return a.value == b.value; }
};

// Every count of `a` is at least the count in `b` (both valid hands): a field
// of `b` larger than in `a` borrows into the gap bit just above it.
constexpr bool hand_dominates(Hand a, Hand b) {
    constexpr uint32_t BORROW_BITS = 0x84488820u;
    return ((a.value - b.value) & BORROW_BITS) == 0;
}

}  // namespace zelkor

#pragma once

#include <bit>
#include <cstdint>

#include "square.h"

namespace zelkor {

// 81 squares in two words, split so that no file straddles them:
//
//   p[0] bit s      = square s       for s = 0..62  (files 1..7), bit 63 always 0
//   p[1] bit s - 63 = square s       for s = 63..80 (files 8, 9), bits 18..63 always 0
//
// Packed, the same set is the 81-bit number p[0] | p[1] << 63.
struct Bitboard {
    uint64_t p[2] = {0, 0};

    static constexpr uint64_t LOW_MASK = 0x7FFFFFFFFFFFFFFFull;
    static constexpr uint64_t HIGH_MASK = 0x3FFFFull;

    constexpr Bitboard() = default;
    constexpr Bitboard(uint64_t low, uint64_t high) : p{low, high} {}

    static constexpr int part_of(Square s) { return s >= 63; }
    // s for the low word, s - 63 for the high one: one add, no select.
    static constexpr int bit_of(Square s) { return (s + part_of(s)) & 63; }

    constexpr uint64_t low() const { return p[0]; }
    constexpr uint64_t high() const { return p[1]; }

    // A select rather than an index: a set held in registers need not go
    // through memory to be tested.
    constexpr bool test(Square s) const { return ((part_of(s) ? p[1] : p[0]) >> bit_of(s)) & 1; }
    constexpr void set(Square s) { p[part_of(s)] |= uint64_t(1) << bit_of(s); }
    constexpr void clear(Square s) { p[part_of(s)] &= ~(uint64_t(1) << bit_of(s)); }
    constexpr void toggle(Square s) { p[part_of(s)] ^= uint64_t(1) << bit_of(s); }

    constexpr bool is_empty() const { return (p[0] | p[1]) == 0; }
    constexpr explicit operator bool() const { return !is_empty(); }
    constexpr int count() const { return std::popcount(p[0]) + std::popcount(p[1]); }
    // More than one square: cheaper than count() > 1.
    constexpr bool more_than_one() const {
        return (p[0] & (p[0] - 1)) || (p[1] & (p[1] - 1)) || (p[0] && p[1]);
    }

    // The lowest square; the set must not be empty.
    constexpr Square lsb() const {
        return p[0] ? Square(std::countr_zero(p[0])) : Square(63 + std::countr_zero(p[1]));
    }
    // Calls f with each square of the set, lowest first.
    template <class F>
    constexpr void for_each_square(F f) const {
        for (uint64_t w = p[0]; w; w &= w - 1) f(Square(std::countr_zero(w)));
        for (uint64_t w = p[1]; w; w &= w - 1) f(Square(63 + std::countr_zero(w)));
    }
    // Removes and returns the lowest square; the set must not be empty.
    constexpr Square pop_lsb() {
        if (p[0]) {
            Square s = Square(std::countr_zero(p[0]));
            p[0] &= p[0] - 1;
            return s;
        }
        Square s = Square(63 + std::countr_zero(p[1]));
        p[1] &= p[1] - 1;
        return s;
    }

    constexpr Bitboard operator&(Bitboard b) const { return {p[0] & b.p[0], p[1] & b.p[1]}; }
    constexpr Bitboard operator|(Bitboard b) const { return {p[0] | b.p[0], p[1] | b.p[1]}; }
    constexpr Bitboard operator^(Bitboard b) const { return {p[0] ^ b.p[0], p[1] ^ b.p[1]}; }
    constexpr Bitboard operator~() const { return {~p[0] & LOW_MASK, ~p[1] & HIGH_MASK}; }
    constexpr Bitboard and_not(Bitboard b) const { return {p[0] & ~b.p[0], p[1] & ~b.p[1]}; }
    constexpr Bitboard& operator&=(Bitboard b) { p[0] &= b.p[0]; p[1] &= b.p[1]; return *this; }
    constexpr Bitboard& operator|=(Bitboard b) { p[0] |= b.p[0]; p[1] |= b.p[1]; return *this; }
    constexpr Bitboard& operator^=(Bitboard b) { p[0] ^= b.p[0]; p[1] ^= b.p[1]; return *this; }
    constexpr bool operator==(const Bitboard&) const = default;

    static constexpr Bitboard from_square(Square s) {
        Bitboard b;
        b.set(s);
        return b;
    }
    static constexpr Bitboard from_parts(uint64_t low, uint64_t high) { return {low & LOW_MASK, high & HIGH_MASK}; }

    // Rotated 180 degrees: square s becomes 80 - s.
    constexpr Bitboard flip_side() const {
        Bitboard r;
        for (Bitboard b = *this; b;) r.set(zelkor::flip_side(b.pop_lsb()));
        return r;
    }
    // Mirrored across the 5-file.
    constexpr Bitboard mirror_file() const {
        Bitboard r;
        for (Bitboard b = *this; b;) r.set(zelkor::mirror_file(b.pop_lsb()));
        return r;
    }

    // Low 128 bits of the packed 81-bit number, as (low word, high word).
    constexpr void packed(uint64_t& lo, uint64_t& hi) const {
        lo = p[0] | (p[1] << 63);
        hi = p[1] >> 1;
    }
};

inline constexpr Bitboard EMPTY_BB{};
inline constexpr Bitboard ALL_BB{Bitboard::LOW_MASK, Bitboard::HIGH_MASK};

constexpr Bitboard square_bb(Square s) { return Bitboard::from_square(s); }

}  // namespace zelkor

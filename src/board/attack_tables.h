#pragma once

#include <array>
#include <cstdint>

#include <immintrin.h>

#include "types/bitboard.h"
#include "types/color.h"
#include "types/piece.h"
#include "types/square.h"

namespace zelkor {

// Board geometry fixed at compile time: step attacks, slider masks, and the
// branch-free slider attacks built on them.

namespace detail {

constexpr bool on_board(int f, int r) { return f >= 0 && f < 9 && r >= 0 && r < 9; }

// Squares reached by the (df, dr) steps from s; `up` is the rank step of the
// side's forward direction, so white's patterns are black's mirrored in rank.
template <size_t N>
constexpr Bitboard steps_bb(int s, int up, const std::array<std::array<int, 2>, N>& d) {
    Bitboard b;
    int f = s / 9, r = s % 9;
    for (auto [df, dr] : d)
        if (on_board(f + df, r + dr * up)) b.set(make_square(f + df, r + dr * up));
    return b;
}

// The open ray from s in direction (df, dr), origin excluded.
constexpr Bitboard ray_bb(int s, int df, int dr) {
    Bitboard b;
    for (int f = s / 9 + df, r = s % 9 + dr; on_board(f, r); f += df, r += dr) b.set(make_square(f, r));
    return b;
}

// rank step -1 is "up" for black
constexpr std::array<std::array<int, 2>, 1> PAWN_STEPS = {{{0, -1}}};
constexpr std::array<std::array<int, 2>, 2> KNIGHT_STEPS = {{{-1, -2}, {1, -2}}};
constexpr std::array<std::array<int, 2>, 5> SILVER_STEPS = {{{-1, -1}, {0, -1}, {1, -1}, {-1, 1}, {1, 1}}};
constexpr std::array<std::array<int, 2>, 6> GOLD_STEPS = {{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {0, 1}}};
constexpr std::array<std::array<int, 2>, 8> KING_STEPS = {
    {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

template <size_t N>
constexpr std::array<std::array<Bitboard, COLOR_NB>, SQUARE_NB> make_step_table(
    const std::array<std::array<int, 2>, N>& d) {
    std::array<std::array<Bitboard, COLOR_NB>, SQUARE_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s) {
        t[s][BLACK] = steps_bb(s, 1, d);
        t[s][WHITE] = steps_bb(s, -1, d);
    }
    return t;
}

constexpr std::array<Bitboard, SQUARE_NB> make_king_table() {
    std::array<Bitboard, SQUARE_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s) t[s] = steps_bb(s, 1, KING_STEPS);
    return t;
}

// [s][0] toward rank a, [s][1] toward rank i: one word is always zero.
constexpr std::array<std::array<Bitboard, 2>, SQUARE_NB> make_vertical_rays() {
    std::array<std::array<Bitboard, 2>, SQUARE_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s) {
        t[s][0] = ray_bb(s, 0, -1);
        t[s][1] = ray_bb(s, 0, 1);
    }
    return t;
}

// Rays toward lower square numbers are stored byte-reversed: reversing the
// bytes of the 128-bit number (low | high << 64) turns them into ascending
// rays, since their squares lie at least 8 bits apart. Each pair of rays is
// then two 128-bit numbers, one in plain and one in reversed space, whose
// lower-order words sit side by side, then their higher-order words:
//
//   horizontal: low(+9)  rev-low(-9)  | high(+9)  rev-high(-9)
//   diagonal:   low(+8)  rev-low(-10)   low(+10)  rev-low(-8)  |
//               high(+8) rev-high(-10)  high(+10) rev-high(-8)
//
// where rev-low(r) = bswap(high word of r) and rev-high(r) = bswap(low word).
constexpr std::array<std::array<uint64_t, 4>, SQUARE_NB> make_horizontal_rays() {
    std::array<std::array<uint64_t, 4>, SQUARE_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s) {
        Bitboard left = ray_bb(s, 1, 0), right = ray_bb(s, -1, 0);
        t[s] = {left.p[0], __builtin_bswap64(right.p[1]), left.p[1], __builtin_bswap64(right.p[0])};
    }
    return t;
}

constexpr std::array<std::array<uint64_t, 8>, SQUARE_NB> make_diagonal_rays() {
    std::array<std::array<uint64_t, 8>, SQUARE_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s) {
        Bitboard left_up = ray_bb(s, 1, -1), right_up = ray_bb(s, -1, -1);
        Bitboard left_down = ray_bb(s, 1, 1), right_down = ray_bb(s, -1, 1);
        t[s] = {left_up.p[0],   __builtin_bswap64(right_up.p[1]),
                left_down.p[0], __builtin_bswap64(right_down.p[1]),
                left_up.p[1],   __builtin_bswap64(right_up.p[0]),
                left_down.p[1], __builtin_bswap64(right_down.p[0])};
    }
    return t;
}

constexpr std::array<Bitboard, SQUARE_NB> make_empty_board_attacks(bool rook) {
    std::array<Bitboard, SQUARE_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s)
        t[s] = rook ? ray_bb(s, 0, -1) | ray_bb(s, 0, 1) | ray_bb(s, -1, 0) | ray_bb(s, 1, 0)
                    : ray_bb(s, 1, -1) | ray_bb(s, -1, -1) | ray_bb(s, 1, 1) | ray_bb(s, -1, 1);
    return t;
}

constexpr Bitboard rank_range_bb(int lo, int hi) {
    Bitboard b;
    for (int s = 0; s < SQUARE_NB; ++s)
        if (s % 9 >= lo && s % 9 <= hi) b.set(Square(s));
    return b;
}

constexpr std::array<Bitboard, SQUARE_NB + 1> make_square_table() {
    std::array<Bitboard, SQUARE_NB + 1> t{};
    for (int s = 0; s < SQUARE_NB; ++s) t[s].set(Square(s));
    return t;
}

constexpr std::array<Bitboard, FILE_NB> make_file_table() {
    std::array<Bitboard, FILE_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s) t[s / 9].set(Square(s));
    return t;
}

}  // namespace detail

// One square per entry; the entry of SQ_NONE is empty.
alignas(64) inline constexpr auto SQUARE_BBS = detail::make_square_table();
alignas(64) inline constexpr auto PAWN_ATTACKS = detail::make_step_table(detail::PAWN_STEPS);
alignas(64) inline constexpr auto KNIGHT_ATTACKS = detail::make_step_table(detail::KNIGHT_STEPS);
alignas(64) inline constexpr auto SILVER_ATTACKS = detail::make_step_table(detail::SILVER_STEPS);
alignas(64) inline constexpr auto GOLD_ATTACKS = detail::make_step_table(detail::GOLD_STEPS);
alignas(64) inline constexpr auto KING_ATTACKS = detail::make_king_table();
alignas(64) inline constexpr auto VERTICAL_RAYS = detail::make_vertical_rays();
alignas(64) inline constexpr auto HORIZONTAL_RAYS = detail::make_horizontal_rays();
alignas(64) inline constexpr auto DIAGONAL_RAYS = detail::make_diagonal_rays();
alignas(64) inline constexpr auto ROOK_EMPTY_ATTACKS = detail::make_empty_board_attacks(true);
alignas(64) inline constexpr auto BISHOP_EMPTY_ATTACKS = detail::make_empty_board_attacks(false);
alignas(64) inline constexpr auto FILE_BB = detail::make_file_table();
// Every line through a square: what a piece on it could ever pin or block.
alignas(64) inline constexpr auto LINES_THROUGH = [] {
    std::array<Bitboard, SQUARE_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s) t[s] = ROOK_EMPTY_ATTACKS[s] | BISHOP_EMPTY_ATTACKS[s];
    return t;
}();

// Ranks seen from each side: the promotion zone, the last rank and the last
// two ranks (where pawns, lances and knights would be dead).
inline constexpr Bitboard PROMOTION_ZONE_BB[COLOR_NB] = {detail::rank_range_bb(0, 2), detail::rank_range_bb(6, 8)};
inline constexpr Bitboard LAST_RANK_BB[COLOR_NB] = {detail::rank_range_bb(0, 0), detail::rank_range_bb(8, 8)};
inline constexpr Bitboard LAST_TWO_RANKS_BB[COLOR_NB] = {detail::rank_range_bb(0, 1), detail::rank_range_bb(7, 8)};
inline constexpr Bitboard SECOND_LAST_RANK_BB[COLOR_NB] = {detail::rank_range_bb(1, 1), detail::rank_range_bb(7, 7)};

template <Color C> inline Bitboard pawn_attacks(Square s) { return PAWN_ATTACKS[s][C]; }
// The squares in front of a set of C's pawns: where they step and what they
// attack. Pawns on the last rank are gone before the shift, so no bit leaves
// its file.
template <Color C>
inline Bitboard pawn_fronts(Bitboard pawns) {
    pawns = pawns.and_not(LAST_RANK_BB[C]);
    return C == BLACK ? Bitboard(pawns.p[0] >> 1, pawns.p[1] >> 1) : Bitboard(pawns.p[0] << 1, pawns.p[1] << 1);
}
template <Color C> inline Bitboard knight_attacks(Square s) { return KNIGHT_ATTACKS[s][C]; }
template <Color C> inline Bitboard silver_attacks(Square s) { return SILVER_ATTACKS[s][C]; }
template <Color C> inline Bitboard gold_attacks(Square s) { return GOLD_ATTACKS[s][C]; }
inline Bitboard pawn_attacks(Square s, Color c) { return PAWN_ATTACKS[s][c]; }
inline Bitboard knight_attacks(Square s, Color c) { return KNIGHT_ATTACKS[s][c]; }
inline Bitboard silver_attacks(Square s, Color c) { return SILVER_ATTACKS[s][c]; }
inline Bitboard gold_attacks(Square s, Color c) { return GOLD_ATTACKS[s][c]; }
inline Bitboard king_attacks(Square s) { return KING_ATTACKS[s]; }
// The lance line of a color on an empty board.
inline Bitboard lance_empty_attacks(Square s, Color c) { return VERTICAL_RAYS[s][c]; }

// Files holding at least one member of b, filled completely. Each file is a
// 9-bit field inside one word; bit 8 of a field becomes its "non-empty" flag.
inline Bitboard file_fill_bb(Bitboard b) {
    constexpr auto field_bits = [](int files, uint64_t bits) {
        uint64_t m = 0;
        for (int f = 0; f < files; ++f) m |= bits << (9 * f);
        return m;
    };
    constexpr uint64_t LOW8_LO = field_bits(7, 0xFF), BIT8_LO = field_bits(7, 0x100);
    constexpr uint64_t LOW8_HI = field_bits(2, 0xFF), BIT8_HI = field_bits(2, 0x100);
    uint64_t lo = (((b.p[0] & LOW8_LO) + LOW8_LO) | b.p[0]) & BIT8_LO;
    uint64_t hi = (((b.p[1] & LOW8_HI) + LOW8_HI) | b.p[1]) & BIT8_HI;
    return {lo | (lo - (lo >> 8)), hi | (hi - (hi >> 8))};
}

// ---- Sliders --------------------------------------------------------------

namespace detail {

inline __m128i bb_to_m128(Bitboard b) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.p)); }
inline Bitboard m128_to_bb(__m128i v) {
    Bitboard b;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b.p), v);
    return b;
}
// Byte reversal of a whole 128-bit value: bswap of each word, words swapped.
inline __m128i reverse_bytes(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// The occupancy as the lower-order and higher-order words of (plain, reversed)
// 128-bit numbers: lo = (low, bswap(high)), hi = (high, bswap(low)).
struct SliderOcc {
    __m128i lo, hi;
    explicit SliderOcc(Bitboard occ) {
        __m128i o = bb_to_m128(occ), r = reverse_bytes(o);
        lo = _mm_unpacklo_epi64(o, r);
        hi = _mm_unpackhi_epi64(o, r);
    }
};

// One plain and one reversed ascending ray at once: the ray squares up to and
// including the first blocker are mask & (occ ^ (x - 1)) with x = occ & mask,
// the subtraction borrowing from the lower-order word into the higher one.
inline void ray_pair(const SliderOcc& o, const uint64_t* mask, __m128i& rlo, __m128i& rhi, int hi_offset) {
    __m128i mlo = _mm_load_si128(reinterpret_cast<const __m128i*>(mask));
    __m128i mhi = _mm_load_si128(reinterpret_cast<const __m128i*>(mask + hi_offset));
    __m128i xlo = _mm_and_si128(o.lo, mlo), xhi = _mm_and_si128(o.hi, mhi);
    __m128i borrow = _mm_cmpeq_epi64(xlo, _mm_setzero_si128());
    __m128i tlo = _mm_add_epi64(xlo, _mm_set1_epi64x(-1)), thi = _mm_add_epi64(xhi, borrow);
    rlo = _mm_and_si128(mlo, _mm_xor_si128(o.lo, tlo));
    rhi = _mm_and_si128(mhi, _mm_xor_si128(o.hi, thi));
}

// Folds the reversed lane back into plain space and merges it.
inline Bitboard ray_pair_result(__m128i rlo, __m128i rhi) {
    __m128i plain = _mm_unpacklo_epi64(rlo, rhi), reversed = _mm_unpackhi_epi64(rlo, rhi);
    return m128_to_bb(_mm_or_si128(plain, reverse_bytes(reversed)));
}

// Toward rank i, inside the word that holds the file.
inline uint64_t ray_down_word(uint64_t occ, uint64_t mask) {
    uint64_t x = occ & mask;
    return mask & (occ ^ (x - 1));
}
// Toward rank a: everything from the highest blocker up (|1 keeps h = 0 open).
inline uint64_t ray_up_word(uint64_t occ, uint64_t mask) {
    int h = 63 - __builtin_clzll((occ & mask) | 1);
    return mask >> h << h;
}

inline Bitboard word_bb(Square s, uint64_t w) {
    uint64_t sel = -uint64_t(s >= 63);
    return {w & ~sel, w & sel};
}

}  // namespace detail

inline Bitboard bishop_attacks(Square s, Bitboard occ) {
    detail::SliderOcc o(occ);
    __m128i alo, ahi, blo, bhi;
    const uint64_t* m = DIAGONAL_RAYS[s].data();
    detail::ray_pair(o, m, alo, ahi, 4);
    detail::ray_pair(o, m + 2, blo, bhi, 4);
    return detail::ray_pair_result(_mm_or_si128(alo, blo), _mm_or_si128(ahi, bhi));
}

inline Bitboard horizontal_attacks(Square s, Bitboard occ) {
    detail::SliderOcc o(occ);
    __m128i rlo, rhi;
    detail::ray_pair(o, HORIZONTAL_RAYS[s].data(), rlo, rhi, 2);
    return detail::ray_pair_result(rlo, rhi);
}

inline Bitboard vertical_attacks(Square s, Bitboard occ) {
    int part = Bitboard::part_of(s);
    uint64_t w = occ.p[part];
    uint64_t r = detail::ray_up_word(w, VERTICAL_RAYS[s][0].p[part]) | detail::ray_down_word(w, VERTICAL_RAYS[s][1].p[part]);
    return detail::word_bb(s, r);
}

inline Bitboard rook_attacks(Square s, Bitboard occ) { return horizontal_attacks(s, occ) | vertical_attacks(s, occ); }

template <Color C>
inline Bitboard lance_attacks(Square s, Bitboard occ) {
    int part = Bitboard::part_of(s);
    uint64_t w = occ.p[part], mask = VERTICAL_RAYS[s][C].p[part];
    uint64_t r = C == BLACK ? detail::ray_up_word(w, mask) : detail::ray_down_word(w, mask);
    return detail::word_bb(s, r);
}

inline Bitboard lance_attacks(Square s, Color c, Bitboard occ) {
    return c == BLACK ? lance_attacks<BLACK>(s, occ) : lance_attacks<WHITE>(s, occ);
}

inline Bitboard horse_attacks(Square s, Bitboard occ) { return bishop_attacks(s, occ) | KING_ATTACKS[s]; }
inline Bitboard dragon_attacks(Square s, Bitboard occ) { return rook_attacks(s, occ) | KING_ATTACKS[s]; }

// The squares a piece of type pt and color c on s attacks; empty for
// anything that is not a piece type.
template <Color C>
inline Bitboard piece_attacks(PieceType pt, Square s, Bitboard occ) {
    switch (pt) {
    case PAWN: return pawn_attacks<C>(s);
    case LANCE: return lance_attacks<C>(s, occ);
    case KNIGHT: return knight_attacks<C>(s);
    case SILVER: return silver_attacks<C>(s);
    case BISHOP: return bishop_attacks(s, occ);
    case ROOK: return rook_attacks(s, occ);
    case GOLD: case PRO_PAWN: case PRO_LANCE: case PRO_KNIGHT: case PRO_SILVER: return gold_attacks<C>(s);
    case KING: return king_attacks(s);
    case HORSE: return horse_attacks(s, occ);
    case DRAGON: return dragon_attacks(s, occ);
    default: return {};
    }
}

inline Bitboard piece_attacks(PieceType pt, Square s, Color c, Bitboard occ) {
    return c == BLACK ? piece_attacks<BLACK>(pt, s, occ) : piece_attacks<WHITE>(pt, s, occ);
}

}  // namespace zelkor

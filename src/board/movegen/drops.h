#pragma once

#include <array>
#include <cstring>

#include <immintrin.h>

#include "board/movegen/generate.h"

namespace zelkor {

namespace detail {

// For each set of non-pawn kinds in hand (bit 0 KNIGHT, 1 LANCE, 2 SILVER,
// 3 GOLD, 4 BISHOP, 5 ROOK): the drop codes in emission order, and how many
// leading entries (KNIGHT, LANCE) a last-rank and a second-to-last-rank
// square skip. Sixteen slots so a group starting at the skip still loads a
// whole vector.
struct DropOrder {
    uint16_t moves[16];
    uint8_t count, skip_last, skip_second;
};

constexpr std::array<DropOrder, 64> make_drop_orders() {
    constexpr PieceType KINDS[6] = {KNIGHT, LANCE, SILVER, GOLD, BISHOP, ROOK};
    std::array<DropOrder, 64> t{};
    for (int set = 0; set < 64; ++set) {
        DropOrder& o = t[set];
        for (int i = 0; i < 6; ++i)
            if (set & (1 << i)) o.moves[o.count++] = uint16_t(make_drop(KINDS[i], Square(0)));
        o.skip_last = uint8_t((set & 1) + ((set >> 1) & 1));
        o.skip_second = uint8_t(set & 1);
    }
    return t;
}

alignas(64) inline constexpr std::array<DropOrder, 64> DROP_ORDERS = make_drop_orders();

// Writes every kind of the group on each target square: one vector store
// per square, advancing by the number of kinds.
inline Move* emit_drop_group(Move* list, Bitboard targets, const uint16_t* kinds, int n) {
    if (n == 0) return list;
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kinds));
    for (uint64_t w = targets.p[0]; w; w &= w - 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list), _mm_or_si128(v, _mm_set1_epi16(short(__builtin_ctzll(w)))));
        list += n;
    }
    for (uint64_t w = targets.p[1]; w; w &= w - 1) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(list),
                         _mm_or_si128(v, _mm_set1_epi16(short(63 + __builtin_ctzll(w)))));
        list += n;
    }
    return list;
}

}  // namespace detail

template <Color Us>
inline Move* generate_pawn_drops(const Position& pos, Move* list, Bitboard target, Hand hand) {
    if (!hand.has(PAWN)) return list;
    Bitboard t = target.and_not(LAST_RANK_BB[Us] | file_fill_bb(pos.pieces(Us, PAWN)));
    Square k = pos.king_square(~Us);
    if (k != SQ_NONE) {
        // The one square where a dropped pawn checks: it must not mate.
        Bitboard front = pawn_attacks<~Us>(k) & t;
        if (front && !pos.legal_drop(front.lsb())) t ^= front;
    }
    constexpr uint32_t base = MOVE_DROP_FLAG | (PAWN << 7);
    for (uint64_t w = t.p[0]; w; w &= w - 1) *list++ = Move(base | __builtin_ctzll(w));
    for (uint64_t w = t.p[1]; w; w &= w - 1) *list++ = Move(base | (63 + __builtin_ctzll(w)));
    return list;
}

// Kinds in the order KNIGHT, LANCE, SILVER, GOLD, BISHOP, ROOK on each
// square; with a knight or lance in hand the last rank comes first (neither
// can go there), then the second-to-last (no knight), then the rest.
template <Color Us>
inline Move* generate_non_pawn_drops(Move* list, Bitboard target, Hand hand) {
    uint32_t h = hand.value;
    int set = ((h >> 12) & 7 ? 1 : 0) | ((h >> 8) & 7 ? 2 : 0) | ((h >> 16) & 7 ? 4 : 0) |
              ((h >> 28) & 7 ? 8 : 0) | ((h >> 20) & 3 ? 16 : 0) | ((h >> 24) & 3 ? 32 : 0);
    const detail::DropOrder& o = detail::DROP_ORDERS[set];
    if (set & 3) {
        list = detail::emit_drop_group(list, target & LAST_RANK_BB[Us], o.moves + o.skip_last, o.count - o.skip_last);
        list = detail::emit_drop_group(list, target & SECOND_LAST_RANK_BB[Us], o.moves + o.skip_second,
                                       o.count - o.skip_second);
        return detail::emit_drop_group(list, target.and_not(LAST_TWO_RANKS_BB[Us]), o.moves, o.count);
    }
    return detail::emit_drop_group(list, target, o.moves, o.count);
}

}  // namespace zelkor

#include "board/movegen/generate.h"

#include <cstring>

#include "board/movegen/drops.h"

namespace zelkor {

namespace {

// Rank facts of a destination seen from each side, one byte per square.
enum : uint8_t { IN_ZONE = 1, NOT_LAST = 2, NOT_LAST_TWO = 4 };

constexpr std::array<std::array<uint8_t, 128>, COLOR_NB> make_rank_flags() {
    std::array<std::array<uint8_t, 128>, COLOR_NB> t{};
    for (int s = 0; s < SQUARE_NB; ++s)
        for (int c = 0; c < COLOR_NB; ++c) {
            int r = c == BLACK ? s % 9 : 8 - s % 9;  // 0 = the side's last rank
            t[c][s] = uint8_t((r <= 2 ? IN_ZONE : 0) | (r >= 1 ? NOT_LAST : 0) | (r >= 2 ? NOT_LAST_TWO : 0));
        }
    return t;
}

alignas(64) constexpr auto RANK_FLAGS = make_rank_flags();

inline Move* emit_normal(Move* list, uint32_t base, Bitboard targets) {
    targets.for_each_square([&](Square to) { *list++ = Move(base | to); });
    return list;
}

// Promotion first, then the plain move with the same squares.
inline Move* emit_pairs(Move* list, uint32_t base, Bitboard targets) {
    targets.for_each_square([&](Square to) {
        uint32_t m = base | to;
        uint32_t pair = (m | MOVE_PROMOTION_FLAG) | (m << 16);
        std::memcpy(list, &pair, 4);
        list += 2;
    });
    return list;
}

// A promotion when `promote`, then a plain move when `plain`, without branches.
inline Move* emit_either(Move* list, uint32_t m, bool promote, bool plain) {
    list[0] = Move(m | MOVE_PROMOTION_FLAG);
    list += promote;
    list[0] = Move(m);
    return list + plain;
}

// Pieces that can promote moving from `from`: inside the zone every target
// gets both forms; outside, the zone targets come first with both forms,
// then the others as plain moves.
template <Color Us>
inline Move* emit_promotable(Move* list, Square from, Bitboard targets) {
    uint32_t base = uint32_t(from) << 7;
    if (RANK_FLAGS[Us][from] & IN_ZONE) return emit_pairs(list, base, targets);
    list = emit_pairs(list, base, targets & PROMOTION_ZONE_BB[Us]);
    return emit_normal(list, base, targets.and_not(PROMOTION_ZONE_BB[Us]));
}

// The moves the legality filter has to look at: those of the king and of
// pinned pieces. Each piece's moves are emitted as one block, so the span
// from the first such block to the end of the last one covers them all.
struct Suspects {
    Bitboard squares;
    Move* lo = nullptr;
    Move* hi = nullptr;

    void note(Bitboard from, Move* begin, Move* end) {
        if (!(squares & from)) return;
        if (!lo) lo = begin;
        hi = end;
    }
};

// Board moves in the fixed order: pawns, lances, knights, silvers, bishops
// and rooks, then the gold-movers, king, horses and dragons.
template <Color Us, bool WithKing>
Move* generate_board_moves(const Position& pos, Move* list, Bitboard target, Suspects& suspects) {
    const BitboardSet& b = pos.bitboards();
    const Bitboard own = b.by_color[Us], occ = b.occupied;

    Move* start = list;
    (pawn_fronts<Us>(b.by_type[PAWN] & own) & target).for_each_square([&](Square to) {
        Square from = Square(Us == BLACK ? to + 1 : to - 1);
        uint8_t f = RANK_FLAGS[Us][to];
        list = emit_either(list, (uint32_t(from) << 7) | to, f & IN_ZONE, f & NOT_LAST);
    });
    suspects.note(b.by_type[PAWN] & own, start, list);

    (b.by_type[LANCE] & own).for_each_square([&](Square from) {
        Bitboard t = lance_attacks<Us>(from, occ) & target;
        uint32_t base = uint32_t(from) << 7;
        Move* first = list;
        list = emit_normal(list, base | MOVE_PROMOTION_FLAG, t & PROMOTION_ZONE_BB[Us]);
        list = emit_normal(list, base, t.and_not(LAST_RANK_BB[Us]));
        suspects.note(SQUARE_BBS[from], first, list);
    });

    (b.by_type[KNIGHT] & own).for_each_square([&](Square from) {
        uint8_t from_zone = RANK_FLAGS[Us][from] & IN_ZONE;
        Move* first = list;
        (knight_attacks<Us>(from) & target).for_each_square([&](Square to) {
            uint8_t f = RANK_FLAGS[Us][to];
            list = emit_either(list, (uint32_t(from) << 7) | to, (f | from_zone) & IN_ZONE, f & NOT_LAST_TWO);
        });
        suspects.note(SQUARE_BBS[from], first, list);
    });

    (b.by_type[SILVER] & own).for_each_square([&](Square from) {
        Move* first = list;
        list = emit_promotable<Us>(list, from, silver_attacks<Us>(from) & target);
        suspects.note(SQUARE_BBS[from], first, list);
    });

    ((b.by_type[BISHOP] | b.by_type[ROOK]) & own).for_each_square([&](Square from) {
        Bitboard t = type_of(pos.piece_on(from)) == BISHOP ? bishop_attacks(from, occ) : rook_attacks(from, occ);
        Move* first = list;
        list = emit_promotable<Us>(list, from, t & target);
        suspects.note(SQUARE_BBS[from], first, list);
    });

    Bitboard others = (WithKing ? b.golds_hdk : b.golds_hdk.and_not(b.by_type[KING])) & own;
    others.for_each_square([&](Square from) {
        Bitboard t;
        switch (type_of(pos.piece_on(from))) {
        case KING: t = king_attacks(from); break;
        case HORSE: t = horse_attacks(from, occ); break;
        case DRAGON: t = dragon_attacks(from, occ); break;
        default: t = gold_attacks<Us>(from); break;
        }
        Move* first = list;
        list = emit_normal(list, uint32_t(from) << 7, t & target);
        suspects.note(SQUARE_BBS[from], first, list);
    });
    return list;
}

template <Color Us>
inline Move* generate_drops(const Position& pos, Move* list, Bitboard target) {
    Hand hand = pos.hand(Us);
    if (hand.is_empty()) return list;
    list = generate_pawn_drops<Us>(pos, list, target, hand);
    return generate_non_pawn_drops<Us>(list, target, hand);
}

template <Color Us, GenType Type>
Move* generate_tracked(const Position& pos, Move* list, Suspects& suspects) {
    const Bitboard own = pos.pieces(Us);
    if constexpr (Type == NON_EVASIONS) {
        list = generate_board_moves<Us, true>(pos, list, ~own, suspects);
        return generate_drops<Us>(pos, list, ~pos.pieces());
    } else {
        constexpr Color Them = ~Us;
        Square k = pos.king_square(Us);
        Bitboard checkers = pos.checkers();
        // Seen through the king, so it cannot step back along a checking line.
        Bitboard occ = pos.pieces() ^ SQUARE_BBS[k];
        Bitboard covered;
        checkers.for_each_square([&](Square c) {
            covered |= piece_attacks<Them>(type_of(pos.piece_on(c)), c, occ);
        });
        Move* first = list;
        list = emit_normal(list, uint32_t(k) << 7, king_attacks(k).and_not(own | covered));
        suspects.note(SQUARE_BBS[k], first, list);
        if (checkers.more_than_one()) return list;

        Square checker = checkers.lsb();
        Bitboard between = between_bb(checker, k);
        list = generate_board_moves<Us, false>(pos, list, between | SQUARE_BBS[checker], suspects);
        return generate_drops<Us>(pos, list, between);
    }
}

// The legality test of the filter: drops always pass; the king must not step
// onto an attacked square; a pinned piece must stay on its line.
template <Color Us>
struct LegalityFilter {
    const Position& pos;
    Square king;
    Bitboard suspects, occ_without_king;

    explicit LegalityFilter(const Position& p)
        : pos(p), king(p.king_square(Us)),
          suspects((p.blockers_for_king(Us) & p.pieces(Us)) | SQUARE_BBS[king]),
          occ_without_king(p.pieces() ^ SQUARE_BBS[king]) {}

    bool operator()(Move m) const {
        Square from = from_sq(m);
        if (is_drop(m) || !suspects.test(from)) return true;
        if (from == king) return !pos.attacked_by_color_fast<~Us>(to_sq(m), occ_without_king);
        return direction_of(from, king) == direction_of(to_sq(m), king);
    }

    // Walks [begin, end) replacing each failing move by the then-last one.
    Move* retain(Move* begin, Move* end) const {
        while (begin != end) {
            if ((*this)(*begin)) ++begin;
            else *begin = *--end;
        }
        return end;
    }
};

}  // namespace

template <Color Us, GenType Type>
Move* generate(const Position& pos, Move* list) {
    Suspects none;
    return generate_tracked<Us, Type>(pos, list, none);
}

template <Color Us>
Move* retain_generated_legal(const Position& pos, Move* begin, Move* end) {
    return LegalityFilter<Us>(pos).retain(begin, end);
}

template <Color Us>
Move* generate_pseudo_legal(const Position& pos, Move* list) {
    return pos.in_check() ? generate<Us, EVASIONS>(pos, list) : generate<Us, NON_EVASIONS>(pos, list);
}

// The same result as filtering the whole pseudo-legal list: every move before
// the first suspect block passes untouched, and past the last suspect block
// only untouched, passing moves remain once the walk gets there.
template <Color Us>
Move* generate_legal(const Position& pos, Move* list) {
    LegalityFilter<Us> filter(pos);
    Suspects suspects{filter.suspects};
    Move* end = pos.in_check() ? generate_tracked<Us, EVASIONS>(pos, list, suspects)
                               : generate_tracked<Us, NON_EVASIONS>(pos, list, suspects);
    if (!suspects.lo) return end;
    Move* m = suspects.lo;
    while (m < end && m < suspects.hi) {
        if (filter(*m)) ++m;
        else *m = *--end;
    }
    return end;
}

size_t generate_legal(const Position& pos, MoveList& list) {
    Move* end = pos.side_to_move() == BLACK ? generate_legal<BLACK>(pos, list.moves)
                                            : generate_legal<WHITE>(pos, list.moves);
    return list.count = size_t(end - list.moves);
}

size_t generate_pseudo_legal(const Position& pos, MoveList& list) {
    Move* end = pos.side_to_move() == BLACK ? generate_pseudo_legal<BLACK>(pos, list.moves)
                                            : generate_pseudo_legal<WHITE>(pos, list.moves);
    return list.count = size_t(end - list.moves);
}

void retain_generated_legal_for_color(const Position& pos, MoveList& list) {
    Move* end = pos.side_to_move() == BLACK ? retain_generated_legal<BLACK>(pos, list.begin(), list.end())
                                            : retain_generated_legal<WHITE>(pos, list.begin(), list.end());
    list.count = size_t(end - list.moves);
}

template Move* generate<BLACK, NON_EVASIONS>(const Position&, Move*);
template Move* generate<WHITE, NON_EVASIONS>(const Position&, Move*);
template Move* generate<BLACK, EVASIONS>(const Position&, Move*);
template Move* generate<WHITE, EVASIONS>(const Position&, Move*);
template Move* generate_legal<BLACK>(const Position&, Move*);
template Move* generate_legal<WHITE>(const Position&, Move*);
template Move* generate_pseudo_legal<BLACK>(const Position&, Move*);
template Move* generate_pseudo_legal<WHITE>(const Position&, Move*);
template Move* retain_generated_legal<BLACK>(const Position&, Move*, Move*);
template Move* retain_generated_legal<WHITE>(const Position&, Move*, Move*);

}  // namespace zelkor

#include "records/formats/move_order.h"

#include <algorithm>

#include "board/movegen/generate.h"

namespace zelkor {

namespace {

constexpr uint8_t NO_RANK = 0xFF;

// FU KY KE GI KI KA HI OU TO NY NK NG UM RY, by PieceType.
constexpr std::array<uint8_t, PIECE_TYPE_NB> PIECE_RANK = {NO_RANK, 0, 1, 2, 3, 5, 6, 4, 7,
                                                           8,       9, 10, 11, 12, 13, NO_RANK};

// USI files 1..9 taken centre-out: 5 4 6 3 7 2 8 1 9.
constexpr std::array<uint8_t, 9> FILE_ORDER = {7, 5, 3, 1, 0, 2, 4, 6, 8};

struct SquareOrder {
    uint8_t rank, file;
};

// White sees the board turned round: its farthest rank is rank 9 and file f
// stands where file 10 - f stands for black.
constexpr SquareOrder square_order(Color c, Square s) {
    int file = s / 9, rank = s % 9;
    if (c == WHITE) file = 8 - file, rank = 8 - rank;
    return {uint8_t(rank), FILE_ORDER[file]};
}

// A square's place in the destination order: rank first, then file.
struct OrderTables {
    uint8_t order[COLOR_NB][SQUARE_NB];
    Square square_at[COLOR_NB][SQUARE_NB];
    Bitboard before[COLOR_NB][SQUARE_NB + 1];  // the squares whose order is below j
};

constexpr OrderTables make_order_tables() {
    OrderTables t{};
    for (int c = 0; c < COLOR_NB; ++c) {
        for (int s = 0; s < SQUARE_NB; ++s) {
            SquareOrder o = square_order(Color(c), Square(s));
            t.order[c][s] = uint8_t(o.rank * 9 + o.file);
            t.square_at[c][t.order[c][s]] = Square(s);
        }
        for (int j = 1; j <= SQUARE_NB; ++j) {
            t.before[c][j] = t.before[c][j - 1];
            t.before[c][j].set(t.square_at[c][j - 1]);
        }
    }
    return t;
}

alignas(64) constexpr OrderTables ORDER = make_order_tables();

}  // namespace

MoveOrderKey move_order_key(const Position& pos, Move32 m) {
    Color us = pos.side_to_move();
    Square to = to_sq(m);
    SquareOrder dest = square_order(us, to);
    if (is_drop(m))
        return {1, 0, 0, PIECE_RANK[drop_type(m)], dest.rank, dest.file, 9, 9, uint32_t(m)};
    Square from = from_sq(m);
    Piece captured = pos.piece_on(to);
    SquareOrder origin = square_order(us, from);
    return {0,
            uint8_t(captured != NO_PIECE && color_of(captured) != us),
            uint8_t(is_promotion(m)),
            PIECE_RANK[type_of(pos.piece_on(from))],
            dest.rank,
            dest.file,
            origin.rank,
            origin.file,
            uint32_t(m)};
}

std::vector<Move32> ordered_legal_moves(const Position& pos) {
    LegalMoveList list(pos);
    std::vector<std::pair<MoveOrderKey, Move32>> keyed;
    keyed.reserve(list.size());
    for (Move m : list) {
        Move32 m32 = pos.move32_from_move(m);
        keyed.push_back({move_order_key(pos, m32), m32});
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<Move32> out;
    out.reserve(keyed.size());
    for (const auto& [key, m] : keyed) out.push_back(m);
    return out;
}

// ---- Counting in the order ----

namespace {

// The filter of the legal generator, for the king and pinned pieces: the
// king steps onto no attacked square, a pinned piece stays on its line.
template <Color Us>
[[gnu::noinline]] Bitboard filter_suspect(const Position& pos, Square from, Bitboard t) {
    Square k = pos.king_square(Us);
    if (from == k) {
        Bitboard occ = pos.pieces() ^ SQUARE_BBS[k];
        t.for_each_square([&](Square to) {
            if (pos.attacked_by_color_fast<~Us>(to, occ)) t.clear(to);
        });
    } else {
        Direction line = direction_of(from, k);
        t.for_each_square([&](Square to) {
            if (direction_of(to, k) != line) t.clear(to);
        });
    }
    return t;
}

}  // namespace

MoveOrder::MoveOrder(const Position& pos) : pos_(pos), us_(pos.side_to_move()) {
    counts_.fill(0);
    block_counts_.fill(0);
    us_ == BLACK ? collect<BLACK>(pos) : collect<WHITE>(pos);
    for (uint16_t c : block_counts_) size_ += c;
}

inline void MoveOrder::add_board_source(Bitboard plain, Bitboard promotion, uint8_t rank, Square from) {
    // Targets hold no own piece: what is not empty is a capture.
    uint32_t quiet = (plain & empty_).count(), captures = plain.count() - quiet;
    uint32_t quiet_promotions = (promotion & empty_).count(), capture_promotions = promotion.count() - quiet_promotions;
    if (!(plain | promotion)) return;
    counts_[rank] += quiet;
    counts_[14 + rank] += quiet_promotions;
    counts_[28 + rank] += captures;
    counts_[42 + rank] += capture_promotions;
    block_counts_[0] += quiet;
    block_counts_[1] += quiet_promotions;
    block_counts_[2] += captures;
    block_counts_[3] += capture_promotions;
    push_source(plain, promotion, rank, ORDER.order[us_][from], uint16_t(from << 7));
}

inline void MoveOrder::add_plain_source(Bitboard plain, uint8_t rank, Square from) {
    uint32_t quiet = (plain & empty_).count(), captures = plain.count() - quiet;
    if (!plain) return;
    counts_[rank] += quiet;
    counts_[28 + rank] += captures;
    block_counts_[0] += quiet;
    block_counts_[2] += captures;
    push_source(plain, {}, rank, ORDER.order[us_][from], uint16_t(from << 7));
}

inline void MoveOrder::add_drop_source(Bitboard targets, PieceType pt) {
    uint32_t n = targets.count();
    if (!n) return;
    counts_[DROP_GROUPS + PIECE_RANK[pt]] += n;
    block_counts_[4] += n;
    push_source(targets, {}, uint8_t(DROP_RANKS + PIECE_RANK[pt]), 0, uint16_t(MOVE_DROP_FLAG | (pt << 7)));
}

inline void MoveOrder::push_source(Bitboard plain, Bitboard promotion, uint8_t rank, uint8_t from_order,
                                   uint16_t move_base) {
    sources_[source_count_++] = {{plain.p[0], plain.p[1]}, {promotion.p[0], promotion.p[1]}, rank, from_order, move_base};
}

// The legal moves by the same rules as the legal generator: its targets per
// kind of piece, its promotion choices, its drops, and its filter.
template <Color Us>
void MoveOrder::collect(const Position& pos) {
    constexpr Color Them = ~Us;
    const BitboardSet& b = pos.bitboards();
    const Bitboard own = b.by_color[Us], occ = b.occupied;
    const Bitboard zone = PROMOTION_ZONE_BB[Us];
    them_ = b.by_color[Them];
    empty_ = ~occ;

    const Square k = pos.king_square(Us);
    const Bitboard pinned = pos.blockers_for_king(Us) & own;
    const Bitboard suspects = pinned | SQUARE_BBS[k];
    auto legal = [&](Square from, Bitboard t) {
        return suspects.test(from) ? filter_suspect<Us>(pos, from, t) : t;
    };

    Bitboard target = ~own, drop_target = empty_;
    bool with_king = true;
    if (Bitboard checkers = pos.checkers()) {
        add_plain_source(legal(k, king_attacks(k).and_not(own)), PIECE_RANK[KING], k);
        if (checkers.more_than_one()) return;
        Square checker = checkers.lsb();
        drop_target = between_bb(checker, k);
        target = drop_target | SQUARE_BBS[checker];
        with_king = false;
    }

    // Every pawn pushes at most one square, so one source holds them all and
    // a destination names its pawn.
    Bitboard pawns = (b.by_type[PAWN] & own).and_not(LAST_RANK_BB[Us]);
    Bitboard pushes = (Us == BLACK ? Bitboard(pawns.p[0] >> 1, pawns.p[1] >> 1)
                                   : Bitboard(pawns.p[0] << 1, pawns.p[1] << 1)) &
                      target;
    (pawns & pinned).for_each_square([&](Square from) {
        Square to = Square(Us == BLACK ? from - 1 : from + 1);
        if (pushes.test(to) && direction_of(to, k) != direction_of(from, k)) pushes.clear(to);
    });
    add_board_source(pushes.and_not(LAST_RANK_BB[Us]), pushes & zone, PIECE_RANK[PAWN], Square(0));

    (b.by_type[LANCE] & own).for_each_square([&](Square from) {
        Bitboard t = legal(from, lance_attacks<Us>(from, occ) & target);
        add_board_source(t.and_not(LAST_RANK_BB[Us]), t & zone, PIECE_RANK[LANCE], from);
    });
    (b.by_type[KNIGHT] & own).for_each_square([&](Square from) {
        Bitboard t = legal(from, knight_attacks<Us>(from) & target);
        add_board_source(t.and_not(LAST_TWO_RANKS_BB[Us]), zone.test(from) ? t : t & zone, PIECE_RANK[KNIGHT], from);
    });
    (b.by_type[SILVER] & own).for_each_square([&](Square from) {
        Bitboard t = legal(from, silver_attacks<Us>(from) & target);
        add_board_source(t, zone.test(from) ? t : t & zone, PIECE_RANK[SILVER], from);
    });
    ((b.by_type[BISHOP] | b.by_type[ROOK]) & own).for_each_square([&](Square from) {
        bool bishop = b.by_type[BISHOP].test(from);
        Bitboard t = legal(from, (bishop ? bishop_attacks(from, occ) : rook_attacks(from, occ)) & target);
        add_board_source(t, zone.test(from) ? t : t & zone, PIECE_RANK[bishop ? BISHOP : ROOK], from);
    });
    (b.golds & own).for_each_square([&](Square from) {
        add_plain_source(legal(from, gold_attacks<Us>(from) & target), PIECE_RANK[type_of(pos.piece_on(from))], from);
    });
    (b.hdk & own).for_each_square([&](Square from) {
        PieceType pt = type_of(pos.piece_on(from));
        if (pt == KING && !with_king) return;
        Bitboard t = pt == KING ? king_attacks(from) : pt == HORSE ? horse_attacks(from, occ) : dragon_attacks(from, occ);
        add_plain_source(legal(from, t & target), PIECE_RANK[pt], from);
    });

    Hand hand = pos.hand(Us);
    if (hand.is_empty()) return;
    if (hand.has(PAWN)) {
        Bitboard t = drop_target.and_not(LAST_RANK_BB[Us] | file_fill_bb(b.by_type[PAWN] & own));
        if (Square their_king = pos.king_square(Them); their_king != SQ_NONE) {
            Bitboard front = pawn_attacks<Them>(their_king) & t;
            if (front && !pos.legal_drop(front.lsb())) t ^= front;
        }
        add_drop_source(t, PAWN);
    }
    if (hand.has(LANCE)) add_drop_source(drop_target.and_not(LAST_RANK_BB[Us]), LANCE);
    if (hand.has(KNIGHT)) add_drop_source(drop_target.and_not(LAST_TWO_RANKS_BB[Us]), KNIGHT);
    for (PieceType pt : {SILVER, GOLD, BISHOP, ROOK})
        if (hand.has(pt)) add_drop_source(drop_target, pt);
}

inline Bitboard MoveOrder::targets(const Source& s, int group) const {
    if (group >= DROP_GROUPS) return s.plain();
    return (group / 14 % 2 ? s.promotion() : s.plain()) & (group >= 28 ? them_ : empty_);
}

// Board groups hold the sources of their piece rank, drop groups those of
// their drop rank.
inline uint8_t MoveOrder::source_rank(int group) {
    return uint8_t(group >= DROP_GROUPS ? DROP_RANKS + group - DROP_GROUPS : group % 14);
}

uint32_t MoveOrder::index_of(Move m) const {
    Square to = to_sq(m);
    int group;
    uint8_t from_order = 0;
    if (is_drop(m)) {
        group = DROP_GROUPS + PIECE_RANK[drop_type(m)];
    } else {
        Square from = from_sq(m);
        uint8_t rank = PIECE_RANK[type_of(pos_.piece_on(from))];
        group = 28 * them_.test(to) + 14 * is_promotion(m) + rank;
        // The pushes of all pawns are one source, which orders them by destination alone.
        if (rank != PIECE_RANK[PAWN]) from_order = ORDER.order[us_][from];
    }
    const uint8_t rank = source_rank(group);
    const Bitboard before = ORDER.before[us_][ORDER.order[us_][to]];
    uint32_t index = 0;
    for (int b = 0; b < group / 14; ++b) index += block_counts_[b];
    for (int g = group / 14 * 14; g < group; ++g) index += counts_[g];
    for (uint32_t i = 0; i < source_count_; ++i) {
        const Source& s = sources_[i];
        if (s.rank != rank) continue;
        Bitboard t = targets(s, group);
        index += (t & before).count();
        index += t.test(to) && s.from_order < from_order;
    }
    return index;
}

Move MoveOrder::move_at(uint32_t index) const {
    int block = 0;
    uint32_t k = index;
    while (k >= block_counts_[block]) k -= block_counts_[block++];
    int group = block * 14;
    while (k >= counts_[group]) k -= counts_[group++];

    const uint8_t rank = source_rank(group);
    uint8_t members[SQUARE_NB + 8];
    int n = 0;
    for (uint32_t i = 0; i < source_count_; ++i)
        if (sources_[i].rank == rank) members[n++] = uint8_t(i);
    Square to;
    const Source* source;
    if (n == 1) {
        // One piece, or all pawn pushes, or one kind of drop: the destination
        // with k targets before it in the order.
        source = &sources_[members[0]];
        const Bitboard t = targets(*source, group);
        int lo = 0, hi = SQUARE_NB;
        while (hi - lo > 1) {
            int mid = (lo + hi) / 2;
            (uint32_t((t & ORDER.before[us_][mid]).count()) <= k ? lo : hi) = mid;
        }
        to = ORDER.square_at[us_][lo];
    } else {
        // Several pieces of one kind: their few moves, keyed by destination
        // then origin, and the k-th of them.
        // At most eight pieces of one kind reach a square.
        uint32_t keyed[SQUARE_NB * 8];
        uint32_t m = 0;
        for (int i = 0; i < n; ++i) {
            const Source& s = sources_[members[i]];
            targets(s, group).for_each_square([&](Square sq) {
                keyed[m++] = uint32_t(ORDER.order[us_][sq]) << 16 | uint32_t(s.from_order) << 8 | members[i];
            });
        }
        std::nth_element(keyed, keyed + k, keyed + m);
        to = ORDER.square_at[us_][keyed[k] >> 16];
        source = &sources_[keyed[k] & 0xFF];
    }
    uint32_t promotion = group < DROP_GROUPS && group / 14 % 2 ? MOVE_PROMOTION_FLAG : 0;
    if (group < DROP_GROUPS && rank == PIECE_RANK[PAWN]) {
        Square from = Square(us_ == BLACK ? to + 1 : to - 1);
        return Move((from << 7) | to | promotion);
    }
    return Move(source->move_base | to | promotion);
}

}  // namespace zelkor

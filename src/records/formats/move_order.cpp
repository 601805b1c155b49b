#include "records/formats/move_order.h"

#include <algorithm>
#include <bit>
#include <utility>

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
    // The squares whose order is below j.
    Bitboard before[COLOR_NB][SQUARE_NB + 1];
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

// The piece type of each rank, and of each drop rank.
constexpr std::array<PieceType, 14> RANK_TYPE = {PAWN,     LANCE,     KNIGHT,     SILVER,     GOLD,  BISHOP, ROOK,
                                                 KING,     PRO_PAWN,  PRO_LANCE,  PRO_KNIGHT, PRO_SILVER, HORSE, DRAGON};

// For each kind, the squares from which a piece of a color could attack a
// square next to s, on an empty board: few pieces of the other side stand
// there, and only their attacks can take a square from the king.
struct ReachNearTables {
    Bitboard pawn[COLOR_NB][SQUARE_NB], knight[COLOR_NB][SQUARE_NB], silver[COLOR_NB][SQUARE_NB],
        gold[COLOR_NB][SQUARE_NB], lance[COLOR_NB][SQUARE_NB], rook[SQUARE_NB], bishop[SQUARE_NB];
};

constexpr ReachNearTables make_reach_near_tables() {
    ReachNearTables t{};
    for (int s = 0; s < SQUARE_NB; ++s)
        KING_ATTACKS[s].for_each_square([&](Square q) {
            for (int c = 0; c < COLOR_NB; ++c) {
                // A piece of c attacks q from where the mirrored piece of
                // the other color, standing on q, would attack.
                const Color other = ~Color(c);
                t.pawn[c][s] |= PAWN_ATTACKS[q][other];
                t.knight[c][s] |= KNIGHT_ATTACKS[q][other];
                t.silver[c][s] |= SILVER_ATTACKS[q][other];
                t.gold[c][s] |= GOLD_ATTACKS[q][other];
                t.lance[c][s] |= VERTICAL_RAYS[q][other];
            }
            t.rook[s] |= ROOK_EMPTY_ATTACKS[q];
            t.bishop[s] |= BISHOP_EMPTY_ATTACKS[q];
        });
    return t;
}

alignas(64) constexpr ReachNearTables REACH_NEAR = make_reach_near_tables();

// The king steps onto no attacked square, seen through itself. The attacks
// of the few pieces that can reach a square next to it are gathered at once
// rather than each target tested.
template <Color Us>
[[gnu::noinline]] Bitboard safe_king_targets(const Position& pos, Square from, Bitboard t) {
    if (!t) return t;
    constexpr Color Them = ~Us;
    const Bitboard occ = pos.pieces() ^ SQUARE_BBS[from];
    const BitboardSet& b = pos.bitboards();
    const Bitboard them = pos.pieces(Them);
    Bitboard attacked;
    // Kind by kind rather than through the piece on each square: the kinds
    // stand in varying order round a king, which a dispatch per piece would
    // have to guess; and no piece is looked at that could not reach.
    auto add = [&](Bitboard pieces, auto attacks) __attribute__((always_inline)) {
        for (; pieces;) attacked |= attacks(pieces.pop_lsb());
    };
    attacked |= pawn_fronts<Them>(them & b.by_type[PAWN] & REACH_NEAR.pawn[Them][from]);
    add(them & b.by_type[KNIGHT] & REACH_NEAR.knight[Them][from], [](Square s) { return knight_attacks<Them>(s); });
    add(them & b.silver_hdk & REACH_NEAR.silver[Them][from], [](Square s) { return silver_attacks<Them>(s); });
    add(them & b.golds_hdk & REACH_NEAR.gold[Them][from], [](Square s) { return gold_attacks<Them>(s); });
    add(them & b.by_type[LANCE] & REACH_NEAR.lance[Them][from], [&](Square s) { return lance_attacks<Them>(s, occ); });
    add(them & b.bishop_horse & REACH_NEAR.bishop[from], [&](Square s) { return bishop_attacks(s, occ); });
    add(them & b.rook_dragon & REACH_NEAR.rook[from], [&](Square s) { return rook_attacks(s, occ); });
    return t.and_not(attacked);
}

// A pinned piece stays on its line through the king.
[[gnu::noinline]] Bitboard on_line_of_pin(Square from, Square king, Bitboard t) {
    Direction line = direction_of(from, king);
    t.for_each_square([&](Square to) {
        if (direction_of(to, king) != line) t.clear(to);
    });
    return t;
}

// The last place in the order with at most k moves before it, given the
// count of moves to the places below each place: the destination of the
// k-th move (from 0). The 81 places are cut in three four times, with no
// branch on the data, whose outcome a processor could not foresee: the two
// counts of a cut do not wait on each other, where seven halvings would
// each wait on the last.
template <class CountBefore>
inline unsigned place_of_nth(uint32_t k, CountBefore count_before) {
    static_assert(3 * 3 * 3 * 3 == SQUARE_NB);
    unsigned place = 0;
    for (unsigned step = 27; step; step /= 3)
        place += step * ((count_before(place + step) <= k) + (count_before(place + 2 * step) <= k));
    return place;
}

// The place of the k-th (from 0) of the squares of t, which has more than k.
inline unsigned nth_place(Color us, Bitboard t, uint32_t k) {
    const Bitboard* before = ORDER.before[us];
    return place_of_nth(k, [&](unsigned place) { return uint32_t((t & before[place]).count()); });
}

}  // namespace

// The legal moves by the same rules as the legal generator: its targets per
// kind of piece, its promotion choices, its drops, and its filter for pinned
// pieces and the king.
MoveOrder::MoveOrder(const Position& pos)
    : pos_(pos), us_(pos.side_to_move()), king_(pos.king_square(us_)), own_(pos.pieces(us_)),
      empty_(~pos.pieces()), them_(pos.pieces(~us_)), target_(~own_), drop_target_(empty_),
      pinned_(pos.blockers_for_king(us_) & own_), in_check_(pos.in_check()) {
    if (!in_check_) return;
    // Only the king moves out of a double check; otherwise the others capture
    // the checker or step in between.
    Bitboard checkers = pos.checkers();
    if (checkers.more_than_one()) {
        target_ = drop_target_ = Bitboard();
        return;
    }
    Square checker = checkers.lsb();
    drop_target_ = between_bb(checker, king_);
    target_ = drop_target_ | SQUARE_BBS[checker];
}

// Calls f.template operator()<R>() for the ranks in order while it returns
// true: unrolled, each rank handles its own kind of piece without a dispatch.
template <class F>
[[gnu::always_inline]] inline void for_each_rank(F&& f) {
    [&]<int... R>(std::integer_sequence<int, R...>) __attribute__((always_inline)) {
        (f.template operator()<R>() && ...);
    }(std::make_integer_sequence<int, RANK_TYPE.size()>());
}

template <Color Us, PieceType Pt>
[[gnu::always_inline]] inline Bitboard attacks_of(Square from, Bitboard occ) {
    if constexpr (Pt == LANCE) return lance_attacks<Us>(from, occ);
    else if constexpr (Pt == KNIGHT) return knight_attacks<Us>(from);
    else if constexpr (Pt == SILVER) return silver_attacks<Us>(from);
    else if constexpr (Pt == BISHOP) return bishop_attacks(from, occ);
    else if constexpr (Pt == ROOK) return rook_attacks(from, occ);
    else if constexpr (Pt == KING) return king_attacks(from);
    else if constexpr (Pt == HORSE) return horse_attacks(from, occ);
    else if constexpr (Pt == DRAGON) return dragon_attacks(from, occ);
    else return gold_attacks<Us>(from);
}

// Where a piece of the kind may stay unpromoted.
template <Color Us, PieceType Pt>
constexpr Bitboard plain_squares() {
    if constexpr (Pt == PAWN || Pt == LANCE) return ~LAST_RANK_BB[Us];
    else if constexpr (Pt == KNIGHT) return ~LAST_TWO_RANKS_BB[Us];
    else return ALL_BB;
}

namespace {

// The same by rank, and the ranks that promote.
struct RankTables {
    Bitboard plain[COLOR_NB][14];
    bool promotes[14];
};

constexpr RankTables make_rank_tables() {
    RankTables t{};
    for (int r = 0; r < 14; ++r) {
        for (int c = 0; c < COLOR_NB; ++c)
            t.plain[c][r] = r <= 1 ? ~LAST_RANK_BB[c] : r == 2 ? ~LAST_TWO_RANKS_BB[c] : ALL_BB;
        t.promotes[r] = is_promotable(RANK_TYPE[size_t(r)]);
    }
    return t;
}

alignas(64) constexpr RankTables RANKS = make_rank_tables();

// The pawns' pushes have no origin square, and none is in a zone: their
// moves into the zone are the ones that promote.
static_assert(!PROMOTION_ZONE_BB[BLACK].test(SQ_NONE) && !PROMOTION_ZONE_BB[WHITE].test(SQ_NONE));

// The destinations of a kept piece whose moves promote.
template <Color Us>
inline Bitboard promoting(Bitboard t, Square from) {
    constexpr Bitboard zone = PROMOTION_ZONE_BB[Us];
    // Outside the zone, only a move into it promotes (a lance's or a
    // knight's move out of the zone cannot leave it).
    return zone.test(from) ? t : t & zone;
}

}  // namespace

template <Color Us>
Bitboard MoveOrder::king_targets() {
    if (!king_known_) {
        king_known_ = true;
        king_targets_ = safe_king_targets<Us>(pos_, king_, king_attacks(king_).and_not(own_));
    }
    return king_targets_;
}

// Every pawn pushes at most one square, so one set holds them all and a
// destination names its pawn.
template <Color Us>
inline Bitboard MoveOrder::pawn_pushes() const {
    // A pawn on the last rank (set up so) has no front on its file.
    const Bitboard pawns = pos_.pieces(Us, PAWN).and_not(LAST_RANK_BB[Us]);
    Bitboard pushes = pawn_fronts<Us>(pawns) & target_;
    for (Bitboard pinned = pawns & pinned_; pinned;) {
        Square from = pinned.pop_lsb(), to = Square(Us == BLACK ? from - 1 : from + 1);
        if (direction_of(to, king_) != direction_of(from, king_)) pushes.clear(to);
    }
    return pushes;
}

// Each piece's legal destinations kept, the quiet ones counted: one attack
// lookup a piece serves every block and the selection. The filter of the
// legal generator applies to few pieces: the king on king_ steps onto no
// attacked square, a pinned piece stays on its line.
template <Color Us, PieceType Pt>
[[gnu::always_inline]] inline void MoveOrder::gather_rank_of(int rank) {
    uint32_t kept = rank_begin_[rank];
    const Bitboard quiet_squares = empty_ & plain_squares<Us, Pt>();
    uint32_t quiet = 0;
    auto keep = [&](Square from, Bitboard t) __attribute__((always_inline)) {
        targets_[kept++] = {{t.p[0], t.p[1]}, from};
        quiet += uint32_t((t & quiet_squares).count());
    };
    if constexpr (Pt == PAWN) {
        keep(SQ_NONE, pawn_pushes<Us>());
    } else if (Pt == KING && in_check_) {
        // Out of check, every king moves (a position may hold several); in
        // check, from the king's square only.
        keep(king_, king_targets<Us>());
    } else {
        const Bitboard occupied = pos_.pieces();
        // Word by word, so that a piece's word is known without a test.
        auto piece = [&]<int Part>(uint64_t bit) __attribute__((always_inline)) {
            // The first word holds 63 squares, the second 18: told so, the
            // compiler drops the word tests of the attack lookups.
            if (bit >= (Part == 0 ? 63u : 18u)) __builtin_unreachable();
            const Square from = Square(63 * Part + int(bit));
            Bitboard t = attacks_of<Us, Pt>(from, occupied) & target_;
            if (Pt == KING && from == king_) t &= king_targets<Us>();
            else if (pinned_.p[Part] >> bit & 1) [[unlikely]] t = on_line_of_pin(from, king_, t);
            keep(from, t);
        };
        const Bitboard pieces = pos_.pieces(Us, Pt);
        for (uint64_t w = pieces.p[0]; w; w &= w - 1) piece.template operator()<0>(uint64_t(std::countr_zero(w)));
        for (uint64_t w = pieces.p[1]; w; w &= w - 1) piece.template operator()<1>(uint64_t(std::countr_zero(w)));
    }
    rank_begin_[rank + 1] = uint8_t(kept);
    quiet_[rank] = uint16_t(quiet);
}

template <Color Us>
[[gnu::noinline]] void MoveOrder::gather_ranks_to(int end) {
    for_each_rank([&]<int R>() __attribute__((always_inline)) {
        if (R >= end) return false;
        if (R >= gathered_ranks_) gather_rank_of<Us, RANK_TYPE[R]>(R);
        return true;
    });
    if (end > gathered_ranks_) gathered_ranks_ = uint8_t(end);
}

template <Color Us>
inline Bitboard MoveOrder::in_block(int block, int rank, const Targets& t) const {
    const Bitboard s = t.squares() & (block & 2 ? them_ : empty_);
    if (!(block & 1)) return s & RANKS.plain[Us][rank];
    if (!RANKS.promotes[rank]) return Bitboard();
    return promoting<Us>(s, t.from);
}

// The blocks past the quiet one in one sweep over every kept piece, kind by
// kind so that what a kind may do is known while its pieces are counted; by
// rank they are counted only in the block an index falls in.
template <Color Us>
[[gnu::noinline]] void MoveOrder::count_totals() {
    if (totals_known_) return;
    totals_known_ = true;
    gather_ranks_to<Us>(RANK_NB);
    uint32_t quiet = 0, quiet_promotions = 0, captures = 0, capturing_promotions = 0;
    for (uint16_t c : quiet_) quiet += c;
    for_each_rank([&]<int R>() __attribute__((always_inline)) {
        constexpr PieceType Pt = RANK_TYPE[R];
        uint32_t rank_captures = 0;
        for (const Targets* g = targets_ + rank_begin_[R]; g != targets_ + rank_begin_[R + 1]; ++g) {
            const Bitboard t = g->squares();
            rank_captures += uint32_t((t & them_ & plain_squares<Us, Pt>()).count());
            if constexpr (is_promotable(Pt)) {
                const Bitboard promotion = promoting<Us>(t, g->from);
                // Most pieces stand out of reach of the zone.
                if (!promotion) continue;
                quiet_promotions += uint32_t((promotion & empty_).count());
                capturing_promotions += uint32_t((promotion & them_).count());
            }
        }
        captures_[R] = uint16_t(rank_captures);
        captures += rank_captures;
        return true;
    });
    block_totals_[0] = uint16_t(quiet);
    block_totals_[1] = uint16_t(quiet_promotions);
    block_totals_[2] = uint16_t(captures);
    block_totals_[3] = uint16_t(capturing_promotions);
}

template <Color Us>
uint32_t MoveOrder::count_in_block(int block, int rank) const {
    if (block == 0) return quiet_[rank];
    if (block == 2) return captures_[rank];
    uint32_t n = 0;
    for (int i = rank_begin_[rank]; i < rank_begin_[rank + 1]; ++i)
        n += uint32_t(in_block<Us>(block, rank, targets_[i]).count());
    return n;
}

template <Color Us>
Bitboard MoveOrder::drop_targets(int rank) const {
    switch (RANK_TYPE[size_t(rank)]) {
    case PAWN: {
        Bitboard t = drop_target_.and_not(LAST_RANK_BB[Us] | file_fill_bb(pos_.pieces(Us, PAWN)));
        if (Square their_king = pos_.king_square(~Us); their_king != SQ_NONE) {
            // The one square where a dropped pawn checks: it must not mate.
            Bitboard front = pawn_attacks<~Us>(their_king) & t;
            if (front && !pos_.legal_drop(front.lsb())) t ^= front;
        }
        return t;
    }
    case LANCE: return drop_target_.and_not(LAST_RANK_BB[Us]);
    case KNIGHT: return drop_target_.and_not(LAST_TWO_RANKS_BB[Us]);
    default: return drop_target_;
    }
}

template <Color Us>
void MoveOrder::count_drops() {
    if (drops_counted_) return;
    drops_counted_ = true;
    drop_total_ = 0;
    const Hand hand = pos_.hand(Us);
    for (int r = 0; r < DROP_RANK_NB; ++r) {
        drop_counts_[r] = hand.has(RANK_TYPE[size_t(r)]) ? uint16_t(drop_targets<Us>(r).count()) : 0;
        drop_total_ = uint16_t(drop_total_ + drop_counts_[r]);
    }
}

template <Color Us>
int MoveOrder::block_targets(int block, int rank, Targets* out) const {
    int n = 0;
    for (int i = rank_begin_[rank]; i < rank_begin_[rank + 1]; ++i) {
        const Bitboard t = in_block<Us>(block, rank, targets_[i]);
        if (!t) continue;
        const Square from = targets_[i].from;
        // Insertion by origin: a rank has few pieces.
        int j = n++;
        for (; j > 0 && ORDER.order[Us][out[j - 1].from] > ORDER.order[Us][from]; --j) out[j] = out[j - 1];
        out[j] = {{t.p[0], t.p[1]}, from};
    }
    return n;
}

namespace {

// The pick among a few pieces keeps their destinations in registers.
constexpr int FEW_PIECES = 4;

// The move of a kind's piece from origin (none for the pawns' pushes) to the
// square at a place in the order.
template <Color Us>
inline Move move_to(int block, int rank, unsigned place, Square origin) {
    const Square to = ORDER.square_at[Us][place];
    const Square from = rank == 0 ? Square(Us == BLACK ? to + 1 : to - 1) : origin;
    return Move((from << 7) | to | (block & 1 ? MOVE_PROMOTION_FLAG : 0));
}

}  // namespace

// One piece's k-th destination is found by cutting the order; so is that of
// a few pieces whose destinations do not meet, which then name the piece.
template <Color Us>
Move MoveOrder::select(int block, int rank, uint32_t k) const {
    auto move = [&](unsigned place, Square origin) { return move_to<Us>(block, rank, place, origin); };
    const Targets* first = targets_ + rank_begin_[rank];
    const int pieces = rank_begin_[rank + 1] - rank_begin_[rank];
    if (pieces == 1)  // one piece, or the pawns' pushes: nothing to sort
        return move(nth_place(Us, in_block<Us>(block, rank, *first), k), first->from);
    if (pieces <= FEW_PIECES) {
        Bitboard reached[FEW_PIECES], all;
        uint32_t moves = 0;
        for (int i = 0; i < pieces; ++i) {
            reached[i] = in_block<Us>(block, rank, first[i]);
            all |= reached[i];
            moves += uint32_t(reached[i].count());
        }
        if (uint32_t(all.count()) == moves) {
            const unsigned place = nth_place(Us, all, k);
            const Square to = ORDER.square_at[Us][place];
            int i = 0;
            while (!reached[i].test(to)) ++i;
            return move(place, first[i].from);
        }
    }
    return select_among_many<Us>(block, rank, k);
}

// Pieces of a kind whose destinations meet, or many of them (promoted ones,
// in a position set up so): the destination by cutting the order by the
// moves before each place, then the pieces reaching it in the order of
// their origins. Out of line, so that its array does not weigh on the
// common selection.
template <Color Us>
[[gnu::noinline]] Move MoveOrder::select_among_many(int block, int rank, uint32_t k) const {
    Targets targets[SQUARE_NB];
    const int n = block_targets<Us>(block, rank, targets);
    const Bitboard* before = ORDER.before[Us];
    auto moves_before = [&](unsigned place) {
        uint32_t count = 0;
        for (int i = 0; i < n; ++i) count += uint32_t((targets[i].squares() & before[place]).count());
        return count;
    };
    const unsigned place = place_of_nth(k, moves_before);
    const Square to = ORDER.square_at[Us][place];
    uint32_t r = k - moves_before(place);
    for (int i = 0;; ++i)
        if (targets[i].squares().test(to) && r-- == 0) return move_to<Us>(block, rank, place, targets[i].from);
}

template <Color Us>
Move MoveOrder::move_at_for(uint32_t k) {
    // Most indices fall among the quiet moves of the first ranks: gathering
    // stops at the rank that holds the index.
    Move found = MOVE_NONE;
    for_each_rank([&]<int R>() __attribute__((always_inline)) {
        if (R == gathered_ranks_) {
            gather_rank_of<Us, RANK_TYPE[R]>(R);
            gathered_ranks_ = uint8_t(R + 1);
        }
        if (k < quiet_[R]) {
            found = select<Us>(0, R, k);
            return false;
        }
        k -= quiet_[R];
        return true;
    });
    if (found != MOVE_NONE) return found;
    count_totals<Us>();
    for (int block = 1; block < BOARD_BLOCK_NB; ++block) {
        if (k >= block_totals_[block]) {
            k -= block_totals_[block];
            continue;
        }
        for (int r = 0;; ++r) {
            const uint32_t n = count_in_block<Us>(block, r);
            if (k < n) return select<Us>(block, r, k);
            k -= n;
        }
    }
    count_drops<Us>();
    if (k >= drop_total_) return MOVE_NONE;
    for (int r = 0;; ++r) {
        if (k < drop_counts_[r])
            return Move(MOVE_DROP_FLAG | (RANK_TYPE[size_t(r)] << 7) |
                        ORDER.square_at[Us][nth_place(Us, drop_targets<Us>(r), k)]);
        k -= drop_counts_[r];
    }
}

template <Color Us>
uint32_t MoveOrder::index_of_for(Move m) {
    const Square to = to_sq(m);
    const Bitboard before = ORDER.before[Us][ORDER.order[Us][to]];
    uint32_t index = 0;
    if (is_drop(m)) {
        count_totals<Us>();
        count_drops<Us>();
        const int rank = PIECE_RANK[drop_type(m)];
        for (uint16_t c : block_totals_) index += c;
        for (int r = 0; r < rank; ++r) index += drop_counts_[r];
        return index + uint32_t((drop_targets<Us>(rank) & before).count());
    }
    const Square from = from_sq(m);
    const int rank = PIECE_RANK[type_of(pos_.piece_on(from))];
    const int block = 2 * them_.test(to) + is_promotion(m);
    if (block == 0) {
        gather_ranks_to<Us>(rank + 1);
    } else {
        count_totals<Us>();
        for (int b = 0; b < block; ++b) index += block_totals_[b];
    }
    for (int r = 0; r < rank; ++r) index += count_in_block<Us>(block, r);
    // One piece, or the pawns' pushes: the moves before are those to squares before.
    if (rank_begin_[rank + 1] - rank_begin_[rank] == 1)
        return index + uint32_t((in_block<Us>(block, rank, targets_[rank_begin_[rank]]) & before).count());
    Targets targets[SQUARE_NB];
    const int n = block_targets<Us>(block, rank, targets);
    const uint8_t from_order = ORDER.order[Us][from];
    for (int i = 0; i < n; ++i) {
        index += uint32_t((targets[i].squares() & before).count());
        // The pushes of all pawns are one set, which orders them by destination alone.
        index += rank != 0 && targets[i].squares().test(to) && ORDER.order[Us][targets[i].from] < from_order;
    }
    return index;
}

uint32_t MoveOrder::size() {
    if (us_ == BLACK) {
        count_totals<BLACK>();
        count_drops<BLACK>();
    } else {
        count_totals<WHITE>();
        count_drops<WHITE>();
    }
    uint32_t n = drop_total_;
    for (uint16_t c : block_totals_) n += c;
    return n;
}

uint32_t MoveOrder::index_of(Move m) { return us_ == BLACK ? index_of_for<BLACK>(m) : index_of_for<WHITE>(m); }

Move MoveOrder::move_at(uint32_t index) { return us_ == BLACK ? move_at_for<BLACK>(index) : move_at_for<WHITE>(index); }

}  // namespace zelkor

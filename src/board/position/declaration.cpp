/*
 * Decides whether the side to move may declare a win, by counting points or by its king's step
 * onto a fixed square. load_entering_king_rule stores a rule with thresholds worked out from the
 * material at that moment, and can_declare_win later tests against what was stored. Loading a
 * position resets both, so the rule has to be put in force afterwards.
 */
#include "board/position/declaration.h"

#include "board/position/position.h"

namespace zelkor {

namespace {

// The opponent king's starting square: 5a for black, 5i for white.
constexpr Square TRY_SQUARE[COLOR_NB] = {Square(36), Square(44)};

constexpr bool is_major(PieceType pt) { return pt == BISHOP || pt == ROOK || pt == HORSE || pt == DRAGON; }

uint32_t hand_points(Hand h) {
    uint32_t points = 0;
    for (PieceType pt : {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK})
        points += h.count(pt) * (is_major(pt) ? 5 : 1);
    return points;
}

bool try_rule_holds(const Position& pos, Color us) {
    Square k = pos.king_square(us);
    if (k == SQ_NONE) return false;
    Square target = TRY_SQUARE[us];
    // An enemy piece on the target is no bar, as the king can take it; if it is defended, the
    // attack test below refuses the step.
    if (!king_attacks(k).test(target) || pos.pieces(us).test(target)) return false;
    // Without the king in the occupancy a slider checking it along the line
    // also covers the target behind it.
    return !pos.attacked_by_color_fast_for(~us, target, pos.pieces() ^ square_bb(k));
}

bool point_rule_holds(const Position& pos, Color us) {
    Square k = pos.king_square(us);
    Bitboard camp = PROMOTION_ZONE_BB[us];
    if (pos.in_check() || k == SQ_NONE || !camp.test(k)) return false;
    Bitboard in_camp = pos.pieces(us) & camp;
    // The king is among the eleven, so ten other pieces must stand in the camp with it.
    if (in_camp.count() < 11) return false;
    const BitboardSet& b = pos.bitboards();
    Bitboard majors = in_camp & (b.bishop_horse | b.rook_dragon);
    // The king scores nothing, hence the minus one, and a major already counted once gets four
    // more. Eleven pieces in camp with two majors give 11 - 1 + 8 = 18, so 13 points in hand reach
    // 31.
    uint32_t points = uint32_t(in_camp.count() - 1 + 4 * majors.count()) + hand_points(pos.hand(us));
    return points >= pos.entering_points_required(us);
}

}  // namespace

// Kings count one each here, unlike in the declaration count: 40 pieces plus 4 more for each of 4
// majors make 56.
uint32_t entering_material(const Piece* board, const Hand* hands) {
    uint32_t total = hand_points(hands[BLACK]) + hand_points(hands[WHITE]);
    for (int s = 0; s < SQUARE_NB; ++s) {
        PieceType pt = type_of(board[s]);
        if (pt != NO_PIECE_TYPE) total += is_major(pt) ? 5 : 1;
    }
    return total;
}

std::optional<EnteringThresholds> entering_thresholds(uint8_t rule, const Piece* board, const Hand* hands) {
    EnteringThresholds t;
    switch (rule) {
    case ENTERING_POINTS_31:
    case ENTERING_POINTS_31_ADJUSTED: t = {31, 31}; break;
    case ENTERING_POINTS_28:
    case ENTERING_POINTS_28_ADJUSTED: t = {28, 27}; break;
    default: return std::nullopt;
    }
    if (rule == ENTERING_POINTS_31_ADJUSTED || rule == ENTERING_POINTS_28_ADJUSTED) {
        // Below a full set the threshold falls; points are never negative,
        // so a threshold below zero acts as zero.
        int64_t white = int64_t(t.white) + int64_t(entering_material(board, hands)) - 56;
        // With one rook out of play the material is 51, so 27 becomes 27 + 51 - 56 = 22.
        t.white = uint32_t(white < 0 ? 0 : white);
    }
    return t;
}

void load_entering_king_rule(Position& pos, uint8_t rule) {
    Hand hands[COLOR_NB] = {pos.hand(BLACK), pos.hand(WHITE)};
    std::optional<EnteringThresholds> t = entering_thresholds(rule, pos.board(), hands);
    if (t) pos.set_entering_king_rule(rule, t->black, t->white);
    else pos.set_entering_king_rule(rule, pos.entering_points_required(BLACK), pos.entering_points_required(WHITE));
}

bool can_declare_win(const Position& pos) {
    Color us = pos.side_to_move();
    switch (pos.entering_king_rule()) {
    case ENTERING_POINTS_31:
    case ENTERING_POINTS_31_ADJUSTED:
    case ENTERING_POINTS_28:
    case ENTERING_POINTS_28_ADJUSTED: return point_rule_holds(pos, us);
    case ENTERING_TRY: return try_rule_holds(pos, us);
    default: return false;
    }
}

}  // namespace zelkor

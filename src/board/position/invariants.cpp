/*
 * Checks a position against itself by rebuilding bitboards, keys and caches from the board, hands
 * and side to move, then comparing them with the stored ones that moves keep up to date.
 */
#include "board/position/position.h"

namespace zelkor {

bool Position::pos_is_ok() const {
    BitboardSet b{};
    for (int i = 0; i < SQUARE_NB; ++i)
        if (type_of(board_[i]) != NO_PIECE_TYPE) b.toggle(color_of(board_[i]), type_of(board_[i]), Square(i));
    b.recompute_combined();
    for (int pt = 0; pt < PIECE_TYPE_NB; ++pt)
        if (b.by_type[pt] != bb_.by_type[pt]) return false;
    if (b.by_color[0] != bb_.by_color[0] || b.by_color[1] != bb_.by_color[1] || b.occupied != bb_.occupied ||
        b.golds_hdk != bb_.golds_hdk || b.silver_hdk != bb_.silver_hdk || b.rook_dragon != bb_.rook_dragon ||
        b.bishop_horse != bb_.bishop_horse)
        return false;
    auto [bk, hk] = compute_keys();
    if (bk != board_key_ || hk != hand_key_) return false;
    const StateInfo& st = state();
    if (st.board_key != bk) return false;
    // A load with two kings of one color, or with the side not to move in check, is held only to
    // the tests above.
    if (loaded_outside_play_) return true;
    for (Color c : {BLACK, WHITE}) {
        Bitboard kings = pieces(c, KING);
        if (king_square_[c] == SQ_NONE ? !kings.is_empty() : !kings.test(king_square_[c])) return false;
    }
    // Recomputed in a copy, so checking leaves the stored caches alone. Pins are worked out on
    // demand, and a color whose pins_known bit is clear has nothing valid to compare.
    StateInfo fresh = st;
    compute_caches_for_state(fresh);
    for (Color c : {BLACK, WHITE})
        if ((st.pins_known >> c & 1) && fresh.blockers_for_king[c] != st.blockers_for_king[c]) return false;
    return fresh.checkers == st.checkers;
}

}  // namespace zelkor

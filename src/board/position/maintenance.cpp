/*
 * Keeps a position's derived data in step with its board array, and turns moves from other
 * notations into 32-bit ones. The rebuild derives bitboards and king squares from the board, then
 * fills the caches of the current history record. The self-check repeats that derivation into
 * scratch objects and compares it with the stored data. Move conversion reads the board and the
 * side to move, so a move must be converted in the position it is played from; 0 means it could
 * not be.
 */
#include "board/position/parser.h"
#include "board/position/position.h"

namespace zelkor {

void Position::rebuild_bitboards() {
    // toggle flips bits, so the set must start empty: a bit left from before would be switched off
    // instead of on.
    bb_ = BitboardSet{};
    king_square_[BLACK] = king_square_[WHITE] = SQ_NONE;
    for (int i = 0; i < SQUARE_NB; ++i) {
        Piece p = board_[i];
        if (type_of(p) == NO_PIECE_TYPE) continue;
        bb_.toggle(color_of(p), type_of(p), Square(i));
        // With two kings of one color the higher square wins, since the loop overwrites the
        // earlier one.
        if (type_of(p) == KING) king_square_[color_of(p)] = Square(i);
    }
    bb_.recompute_combined();
    // Reads the bitboards, king squares and side to move and writes to *st_, so it comes last, and
    // callers set side_to_move_ and st_ beforehand.
    compute_caches_for_state(*st_);
}

void Position::compute_caches_for_state(StateInfo& st) const {
    compute_slider_info<BLACK>(st);
    compute_slider_info<WHITE>(st);
    Square k = king_square_[side_to_move_];
    st.checkers = k == SQ_NONE ? Bitboard() : attackers_to_color_fast_for(~side_to_move_, k, bb_.occupied);
    side_to_move_ == BLACK ? compute_check_squares<BLACK>(st) : compute_check_squares<WHITE>(st);
}

Move32 Position::move32_from_move(Move m) const {
    if (is_special(m)) return Move32(m);
    Square to = to_sq(m);
    if (to >= SQUARE_NB) return Move32(0);
    if (is_drop(m)) {
        PieceType pt = drop_type(m);
        return is_hand_piece(pt) ? make_drop32(side_to_move_, pt, to) : Move32(0);
    }
    Square from = from_sq(m);
    if (from >= SQUARE_NB) return Move32(0);
    Piece pc = board_[from];
    if (pc == NO_PIECE || color_of(pc) != side_to_move_) return Move32(0);
    if (!is_promotion(m)) return make_move32(from, to, pc);
    return is_promotable(type_of(pc)) ? make_promotion32(from, to, pc) : Move32(0);
}

Move32 move_from_csa(const Position& pos, std::string_view text) {
    auto t = parse_csa_token(text);
    Color us = pos.side_to_move();
    // A negative sign skips the side test; any other must match the side to move.
    if (!t || (t->sign >= 0 && Color(t->sign) != us)) return Move32(0);
    bool named_promoted = is_promoted(t->named);
    PieceType named_base = named_promoted ? demote(t->named) : t->named;
    if (t->drop) return is_hand_piece(named_base) ? make_drop32(us, named_base, t->to) : Move32(0);
    Piece pc = pos.piece_on(t->from);
    if (pc == NO_PIECE || color_of(pc) != us) return Move32(0);
    PieceType pt = type_of(pc);
    bool board_promoted = pt >= PRO_PAWN && pt <= DRAGON;
    // CSA names the piece as it stands after the move, so base types are compared first. An
    // unpromoted pawn named PRO_PAWN is a promotion, while a PRO_PAWN already on the board must be
    // named promoted, since moving never demotes it.
    if ((board_promoted ? demote(pt) : pt) != named_base) return Move32(0);
    if (board_promoted) return named_promoted ? make_move32(t->from, t->to, pc) : Move32(0);
    return named_promoted ? make_promotion32(t->from, t->to, pc) : make_move32(t->from, t->to, pc);
}

namespace {

// Whether every count lies inside its field, no gap bit set.
bool counts_fit(Hand h) {
    uint32_t fields = 0;
    for (size_t i = 0; i < detail::HAND_SHIFT.size(); ++i)
        fields |= uint32_t(detail::HAND_MASK[i]) << detail::HAND_SHIFT[i];
    return (h.value & ~fields) == 0;
}

}  // namespace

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
    for (Color c : {BLACK, WHITE}) {
        Bitboard kings = pieces(c, KING);
        if (king_square_[c] == SQ_NONE ? !kings.is_empty() : !kings.test(king_square_[c])) return false;
    }
    auto [bk, hk] = compute_keys();
    if (bk != board_key_ || key_ != (board_key_ ^ hand_key_)) return false;
    // The pointer is compared before it is read: st_ must address the top record inside this
    // object's own states_, and a stale one ends the test here.
    if (st_ != states_.data() + state_top_ || st_->board_key != bk || st_->hand_key != hand_key_) return false;
    // A capture into a full field carries into the gap bit above it, where the
    // field's count no longer sees the piece that the additive key still holds:
    // only hands whose counts fit can be recomputed.
    if (counts_fit(hands_[BLACK]) && counts_fit(hands_[WHITE]) && hk != hand_key_) return false;
    // Recomputing into a copy leaves the live record as it was, so a mismatch can still be
    // inspected.
    StateInfo fresh = *st_;
    compute_caches_for_state(fresh);
    for (Color c : {BLACK, WHITE})
        if (fresh.blockers_for_king[c] != st_->blockers_for_king[c] || fresh.pinners[c] != st_->pinners[c])
            return false;
    for (int i = 0; i < CHECK_SLOT_NB; ++i)
        if (fresh.check_square_slots[i] != st_->check_square_slots[i]) return false;
    return fresh.checkers == st_->checkers;
}

}  // namespace zelkor

namespace zelkor {

MoveError Position::undo_move32(Move32 m) {
    // Depth 0 is the record made by the load, with no move behind it. m is not compared with the
    // history, so the caller must pass the last move applied.
    if (state_top_ == 0) return MoveError::STACK_UNDERFLOW;
    // The side that made m is the one not to move now.
    side_to_move_ == WHITE ? undo_move32_unchecked<BLACK>(m) : undo_move32_unchecked<WHITE>(m);
    return MoveError::OK;
}

}  // namespace zelkor

// Construction and loading: everything a position derives from its board,
// hands and side to move is rebuilt here from scratch.
#include "board/initial_positions.h"
#include "board/position/material.h"
#include "board/position/position.h"

namespace zelkor {

Position::Position(EmptyLoad) {
    init_geometry();
    (void)set_position_state(PositionState());  // an empty board always loads
}

// A copy of the one empty position is a few block copies, where a load walks
// the board and works out its caches.
Position::Position() : Position(empty_position()) {}

const Position& Position::empty_position() {
    static const Position empty{EmptyLoad{}};
    return empty;
}

Position hirate_position() {
    Position p;
    (void)p.set_sfen(STARTPOS_SFEN);  // the start position always loads
    return p;
}

std::optional<SfenError> Position::set_sfen(std::string_view sfen) {
    PositionState s;
    if (auto e = parse_sfen(sfen, s)) return e;
    return set_position_state(s);
}

std::optional<SfenError> Position::set_position_state(const PositionState& s) {
    // One pass over the squares gives the bitboards, king squares and board
    // key; the material test reads its counts off those bitboards, before
    // anything of the position changes.
    BitboardSet bb{};
    Square kings[COLOR_NB] = {SQ_NONE, SQ_NONE};
    uint64_t board_key = s.side_to_move == WHITE ? ZOBRIST.side_key : 0;
    for (int i = 0; i < SQUARE_NB; ++i) {
        Piece p = s.board[i];
        if (p == NO_PIECE) continue;
        // Keyed even when its code names no type, as compute_keys does.
        board_key ^= psq_key(p, Square(i));
        if (type_of(p) == NO_PIECE_TYPE) continue;
        bb.toggle(color_of(p), type_of(p), Square(i));
        if (type_of(p) == KING) kings[color_of(p)] = Square(i);
    }
    if (auto e = material_error(count_material(bb, s.hands.data()))) return e;
    bb.recompute_combined();
    std::copy(s.board.begin(), s.board.end(), board_.begin());
    bb_ = bb;
    king_square_[BLACK] = kings[BLACK];
    king_square_[WHITE] = kings[WHITE];
    hands_[BLACK] = s.hands[BLACK];
    hands_[WHITE] = s.hands[WHITE];
    side_to_move_ = s.side_to_move;
    game_ply_ = s.ply;
    set_entering_king_rule(0, 0, 0);
    states_.reset();
    compute_caches_for_state(*states_.top());
    board_key_ = board_key;
    hand_key_ = zelkor::hand_key(BLACK, hands_[BLACK]) + zelkor::hand_key(WHITE, hands_[WHITE]);
    StateInfo* root = states_.top();
    root->board_key = board_key;
    root->stm_hand = hands_[side_to_move_];
    Square their_king = king_square_[~side_to_move_];
    loaded_outside_play_ = pieces(BLACK, KING).count() > 1 || pieces(WHITE, KING).count() > 1 ||
                           (their_king != SQ_NONE && attackers_to_color_fast_for(side_to_move_, their_king, bb_.occupied));
    return std::nullopt;
}

PositionState Position::position_state() const {
    PositionState s;
    for (int i = 0; i < SQUARE_NB; ++i) s.board[i] = board_[i];
    s.hands = {hands_[BLACK], hands_[WHITE]};
    s.side_to_move = side_to_move_;
    s.ply = game_ply_;
    return s;
}

std::string Position::sfen() const { return generate_sfen(board_.data(), hands_, side_to_move_, game_ply_); }

void Position::compute_caches_for_state(StateInfo& st) const {
    compute_slider_info<BLACK>(st);
    compute_slider_info<WHITE>(st);
    Square k = king_square_[side_to_move_];
    st.checkers = k == SQ_NONE ? Bitboard() : attackers_to_color_fast_for(~side_to_move_, k, bb_.occupied);
}

std::pair<uint64_t, uint64_t> Position::compute_keys() const {
    uint64_t board_key = side_to_move_ == WHITE ? ZOBRIST.side_key : 0;
    for (int s = 0; s < SQUARE_NB; ++s) board_key ^= psq_key(board_[s], Square(s));
    return {board_key, zelkor::hand_key(BLACK, hands_[BLACK]) + zelkor::hand_key(WHITE, hands_[WHITE])};
}

}  // namespace zelkor

#pragma once

// Inline move application of Position; included by position.h.
#include <algorithm>

#include "board/position/position.h"

namespace zelkor {

// Compares the new position (written into st, its verdict cleared) with the
// positions 4, 6, ..., 16 plies back, where the same side was to move.
template <Color Us>
inline void Position::update_repetition(StateInfo& st) const {
    constexpr Color Them = ~Us;
    size_t reach = std::min<size_t>(states_.depth(), 16);
    for (size_t d = 4; d <= reach; d += 2) {
        const StateInfo& s = (&st)[-ptrdiff_t(d)];
        if (s.board_key != st.board_key) continue;
        if (s.stm_hand == st.stm_hand) {
            uint32_t count = s.repetition_count + 1;
            RepetitionState r = d <= st.continuous_check[Them] ? RepetitionState::LOSE
                                : d <= st.continuous_check[Us] ? RepetitionState::WIN
                                                               : RepetitionState::DRAW;
            if (s.repetition_count > 0 && s.repetition_state != r) r = RepetitionState::DRAW;
            st.repetition_state = r;
            st.repetition_count = count;
            st.repetition_distance = count < 3 ? int32_t(d) : -int32_t(d);
            return;
        }
        if (hand_dominates(st.stm_hand, s.stm_hand) || hand_dominates(s.stm_hand, st.stm_hand)) {
            st.repetition_state = hand_dominates(st.stm_hand, s.stm_hand) ? RepetitionState::SUPERIOR
                                                                          : RepetitionState::INFERIOR;
            st.repetition_distance = int32_t(d);
            return;
        }
    }
}

// Checkers come without an attack scan: the moved piece checks directly, and
// leaving a line of the opponent king (a blocker) uncovers a slider. Both are
// seen on the board before the move, whose record is `before`: the squares
// the direct check crosses and those beyond `from` on the uncovered line are
// the same after it. Out of line, as few moves check.
template <Color Us>
[[gnu::noinline]] Bitboard Position::checkers_after_move(StateInfo& before, Square from, Square to, Piece placed,
                                                         bool drop) const {
    constexpr Color Them = ~Us;
    Square k = king_square_[Them];
    // A king that is taken (a position loaded outside play allows it) is no
    // king to check: the side to move then has none.
    if (k == SQ_NONE || k == to) return Bitboard();
    Bitboard checkers = attacks_king_from(type_of(placed), Us, to, k) ? SQUARE_BBS[to] : Bitboard();
    if (drop) return checkers;
    if (uncovers_line_to<Them>(before, from, to, k)) {
        Direction d = direction_of(k, from);
        int step = DIRECTION_STEP[__builtin_ctz(d)];
        int df = step > 1 ? 1 : step < -1 ? -1 : 0, dr = step - 9 * df;
        for (int f = file_of(from) + df, r = rank_of(from) + dr; f >= 0 && f < 9 && r >= 0 && r < 9;
             f += df, r += dr) {
            Square s = make_square(f, r);
            if (board_[s] == NO_PIECE) continue;
            if (color_of(board_[s]) == Us) checkers |= SQUARE_BBS[s];
            break;
        }
    }
    return checkers;
}

template <Color Us, bool Verdict>
inline void Position::apply_move32_with_gives_check(Move32 m, bool gives_check) {
    constexpr Color Them = ~Us;
    Square to = to_sq(m);
    Square from = from_sq(m);
    bool drop = is_drop(m);
    Piece pc = drop ? make_piece(Us, drop_type(m)) : board_[from];
    PieceType moved = type_of(pc);
    Piece placed = !drop && is_promotion(m) ? promote(pc) : pc;
    Piece captured = drop ? NO_PIECE : board_[to];
    StateInfo* st = states_.push();
    StateInfo* prev = st - 1;
    // The record is written first, from the board as it stands, so that
    // nothing of it stays live through the update. The other side's hand is
    // the same after the move.
    st->checkers = gives_check ? checkers_after_move<Us>(*prev, from, to, placed, drop) : Bitboard();
    st->continuous_check[Us] = gives_check ? uint16_t(prev->continuous_check[Us] + 2) : 0;
    st->continuous_check[Them] = prev->continuous_check[Them];
    st->captured = captured;
    st->moved_piece_type = moved;
    st->stm_hand = hands_[Them];
    st->last_move = m;
    st->clear_verdict_and_pins();

    uint64_t bk = board_key_ ^ ZOBRIST.side_key, hk = hand_key_;
    if (drop) {
        put_piece(placed, to);
        hands_[Us].sub(moved);
        bk ^= psq_key(placed, to);
        hk -= hand_piece_key(Us, moved);
    } else {
        if (captured != NO_PIECE) {
            bb_.toggle(Them, type_of(captured), to);
            PieceType ht = demote(type_of(captured));
            if (is_hand_piece(ht)) {
                hands_[Us].add(ht);
                hk += hand_piece_key(Us, ht);
            } else if (ht == KING) {
                king_square_[Them] = SQ_NONE;
            }
            bk ^= psq_key(captured, to);
        }
        bb_.move(Us, moved, from, type_of(placed), to);
        board_[from] = NO_PIECE;
        board_[to] = placed;
        bk ^= psq_key(pc, from) ^ psq_key(placed, to);
        if (moved == KING) king_square_[Us] = to;
    }
    if (BitboardSet::in_combined(type_of(placed)) || BitboardSet::in_combined(type_of(captured)))
        bb_.recompute_combined();
    side_to_move_ = Them;
    ++game_ply_;
    board_key_ = bk;
    hand_key_ = hk;
    st->board_key = bk;
    if constexpr (Verdict) update_repetition<Us>(*st);
    assert(pos_is_ok());
}

template <Color Us, bool Verdict>
inline bool Position::apply_if_legal_for(Move32& m) {
    if (!is_legal_move32_for<Us>(m)) return false;
    if (piece_after(m) == NO_PIECE) m = move32_from_move(move16(m));
    apply_move32_with_gives_check<Us, Verdict>(m, gives_check_for<Us>(m));
    return true;
}

// The legality test of the 16-bit form covers what completion would refuse:
// a special move or an undecodable one is no legal move either. A drop keeps
// no promotion flag, as completion drops it.
template <Color Us>
inline bool Position::apply_if_legal_for(Move m, Move32& applied) {
    if (!is_legal_move_for<Us>(m, false)) return false;
    applied = is_drop(m) ? make_drop32(Us, drop_type(m), to_sq(m)) : move32_from_generated(m);
    apply_move32_with_gives_check<Us>(applied, gives_check_for<Us>(applied));
    return true;
}

template <Color Us>
inline void Position::undo_move32_unchecked(Move32 m) {
    constexpr Color Them = ~Us;
    Piece captured = states_.top()->captured;
    states_.pop();
    board_key_ = states_.top()->board_key;
    side_to_move_ = Us;
    --game_ply_;

    Square to = to_sq(m);
    bool combined_changed;
    if (is_drop(m)) {
        PieceType pt = drop_type(m);
        combined_changed = BitboardSet::in_combined(pt);
        bb_.toggle(Us, pt, to);
        board_[to] = NO_PIECE;
        hands_[Us].add(pt);
        hand_key_ += hand_piece_key(Us, pt);
    } else {
        Square from = from_sq(m);
        Piece placed = board_[to];
        Piece pc = is_promotion(m) ? Piece(placed - PROMOTION_BIT) : placed;
        combined_changed = BitboardSet::in_combined(type_of(placed)) || BitboardSet::in_combined(type_of(captured));
        bb_.move(Us, type_of(placed), to, type_of(pc), from);
        board_[from] = pc;
        board_[to] = captured;
        if (type_of(pc) == KING) king_square_[Us] = from;
        if (captured != NO_PIECE) {
            bb_.toggle(Them, type_of(captured), to);
            PieceType ht = demote(type_of(captured));
            if (is_hand_piece(ht)) {
                hands_[Us].sub(ht);
                hand_key_ -= hand_piece_key(Us, ht);
            } else if (ht == KING) {
                king_square_[Them] = to;
            }
        }
    }
    if (combined_changed) bb_.recompute_combined();
    assert(pos_is_ok());
}

}  // namespace zelkor

#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/attack_tables.h"
#include "board/bitboard_set.h"
#include "board/lookup.h"
#include "board/parser.h"
#include "board/state_info.h"
#include "board/zobrist.h"
#include "board/position/state_stack.h"
#include "common/error.h"
#include "types/bitboard.h"
#include "types/hand.h"
#include "types/moves.h"

namespace zelkor {

// Why an undo was refused; both forms are the variant name.
enum class MoveErrorKind : uint8_t { NO_STATE_INFO, STACK_UNDERFLOW };

inline constexpr ErrorText MOVE_ERROR_TEXTS[] = {
    {"NoStateInfo", "NoStateInfo"},
    {"StackUnderflow", "StackUnderflow"},
};
constexpr ErrorText error_text(MoveErrorKind k) { return MOVE_ERROR_TEXTS[size_t(k)]; }
using MoveError = Error<MoveErrorKind>;

// The engine's board: pieces, bitboards, hands, keys and a stack of
// StateInfo records, one per ply since the last load. Moves are applied and
// undone incrementally; the top record caches checkers and, once asked for,
// pins, so that legality and check tests are a few bit operations.
class Position {
public:
    // An empty board, empty hands, black to move, ply 1. Copies carry the
    // whole history, so a copy can undo what the original can.
    Position();

    // Loading discards the history. Neither validates the position, but a
    // load refuses (TOO_MANY_PIECES, the position untouched) a state with
    // more pieces of a type than a hand field can count: a capture could
    // overflow the field, and move generation is bounded only for what fits.
    std::optional<SfenError> set_sfen(std::string_view sfen);
    [[nodiscard]] std::optional<SfenError> set_position_state(const PositionState& s);
    PositionState position_state() const;
    // SFEN with the current move number.
    std::string sfen() const;
    // Reserves room for this many plies of history.
    void reserve_plies(size_t n) { states_.reserve(n); }
    // Forgets the plies before the current one. The position and every
    // cache stay exactly as they are (a reload would recompute the checkers,
    // which differ after a load with the side not to move in check); nothing
    // before this ply can be undone, and repetition looks no further back.
    void drop_history() { states_.drop_below_top(); }

    // ---- Accessors ----------------------------------------------------------
    Piece piece_on(Square s) const { return board_[s]; }
    const Piece* board() const { return board_.data(); }
    Bitboard pieces() const { return bb_.occupied; }
    Bitboard pieces(Color c) const { return bb_.by_color[c]; }
    Bitboard pieces(PieceType pt) const { return bb_.by_type[pt]; }
    Bitboard pieces(Color c, PieceType pt) const { return bb_.by_type[pt] & bb_.by_color[c]; }
    const BitboardSet& bitboards() const { return bb_; }
    Hand hand(Color c) const { return hands_[c]; }
    const Hand* hands() const { return hands_; }
    Color side_to_move() const { return side_to_move_; }
    uint16_t game_ply() const { return game_ply_; }
    Square king_square(Color c) const { return king_square_[c]; }
    uint64_t key() const { return board_key_ ^ hand_key_; }
    uint64_t board_key() const { return board_key_; }
    uint64_t hand_key() const { return hand_key_; }
    uint8_t entering_king_rule() const { return entering_king_rule_; }
    uint32_t entering_points_required(Color c) const { return entering_points_required_[c]; }
    void set_entering_king_rule(uint8_t rule, uint32_t black_points, uint32_t white_points) {
        entering_king_rule_ = rule;
        entering_points_required_[BLACK] = black_points;
        entering_points_required_[WHITE] = white_points;
    }

    // The record of the current ply, and the plies since the load.
    const StateInfo& state() const { return *states_.top(); }
    size_t state_top() const { return states_.depth(); }
    Bitboard checkers() const { return state().checkers; }
    bool in_check() const { return !state().checkers.is_empty(); }
    // Pieces of either color that alone stand between c's king and a slider
    // of the other color. Worked out on first use in each position and kept
    // in its record, so reading a const Position can write that cache: share
    // one between threads only with a lock.
    template <Color C> Bitboard blockers_for_king() const;
    Bitboard blockers_for_king(Color c) const {
        return c == BLACK ? blockers_for_king<BLACK>() : blockers_for_king<WHITE>();
    }
    // Whether a piece of type pt and color c on s would attack the square k
    // (a king's) under the current occupancy.
    bool attacks_king_from(PieceType pt, Color c, Square s, Square k) const;
    Move32 last_move() const { return state().last_move; }
    // The verdict as Python reports it: WIN, LOSE, DRAW only from the fourth
    // occurrence, SUPERIOR and INFERIOR at once.
    RepetitionState repetition_state() const;
    bool is_repetition(unsigned threshold = 3) const { return threshold == 0 || state().repetition_count >= threshold; }

    // ---- Attacks ------------------------------------------------------------
    // Pieces of color C attacking s under the occupancy occ.
    template <Color C> Bitboard attackers_to_color_fast(Square s, Bitboard occ) const;
    template <Color C> bool attacked_by_color_fast(Square s, Bitboard occ) const;
    Bitboard attackers_to_color_fast_for(Color c, Square s, Bitboard occ) const {
        return c == BLACK ? attackers_to_color_fast<BLACK>(s, occ) : attackers_to_color_fast<WHITE>(s, occ);
    }
    bool attacked_by_color_fast_for(Color c, Square s, Bitboard occ) const {
        return c == BLACK ? attacked_by_color_fast<BLACK>(s, occ) : attacked_by_color_fast<WHITE>(s, occ);
    }
    // Both colors, current occupancy.
    Bitboard attackers_to(Square s) const {
        return attackers_to_color_fast<BLACK>(s, bb_.occupied) | attackers_to_color_fast<WHITE>(s, bb_.occupied);
    }

    // ---- Rules --------------------------------------------------------------
    // Whether m, made by the side to move, checks the opponent king. The
    // piece field of m must be filled in.
    bool gives_check(Move32 m) const;
    // Full legality of a move of the side to move; the Move32 form also
    // checks its piece field against the board.
    bool is_legal_move32(Move32 m) const;
    bool is_legal_move(Move m) const;
    // The pin test: moving c's piece from `from` to `to` keeps c's king safe
    // from sliders.
    bool is_legal_non_king_move(Color c, Square from, Square to) const;
    // False when a checking pawn drop of the side to move on t would mate.
    bool legal_drop(Square t) const;
    // No legal move for the side to move.
    bool is_mated() const;

    // ---- Moves --------------------------------------------------------------
    // Applies a legal move of the side to move Us; gives_check must be
    // gives_check(m). Without Verdict the new ply is not compared with the
    // plies before it and reads as no repetition: a replay that never asks
    // (a record reader) skips the scan back through up to seven earlier plies.
    template <Color Us, bool Verdict = true> void apply_move32_with_gives_check(Move32 m, bool gives_check);
    template <bool Verdict = true>
    void apply_move32_with_gives_check_for(Move32 m, bool gives_check) {
        side_to_move_ == BLACK ? apply_move32_with_gives_check<BLACK, Verdict>(m, gives_check)
                               : apply_move32_with_gives_check<WHITE, Verdict>(m, gives_check);
    }
    void apply_move32(Move32 m) { apply_move32_with_gives_check_for(m, gives_check(m)); }
    // The road every move from outside takes: nothing changes unless m is
    // legal. An empty piece field passes the legality test, so the field is
    // filled in from the board before the move is applied and recorded
    // (check detection reads it); m is updated to the move applied.
    template <bool Verdict = true>
    bool apply_if_legal(Move32& m) {
        return side_to_move_ == BLACK ? apply_if_legal_for<BLACK, Verdict>(m) : apply_if_legal_for<WHITE, Verdict>(m);
    }
    // The same for a move without its piece field, which comes from the
    // board as move32_from_move would complete it; `applied` receives the
    // move applied.
    bool apply_if_legal(Move m, Move32& applied) {
        return side_to_move_ == BLACK ? apply_if_legal_for<BLACK>(m, applied) : apply_if_legal_for<WHITE>(m, applied);
    }
    // Undoes m, the move that led to the current position, made by Us.
    template <Color Us> void undo_move32_unchecked(Move32 m);
    void undo_move32_unchecked_for(Move32 m) {
        // The side that made m is the one not to move now.
        side_to_move_ == WHITE ? undo_move32_unchecked<BLACK>(m) : undo_move32_unchecked<WHITE>(m);
    }
    // The same, refused at the root.
    std::optional<MoveError> undo_move32(Move32 m);

    // Completes a 16-bit move from the board: specials map to themselves,
    // anything undecodable to 0. The hand is not consulted.
    Move32 move32_from_move(Move m) const {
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
    // The same for a move taken from a generated list of this position.
    Move32 move32_from_generated(Move m) const {
        if (is_drop(m)) return Move32(m | (make_piece(side_to_move_, drop_type(m)) << 16));
        Piece pc = board_[from_sq(m)];
        return Move32(m | ((is_promotion(m) ? pc + PROMOTION_BIT : pc) << 16));
    }

    // Debug invariant check: bitboards, board, keys and caches agree.
    bool pos_is_ok() const;
    // Keys computed from scratch: (board_key, hand_key).
    std::pair<uint64_t, uint64_t> compute_keys() const;

private:
    // Loads the empty board; the default constructor copies one made so.
    struct EmptyLoad {};
    explicit Position(EmptyLoad);
    static const Position& empty_position();

    void compute_caches_for_state(StateInfo& st) const;
    template <Color C> void compute_slider_info(StateInfo& st) const;
    template <Color Us> void update_repetition(StateInfo& st) const;
    template <Color Us>
    Bitboard checkers_after_move(StateInfo& before, Square from, Square to, Piece placed, bool drop) const;
    // blockers_for_king<C> of the position whose record is st.
    template <Color C> Bitboard blockers_in(StateInfo& st) const;
    // Whether a move from `from` to `to` uncovers a line onto C's king on k.
    template <Color C> bool uncovers_line_to(StateInfo& st, Square from, Square to, Square k) const;
    template <Color Us> bool legal_drop_for(Square t) const;
    template <Color Us> bool is_legal_move_for(uint32_t m, bool check_piece) const;
    template <Color Us> bool is_legal_drop_for(uint32_t m, Piece pf) const;
    template <Color Us> bool king_step_is_legal(Square from, Square to) const;
    template <Color Us> bool is_legal_move32_for(Move32 m) const;
    template <Color Us> bool gives_check_for(Move32 m) const;
    template <Color Us, bool Verdict> bool apply_if_legal_for(Move32& m);
    template <Color Us> bool apply_if_legal_for(Move m, Move32& applied);

    void put_piece(Piece p, Square s) {
        board_[s] = p;
        bb_.toggle(color_of(p), type_of(p), s);
    }
    void remove_piece(Square s) {
        bb_.toggle(color_of(board_[s]), type_of(board_[s]), s);
        board_[s] = NO_PIECE;
    }

    std::array<Piece, 96> board_{};  // squares 0..80; the tail stays zero, so words can be read past 80
    BitboardSet bb_{};
    Hand hands_[COLOR_NB]{};
    uint64_t board_key_ = 0;
    uint64_t hand_key_ = 0;
    Color side_to_move_ = BLACK;
    uint8_t entering_king_rule_ = 0;
    uint32_t entering_points_required_[COLOR_NB]{};
    uint16_t game_ply_ = 1;
    Square king_square_[COLOR_NB] = {SQ_NONE, SQ_NONE};
    // Loaded where play cannot lead: two kings of a color (king squares and
    // caches follow whichever king moved last; a king can be captured) or the
    // side not to move in check (checkers are kept from the moves played, so
    // that check goes unseen). The rules run as specified there, but
    // pos_is_ok can only vouch for the board, bitboards and keys.
    bool loaded_outside_play_ = false;
    StateStack states_;
};

// The even-game start position.
Position hirate_position();

}  // namespace zelkor

#include "board/position/attacks.h"
#include "board/position/legality.h"
#include "board/position/cache.h"
#include "board/position/updates.h"

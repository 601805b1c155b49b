#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "types/bitboard.h"
#include "types/hand.h"
#include "types/moves.h"
#include "types/piece.h"

namespace zelkor {

// The repetition verdict of a position, from the side to move's view: WIN
// when the opponent checked throughout the cycle, LOSE when the side to move
// did; SUPERIOR / INFERIOR for the same board with a dominating / dominated
// hand.
enum class RepetitionState : uint8_t { NONE, WIN, LOSE, DRAW, SUPERIOR, INFERIOR };

inline constexpr std::array<std::string_view, 6> REPETITION_STATE_TEXT = {
    "rep_none", "rep_win", "rep_lose", "rep_draw", "rep_sup", "rep_inf",
};

constexpr std::string_view repetition_state_text(RepetitionState r) { return REPETITION_STATE_TEXT[size_t(r)]; }

// check_squares keeps one slot per distinct attack pattern; types that attack
// alike share a slot, and slot 0 (KING and non-pieces) stays empty.
inline constexpr std::array<uint8_t, PIECE_TYPE_NB> CHECK_SLOT = {0, 1, 2, 3, 4, 5, 6, 7, 0, 7, 7, 7, 7, 8, 9, 0};
inline constexpr int CHECK_SLOT_NB = 10;

// One record per ply since the position was loaded.
struct StateInfo {
    // Carried over from the previous ply, then updated by apply.
    uint64_t board_key;
    uint64_t hand_key;
    uint16_t continuous_check[COLOR_NB];
    uint16_t plies_from_root;

    // Set by apply for the new ply.
    Piece captured;
    PieceType moved_piece_type;
    RepetitionState repetition_state;
    Hand stm_hand;
    Move32 last_move;
    uint32_t repetition_count;
    int32_t repetition_distance;

    // Caches of the position, recomputed by apply and restored by undo.
    Bitboard checkers;
    Bitboard blockers_for_king[COLOR_NB];
    Bitboard pinners[COLOR_NB];
    Bitboard check_square_slots[CHECK_SLOT_NB];

    // Squares from which a piece of type pt of the side to move would check
    // the opponent king.
    Bitboard check_squares(PieceType pt) const { return check_square_slots[CHECK_SLOT[pt]]; }
};

}  // namespace zelkor

#pragma once

#include <array>
#include <cstddef>
#include <cstring>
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

// One record per ply since the position was loaded: what undo and the
// repetition scan need, and the caches that make legality and check tests a
// few bit operations. A long history keeps one record per ply, so the record
// holds nothing that can be derived cheaply: undo restores the hand key along
// with the hands, and whether a move checks directly is a table lookup and a
// between-squares test against the opponent king.
struct StateInfo {
    // Caches of the position, recomputed by apply and restored by undo.
    Bitboard checkers;
    // Filled in on first use, so read them through Position::blockers_for_king:
    // bit c of pins_known says blockers_for_king[c] is that of this position.
    // Apply leaves them unknown, so a move that is undone before anything
    // asks costs nothing, and the position it undoes to keeps its own.
    Bitboard blockers_for_king[COLOR_NB];

    // Carried over from the previous ply, then updated by apply.
    uint64_t board_key;
    uint16_t continuous_check[COLOR_NB];

    // Set by apply for the new ply.
    Piece captured;
    PieceType moved_piece_type;
    Hand stm_hand;
    Move32 last_move;
    uint32_t repetition_count;
    RepetitionState repetition_state;
    int8_t repetition_distance;
    uint8_t pins_known;

    // A new ply's repetition verdict none and its pins unknown: the fields
    // sit together at the end, so that this is one store.
    void clear_verdict_and_pins() {
        constexpr size_t first = offsetof(StateInfo, repetition_count);
        static_assert(offsetof(StateInfo, pins_known) < first + 8 && first + 8 <= sizeof(StateInfo));
        std::memset(reinterpret_cast<char*>(this) + first, 0, 8);
    }
};
static_assert(sizeof(StateInfo) == 80, "a record per ply of history: keep it small");

}  // namespace zelkor

#pragma once

#include <cstddef>

#include "board/movegen/move_bound.h"
#include "board/position/position.h"
#include "types/moves.h"

namespace zelkor {

// A fixed array of moves filled in place. The capacity is the most moves any
// position that loads can have (move_bound.h); the slack behind it lets the
// generator write whole vectors and branch-free pairs past the last move
// without a bound check.
struct MoveList {
    static constexpr size_t CAPACITY = MAX_GENERATED_MOVES;
    static constexpr size_t SLACK = 16;
    static_assert(CAPACITY == 737, "the move bound changed: check its derivation");

    Move moves[CAPACITY + SLACK];
    size_t count = 0;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    Move operator[](size_t i) const { return moves[i]; }
    Move* begin() { return moves; }
    Move* end() { return moves + count; }
    const Move* begin() const { return moves; }
    const Move* end() const { return moves + count; }
    bool contains(Move m) const {
        for (Move x : *this)
            if (x == m) return true;
        return false;
    }
};

enum GenType : uint8_t {
    NON_EVASIONS,  // the side to move is not in check
    EVASIONS,      // it is: king moves, then captures of and interpositions against a single checker
};

// Pseudo-legal moves of the side to move Us in the fixed emission order;
// returns the new end. Raw arrays need room for CAPACITY + SLACK moves.
template <Color Us, GenType Type> Move* generate(const Position& pos, Move* list);

// Removes the moves that leave Us's king attacked (unsafe king moves, pinned
// pieces leaving their line); a removed move's slot takes the then-last move.
template <Color Us> Move* retain_generated_legal(const Position& pos, Move* begin, Move* end);

template <Color Us> Move* generate_legal(const Position& pos, Move* list);
template <Color Us> Move* generate_pseudo_legal(const Position& pos, Move* list);

// Runtime-color entries; each fills the list and returns its size.
size_t generate_legal(const Position& pos, MoveList& list);
size_t generate_pseudo_legal(const Position& pos, MoveList& list);
void retain_generated_legal_for_color(const Position& pos, MoveList& list);

// Drops of Us onto the squares of target (all must be empty).
template <Color Us> Move* generate_pawn_drops(const Position& pos, Move* list, Bitboard target, Hand hand);
template <Color Us> Move* generate_non_pawn_drops(Move* list, Bitboard target, Hand hand);

// The legal moves of a position, generated on construction.
struct LegalMoveList : MoveList {
    explicit LegalMoveList(const Position& pos) { generate_legal(pos, *this); }
};

}  // namespace zelkor

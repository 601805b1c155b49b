#pragma once

// The most moves the generator can write for a position that loads, worked
// out by the compiler; it is the capacity of a move list, so generation
// needs no bound check.
//
// Every load refuses more pieces of a type than a hand field counts (31
// pawns, 7 lances, knights, silvers or golds, 3 bishops or rooks, promoted
// pieces counting as their base type); kings are not limited. Within that:
//
// - A generated list holds each move once. A piece on s moves at most to
//   its targets on an empty board (other pieces only shorten a slider's
//   rays), and twice to a target where it may promote (promotion and plain
//   move): at most piece_bound(type, s) moves.
// - A drop lands on an empty square, once per type in hand: with n types in
//   hand, at most n drops per empty square.
// - Out-of-check generation writes a superset of the evasions of the same
//   position, and white's moves are black's on the board turned around, so
//   black out of check bounds every list.
//
// A position is then worth at most the sum over its squares of
// piece_bound for the side to move's pieces, n for empty squares and 0 for
// the opponent's. Giving every square the better of an empty square and a
// king (unlimited), then letting each limited type take the squares where it
// gains most over that, each type on its own, can only overestimate; a type
// in hand has one piece fewer for the board. The largest result over n is
// the bound, 737. Positions with 641 moves (one king of the side to move)
// and 644 (nine kings) exist, so it overshoots by at most 93 moves.
#include <array>
#include <cstddef>

#include "types/hand.h"
#include "types/piece.h"

namespace zelkor {

namespace detail {

struct BoundStep {
    int df, dr;  // black's view: dr -1 is forward, towards rank a
    bool slide;
};

struct BoundSteps {
    BoundStep steps[8];
    int count;
};

constexpr BoundSteps bound_steps(PieceType pt) {
    constexpr BoundStep N = {0, -1, false}, S = {0, 1, false}, E = {-1, 0, false}, W = {1, 0, false};
    constexpr BoundStep NE = {-1, -1, false}, NW = {1, -1, false}, SE = {-1, 1, false}, SW = {1, 1, false};
    constexpr auto slide = [](BoundStep s) { return BoundStep{s.df, s.dr, true}; };
    switch (pt) {
    case PAWN: return {{N}, 1};
    case LANCE: return {{slide(N)}, 1};
    case KNIGHT: return {{{-1, -2, false}, {1, -2, false}}, 2};
    case SILVER: return {{N, NE, NW, SE, SW}, 5};
    case GOLD: case PRO_PAWN: case PRO_LANCE: case PRO_KNIGHT: case PRO_SILVER: return {{N, NE, NW, E, W, S}, 6};
    case KING: return {{N, NE, NW, E, W, S, SE, SW}, 8};
    case BISHOP: return {{slide(NE), slide(NW), slide(SE), slide(SW)}, 4};
    case ROOK: return {{slide(N), slide(S), slide(E), slide(W)}, 4};
    case HORSE: return {{slide(NE), slide(NW), slide(SE), slide(SW), N, S, E, W}, 8};
    case DRAGON: return {{slide(N), slide(S), slide(E), slide(W), NE, NW, SE, SW}, 8};
    default: return {{}, 0};
    }
}

// The most moves a black piece of type pt on file f, rank r can have.
constexpr int piece_bound(PieceType pt, int f, int r) {
    BoundSteps d = bound_steps(pt);
    int moves = 0;
    for (int i = 0; i < d.count; ++i)
        for (int tf = f + d.steps[i].df, tr = r + d.steps[i].dr; tf >= 0 && tf < 9 && tr >= 0 && tr < 9;
             tf += d.steps[i].df, tr += d.steps[i].dr) {
            moves += is_promotable(pt) && (r <= 2 || tr <= 2) ? 2 : 1;
            if (!d.steps[i].slide) break;
        }
    return moves;
}

constexpr size_t max_generated_moves() {
    constexpr PieceType TYPES[7] = {PAWN, LANCE, KNIGHT, SILVER, BISHOP, ROOK, GOLD};
    size_t best = 0;
    for (int in_hand = 0; in_hand <= 7; ++in_hand) {
        int base[81] = {}, total = 0;
        for (int s = 0; s < 81; ++s) {
            int king = piece_bound(KING, s / 9, s % 9);
            base[s] = king > in_hand ? king : in_hand;
            total += base[s];
        }
        // Each type's gain with all its pieces on the board, and what it
        // loses with one of them in hand: its smallest counted gain.
        int losses[7] = {};
        for (int k = 0; k < 7; ++k) {
            int gains[81] = {};
            for (int s = 0; s < 81; ++s) {
                int v = piece_bound(TYPES[k], s / 9, s % 9), p = piece_bound(promote(TYPES[k]), s / 9, s % 9);
                int g = (v > p ? v : p) - base[s];
                gains[s] = g > 0 ? g : 0;
            }
            for (int i = 1; i < 81; ++i)  // descending
                for (int j = i; j > 0 && gains[j] > gains[j - 1]; --j) {
                    int t = gains[j];
                    gains[j] = gains[j - 1];
                    gains[j - 1] = t;
                }
            int cap = int(Hand::capacity(TYPES[k]));
            for (int i = 0; i < cap; ++i) total += gains[i];
            losses[k] = gains[cap - 1];
        }
        // The types in hand are best those that lose least.
        for (int i = 1; i < 7; ++i)
            for (int j = i; j > 0 && losses[j] < losses[j - 1]; --j) {
                int t = losses[j];
                losses[j] = losses[j - 1];
                losses[j - 1] = t;
            }
        for (int i = 0; i < in_hand; ++i) total -= losses[i];
        if (size_t(total) > best) best = size_t(total);
    }
    return best;
}

}  // namespace detail

inline constexpr size_t MAX_GENERATED_MOVES = detail::max_generated_moves();

}  // namespace zelkor

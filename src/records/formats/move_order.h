#pragma once
// The canonical order of a position's legal moves, in which sbinpack stores a
// move as its index. Moves compare field by field, all seen from the side to
// move (rank 0 its farthest rank, files taken centre-out 5 4 6 3 7 2 8 1 9):
//
//   drop  capture  promotion  piece  to rank  to file  from rank  from file  move
//
// with pieces ranked FU KY KE GI KI KA HI OU TO NY NK NG UM RY and a drop's
// origin taken as rank 9, file 9.
//
// ordered_legal_moves is the order by definition: the legal list, sorted.
// MoveOrder finds an index or the move at an index without listing or
// sorting anything: it counts the legal targets of each kind of piece by
// group (the first four fields) with bit masks, and within a group by
// destination. It counts lazily, in the order's own sequence, and stops as
// soon as the answer is known: most moves of a game are quiet moves of the
// first few kinds.
#include <array>
#include <cstdint>
#include <vector>

#include "board/position/position.h"

namespace zelkor {

struct MoveOrderKey {
    uint8_t drop, capture, promotion, piece, to_rank, to_file, from_rank, from_file;
    uint32_t move;

    auto operator<=>(const MoveOrderKey&) const = default;
};

MoveOrderKey move_order_key(const Position& pos, Move32 m);

// The legal moves as Move32, sorted by move_order_key.
std::vector<Move32> ordered_legal_moves(const Position& pos);

// Counts remembered across calls, so one MoveOrder serves many questions
// about its position; the position must not change meanwhile.
class MoveOrder {
public:
    explicit MoveOrder(const Position& pos);

    uint32_t size();
    // The index of a legal move of the position.
    uint32_t index_of(Move m);
    // The move at an index, or MOVE_NONE when the position has no more legal
    // moves than that.
    Move move_at(uint32_t index);

private:
    static constexpr int RANK_NB = 14;      // FU .. RY
    static constexpr int DROP_RANK_NB = 7;  // FU .. HI
    // Board moves come in four blocks: quiet, quiet promotions, captures,
    // capturing promotions (bit 0 promotion, bit 1 capture); drops follow.
    static constexpr int BOARD_BLOCK_NB = 4;

    // One piece's destinations in one block; plain words, so that an array
    // of them is not zeroed for every question.
    struct Targets {
        uint64_t words[2];
        Square from;  // SQ_NONE for the pushes of all pawns, whose origins follow from their destinations

        Bitboard squares() const { return {words[0], words[1]}; }
    };

    template <Color Us> Move move_at_for(uint32_t k);
    template <Color Us> uint32_t index_of_for(Move m);

    // The moves of a rank in each block; ranks are counted in order, as far
    // as a question needs.
    template <Color Us> void count_rank(int rank);
    template <Color Us, PieceType Pt> void count_rank_of(int rank);
    template <Color Us> void count_ranks_to(int end);
    template <Color Us> void count_drops();

    // Calls f(from, plain, promotion) with the legal destinations of each
    // piece of a rank, without and with promotion; the pushes of all pawns
    // come as one, from SQ_NONE.
    template <Color Us, class F> void for_each_piece(int rank, F&& f);
    template <Color Us, PieceType Pt, class F> void for_each_piece_of(F&& f);
    template <Color Us, PieceType Pt> void targets_of(Square from, Bitboard& plain, Bitboard& promotion);
    // A piece's targets that leave its king safe.
    template <Color Us, PieceType Pt> Bitboard legal(Square from, Bitboard t);
    template <Color Us> Bitboard pawn_pushes() const;
    // The legal destinations of the king on king_, computed once: they cost
    // one attack test per square.
    template <Color Us> Bitboard king_targets();
    template <Color Us> Bitboard drop_targets(int rank) const;

    // The non-empty destinations of a rank's pieces in one block, by origin.
    template <Color Us> int block_targets(int block, int rank, Targets* out);
    template <Color Us> Move select(int block, int rank, uint32_t k);

    const Position& pos_;
    Color us_;
    Square king_;
    Bitboard own_, empty_, them_;
    // Destinations of board moves (other than the king's) and of drops.
    Bitboard target_, drop_target_;
    // Pinned pieces and whatever stands on king_, whose moves the filter tests.
    Bitboard suspects_;
    bool in_check_;

    bool king_known_ = false;
    Bitboard king_targets_;
    // Counts of the ranks below counted_ranks_, and the sums of each block
    // once every rank is counted.
    uint8_t counted_ranks_ = 0;
    bool drops_counted_ = false;
    uint16_t counts_[BOARD_BLOCK_NB][RANK_NB];
    uint16_t block_counts_[BOARD_BLOCK_NB];
    uint16_t drop_counts_[DROP_RANK_NB];
    uint16_t drop_total_;
};

}  // namespace zelkor

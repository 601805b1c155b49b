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
// sorting anything: it keeps the legal targets of each piece, counts them by
// group (the first four fields) with bit masks, and within a group by
// destination. It works lazily, in the order's own sequence, and stops as
// soon as the answer is known: most moves of a game are quiet moves of the
// first few kinds, so the quiet block is counted first, rank by rank.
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

    // One piece's legal destinations, or those of its moves in one block;
    // plain words, so that an array of them is not zeroed for every question.
    struct Targets {
        uint64_t words[2];
        Square from;  // SQ_NONE for the pushes of all pawns, whose origins follow from their destinations

        Bitboard squares() const { return {words[0], words[1]}; }
    };

    template <Color Us> Move move_at_for(uint32_t k);
    template <Color Us> uint32_t index_of_for(Move m);

    // Each rank's pieces are gathered once, in order and as far as a
    // question needs: their legal destinations are kept, and the rank's
    // quiet moves counted. The other blocks are totalled from what was kept
    // once every rank is gathered, and counted by rank only in the block a
    // question falls in.
    template <Color Us, PieceType Pt> void gather_rank_of(int rank);
    template <Color Us> void gather_ranks_to(int end);
    template <Color Us> void count_totals();
    template <Color Us> uint32_t count_in_block(int block, int rank) const;
    template <Color Us> void count_drops();

    template <Color Us> Bitboard pawn_pushes() const;
    // The legal destinations of the king on king_, computed once, when a
    // question first reaches the king's rank.
    template <Color Us> Bitboard king_targets();
    template <Color Us> Bitboard drop_targets(int rank) const;

    // A rank's kept destinations reduced to one block.
    template <Color Us> Bitboard in_block(int block, int rank, const Targets& t) const;
    // The non-empty destinations of a rank's pieces in one block, by origin.
    template <Color Us> int block_targets(int block, int rank, Targets* out) const;
    template <Color Us> Move select(int block, int rank, uint32_t k) const;
    template <Color Us> Move select_among_many(int block, int rank, uint32_t k) const;

    const Position& pos_;
    Color us_;
    Square king_;
    Bitboard own_, empty_, them_;
    // Destinations of board moves (other than the king's) and of drops.
    Bitboard target_, drop_target_;
    // The side's pieces that stand alone between its king and a slider of the
    // other side: pinned, they keep to that line.
    Bitboard pinned_;
    bool in_check_;

    bool king_known_ = false;
    Bitboard king_targets_;
    // The ranks below gathered_ranks_ are gathered: rank r's pieces are
    // targets_[rank_begin_[r] .. rank_begin_[r + 1]), and quiet_[r] its
    // quiet moves. The totals of the other blocks exist once totals_known_.
    uint8_t gathered_ranks_ = 0;
    bool totals_known_ = false;
    bool drops_counted_ = false;
    uint8_t rank_begin_[RANK_NB + 1] = {0};
    uint16_t quiet_[RANK_NB];
    uint16_t captures_[RANK_NB];  // once totals_known_
    uint16_t block_totals_[BOARD_BLOCK_NB];
    uint16_t drop_counts_[DROP_RANK_NB];
    uint16_t drop_total_;
    // A side may hold a piece on every square, in a position loaded outside play.
    Targets targets_[SQUARE_NB];
};

}  // namespace zelkor

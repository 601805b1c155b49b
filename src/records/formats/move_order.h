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

// Counts remembered across questions about one position, and what each
// piece reaches remembered from one position of a side to the next: set()
// works out again only the pieces whose moves a change of the board can
// reach, so an order set to the positions of a game in turn does little per
// ply. Any position may follow any other; the position must not change
// between set() and the questions about it.
class MoveOrder {
public:
    MoveOrder() = default;
    explicit MoveOrder(const Position& pos) { set(pos); }

    void set(const Position& pos);

    uint32_t size();
    // The index of a legal move of the position.
    uint32_t index_of(Move m);
    // The move at an index, or MOVE_NONE when the position has no more legal
    // moves than that.
    Move move_at(uint32_t index);

private:
    static constexpr int RANK_NB = 14;      // FU .. RY
    static constexpr int DROP_RANK_NB = 7;  // FU .. HI
    static constexpr int PAWN_RANK = 0, KING_RANK = 7;
    // Board moves come in four blocks: quiet, quiet promotions, captures,
    // capturing promotions (bit 0 promotion, bit 1 capture); drops follow.
    static constexpr int BOARD_BLOCK_NB = 4;
    // Counts of moves in the four blocks, block b in bits 16b .. 16b + 15:
    // a piece's counts go into its rank's, or out of them, in one addition.
    using BlockCounts = uint64_t;
    static uint32_t count_in(BlockCounts c, int block) { return uint32_t(c >> (16 * block)) & 0xFFFF; }

    // One piece's legal destinations, or those of its moves in one block;
    // plain words, so that an array of them is not zeroed for every question.
    struct Targets {
        uint64_t words[2];
        Square from;  // SQ_NONE for the pushes of all pawns, whose origins follow from their destinations

        Bitboard squares() const { return {words[0], words[1]}; }
    };

    // What is kept of one side, from its last position.
    struct Side {
        bool known = false;
        bool in_check;
        Square king;
        Bitboard pinned;
        alignas(16) Piece board[96];
        // The kept pieces, whose counts are in counts; the stale ones are
        // worked out again before their rank's counts are read.
        Bitboard kept, stale;
        // Moves by block and rank: the ranks of kept pieces summed over
        // them, the pawns' and the kings' rows worked out for each position.
        BlockCounts counts[RANK_NB];
        // Each kept piece, by square, as last worked out: its attacks under
        // the occupancy of then, its legal targets and their counts. They
        // hold while nothing changes on the squares it attacks (those decide
        // its attacks and which of them are empty, own or the other side's),
        // its pin and its king stay, and neither position is in check.
        Bitboard attacks[SQUARE_NB];
        Bitboard targets[SQUARE_NB];
        BlockCounts piece_counts[SQUARE_NB];
    };

    template <Color Us> void set_for(const Position& pos);
    template <Color Us> Move move_at_for(uint32_t k);
    template <Color Us> uint32_t index_of_for(Move m);

    // Makes a rank's counts current.
    template <Color Us, int R> void refresh_rank();
    template <Color Us, PieceType Pt> void work_out(Square from, int rank);
    template <Color Us> void count_pawns();
    template <Color Us> void count_kings();
    template <Color Us> void count_blocks();
    template <Color Us> void count_drops();

    // A piece's destinations that leave its king safe.
    template <Color Us, PieceType Pt> Bitboard legal(Square from, Bitboard t);
    template <Color Us> Bitboard pawn_pushes() const;
    // The legal destinations of the king on king_, computed once, when a
    // question first reaches the king's rank.
    template <Color Us> Bitboard king_targets();
    template <Color Us> Bitboard drop_targets(int rank) const;

    // A rank's destinations reduced to one block.
    template <Color Us> Bitboard in_block(int block, int rank, const Targets& t) const;
    // The non-empty destinations of a rank's pieces in one block, by origin.
    template <Color Us> int block_targets(int block, int rank, Targets* out) const;
    template <Color Us> Move select(int block, int rank, uint32_t k) const;

    Side sides_[COLOR_NB];

    // The position set last.
    const Position* pos_ = nullptr;
    Side* side_ = nullptr;
    Color us_;
    Square king_;
    Bitboard own_, empty_, them_;
    // Destinations of board moves (other than the king's) and of drops.
    Bitboard target_, drop_target_;
    // Pinned pieces and whatever stands on king_, whose moves the filter tests.
    Bitboard suspects_;
    bool in_check_;

    Targets pushes_;
    bool kings_counted_, blocks_counted_, drops_counted_;
    bool king_known_;
    Bitboard king_targets_;
    // The kings' destinations once counted: a position loaded outside play
    // may have several.
    uint8_t king_nb_;
    Targets kings_[SQUARE_NB];
    BlockCounts block_counts_;
    uint16_t drop_counts_[DROP_RANK_NB];
    uint16_t drop_total_;
};

}  // namespace zelkor

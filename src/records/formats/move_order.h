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
// sorting anything: it counts each piece's legal targets by group (the first
// four fields) with bit masks, and within a group by destination.
#include <array>
#include <cstdint>
#include <optional>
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

class MoveOrder {
public:
    explicit MoveOrder(const Position& pos);

    uint32_t size() const { return size_; }
    // The index of a legal move of the position.
    uint32_t index_of(Move m) const;
    // The move at an index below size().
    Move move_at(uint32_t index) const;

private:
    // Board moves: capture * 28 + promotion * 14 + piece rank; drops: 56 +
    // piece rank.
    static constexpr int GROUP_NB = 63;
    static constexpr int DROP_GROUPS = 56;
    // Sources of drops rank after the 14 kinds of board piece.
    static constexpr uint8_t DROP_RANKS = 14;
    static constexpr int BLOCK_NB = 5;

    // Legal destinations of one piece, or of every pawn push (whose origin
    // follows from the destination), or of one kind of drop.
    // Its bitboards are kept as plain words, so that the array of sources
    // is not zeroed for every position.
    struct Source {
        uint64_t plain_words[2], promotion_words[2];
        uint8_t rank;         // piece rank; DROP_RANKS + piece rank for drops
        uint8_t from_order;   // origin in the order; 0 for pawn pushes and drops
        uint16_t move_base;   // the move without its destination

        Bitboard plain() const { return {plain_words[0], plain_words[1]}; }
        Bitboard promotion() const { return {promotion_words[0], promotion_words[1]}; }
    };

    template <Color Us> void collect(const Position& pos);
    void add_board_source(Bitboard plain, Bitboard promotion, uint8_t rank, Square from);
    void add_plain_source(Bitboard plain, uint8_t rank, Square from);
    void push_source(Bitboard plain, Bitboard promotion, uint8_t rank, uint8_t from_order, uint16_t move_base);
    void add_drop_source(Bitboard targets, PieceType pt);
    // The targets of source s in group g.
    Bitboard targets(const Source& s, int group) const;
    static uint8_t source_rank(int group);

    const Position& pos_;
    Color us_;
    Bitboard them_, empty_;
    uint32_t source_count_ = 0;
    // Every board piece (a position may hold any number of kings) and the drops.
    std::array<Source, SQUARE_NB + 8> sources_;
    // Moves by group, and by block of 14 groups (quiet, quiet promotions,
    // captures, capturing promotions, drops): a position has fewer than
    // 65,536 legal moves.
    std::array<uint16_t, GROUP_NB + 1> counts_;
    std::array<uint16_t, BLOCK_NB> block_counts_;
    uint32_t size_ = 0;
};

}  // namespace zelkor

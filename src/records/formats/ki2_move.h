#pragma once
// KI2 move notation: a side mark, the destination, the piece name and, only
// where they are needed, the relative words that tell candidates apart and
// 打, 成 or 不成 ("▲７六歩", "△同　歩", "▲５八金右", "▲２二角不成").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/position/position.h"
#include "types/moves.h"

namespace zelkor {

// Where a candidate stands against the destination, seen from the mover's
// side of the board: file numbers grow to the mover's left, and a piece
// further back than the destination moves up.
enum class Ki2Horizontal : uint8_t { RIGHT, LEFT, SAME };
enum class Ki2Vertical : uint8_t { UP, DOWN, SIDE };

constexpr Square ki2_view(Square s, Color mover) { return mover == BLACK ? s : flip_side(s); }

constexpr Ki2Horizontal ki2_horizontal(Square s, Square to, Color mover) {
    int f = file_of(ki2_view(s, mover)), ft = file_of(ki2_view(to, mover));
    return f < ft ? Ki2Horizontal::RIGHT : f > ft ? Ki2Horizontal::LEFT : Ki2Horizontal::SAME;
}

constexpr Ki2Vertical ki2_vertical(Square s, Square to, Color mover) {
    int r = rank_of(ki2_view(s, mover)), rt = rank_of(ki2_view(to, mover));
    return r > rt ? Ki2Vertical::UP : r < rt ? Ki2Vertical::DOWN : Ki2Vertical::SIDE;
}

// The side's pieces of exactly type pt that attack `to` on the current board.
inline Bitboard ki2_candidates(const Position& pos, Color us, PieceType pt, Square to) {
    return pos.attackers_to_color_fast_for(us, to, pos.pieces()) & pos.pieces(us, pt);
}

// "７六" for 7f: the file as a full-width digit, the rank as a kanji numeral.
void append_japanese_square(std::string& out, Square s);

// Appends the KI2 text of m, a move of the side to move; false (and nothing
// appended) when m is no decodable board move or drop, or a board move
// without its piece field. Legality is not checked.
bool append_ki2_move(std::string& out, const Position& pos, Move32 m);

inline std::optional<std::string> move32_to_ki2(const Position& pos, Move32 m) {
    std::string s;
    if (!append_ki2_move(s, pos, m)) return std::nullopt;
    return s;
}

}  // namespace zelkor

#include "board/position/position.h"

namespace zelkor {

// Us drops a pawn on t that checks Them's king: the drop is allowed unless
// the king can neither take the pawn, nor have it taken, nor step away.
template <Color Us>
bool Position::legal_drop_for(Square t) const {
    constexpr Color Them = ~Us;
    if (t == SQ_NONE) return true;
    const BitboardSet& b = bb_;
    if (!attacked_by_color_fast<Us>(t, b.occupied)) return true;

    // Capturers other than the king; pawns and lances of Them never stand
    // where they could reach the square in front of their own king.
    Bitboard capturers = b.by_color[Them] &
                         ((b.by_type[KNIGHT] & knight_attacks<Us>(t)) | (b.by_type[SILVER] & silver_attacks<Us>(t)) |
                          (b.golds & gold_attacks<Us>(t)) | ((b.by_type[HORSE] | b.by_type[DRAGON]) & KING_ATTACKS[t]) |
                          (b.bishop_horse & bishop_attacks(t, b.occupied)) |
                          (b.rook_dragon & rook_attacks(t, b.occupied)));
    // A piece pinned along the file of t stays on its pin line when it takes.
    Bitboard free = capturers.and_not(blockers_for_king<Them>()) | (capturers & FILE_BB[file_of(t)]);
    if (free) return true;

    Square k = king_square_[Them];
    Bitboard occ = b.occupied | SQUARE_BBS[t];
    Bitboard escapes = KING_ATTACKS[k].and_not(b.by_color[Them] | SQUARE_BBS[t]);
    while (escapes)
        if (!attacked_by_color_fast<Us>(escapes.pop_lsb(), occ)) return true;
    return false;
}

bool Position::legal_drop(Square t) const {
    return side_to_move_ == BLACK ? legal_drop_for<BLACK>(t) : legal_drop_for<WHITE>(t);
}

template bool Position::legal_drop_for<BLACK>(Square) const;
template bool Position::legal_drop_for<WHITE>(Square) const;

}  // namespace zelkor

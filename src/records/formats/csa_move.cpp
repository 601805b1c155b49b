#include "records/formats/csa_move.h"

namespace zelkor {

Move32 move_from_csa(const Position& pos, std::string_view text) {
    auto t = parse_csa_token(text);
    Color us = pos.side_to_move();
    if (!t || (t->sign >= 0 && Color(t->sign) != us)) return Move32(0);
    bool named_promoted = is_promoted(t->named);
    PieceType named_base = named_promoted ? demote(t->named) : t->named;
    if (t->drop) return is_hand_piece(named_base) ? make_drop32(us, named_base, t->to) : Move32(0);
    // A piece that stays on its square makes no move; on the first squares
    // the value would even read as a special move (1111 as none, 1212 as null).
    if (t->from == t->to) return Move32(0);
    Piece pc = pos.piece_on(t->from);
    if (pc == NO_PIECE || color_of(pc) != us) return Move32(0);
    PieceType pt = type_of(pc);
    bool board_promoted = pt >= PRO_PAWN && pt <= DRAGON;
    if ((board_promoted ? demote(pt) : pt) != named_base) return Move32(0);
    if (board_promoted) return named_promoted ? make_move32(t->from, t->to, pc) : Move32(0);
    return named_promoted ? make_promotion32(t->from, t->to, pc) : make_move32(t->from, t->to, pc);
}

}  // namespace zelkor

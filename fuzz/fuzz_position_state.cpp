// Any PositionState, as Python can build one square and hand at a time,
// loaded into a Position: the load keeps the state, the keys and caches are
// consistent, every legal move applies and undoes cleanly, and a state made
// of real pieces and hands writes an SFEN that reads back as itself.
//   81 bytes board (each & 31), 2 x u32 hands, side, u16 ply
#include "board/movegen/generate.h"
#include "board/position/validation.h"
#include "fuzz.h"

using namespace zelkor;
using namespace zelkor::fuzz;

namespace {

bool writable(const PositionState& s) {
    for (Piece p : s.board)
        if (type_of(p) == GOLD_LIKE || (p != NO_PIECE && type_of(p) == NO_PIECE_TYPE)) return false;
    for (Hand h : s.hands) {
        Hand fields{};
        for (unsigned pt = PAWN; pt <= GOLD; ++pt) fields.add(PieceType(pt), h.count(PieceType(pt)));
        if (!(fields == h)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    PositionState s;
    for (Piece& p : s.board) p = Piece(in.u8() & 31);
    for (Hand& h : s.hands) h.value = in.u32();
    s.side_to_move = Color(in.u8() & 1);
    s.ply = in.u16();

    Position pos;
    pos.set_position_state(s);
    FUZZ_CHECK(pos.position_state() == s, "the load changed the state: %s", pos.sfen().c_str());
    check_consistent(pos, "set_position_state");
    validate_all(pos.board(), pos.hands());
    std::string sfen = pos.sfen();

    if (writable(s)) {
        PositionState back;
        auto e = parse_sfen(sfen, back);
        FUZZ_CHECK(!e, "'%s' does not read back: %s", sfen.c_str(), to_string(*e).c_str());
        FUZZ_CHECK(back == s, "'%s' reads as another state", sfen.c_str());
    }

    if (!could_arise_in_play(pos) || !hand_fields_hold_every_piece(pos) || !writable(s)) return 0;
    Snapshot before(pos);
    LegalMoveList legal(pos);
    for (Move m : legal) {
        Move32 m32 = pos.move32_from_generated(m);
        FUZZ_CHECK(pos.is_legal_move32(m32) && pos.is_legal_move(m), "%s: generated %s is not legal", sfen.c_str(),
                   std::string(move_to_usi(m).view()).c_str());
        bool check = pos.gives_check(m32);
        pos.apply_move32(m32);
        FUZZ_CHECK(pos.pos_is_ok() && pos.in_check() == check, "%s: %s leaves the position inconsistent",
                   sfen.c_str(), std::string(move_to_usi(m).view()).c_str());
        pos.undo_move32(m32);
        check_unchanged(before, pos, "apply then undo");
    }
    MoveList pseudo;
    generate_pseudo_legal(pos, pseudo);
    for (Move m : pseudo)
        FUZZ_CHECK(pos.is_legal_move(m) == legal.contains(m), "%s: pseudo-legal %s", sfen.c_str(),
                   std::string(move_to_usi(m).view()).c_str());
    return 0;
}

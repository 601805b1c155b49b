// Any PositionState, as Python can build one square and hand at a time,
// loaded into a Position: the load refuses exactly the states with more
// pieces of a type than a hand field counts, and leaves the position alone
// when it does; an accepted load keeps the state and its keys and caches are
// consistent; every generated list fits the move list; every legal move
// applies and undoes cleanly and keeps every piece counted in its hand field;
// and a state made of real pieces and hands writes an SFEN that reads back
// as itself.
//   81 bytes board (each & 31), 2 x u32 hands, side byte, u16 ply
// Bit 1 of the side byte thins the board: a square keeps its piece only when
// its byte has the top three bits set, and the side not to move has an empty
// hand. Such boards are mostly empty squares for full hands to drop on: the
// longest move lists.
#include <memory>

#include "board/movegen/generate.h"
#include "board/position/material.h"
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

PositionState read_state(FuzzInput& in) {
    PositionState s;
    uint8_t bytes[SQUARE_NB];
    for (uint8_t& b : bytes) b = in.u8();
    for (Hand& h : s.hands) h.value = in.u32();
    uint8_t side = in.u8();
    s.side_to_move = Color(side & 1);
    s.ply = in.u16();
    bool thin = side & 2;
    for (int i = 0; i < SQUARE_NB; ++i) s.board[i] = Piece(thin && bytes[i] < 0xE0 ? 0 : bytes[i] & 31);
    if (thin) s.hands[~s.side_to_move] = Hand{};
    return s;
}

// The generators write into a buffer of exactly a move list's room, so that
// ASan sees a write past it; the list itself must stay within the capacity.
template <Color Us>
void check_list_bounds(const Position& pos, const std::string& sfen) {
    constexpr size_t ROOM = MoveList::CAPACITY + MoveList::SLACK;
    auto buffer = std::make_unique<Move[]>(ROOM);
    size_t pseudo = size_t(generate_pseudo_legal<Us>(pos, buffer.get()) - buffer.get());
    FUZZ_CHECK(pseudo <= MoveList::CAPACITY, "%s: %zu pseudo-legal moves", sfen.c_str(), pseudo);
    size_t legal = size_t(generate_legal<Us>(pos, buffer.get()) - buffer.get());
    FUZZ_CHECK(legal <= pseudo, "%s: %zu legal of %zu pseudo-legal moves", sfen.c_str(), legal, pseudo);
}

// The bits of a packed hand outside its fields.
uint32_t gap_bits(Hand h) {
    Hand fields{};
    for (unsigned pt = PAWN; pt <= GOLD; ++pt) fields.add(PieceType(pt), h.count(PieceType(pt)));
    return h.value ^ fields.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    PositionState s = read_state(in);

    Position pos;
    Snapshot empty(pos);
    auto refused = pos.set_position_state(s);
    Material material = count_material(s.board.data(), s.hands.data());
    bool fits = true;
    for (unsigned pt = PAWN; pt <= GOLD; ++pt) fits &= material[pt] <= Hand::capacity(PieceType(pt));
    FUZZ_CHECK(bool(refused) != fits, "the load %s a state with%s more pieces than a hand holds: %s",
               refused ? "refused" : "accepted", fits ? "out" : "", generate_sfen(s).c_str());
    validate_all(s.board.data(), s.hands.data(), s.side_to_move);
    if (refused) {
        check_unchanged(empty, pos, "a refused load");
        return 0;
    }
    FUZZ_CHECK(pos.position_state() == s, "the load changed the state: %s", pos.sfen().c_str());
    check_consistent(pos, "set_position_state");
    std::string sfen = pos.sfen();
    pos.side_to_move() == BLACK ? check_list_bounds<BLACK>(pos, sfen) : check_list_bounds<WHITE>(pos, sfen);

    if (!writable(s)) return 0;
    PositionState back;
    auto e = parse_sfen(sfen, back);
    FUZZ_CHECK(!e, "'%s' does not read back: %s", sfen.c_str(), to_string(*e).c_str());
    FUZZ_CHECK(back == s, "'%s' reads as another state", sfen.c_str());

    // Captures move pieces into hands, which must count every one of them,
    // whatever else is odd about the position. Only a position that play can
    // reach keeps its incremental check state exact.
    bool playable = could_arise_in_play(pos);
    Snapshot before(pos);
    LegalMoveList legal(pos);
    for (Move m : legal) {
        Move32 m32 = pos.move32_from_generated(m);
        std::string usi(move_to_usi(m).view());
        bool check = pos.gives_check(m32);
        pos.apply_move32(m32);
        FUZZ_CHECK(count_material(pos.board(), pos.hands()) == material, "%s: %s loses count of a piece",
                   sfen.c_str(), usi.c_str());
        for (Color c : {BLACK, WHITE})
            FUZZ_CHECK(gap_bits(pos.hand(c)) == 0, "%s: %s carries out of a hand field",
                       sfen.c_str(), usi.c_str());
        FUZZ_CHECK(!playable || (pos.pos_is_ok() && pos.in_check() == check),
                   "%s: %s leaves the position inconsistent", sfen.c_str(), usi.c_str());
        pos.undo_move32(m32);
        check_unchanged(before, pos, "apply then undo");
    }
    if (!playable) return 0;
    for (Move m : legal)
        FUZZ_CHECK(pos.is_legal_move32(pos.move32_from_generated(m)) && pos.is_legal_move(m),
                   "%s: generated %s is not legal", sfen.c_str(), std::string(move_to_usi(m).view()).c_str());
    MoveList pseudo;
    generate_pseudo_legal(pos, pseudo);
    for (Move m : pseudo)
        FUZZ_CHECK(pos.is_legal_move(m) == legal.contains(m), "%s: pseudo-legal %s", sfen.c_str(),
                   std::string(move_to_usi(m).view()).c_str());
    return 0;
}

// Move values of every width against a position. The first byte picks the
// position; then each op byte is followed by its operand:
//   0 play legal move number u16 (wrapping)   1 push a Move (u16)
//   2 push a Move32 (u32)                     3 undo_move32 with a u32, the binding's rule
//   4 pop the last move                       5 a legal Move32 with bits flipped (u32 mask)
// Legality answers must agree with the legal list, rejected pushes leave the
// position alone, and every undo restores the position its move started from.
#include <vector>

#include "board/movegen/generate.h"
#include "fuzz.h"

using namespace zelkor;
using namespace zelkor::fuzz;

namespace {

struct Game {
    Position pos;
    std::vector<Snapshot> history;  // the position before each applied move

    // An empty piece field leaves the piece to the board, so only the move
    // itself has to be in the list then.
    bool listed(Move32 m) const {
        LegalMoveList legal(pos);
        for (Move x : legal)
            if (pos.move32_from_generated(x) == m || ((m >> 16) == 0 && x == move16(m))) return true;
        return false;
    }

    // The road every Python push takes.
    void push(Move32 m, bool must_accept) {
        Snapshot before(pos);
        bool legal = pos.is_legal_move32(m);
        FUZZ_CHECK(legal == listed(m), "%s: is_legal_move32(%08x) is %d against the legal list", before.sfen().c_str(),
                   unsigned(m), legal);
        FUZZ_CHECK(legal || !must_accept, "%s: generated move %08x is not legal", before.sfen().c_str(), unsigned(m));
        Move32 applied = m;
        bool check = legal && pos.gives_check(pos.move32_from_move(move16(m)));
        if (!pos.apply_if_legal(applied)) {
            FUZZ_CHECK(!legal, "%s: legal %08x refused", before.sfen().c_str(), unsigned(m));
            check_unchanged(before, pos, "a rejected push");
            return;
        }
        FUZZ_CHECK(legal, "%s: illegal %08x applied", before.sfen().c_str(), unsigned(m));
        FUZZ_CHECK(pos.pos_is_ok(), "%s: derived data out of step after %08x", before.sfen().c_str(), unsigned(m));
        FUZZ_CHECK(pos.in_check() == check, "%s: gives_check(%08x) is %d", before.sfen().c_str(), unsigned(m), check);
        FUZZ_CHECK(move16(applied) == move16(m) && piece_after(applied) != NO_PIECE, "%08x applied as %08x",
                   unsigned(m), unsigned(applied));
        FUZZ_CHECK(pos.last_move() == applied && pos.state_top() == before.state_top + 1,
                   "apply did not record %08x", unsigned(applied));
        history.push_back(before);
    }

    void pop() {
        if (history.empty()) {
            Snapshot before(pos);
            FUZZ_CHECK(pos.undo_move32(Move32(0)).has_value(), "undo at the root accepted");
            check_unchanged(before, pos, "a refused undo");
            return;
        }
        FUZZ_CHECK(!pos.undo_move32(pos.last_move()), "undo refused");
        check_consistent(pos, "undo");
        check_unchanged(history.back(), pos, "apply then undo");
        history.pop_back();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    Game g{start_position(in.u8()), {}};
    while (!in.empty()) {
        switch (in.u8() % 6) {
        case 0: {
            LegalMoveList legal(g.pos);
            uint16_t k = in.u16();
            if (!legal.empty()) g.push(g.pos.move32_from_generated(legal[k % legal.size()]), true);
            break;
        }
        case 1: {
            Move m = Move(in.u16());
            Move32 m32 = g.pos.move32_from_move(m);
            bool legal = g.pos.is_legal_move(m);
            // Completing drops the promotion flag of a drop, so the legal list
            // is asked about the move the completion describes.
            Move plain = is_drop(m) ? Move(m & ~MOVE_PROMOTION_FLAG) : m;
            LegalMoveList list(g.pos);
            FUZZ_CHECK(legal == list.contains(plain), "%s: is_legal_move(%04x) is %d against the legal list",
                       g.pos.sfen().c_str(), unsigned(m), legal);
            if (m32 == 0 || !is_valid_board_move(m32)) {
                FUZZ_CHECK(!legal, "%s: legal %04x does not complete", g.pos.sfen().c_str(), unsigned(m));
                break;
            }
            FUZZ_CHECK(move16(m32) == plain, "completing %04x changed the move: %08x", unsigned(m), unsigned(m32));
            g.push(m32, false);
            break;
        }
        case 2: {
            Move32 m = Move32(in.u32());
            if (is_valid_board_move(m)) g.push(m, false);
            else FUZZ_CHECK(!g.pos.is_legal_move32(m), "undecodable %08x is legal", unsigned(m));
            break;
        }
        case 3: {
            uint32_t v = in.u32();
            uint32_t last = g.pos.last_move();
            // Anything but the last move is refused before the core sees it.
            if (is_valid_board_move(last) && last == v) g.pop();
            break;
        }
        case 4: g.pop(); break;
        case 5: {
            LegalMoveList legal(g.pos);
            uint16_t k = in.u16();
            uint32_t mask = in.u32();
            if (legal.empty()) break;
            Move32 m = Move32(g.pos.move32_from_generated(legal[k % legal.size()]) ^ mask);
            if (is_valid_board_move(m)) g.push(m, false);
            else FUZZ_CHECK(!g.pos.is_legal_move32(m), "undecodable %08x is legal", unsigned(m));
            break;
        }
        }
    }
    return 0;
}

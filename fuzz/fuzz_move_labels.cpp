// Policy labels and the Apery layouts of any 16- and 32-bit value, and of
// the legal moves of a position reached by the input:
//   then repeated: u8 op, u32 value
//     op & 3 == 0: play legal move number value (wrapping)
//     otherwise:   check the value as a move of either width
// A label is in range and points at the move's destination in the mover's
// frame; a board move gets a structurally valid label; the compact tables
// invert each other. Board moves survive the trip through the Apery layout,
// and a legal move's AperyMove32 completes back to the same Move32.
#include "board/movegen/generate.h"
#include "fuzz.h"
#include "labels/policy.h"
#include "types/apery_move.h"

using namespace zelkor;
using namespace zelkor::fuzz;

namespace {

void check_label(uint16_t m, Color turn) {
    auto label = MoveLabel::from_move(m, turn);
    if (!label) return;
    FUZZ_CHECK(*label < MOVE_LABEL_COUNT, "label %u of %04x out of range", unsigned(*label), unsigned(m));
    unsigned to = to_sq(m);
    FUZZ_CHECK(*label % 81 == (turn == WHITE ? 80 - to : to), "label %u of %04x names another square",
               unsigned(*label), unsigned(m));
    auto compact = move_label_to_compact(*label);
    FUZZ_CHECK(compact.has_value() == is_structurally_valid_move_label(*label), "validity of %u", unsigned(*label));
    if (compact) FUZZ_CHECK(COMPACT_TO_MOVE_LABEL[*compact] == *label, "compact %u", unsigned(*compact));
}

void check_apery(uint32_t v) {
    uint16_t m = uint16_t(v);
    bool plain = is_valid_board_move(m) && !(is_drop(m) && is_promotion(m));
    if (plain)
        FUZZ_CHECK(move_from_apery(to_apery(m)) == m, "%04x -> %04x -> %04x", unsigned(m), unsigned(to_apery(m)),
                   unsigned(move_from_apery(to_apery(m))));
    // The 32-bit fields never reach into the move.
    FUZZ_CHECK(uint16_t(AperyMove32(v)) == uint16_t(v), "low half of %08x", unsigned(v));
    PieceType after = apery_piece_type_after(v);
    FUZZ_CHECK(after < PIECE_TYPE_NB || apery_is_drop(v), "piece after %08x", unsigned(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in{data, size};
    Position pos = hirate_position();
    for (int steps = 0; !in.empty() && steps < 256; ++steps) {
        uint8_t op = in.u8();
        uint32_t value = in.u32();
        if ((op & 3) == 0) {
            LegalMoveList legal(pos);
            if (legal.size() == 0) break;
            Move m = legal.begin()[value % legal.size()];
            Move32 m32 = pos.move32_from_generated(m);
            auto label = MoveLabel::from_move(m, pos.side_to_move());
            FUZZ_CHECK(label && move_label_to_compact(*label), "%s: legal %s has no compact label",
                       pos.sfen().c_str(), std::string(move_to_usi(m).view()).c_str());
            AperyMove32 a = apery_move32_from_move(m, [&](Square s) { return pos.piece_on(s); });
            FUZZ_CHECK(pos.move32_from_move(move_from_apery(a)) == m32, "%s: %s through Apery",
                       pos.sfen().c_str(), std::string(move_to_usi(m).view()).c_str());
            FUZZ_CHECK(apery_piece_type_after(a) == type_of(piece_after(m32)), "%s: piece after %s",
                       pos.sfen().c_str(), std::string(move_to_usi(m).view()).c_str());
            pos.apply_move32(m32);
            continue;
        }
        check_label(uint16_t(value), Color(op >> 7));
        check_apery(value);
    }
    return 0;
}

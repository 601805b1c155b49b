#include <random>
#include <string>
#include <vector>

#include "board/initial_positions.h"
#include "board/movegen/generate.h"
#include "board/position/position.h"
#include "check.h"
#include "positions.h"
#include "records/formats/csa_move.h"
#include "records/formats/move_order.h"

using namespace zelkor;

namespace {

Move32 usi(const Position& pos, std::string_view text) { return pos.move32_from_move(*move_from_usi(text)); }

// Plays legal USI moves; returns false at the first illegal one.
bool play(Position& pos, std::initializer_list<const char*> moves) {
    for (const char* m : moves) {
        Move32 m32 = usi(pos, m);
        if (!is_valid_board_move(m32) || !pos.is_legal_move32(m32)) return false;
        pos.apply_move32(m32);
    }
    return true;
}

}  // namespace

TEST(position_keys_from_scratch) {
    Position pos = load("9/9/9/9/9/9/9/9/9 b - 1");
    CHECK_EQ(pos.key(), 0ull);
    CHECK_EQ(load("9/9/9/9/9/9/9/9/9 w - 1").key(), 0x909d1e2758b29699ull);
    CHECK_EQ(load("8P/9/9/9/9/9/9/9/9 b - 1").key(), 0x18eb44a8969b4411ull);
    CHECK_EQ(load("9/9/9/9/9/9/9/9/9 b 2P 1").hand_key(), 2 * 0x2af2b058bd369fb8ull);
    CHECK_EQ(load("9/9/9/9/9/9/9/9/9 b 18P 1").hand_key(), 18 * 0x2af2b058bd369fb8ull);

    // The start position reached by moves has the key of the loaded one.
    Position start = hirate_position(), moved = hirate_position();
    CHECK(play(moved, {"5i4h", "5a4b", "4h5i", "4b5a"}));
    CHECK_EQ(moved.key(), start.key());
}

// A copy or a moved-to position owns its history: it can undo the moves of
// the original, and neither touches the other.
TEST(copies_and_moves_carry_the_history) {
    Position pos = hirate_position();
    CHECK(play(pos, {"7g7f", "3c3d", "8h2b+"}));
    const std::string sfen = pos.sfen();

    Position copy = pos;
    // Past the reserved room, so that the copy's records move in memory.
    for (int i = 0; i < 20; ++i) CHECK(play(copy, {"5a4b", "5i4h", "4b5a", "4h5i"}));
    while (copy.state_top() > 0) CHECK(!copy.undo_move32(copy.last_move()));
    CHECK_EQ(copy.sfen(), std::string(STARTPOS_SFEN));
    CHECK(copy.pos_is_ok());
    CHECK_EQ(pos.sfen(), sfen);
    CHECK(pos.pos_is_ok() && pos.state_top() == 3);

    copy = pos;
    copy = static_cast<const Position&>(copy);
    CHECK(copy.pos_is_ok() && copy.state_top() == 3);
    Position moved = std::move(copy);
    CHECK(moved.pos_is_ok() && moved.state_top() == 3 && moved.sfen() == sfen);
    CHECK_EQ(copy.state_top(), size_t(0));
    pos = std::move(moved);
    CHECK(!pos.undo_move32(pos.last_move()) && pos.pos_is_ok());
}

// Dropping the history keeps the position and every cache as they are, even
// the checkers kept incrementally after a load with the side not to move in
// check, which a reload would recompute; only the undo is gone.
TEST(dropping_the_history_changes_nothing_else) {
    Position pos = load("4k3g/4R4/9/9/9/9/9/9/4K4 b - 1");  // white's king attacked, black to move
    CHECK(play(pos, {"5i4h"}));
    const Bitboard checkers = pos.checkers();
    const size_t legal = LegalMoveList(pos).size();
    const uint64_t key = pos.key();
    pos.drop_history();
    CHECK_EQ(pos.state_top(), size_t(0));
    CHECK(pos.checkers() == checkers && pos.key() == key);
    CHECK_EQ(LegalMoveList(pos).size(), legal);
    CHECK(pos.undo_move32(pos.last_move()).has_value());
    Position reloaded = load(pos.sfen());
    CHECK(LegalMoveList(reloaded).size() != legal);
    CHECK(play(pos, {"5a4a"}) && pos.pos_is_ok());
}

TEST(apply_and_undo_restore_everything) {
    // A gold takes a dragon: the hand gains a rook; undo puts the dragon back.
    Position pos = load("4k4/9/9/9/4+r4/4G4/9/9/4K4 b - 1");
    Position before = pos;
    Move32 m = usi(pos, "5f5e");
    CHECK(pos.is_legal_move32(m));
    pos.apply_move32(m);
    CHECK_EQ(pos.hand(BLACK).count(ROOK), 1u);
    CHECK_EQ(pos.state().captured, W_DRAGON);
    CHECK_EQ(pos.state().moved_piece_type, GOLD);
    CHECK_EQ(pos.hand_key(), ZOBRIST.hand[BLACK][ROOK]);
    CHECK_EQ(pos.game_ply(), 2);
    CHECK(pos.pos_is_ok());
    CHECK(!pos.undo_move32(m));
    CHECK_EQ(pos.sfen(), before.sfen());
    CHECK_EQ(pos.key(), before.key());
    CHECK_EQ(pos.piece_on(sq("5e")), W_DRAGON);
    CHECK(pos.pos_is_ok());
    auto underflow = pos.undo_move32(m);
    CHECK_EQ(underflow ? to_string(*underflow) : "undone", std::string("StackUnderflow"));
    CHECK_EQ(pos.sfen(), before.sfen());

    // The move number wraps.
    Position wrap = load("4k4/9/9/9/9/9/9/9/4K4 b - 65535");
    CHECK(play(wrap, {"5i5h"}));
    CHECK_EQ(wrap.game_ply(), 0);
}

TEST(incremental_keys_and_caches_agree_with_recomputation) {
    const char* starts[] = {
        STARTPOS_SFEN.data(),
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
        // Sliders of both colors on the kings' lines: pins come and go.
        "4k4/4l4/9/1B5b1/4R4/9/2r3L2/4G4/4K4 w NPnp 1",
    };
    // Pins are worked out on first use, after an apply or an undo alike:
    // asked for before anything else, they are those of a fresh load.
    auto pins_agree = [](const Position& p) {
        Position fresh = load(p.sfen());
        return p.blockers_for_king(BLACK) == fresh.blockers_for_king(BLACK) &&
               p.blockers_for_king(WHITE) == fresh.blockers_for_king(WHITE);
    };
    std::mt19937_64 rng(42);
    for (const char* sfen : starts)
        for (int game = 0; game < 20; ++game) {
            Position pos = load(sfen);
            std::vector<Move32> played;
            std::vector<std::string> sfens;
            for (int ply = 0; ply < 150; ++ply) {
                MoveList list;
                if (!generate_legal(pos, list)) break;
                Move32 m = pos.move32_from_move(list[rng() % list.size()]);
                CHECK(m == pos.move32_from_generated(move16(m)));
                sfens.push_back(pos.sfen());
                pos.apply_move32(m);
                played.push_back(m);
                CHECK(pins_agree(pos));
                CHECK(pos.pos_is_ok());
                CHECK_EQ(pos.state_top(), size_t(ply + 1));
            }
            // Undo walks back through exactly the same positions.
            while (!played.empty()) {
                CHECK(!pos.undo_move32(played.back()));
                played.pop_back();
                CHECK_EQ(pos.sfen(), sfens[played.size()]);
                CHECK(pins_agree(pos));
                CHECK(pos.pos_is_ok());
            }
            CHECK_EQ(pos.key(), load(sfen).key());
        }
}

TEST(checkers_after_discovered_and_double_check) {
    // The knight checks from 4c and uncovers the lance on the 5-file.
    Position pos = load("4k4/9/9/9/4N4/9/9/9/4L3K b - 1");
    Move32 m = usi(pos, "5e4c");
    CHECK(pos.gives_check(m));
    pos.apply_move32(m);
    CHECK(pos.checkers() == (SQUARE_BBS[sq("4c")] | SQUARE_BBS[sq("5i")]));
    MoveList list;
    generate_legal(pos, list);
    for (Move x : list) CHECK_EQ(from_sq(x), sq("5a"));
    CHECK(list.size() > 0);

    // Moving along the line uncovers nothing.
    Position line = load("4k4/9/9/9/4G4/9/9/9/4R3K b - 1");
    CHECK(!line.gives_check(usi(line, "5e5d")));
    Move32 side = usi(line, "5e4e");
    CHECK(line.gives_check(side));
    line.apply_move32(side);
    CHECK(line.checkers() == SQUARE_BBS[sq("5i")]);

    // Loaded with white in check, black takes the king: white, kingless and
    // with nothing to move, is in no check and has no move.
    Position taken = load("4k4/4P4/9/9/9/2P1R2P1/9/5P3/4K4 b S10P 1");
    taken.apply_move32(usi(taken, "5b5a+"));
    CHECK(!taken.in_check());
    MoveList none;
    generate_legal(taken, none);
    CHECK(none.size() == 0 && MoveOrder(taken).size() == 0);

    // Loaded with white in check by the lance on 5c: the tokin behind it
    // uncovers nothing, and no drop lands on the lance as if to block the
    // lance on 5f.
    Position behind = load("4k4/9/4L4/4+P4/9/4L4/9/9/3K5 b s 1");
    Move32 aside = usi(behind, "5d4d");
    CHECK(!behind.gives_check(aside));
    behind.apply_move32(aside);
    CHECK(!behind.in_check());
    MoveList after;
    generate_legal(behind, after);
    for (Move x : after) CHECK(!is_drop(x) || behind.piece_on(to_sq(x)) == NO_PIECE);
    CHECK_EQ(MoveOrder(behind).size(), uint32_t(after.size()));
}

TEST(move32_completion) {
    Position pos = hirate_position();
    struct {
        const char* usi;
        uint32_t expected;
    } cases[] = {
        {"7g7f", make_move32(sq("7g"), sq("7f"), B_PAWN)},
        {"8h2b+", make_promotion32(sq("8h"), sq("2b"), B_BISHOP)},
        {"6i5h+", 0},                                    // a gold never promotes
        {"5e5d", 0},                                     // empty source
        {"3c3d", 0},                                     // the opponent's piece
        {"G*5e", make_drop32(BLACK, GOLD, sq("5e"))},    // hands are not consulted
        {"resign", MOVE_RESIGN},
        {"null", MOVE_NULL},
    };
    for (const auto& c : cases) CHECK_EQ(uint32_t(usi(pos, c.usi)), c.expected);
    CHECK_EQ(uint32_t(pos.move32_from_move(Move(make_drop(PAWN, sq("5e")) | MOVE_PROMOTION_FLAG))),
             uint32_t(make_drop32(BLACK, PAWN, sq("5e"))));
    CHECK_EQ(uint32_t(pos.move32_from_move(Move(127))), 0u);
    CHECK_EQ(uint32_t(pos.move32_from_move(Move(MOVE_DROP_FLAG | (8 << 7) | 40))), 0u);
}

TEST(csa_move_tokens) {
    Position pos = load("lnsgkgsnl/1r5b1/ppppppppp/9/9/2+B6/PPPPPPPPP/7R1/LNSGKGSNL b - 1");
    struct {
        const char* token;
        uint32_t expected;
    } cases[] = {
        {"7776FU", make_move32(sq("7g"), sq("7f"), B_PAWN)},
        {"+7776FU", make_move32(sq("7g"), sq("7f"), B_PAWN)},
        {"-7776FU", 0},
        {"7776TO", make_promotion32(sq("7g"), sq("7f"), B_PAWN)},  // no zone check here
        {"7622UM", make_move32(sq("7f"), sq("2b"), B_HORSE)},     // already promoted
        {"7622KA", 0},
        {"0055TO", make_drop32(BLACK, PAWN, sq("5e"))},
        {"0055OU", 0},
        {"0055XX", 0},
        {"7776KI", 0},
        {"5152OU", 0},
        {"5958OU", make_move32(sq("5i"), sq("5h"), B_KING)},
        {"7776F", 0},
        {"++7776FU", 0},
        {"7076FU", 0},
        {"7776\xef\xbc\xa6", 0},
    };
    for (const auto& c : cases) CHECK_EQ(uint32_t(move_from_csa(pos, c.token)), c.expected);
}

TEST(repetition_verdicts) {
    // Shuffling kings: the start position recurs every four plies.
    Position pos = hirate_position();
    const RepetitionState expected[] = {RepetitionState::NONE, RepetitionState::NONE, RepetitionState::DRAW};
    CHECK(!pos.is_repetition());
    CHECK(pos.is_repetition(0));
    for (int cycle = 0; cycle < 3; ++cycle) {
        CHECK(play(pos, {"5i4h", "5a4b", "4h5i", "4b5a"}));
        CHECK_EQ(pos.state().repetition_count, uint32_t(cycle + 1));
        CHECK_EQ(pos.state().repetition_distance, cycle < 2 ? 4 : -4);
        CHECK(pos.repetition_state() == expected[cycle]);
    }
    CHECK(pos.is_repetition());

    // Black checks with every move: black loses, white wins.
    Position check = load("4k4/9/4R4/9/9/9/9/9/K8 w - 1");
    for (int cycle = 0; cycle < 3; ++cycle) CHECK(play(check, {"5a4a", "5c4c", "4a5a", "4c5c"}));
    CHECK(check.repetition_state() == RepetitionState::WIN);
    CHECK(play(check, {"5a4a"}));
    CHECK(check.repetition_state() == RepetitionState::LOSE);

    // The same board after black won a pawn: superior for black, then
    // inferior for white.
    Position hands = load("8k/9/4p4/9/4R4/9/9/9/K8 b p 1");
    CHECK(play(hands, {"5e5c", "1a2a", "5c3c", "P*5c", "3c3e", "2a2b", "3e5e", "2b1a"}));
    CHECK(hands.repetition_state() == RepetitionState::SUPERIOR);
    CHECK_EQ(hands.state().repetition_distance, 8);
    CHECK(play(hands, {"5e5c"}));
    CHECK(hands.repetition_state() == RepetitionState::INFERIOR);

    // Cycles longer than 16 plies go unnoticed.
    Position slow = load("4k4/9/9/9/9/9/9/9/4K4 b - 1");
    CHECK(play(slow, {"5i4i", "5a4a", "4i3i", "4a3a", "3i2i", "3a2a", "2i1i", "2a1a", "1i1h",
                      "1a1b", "1h2i", "1b2a", "2i3i", "2a3a", "3i4i", "3a4a", "4i5i", "4a5a"}));
    CHECK(slow.repetition_state() == RepetitionState::NONE);
    CHECK_EQ(slow.state().repetition_count, 0u);
}

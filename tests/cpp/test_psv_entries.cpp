#include <random>
#include <string>
#include <vector>

#include "board/initial_positions.h"
#include "board/position/packed_sfen.h"
#include "check.h"
#include "playouts.h"
#include "positions.h"
#include "records/formats/psv_entries.h"

using namespace zelkor;
using playouts::evaluated;

namespace {

using Entries = std::vector<PackedSfenValueRecord>;

Move usi(std::string_view text) { return *move_from_usi(text); }

struct Collected {
    Entries entries;
    std::string error;
};

Collected collect(const GameRecord& r, PsvLines lines) {
    DefaultInitVector<PackedSfenValueRecord> out;
    auto e = collect_record_psv_entries(r, lines, out);
    return {e ? Entries{} : Entries(out.begin(), out.end()), e ? e->display() : ""};
}

// The walk as first described: recursion, a copy of the position per child.
void reference_walk(const GameRecord& r, NodeId node, const Position& pos, bool on_main, PsvLines lines,
                    int8_t result, Entries& out) {
    for (NodeId c : r.children(node)) {
        const MoveRecord* m = r.node_move(c);
        if (!m) continue;
        bool main = on_main && c == r.first_child(node);
        if (main ? lines.include_main : lines.include_variations) {
            PositionBytes psfen;
            CHECK(!to_packed_sfen(pos, psfen));
            out.push_back(make_packed_sfen_value(psfen, m->engine_info()->eval->value, m->move(), pos.game_ply(), result));
        }
        Position next = pos;
        next.apply_move32(next.move32_from_move(m->move()));
        reference_walk(r, c, next, main, lines, result, out);
    }
}

GameRecord main_line(std::vector<std::string_view> moves, std::optional<SpecialMoveRecord> end) {
    std::vector<MoveRecord> records;
    int eval = 10;
    for (auto m : moves) records.push_back(evaluated(usi(m), eval += 10));
    return *GameRecord::from_main_line(std::string(STARTPOS_SFEN), std::move(records), std::move(end));
}

}  // namespace

// The first entry written out by hand; then what every entry carries: the
// move number before the move, the main line's result (7 without one).
TEST(psv_entries_of_a_main_line) {
    GameRecord r = main_line({"7g7f", "3c3d", "2g2f"}, terminal_from_result(GameResult::WHITE_WIN));
    Collected c = collect(r, {});
    CHECK_EQ(c.error, "");
    CHECK_EQ(c.entries.size(), 3u);
    const PackedSfenValueRecord first = {
        0x58, 0xa4, 0x51, 0x22, 0x0c, 0xeb, 0x67, 0x22, 0x7e, 0x96, 0x53, 0x22, 0x1c, 0xaf, 0x44, 0x78,
        0x24, 0xc2, 0x2b, 0x11, 0x9e, 0x53, 0x22, 0x1c, 0xeb, 0x6f, 0x22, 0x3e, 0x96, 0x51, 0x22, 0x0c,
        0x14, 0x00,  // score 20
        0x3B, 0x1E,  // 7g7f
        0x01, 0x00,  // move 1
        0x01,        // WHITE_WIN
        0x00};
    if (!c.entries.empty()) CHECK(c.entries[0] == first);
    for (size_t i = 0; i < c.entries.size(); ++i) {
        CHECK_EQ(c.entries[i][36], i + 1);
        CHECK_EQ(c.entries[i][38], 1);
    }
    for (const auto& e : collect(main_line({"7g7f", "3c3d"}, std::nullopt), {}).entries) CHECK_EQ(e[38], 7);
}

// Random records with variations, every choice of lines: the same entries
// in the same order as the recursive walk. Variations branching at move 1
// and at move 2 come as: main line, the one at move 2, the one at move 1.
TEST(psv_entries_come_in_pre_order) {
    GameRecord r = main_line({"7g7f", "3c3d", "2g2f"}, std::nullopt);
    r.add_variation_line(0, {evaluated(usi("2g2f"), 1)});
    r.add_variation_line(1, {evaluated(usi("8c8d"), 2)});
    Collected c = collect(r, {.include_main = true, .include_variations = true});
    std::vector<uint16_t> moves;
    for (const auto& e : c.entries) moves.push_back(uint16_t(e[34] | e[35] << 8));
    CHECK(moves == std::vector<uint16_t>({usi("7g7f"), usi("3c3d"), usi("2g2f"), usi("8c8d"), usi("2g2f")}));

    std::mt19937_64 rng(12);
    for (int game = 0; game < 12; ++game) {
        auto start = INITIAL_POSITIONS[size_t(game) % INITIAL_POSITIONS.size()].sfen;
        if (start.find('k') == std::string_view::npos) continue;  // the empty board
        GameRecord g = playouts::random_game(start, int(rng() % 120), rng, terminal_from_result(GameResult::DRAW_BY_REPETITION));
        playouts::add_random_variations(g, int(rng() % 12), 15, rng);
        for (PsvLines lines : {PsvLines{true, false}, PsvLines{false, true}, PsvLines{true, true}, PsvLines{false, false}}) {
            Entries expected;
            if (lines.include_main || lines.include_variations)
                reference_walk(g, GameRecord::root_node_id(), load(start), true, lines, 2, expected);
            Collected c = collect(g, lines);
            CHECK_EQ(c.error, "");
            CHECK(c.entries == expected);
        }
    }
}

// Only the lines asked for need evaluations; an illegal move is refused
// wherever the walk has to play it; a move number past 16 bits is refused.
TEST(psv_entries_errors) {
    GameRecord r = main_line({"7g7f", "3c3d"}, std::nullopt);
    r.add_variation_line(1, {MoveRecord(usi("8c8d"))});  // node 3, no evaluation
    CHECK_EQ(collect(r, {.include_main = true}).error, "");
    CHECK_EQ(collect(r, {.include_main = false, .include_variations = true}).error,
             "to_psv: missing eval at node_id=3 (move=8c8d)");
    GameRecord bare = *GameRecord::from_main_line(std::string(STARTPOS_SFEN), {MoveRecord(usi("7g7f"))}, std::nullopt);
    CHECK_EQ(collect(bare, {.include_main = false, .include_variations = true}).error, "");
    CHECK(collect(bare, {.include_main = false, .include_variations = true}).entries.empty());

    GameRecord illegal = main_line({"7g7f", "7g7f", "2g2f"}, std::nullopt);
    illegal.add_variation_line(2, {evaluated(usi("2c2d"), 0)});
    CHECK_EQ(collect(illegal, {.include_main = false, .include_variations = true}).error,
             "to_psv: illegal move at node_id=2 (move=7g7f)");
    CHECK_EQ(collect(main_line({"7g7f"}, std::nullopt), {}).error, "");
    GameRecord bad_start = *GameRecord::from_main_line("4k4/9/9/9/9/9/9/9/4K4 b - x", {}, std::nullopt);
    CHECK_EQ(collect(bad_start, {}).error, "invalid ply: invalid digit found in string");
    GameRecord kingless = *GameRecord::from_main_line("4k4/9/9/9/9/9/9/9/9 b G 1", {evaluated(usi("G*5e"), 0)}, std::nullopt);
    CHECK_EQ(collect(kingless, {}).error, "to_psv: cannot encode position as PackedSfen at node_id=1: a king is missing");
}

// A main line of 100,000 moves (the kings walking back and forth) with a
// variation halfway: the walk goes down and back without recursion, and a
// move number that 16 bits cannot hold is refused, not wrapped.
TEST(psv_entries_of_a_deep_record) {
    std::vector<MoveRecord> shuffle;
    const char* steps[] = {"5i5h", "5a5b", "5h5i", "5b5a"};
    for (int i = 0; i < 100000; ++i) shuffle.push_back(evaluated(usi(steps[i % 4]), i % 100));
    GameRecord r = *GameRecord::from_main_line("4k4/9/9/9/9/9/9/9/4K4 b - 1", std::move(shuffle), std::nullopt);
    r.add_variation_line(50000, {evaluated(usi("5i4h"), 7)});
    Collected v = collect(r, {.include_main = false, .include_variations = true});
    CHECK_EQ(v.error, "");
    CHECK_EQ(v.entries.size(), 1u);
    if (v.entries.size() == 1) CHECK_EQ(v.entries[0][36] | v.entries[0][37] << 8, 50001 % 65536);
    CHECK_EQ(collect(r, {}).error, "to_psv: move number 65536 at node_id=65536 does not fit in 16 bits");
}

/*
 * Checks the tree of moves and terminals inside a GameRecord, the values hung on its nodes, and
 * how Replay applies legal moves. Small helpers build records from move text, print a tree as one
 * string and test its structural rules. The table tests compare that string with an expected one,
 * while the random tests run the same operations on a plain model and compare both. Node ids
 * follow the order of creation, so the expected ids in a case depend on the order of the calls
 * that build it.
 */
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "board/movegen/generate.h"
#include "check.h"
#include "positions.h"
#include "records/record.h"
#include "records/replay.h"

using namespace zelkor;

namespace {

// record_from_main_line expects the record to hand this text back character for character, move
// number included.
const std::string STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

// Dereferences the parse result at once, so callers must pass text that parses as a move.
Move usi(std::string_view text) { return *move_from_usi(text); }

// The moves carry no time, comment or engine information. Their legality plays no part, since a
// record is built without playing them.
std::vector<MoveRecord> line(std::initializer_list<std::string_view> moves) {
    std::vector<MoveRecord> out;
    for (auto m : moves) out.emplace_back(usi(m));
    return out;
}

// An empty raw text keeps whatever terminal_from_result filled in. The random tree test passes a
// number here to tell apart terminals that share one result.
SpecialMoveRecord terminal(GameResult result, std::string raw = "") {
    SpecialMoveRecord t = terminal_from_result(result);
    if (!raw.empty()) t.raw = raw;
    return t;
}

// Ids run along the line: two moves and a terminal become nodes 1, 2 and 3 below root 0. The
// result is dereferenced unchecked, which relies on STARTPOS being accepted as a start.
GameRecord record_of(std::initializer_list<std::string_view> moves, std::optional<SpecialMoveRecord> end = {}) {
    return *GameRecord::from_main_line(STARTPOS, line(moves), std::move(end));
}

// Every node in id order as "id:payload[children]", for instance
// "0:root[1] 1:7g7f[2] 2:RESIGN[]".
std::string shape(const GameRecord& r) {
    std::string out;
    for (NodeId id = 0; id < r.node_count(); ++id) {
        if (id) out += ' ';
        out += std::to_string(id) + ":";
        // A node with neither payload prints as "root", whatever its id. A terminal shows only its
        // kind, so wins for either side both print RESIGN and a caller that cares must compare the
        // result separately.
        if (const MoveRecord* m = r.node_move(id))
            out += move_to_usi(m->move()).view();
        else if (const SpecialMoveRecord* t = r.node_terminal(id))
            out += special_move_kind_name(t->kind);
        else
            out += "root";
        out += "[";
        for (NodeId c : r.children(id)) {
            // The last character written tells whether a child is already listed: after '[' no
            // comma is due, after a digit one is. Children 3 and 2 thus give "[3,2]", in list
            // order and not sorted.
            if (out.back() != '[') out += ',';
            out += std::to_string(c);
        }
        out += "]";
    }
    return out;
}

// The invariants every record keeps: ids are dense and a child is younger
// than its parent, every non-root node is listed exactly once among its
// parent's children, and the main line is the first-child walk.
void check_invariants(const GameRecord& r) {
    CHECK(r.node_count() >= 1);
    CHECK_EQ(r.node_parent(0), NO_NODE);
    CHECK(!r.node_move(0) && !r.node_terminal(0));
    // Counts how often each node turns up as somebody's child. One pass over the child lists fills
    // it, and the loop after that pass reads it.
    std::vector<int> listed(r.node_count(), 0);
    for (NodeId id = 0; id < r.node_count(); ++id) {
        CHECK(id == 0 || r.node_move(id) || r.node_terminal(id));
        // Bounds the walk over one child list. A node cannot have more children than the record
        // has nodes, so a higher count means the sibling links run in a circle.
        size_t steps = 0;
        for (NodeId c : r.children(id)) {
            // The range test comes first because c indexes listed below. Returning matters too, as
            // the later walks follow the same links and might not end on a broken tree.
            if (c >= r.node_count() || ++steps > r.node_count()) {
                CHECK(false);
                return;
            }
            // With ids growing from parent to child no path can return to an earlier node, which
            // is what lets the first-child walk further down come to an end.
            CHECK(c > id);
            CHECK_EQ(r.node_parent(c), id);
            ++listed[c];
        }
        CHECK_EQ(r.first_child(id), r.children(id).empty() ? NO_NODE : *r.children(id).begin());
    }
    // The root is left out, being nobody's child; its count stays 0.
    for (NodeId id = 1; id < r.node_count(); ++id) CHECK_EQ(listed[id], 1);

    std::vector<NodeId> walk;
    NodeId leaf = 0;
    for (NodeId n = r.first_child(0); n != NO_NODE; n = r.first_child(n)) {
        // Terminals are passed through but not collected, while leaf takes either sort of node.
        // For "0:root[1] 1:7g7f[2] 2:RESIGN[]" the walk is {1}, the leaf is 2 and the ply count is
        // 1.
        if (r.node_move(n)) walk.push_back(n);
        leaf = n;
    }
    CHECK(r.main_line_ids() == walk);
    CHECK_EQ(r.main_leaf(), leaf);
    CHECK_EQ(game_result_info_from_record(r).ply_count, walk.size());
}

// Copies the ids into a vector, so that they can be compared, joined and returned from the build
// functions.
std::vector<NodeId> ids(NodeIds range) { return {range.begin(), range.end()}; }

}  // namespace

// Each case starts from a record holding only the root, runs its operations and then compares the
// returned ids, the printed tree, the main line and the result.
TEST(record_tree_operations) {
    struct Case {
        const char* name;
        std::function<std::vector<NodeId>(GameRecord&)> build;  // returns the ids the operations gave
        std::vector<NodeId> returned;
        const char* shape;
        std::vector<NodeId> main_line;
        // Taken from the end of the main line: INVALID when that is a move or the root, even if a
        // terminal stands higher up.
        GameResult result;
    };
    const Case cases[] = {
        {"root only", [](GameRecord&) { return std::vector<NodeId>{}; }, {}, "0:root[]", {}, GameResult::INVALID},
        {"terminal below the root", [](GameRecord& r) { return std::vector{r.set_main_terminal(terminal(GameResult::BLACK_WIN))}; },
         {1}, "0:root[1] 1:RESIGN[]", {}, GameResult::BLACK_WIN},
        {"terminal below the last move",
         [](GameRecord& r) {
             r.extend_main_line(line({"7g7f", "3c3d"}));
             return std::vector{r.set_main_terminal(terminal(GameResult::WHITE_WIN))};
         },
         {3}, "0:root[1] 1:7g7f[2] 2:3c3d[3] 3:RESIGN[]", {1, 2}, GameResult::WHITE_WIN},
        {"a second terminal replaces the first in place",
         [](GameRecord& r) {
             r.extend_main_line(line({"7g7f"}));
             NodeId first = r.set_main_terminal(terminal(GameResult::BLACK_WIN));
             // The main line already ends in terminal 2, so this call overwrites its payload and
             // returns 2 again instead of adding node 3.
             return std::vector{first, r.set_main_terminal(terminal(GameResult::DRAW_BY_REPETITION))};
         },
         {2, 2}, "0:root[1] 1:7g7f[2] 2:REPETITION_DRAW[]", {1}, GameResult::DRAW_BY_REPETITION},
        {"moves below a terminal stay in the main line",
         [](GameRecord& r) {
             r.extend_main_line(line({"7g7f"}));
             r.set_main_terminal(terminal(GameResult::BLACK_WIN));
             // The extension starts at the main leaf, here terminal 2, which thereby gets child 3.
             // The main line skips the terminal and reads 1, 3, 4.
             return ids(r.extend_main_line(line({"3c3d", "2g2f"})));
         },
         {3, 4}, "0:root[1] 1:7g7f[2] 2:RESIGN[3] 3:3c3d[4] 4:2g2f[]", {1, 3, 4}, GameResult::INVALID},
        {"a terminal after moves below a terminal",
         [](GameRecord& r) {
             r.set_main_terminal(terminal(GameResult::BLACK_WIN));
             r.extend_main_line(line({"7g7f"}));
             // The leaf is now move 2, not terminal 1, so a new node 3 is added and the old
             // terminal stays where it is.
             return std::vector{r.set_main_terminal(terminal(GameResult::PAUSED))};
         },
         {3}, "0:root[1] 1:RESIGN[2] 2:7g7f[3] 3:INTERRUPT[]", {2}, GameResult::PAUSED},
        {"a main child goes in front of the former children",
         [](GameRecord& r) {
             r.extend_main_line(line({"7g7f", "3c3d"}));
             // Node 3 becomes the first child of 1, so the main line changes from 1, 2 to 1, 3.
             // The former continuation keeps its id and lives on as a variation.
             return std::vector{r.add_main_child(1, MoveRecord(usi("8c8d")))};
         },
         {3}, "0:root[1] 1:7g7f[3,2] 2:3c3d[] 3:8c8d[]", {1, 3}, GameResult::INVALID},
        {"a variation goes behind the former children",
         [](GameRecord& r) {
             r.extend_main_line(line({"7g7f"}));
             r.add_variation_line(0, line({"2g2f"}));
             return ids(r.add_variation_line(0, line({"5g5f"})));
         },
         {3}, "0:root[1,2,3] 1:7g7f[] 2:2g2f[] 3:5g5f[]", {1}, GameResult::INVALID},
        {"a variation line is a chain",
         [](GameRecord& r) {
             r.extend_main_line(line({"7g7f", "3c3d"}));
             r.set_main_terminal(terminal(GameResult::BLACK_WIN));
             // Only the first move joins the children of node 1; the others hang one below the
             // other. Ids start at 4 because the terminal took 3, and the main line with its
             // result stays as it was.
             return ids(r.add_variation_line(1, line({"8c8d", "2g2f", "8d8e"})));
         },
         {4, 5, 6}, "0:root[1] 1:7g7f[2,4] 2:3c3d[3] 3:RESIGN[] 4:8c8d[5] 5:2g2f[6] 6:8d8e[]", {1, 2},
         GameResult::BLACK_WIN},
        {"empty lines change nothing",
         [](GameRecord& r) {
             // An empty line must give an empty id range as well as leave the tree alone, so both
             // ranges are joined and compared with nothing.
             auto a = ids(r.add_variation_line(0, {}));
             auto b = ids(r.extend_main_line({}));
             a.insert(a.end(), b.begin(), b.end());
             return a;
         },
         {}, "0:root[]", {}, GameResult::INVALID},
    };
    for (const Case& c : cases) {
        GameRecord r = record_of({});
        auto returned = c.build(r);
        // The four comparisons share one failure. The printed tree may therefore look right when
        // it is the ids, the main line or the result that differ.
        if (returned != c.returned || shape(r) != c.shape || r.main_line_ids() != c.main_line ||
            game_result_info_from_record(r).result != c.result) {
            std::fprintf(stderr, "case '%s': got %s\n", c.name, shape(r).c_str());
            CHECK(false);
        }
        check_invariants(r);
    }
}

TEST(record_from_main_line) {
    // An empty start position is refused even though the moves and the terminal are fine.
    CHECK(!GameRecord::from_main_line("", line({"7g7f"}), terminal(GameResult::BLACK_WIN)));

    // The leading spaces belong to the test: the raw text has to come back with them, both in the
    // summary and in the stored terminal.
    SpecialMoveRecord end = terminal(GameResult::WHITE_WIN_BY_TIMEOUT, "  3 切れ負け");
    end.time_ms = 1500;
    end.comment = "flag fell";
    GameRecord r = record_of({"7g7f", "3c3d"}, end);
    CHECK_EQ(r.init_position_sfen(), STARTPOS);
    CHECK_EQ(shape(r), "0:root[1] 1:7g7f[2] 2:3c3d[3] 3:TIMEOUT[]");
    CHECK(r.metadata == GameRecordMetadata{});
    // The summary draws its result, raw text, time and comment from the terminal. The terminal
    // itself is no ply, so the count is 2 although the tree has three nodes below the root.
    CHECK(game_result_info_from_record(r) ==
          (GameResultInfo{GameResult::WHITE_WIN_BY_TIMEOUT, 2, "  3 切れ負け", 1500, "flag fell"}));
    CHECK(*r.main_terminal() == end);

    // Without a terminal nothing but the move count is known.
    CHECK(game_result_info_from_record(record_of({"7g7f"})) == (GameResultInfo{GameResult::INVALID, 1}));
    CHECK(!record_of({"7g7f"}).main_terminal());

    // Here the record makes the terminal from the result alone. ERROR has no kind of its own, so
    // the kind is UNKNOWN and the name is kept as text.
    GameRecord w = *GameRecord::from_main_line_with_result(STARTPOS, line({"7g7f"}), GameResult::ERROR);
    CHECK(*w.main_terminal() == (SpecialMoveRecord{.kind = SpecialMoveKind::UNKNOWN, .result = GameResult::ERROR,
                                                   .unknown_name = "ERROR"}));
}

// The kind alone does not say who won, since both sides' wins by timeout map to TIMEOUT. That is
// why the result is stored beside it and compared here too.
TEST(terminal_from_each_result) {
    using K = SpecialMoveKind;
    struct Case {
        GameResult result;
        K kind;
        const char* unknown_name;
    };
    const Case cases[] = {
        {GameResult::BLACK_WIN, K::RESIGN, ""},
        {GameResult::WHITE_WIN, K::RESIGN, ""},
        {GameResult::DRAW_BY_REPETITION, K::REPETITION_DRAW, ""},
        {GameResult::ERROR, K::UNKNOWN, "ERROR"},
        {GameResult::BLACK_WIN_BY_DECLARATION, K::ENTERING_OF_KING, ""},
        {GameResult::WHITE_WIN_BY_DECLARATION, K::ENTERING_OF_KING, ""},
        {GameResult::DRAW_BY_MAX_PLIES, K::MAX_MOVES, ""},
        {GameResult::INVALID, K::UNKNOWN, "INVALID"},
        {GameResult::BLACK_WIN_BY_FORFEIT, K::WIN_BY_DEFAULT, ""},
        {GameResult::WHITE_WIN_BY_FORFEIT, K::WIN_BY_DEFAULT, ""},
        {GameResult::DRAW_BY_IMPASSE, K::IMPASSE, ""},
        {GameResult::PAUSED, K::INTERRUPT, ""},
        {GameResult::BLACK_WIN_BY_ILLEGAL_MOVE, K::FOUL_LOSE, ""},
        {GameResult::WHITE_WIN_BY_ILLEGAL_MOVE, K::FOUL_LOSE, ""},
        {GameResult::BLACK_WIN_BY_TIMEOUT, K::TIMEOUT, ""},
        {GameResult::WHITE_WIN_BY_TIMEOUT, K::TIMEOUT, ""},
        {GameResult::BLACK_WIN_BY_TRY_RULE, K::TRY, ""},
        {GameResult::WHITE_WIN_BY_TRY_RULE, K::TRY, ""},
    };
    // A result added to GAME_RESULTS without a row in the table fails here instead of going
    // untested.
    CHECK_EQ(std::size(cases), GAME_RESULTS.size());
    for (const Case& c : cases) {
        SpecialMoveRecord t = terminal_from_result(c.result);
        // Fields not named in the expected value take their defaults, so a terminal made from a
        // result must not bring a time, a comment or raw text of its own.
        CHECK(t == (SpecialMoveRecord{.kind = c.kind, .result = c.result, .unknown_name = c.unknown_name}));
    }
}

TEST(special_move_names) {
    struct Case {
        std::string_view name;
        // Absent and empty differ: for UNKNOWN, absence stores the text "UNKNOWN" while an empty
        // string is stored as it is. A known kind drops the name, as the "ignored" row shows.
        std::optional<std::string_view> unknown_name;
        std::optional<SpecialMoveKind> kind;  // nothing: refused
        std::string_view stored_name;
    };
    const Case cases[] = {
        {"resign", std::nullopt, SpecialMoveKind::RESIGN, ""},
        {"Entering_Of_King", "ignored", SpecialMoveKind::ENTERING_OF_KING, ""},
        {"unknown", std::nullopt, SpecialMoveKind::UNKNOWN, "UNKNOWN"},
        {"UNKNOWN", "封じ手", SpecialMoveKind::UNKNOWN, "封じ手"},
        {"UNKNOWN", "", SpecialMoveKind::UNKNOWN, ""},
        {"foo", std::nullopt, std::nullopt, ""},
        {"", std::nullopt, std::nullopt, ""},
        {"ｒesign", std::nullopt, std::nullopt, ""},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        auto t = special_move_from_name(c.name, c.unknown_name, GameResult::PAUSED);
        CHECK_EQ(t.has_value(), c.kind.has_value());
        // Nothing is left to compare when the name was refused; a disagreement about that has
        // already failed the check above.
        if (!t || !c.kind) continue;
        CHECK(t->kind == *c.kind);
        CHECK_EQ(t->unknown_name, c.stored_name);
        CHECK(t->result == GameResult::PAUSED);
    }
    // Names and kinds must be inverse to each other: each kind up to the closing enumerator is
    // turned into its name and back.
    for (size_t k = 0; k < size_t(SpecialMoveKind::SPECIAL_MOVE_KIND_NB); ++k) {
        auto t = special_move_from_name(special_move_kind_name(SpecialMoveKind(k)), std::nullopt, GameResult::PAUSED);
        CHECK(t && t->kind == SpecialMoveKind(k));
    }
}

// The rare parts of a move live out of line; they must still behave as plain
// values: copies are independent and clearing a part restores equality.
TEST(move_record_values) {
    MoveRecord bare(usi("7g7f"));
    CHECK(!bare.time_ms() && !bare.comment() && !bare.engine_info());

    MoveEngineInfo eval;
    eval.eval = EngineScore{-120};
    MoveRecord noted(usi("7g7f"), 0, "first\nsecond", eval);
    CHECK_EQ(noted.time_ms(), std::optional<uint32_t>(0));  // zero is a time, not its absence
    CHECK_EQ(*noted.comment(), "first\nsecond");
    CHECK_EQ(noted.engine_info()->eval->value, -120);

    // Copies share their notes until one changes: each way of changing a
    // copy leaves the original as it was.
    const MoveRecord original(usi("7g7f"), 0, "first\nsecond", eval);
    // Each entry must leave the copy different from noted, so a change that writes the values
    // already there would fail. Clearing the engine information and storing an empty one are
    // separate entries, because a move keeps these two states apart.
    const std::function<void(MoveRecord&)> changes[] = {
        [](MoveRecord& m) { m.set_comment("changed"); },
        [](MoveRecord& m) { m.set_comment(std::nullopt); },
        [](MoveRecord& m) { m.update_engine_info([&](MoveEngineInfo& info) { info.depth = 12; }); },
        [](MoveRecord& m) { m.set_engine_info(std::nullopt); },
        [](MoveRecord& m) { m.set_engine_info(MoveEngineInfo{}); },
    };
    for (const auto& change : changes) {
        MoveRecord copy = noted;
        CHECK(copy == noted);
        change(copy);
        CHECK(copy != noted);
        // The original was built on its own and not copied from noted. Were it a copy, a write
        // leaking through shared notes could alter both and the comparison would still hold.
        CHECK(noted == original);
    }

    MoveRecord copy = noted;
    copy.set_comment("changed");
    copy.update_engine_info([&](MoveEngineInfo& info) { info.depth = 12; });

    // With comment, engine information and time all removed, the copy must equal a move that never
    // had them; whatever storage the notes used must not count as a difference.
    copy.set_comment(std::nullopt);
    copy.set_engine_info(std::nullopt);
    copy.set_time_ms(std::nullopt);
    CHECK(copy == bare);

    // An evaluation alone is kept without a block; it equals the same
    // evaluation written through the block, and changing it leaves copies be.
    const MoveRecord inline_eval(usi("7g7f"), EngineScore{-120});
    MoveRecord through_block(usi("7g7f"));
    // The move holds no engine information yet, so the update has to hand the function an empty
    // one to fill and then store it.
    through_block.update_engine_info([&](MoveEngineInfo& info) { info.eval = EngineScore{-120}; });
    CHECK(inline_eval == through_block && through_block == inline_eval);
    CHECK(inline_eval.engine_info() == std::optional<MoveEngineInfo>(eval));
    MoveRecord deeper = inline_eval;
    deeper.update_engine_info([&](MoveEngineInfo& info) { info.depth = 12; });
    CHECK(deeper != inline_eval && inline_eval.eval() == EngineScore{-120} && !inline_eval.engine_info()->depth);
    // Depth and comment overlap on purpose: the comment arrives while the depth is set and the
    // depth goes while the comment is still there. The score of -120 must survive each step and
    // end up equal to the evaluation kept alone.
    deeper.set_comment("c");
    deeper.update_engine_info([&](MoveEngineInfo& info) { info.depth.reset(); });
    deeper.set_comment(std::nullopt);
    CHECK(deeper == inline_eval);

    // A record copies its payloads deeply too.
    GameRecord r = *GameRecord::from_main_line(STARTPOS, {noted}, terminal(GameResult::BLACK_WIN, "raw"));
    GameRecord r2 = r;
    // Replaces the terminal in the copy only; the checks below find the first record still with
    // BLACK_WIN and no attributes.
    r2.set_main_terminal(terminal(GameResult::WHITE_WIN));
    r2.metadata.attributes["手合割"] = "平手";
    CHECK(r.main_terminal()->result == GameResult::BLACK_WIN);
    CHECK(r.metadata.attributes.empty());
    CHECK(*r2.node_move(1) == noted);
    CHECK(r != r2);
}

TEST(move_engine_info_values) {
    struct ScoreCase {
        int64_t given;
        int16_t stored;
        bool mate_range;
    };
    // Values are clamped to 16 bits, not cut: 40000 becomes 32767, where cutting would give
    // -25536, and INT64_MIN becomes -32768 instead of 0. The mate range begins beyond 32000 on
    // either side, so 32000 itself is outside and 32001 inside.
    const ScoreCase scores[] = {
        {40000, 32767, true}, {-40000, -32768, true}, {32001, 32001, true},   {-32001, -32001, true},
        {32000, 32000, false}, {-32000, -32000, false}, {INT64_MIN, -32768, true}, {0, 0, false},
    };
    for (const ScoreCase& c : scores) {
        EngineScore s = EngineScore::saturated(c.given);
        CHECK_EQ(s.value, c.stored);
        CHECK_EQ(s.is_mate_range(), c.mate_range);
    }

    struct ExtrasCase {
        std::vector<std::pair<std::string, MoveEngineExtraValue>> extras;
        std::optional<int64_t> wall_time_ms;
    };
    // The plain key wins over the one with the "arena." prefix. It wins even with a value of the
    // wrong type: the text "x" gives no time and does not fall back to 7. Neither true nor 5.0 is
    // converted to an integer.
    const ExtrasCase extras_cases[] = {
        {{{"wall_time_ms", int64_t(5)}}, 5},
        {{{"arena.wall_time_ms", int64_t(7)}}, 7},
        {{{"wall_time_ms", int64_t(5)}, {"arena.wall_time_ms", int64_t(7)}}, 5},
        {{{"wall_time_ms", std::string("x")}, {"arena.wall_time_ms", int64_t(7)}}, std::nullopt},
        {{{"wall_time_ms", true}}, std::nullopt},
        {{{"wall_time_ms", 5.0}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const ExtrasCase& c : extras_cases) {
        MoveEngineInfo info;
        for (const auto& [k, v] : c.extras) CHECK(info.set_extra(k, v));
        CHECK_EQ(info.wall_time_ms(), c.wall_time_ms);
    }

    MoveEngineInfo info;
    info.set_extra("arena.latency_delta_ms", int64_t(3));
    info.set_extra("flag", true);
    CHECK(std::holds_alternative<bool>(info.extras().find("flag")->second));
    CHECK_EQ(info.latency_delta_ms(), std::optional<int64_t>(3));
    info.set_latency_delta_ms(9);  // replaces both keys with the plain one
    CHECK(!info.extras().contains("arena.latency_delta_ms"));
    CHECK_EQ(info.latency_delta_ms(), std::optional<int64_t>(9));
    info.set_latency_delta_ms(std::nullopt);
    CHECK(!info.latency_delta_ms());

    // A float that is not finite is refused and changes nothing.
    MoveEngineInfo before = info;
    CHECK(!info.set_extra("flag", std::numeric_limits<double>::quiet_NaN()));
    CHECK(!info.set_extra("k", std::numeric_limits<double>::infinity()));
    CHECK(info == before);

    // Removal hands back the old value, and nothing once the key is gone. With its last extra
    // removed, the information equals one that was never filled.
    CHECK(info.remove_extra("flag") == std::optional<MoveEngineExtraValue>(true));
    CHECK(!info.remove_extra("flag"));
    CHECK(info.empty() && info == MoveEngineInfo{});
}

// The notes keep every part as given, whatever the mix: no comment, an
// empty one, text with NUL and line breaks; engine information empty, bare,
// full, with extras of every kind.
TEST(move_notes_keep_each_part) {
    // A depth of 0 must stay distinct from no depth, just as an empty key and an empty text are
    // entries in their own right. The pv of 300 characters is longer than a one-byte length could
    // count.
    MoveEngineInfo full;
    full.eval = EngineScore{-32768};
    full.depth = 0;
    full.seldepth = 65535;
    full.nodes = UINT64_MAX;
    for (auto& [k, v] : std::vector<std::pair<std::string, MoveEngineExtraValue>>{
             {"pv", std::string(300, 'p')}, {"", std::string()}, {"i", INT64_MIN}, {"d", -0.0}, {"f", false}, {"t", true}})
        full.set_extra(k, v);
    MoveEngineInfo bare;
    bare.eval = EngineScore{7};
    // The explicit length of 5 keeps the text whole; built from the literal alone, the string
    // would end at the NUL and hold just "a".
    const std::optional<std::string> comments[] = {std::nullopt, "", std::string("a\0b\nc", 5)};
    const std::optional<MoveEngineInfo> infos[] = {std::nullopt, MoveEngineInfo{}, bare, full};
    for (const auto& comment : comments)
        for (const auto& info : infos) {
            MoveRecord m(usi("7g7f"), 3, comment, info);
            CHECK(m.comment() == comment);
            CHECK(m.engine_info() == info);
            CHECK_EQ(m.has_engine_info(), info.has_value());
            CHECK(m.eval() == (info ? info->eval : std::nullopt));
            // The keys come from the full information for each of the combinations, so moves
            // without extras are also asked for keys they lack and must answer with nothing.
            for (const auto& [key, value] : full.extras()) {
                auto found = info ? info->extras().find(key) : MoveEngineExtras::const_iterator{};
                // The test of info comes first because found is only a default iterator without
                // it, and that must not be compared with an end.
                bool present = info && found != info->extras().end();
                auto view = m.engine_extra(key);
                CHECK_EQ(view.has_value(), present);
                // The stored value is turned into a view so that both sides have one type; the
                // comparison then covers the kind of the value as well as its content.
                if (present) CHECK(std::visit([](const auto& v) { return MoveEngineExtraView(v); }, found->second) == *view);
            }
            MoveRecord copy = m;
            CHECK(copy == m && copy.comment() == comment);
        }
}

// Random stores and removals over a few keys, so that the extras pass often
// between none, one (kept in place) and several; a std::map is the model.
TEST(random_extras_operations_match_a_map) {
    const std::string keys[] = {"pv", "a", "wall_time_ms", "z", ""};
    std::mt19937 rng(7);
    for (int run = 0; run < 200; ++run) {
        MoveEngineExtras extras;
        std::map<std::string, MoveEngineExtraValue> model;
        for (int step = 0; step < 12; ++step) {
            const std::string& key = keys[rng() % std::size(keys)];
            // About half the steps store a value, a quarter erase one key, and roughly one in 32
            // clears everything. The other draws of 1 change nothing.
            switch (rng() % 4) {
            case 0: {
                auto removed = extras.erase(key);
                auto it = model.find(key);
                CHECK(removed == (it == model.end() ? std::nullopt : std::optional(it->second)));
                if (it != model.end()) model.erase(it);
                break;
            }
            case 1:
                // The comma puts both calls under the one condition; as two statements the model
                // would be cleared without the extras.
                if (rng() % 8 == 0) extras.clear(), model.clear();
                break;
            default: {
                MoveEngineExtraValue value = rng() % 2 ? MoveEngineExtraValue(int64_t(step)) : std::string(40, 'x');
                extras.insert_or_assign(key, value);
                model.insert_or_assign(key, value);
            }
            }
            // A std::map iterates in key order, so this also demands that the extras are kept
            // sorted by key, whatever the order of insertion.
            CHECK(std::vector(extras.begin(), extras.end()) == std::vector<MoveEngineExtras::value_type>(model.begin(), model.end()));
            CHECK_EQ(extras.size(), model.size());
            CHECK_EQ(extras.contains(key), model.contains(key));
            // The move is made from a fresh copy, which leaves extras itself intact for the next
            // step.
            MoveEngineExtras copy = extras, moved = std::move(copy);
            CHECK(moved == extras);
        }
    }
}

// Random sequences of every tree operation, against a model that keeps each
// node's children in a plain vector exactly as the operations describe them.
TEST(random_tree_operations_match_a_plain_model) {
    struct ModelNode {
        NodeId parent;
        bool is_terminal;
        uint32_t tag;  // the move value, or the terminal's raw-text number
        std::vector<NodeId> children;
    };
    // The index in nodes is the node id, and entry 0 is the root without a parent. The first child
    // continues the main line, as in the record.
    struct Model {
        std::vector<ModelNode> nodes{{NO_NODE, false, 0, {}}};
        NodeId leaf() const {
            NodeId n = 0;
            while (!nodes[n].children.empty()) n = nodes[n].children[0];
            return n;
        }
        NodeId add(NodeId parent, bool terminal, uint32_t tag, bool front) {
            NodeId id = NodeId(nodes.size());
            nodes.push_back({parent, terminal, tag, {}});
            // The reference is taken only after the push_back above, which may move the vector's
            // storage and would leave an earlier reference dangling.
            auto& c = nodes[parent].children;
            c.insert(front ? c.begin() : c.end(), id);
            return id;
        }
    };

    std::mt19937 rng(20240611);
    // Tags are never reused between rounds. At most 300 * 40 * 3 = 36000 are handed out, so the 16
    // bits kept in a move still tell them apart.
    uint32_t next_tag = 1;
    for (int round = 0; round < 300; ++round) {
        Model model;
        GameRecord record = record_of({});
        for (int step = 0; step < 40; ++step) {
            auto moves_of = [&](size_t n, std::vector<uint32_t>& tags) {
                std::vector<MoveRecord> out;
                for (size_t i = 0; i < n; ++i) {
                    tags.push_back(next_tag);
                    out.emplace_back(Move(next_tag++ & 0xFFFF));
                }
                return out;
            };
            // The target may be the root, a move or a terminal, since the operations accept each
            // of them as a parent.
            NodeId target = NodeId(rng() % model.nodes.size());
            std::vector<uint32_t> tags;
            std::vector<NodeId> got, want;
            switch (rng() % 4) {
            case 0: {
                auto moves = moves_of(1, tags);
                got = {record.add_main_child(target, std::move(moves[0]))};
                want = {model.add(target, false, tags[0], true)};
                break;
            }
            case 1: {
                auto moves = moves_of(rng() % 4, tags);
                got = ids(record.add_variation_line(target, std::move(moves)));
                // Only the first move goes behind the target's children; each later one hangs
                // below the node just added. The condition also keeps want.back() from being read
                // while want is still empty.
                for (size_t i = 0; i < tags.size(); ++i)
                    want.push_back(model.add(i == 0 ? target : want.back(), false, tags[i], i != 0));
                break;
            }
            case 2: {
                auto moves = moves_of(rng() % 4, tags);
                got = ids(record.extend_main_line(std::move(moves)));
                // The model has not changed in this step, so its leaf is still the node from which
                // the record extended its line.
                NodeId at = model.leaf();
                for (uint32_t tag : tags) want.push_back(at = model.add(at, false, tag, true));
                break;
            }
            case 3: {
                uint32_t tag = next_tag++;
                got = {record.set_main_terminal(terminal(GameResult::PAUSED, std::to_string(tag)))};
                NodeId leaf = model.leaf();
                // A terminal at the end of the main line keeps its id and takes the new tag; below
                // a move or the root a new node is added.
                if (leaf != 0 && model.nodes[leaf].is_terminal) {
                    model.nodes[leaf].tag = tag;
                    want = {leaf};
                } else {
                    want = {model.add(leaf, true, tag, true)};
                }
                break;
            }
            }
            CHECK(got == want);
        }

        CHECK_EQ(record.node_count(), model.nodes.size());
        // The loop below uses model ids to index the record, so it must not run when the sizes
        // differ.
        if (record.node_count() != model.nodes.size()) return;
        for (NodeId id = 0; id < model.nodes.size(); ++id) {
            const ModelNode& m = model.nodes[id];
            CHECK_EQ(record.node_parent(id), m.parent);
            CHECK(std::vector<NodeId>(record.children(id).begin(), record.children(id).end()) == m.children);
            if (id == 0) continue;
            if (m.is_terminal)
                CHECK(record.node_terminal(id) && record.node_terminal(id)->raw == std::to_string(m.tag));
            else
                CHECK(record.node_move(id) && record.node_move(id)->move() == Move(m.tag & 0xFFFF));
        }
        check_invariants(record);
    }
}

// Records far longer and bushier than real games build, copy, walk and free
// without recursion.
TEST(large_records) {
    const size_t plies = 100000;
    std::vector<MoveRecord> moves;
    // Two moves alternate regardless of legality, which building a record does not test. The time
    // holds the move's index, so the samples below can tell whether ids and payloads still line
    // up.
    for (size_t i = 0; i < plies; ++i) moves.emplace_back(i % 2 ? usi("8b2b") : usi("2h8h"), uint32_t(i));
    GameRecord deep = *GameRecord::from_main_line(STARTPOS, std::move(moves), terminal(GameResult::DRAW_BY_MAX_PLIES));
    std::vector<NodeId> main = deep.main_line_ids();
    CHECK_EQ(main.size(), plies);
    for (size_t i = 0; i < main.size(); i += 9973) CHECK_EQ(deep.node_move(main[i])->time_ms(), uint32_t(i));

    const size_t variations = 10000;
    // The variations spread over the first 100 main moves, 100 on each, and each adds two nodes.
    for (size_t i = 0; i < variations; ++i) deep.add_variation_line(main[i % 100], line({"7g7f", "3c3d"}));
    deep.add_variation_line(0, line({"2g2f"}));
    // Root, main line, terminal, variations and the single move below the root: 1 + 100000 + 1 +
    // 20000 + 1 = 120003 nodes.
    CHECK_EQ(deep.node_count(), 1 + plies + 1 + 2 * variations + 1);
    auto children = deep.children(main[0]);
    // The next main move plus 100 variations make 101 children. The variation with 2g2f hangs on
    // the root and does not count here.
    CHECK_EQ(size_t(std::ranges::distance(children)), 1 + variations / 100);

    GameRecord copy = deep;
    CHECK(copy == deep);
    CHECK(game_result_info_from_record(copy) == (GameResultInfo{GameResult::DRAW_BY_MAX_PLIES, plies}));
    check_invariants(copy);
}

// A replay applies a known legal move with its own check test, which skips
// the pins for a move from off the other king's lines: every legal move of
// random games, discovered checks by lances, bishops and rooks among them,
// leaves the same checkers and keys as the position's own apply.
TEST(replay_applies_legal_moves_as_the_position_does) {
    // In the later positions a piece masks a line to the enemy king: the knight on 5c the lance on
    // 5e, the gold on 7c the bishop on 5e, the silver on 5d the rook on 5b. Moving it off the line
    // uncovers a check.
    const std::string_view starts[] = {
        "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1",
        "4k4/9/4N4/9/4L4/9/9/9/4K4 b G 1",
        "k8/9/2G6/9/4B4/9/9/3S5/R3K4 b - 1",
        "4k4/4r4/9/4s4/1b7/9/9/9/4K4 w g 1",
    };
    std::mt19937_64 rng(20261214);
    int checks = 0;
    for (std::string_view start : starts)
        for (int game = 0; game < 6; ++game) {
            Replay replay;
            replay.restore(load(start));
            for (int ply = 0; ply < 120; ++ply) {
                const Position& pos = replay.position();
                MoveList list;
                // Without a legal move the game is over; leaving here also keeps the random choice
                // below from dividing by zero.
                if (!generate_legal(pos, list)) break;
                for (Move m : list) {
                    const Move32 m32 = pos.move32_from_generated(m);
                    // Both ways start from copies of the same position, so nothing has to be
                    // undone before the next move is tried.
                    Position expected = pos;
                    expected.apply_move32(m32);
                    Replay tried;
                    tried.restore(pos);
                    tried.apply_legal(m32);
                    CHECK(tried.position().checkers() == expected.checkers());
                    CHECK_EQ(tried.position().key(), expected.key());
                    // Counts the moves that leave the side now to move in check.
                    checks += expected.in_check();
                }
                replay.apply_legal(pos.move32_from_generated(list[rng() % list.size()]));
            }
        }
    // Guards the test itself: without enough checking moves, the comparison of checkers would
    // mostly match empty sets.
    CHECK(checks > 500);
}

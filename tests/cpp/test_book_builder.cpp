/*
 * Tests how BookBuilder turns game records into book entries: each move in a record's tree is
 * filed under the key of the position before it. Small hand-made records pin defaults, terminals,
 * errors, the move limit and the reset after a book is handed out. The last test grows random
 * trees and compares the builder with add_reference, which replays the path from the root for each
 * move. Order counts in these comparisons, so both walks must meet the moves of one position in
 * the same sequence.
 */
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "board/movegen/generate.h"
#include "book/builder.h"
#include "check.h"
#include "positions.h"

using namespace zelkor;

namespace {

const std::string STARTPOS = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";

// Dereferences the parse result, so the text must be a valid USI move; whether it is legal in some
// position is not checked.
Move usi(std::string_view text) { return *move_from_usi(text); }

std::vector<MoveRecord> line(std::initializer_list<std::string_view> moves) {
    std::vector<MoveRecord> out;
    for (auto m : moves) out.emplace_back(usi(m));
    return out;
}

// Builds a record without playing its moves. Tests below rely on that: they pass illegal moves and
// broken sfens through here and expect the builder to report them.
GameRecord record_of(std::vector<MoveRecord> moves, const std::string& sfen = STARTPOS) {
    return *GameRecord::from_main_line(sfen, std::move(moves), std::nullopt);
}

// Leaves out whichever value is nullopt, so the builder has to fill it from its defaults.
MoveRecord scored(std::string_view move, std::optional<int16_t> eval, std::optional<uint16_t> depth) {
    MoveEngineInfo info;
    if (eval) info.eval = EngineScore{*eval};
    info.depth = depth;
    return MoveRecord(usi(move), std::nullopt, std::nullopt, info);
}

BookMove book_move(std::string_view move, int16_t score, uint16_t depth) { return {usi(move), score, depth}; }

// The position reached at a node, replayed from the start position.
Position position_at(const GameRecord& r, NodeId node) {
    std::vector<Move> path;
    // Climbs from the node to the root, so the path is collected last move first and replayed in
    // reverse below. A terminal has no move and is passed over, which makes the position at a
    // terminal the same as at its parent.
    for (NodeId n = node; n != GameRecord::root_node_id(); n = r.node_parent(n))
        if (const MoveRecord* m = r.node_move(n)) path.push_back(m->move());
    Position pos = load(r.init_position_sfen());
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        Move32 m = pos.move32_from_move(*it);
        CHECK(pos.apply_if_legal(m));
    }
    return pos;
}

// Key of the position after these moves from the normal start; an empty list gives the start
// position's own key.
uint64_t key_after(std::initializer_list<std::string_view> moves) {
    Position pos = load(STARTPOS);
    for (auto m : moves) {
        Move32 m32 = pos.move32_from_move(usi(m));
        CHECK(pos.apply_if_legal(m32));
    }
    return pos.key();
}

// A key that isn't in the book gives an empty list, so a missing entry fails a comparison instead
// of dereferencing nothing.
std::vector<BookMove> moves_of(const MemoryBook& book, uint64_t key) {
    auto e = book.get(key);
    return e ? e->moves : std::vector<BookMove>{};
}

std::string error_text(const std::optional<BookError>& e) { return e ? e->display() : "no error"; }

using ReferenceBook = std::map<uint64_t, std::vector<BookMove>>;

// The slow reference: a recursive walk that replays the whole path from the
// start position for every move node.
void add_reference(const GameRecord& r, int16_t default_score, uint16_t default_depth, ReferenceBook& out) {
    // Depth first, children in their stored order: a move is recorded before its subtree is
    // visited, and the subtree is finished before the next sibling. When two lines reach the same
    // position, this decides the order of moves under its key.
    std::function<void(NodeId)> visit = [&](NodeId node) {
        for (NodeId child : r.children(node)) {
            if (const MoveRecord* m = r.node_move(child)) {
                std::optional<MoveEngineInfo> info = m->engine_info();
                // Eval and depth fall back separately, so a move with only an eval keeps it and
                // takes the default depth.
                int16_t score = info && info->eval ? info->eval->value : default_score;
                uint16_t depth = info && info->depth ? *info->depth : default_depth;
                // The key is that of the parent node, the position in which the move is chosen,
                // not the one it leads to.
                out[position_at(r, node).key()].push_back({m->move(), score, depth});
            }
            visit(child);
        }
    };
    visit(GameRecord::root_node_id());
}

// A legal random line of up to n moves from the node's position, each with
// an eval, a depth, both or neither.
std::vector<MoveRecord> random_line(const GameRecord& r, NodeId from, size_t n, std::mt19937_64& rng) {
    Position pos = position_at(r, from);
    std::vector<MoveRecord> out;
    for (size_t i = 0; i < n; ++i) {
        MoveList legal;
        // Ends the line early when there is no legal move, before the modulo by the list's size.
        if (!generate_legal(pos, legal)) break;
        Move m = legal[rng() % legal.size()];
        MoveRecord record(m);
        // The two draws are independent: about one move in nine gets both values and four in nine
        // get neither. The eval may be any int16_t, negative ones included.
        if (rng() % 3 == 0) record.update_engine_info([&](MoveEngineInfo& info) { info.eval = EngineScore{int16_t(rng())}; });
        if (rng() % 3 == 0) record.update_engine_info([&](MoveEngineInfo& info) { info.depth = uint16_t(rng() % 40); });
        out.push_back(std::move(record));
        // The move comes from the legal generator, so it is applied without the legality test used
        // when replaying a record.
        pos.apply_move32(pos.move32_from_generated(m));
    }
    return out;
}

// A main line with variations hung at random nodes, some at the front of
// their parent's children; now and then a terminal with moves below it.
GameRecord random_record(const std::string& sfen, std::mt19937_64& rng) {
    GameRecord r = *GameRecord::from_main_line(sfen, {}, std::nullopt);
    // The main line must come first, so that the loop below has nodes to hang variations on.
    r.extend_main_line(random_line(r, r.main_leaf(), 40, rng));
    for (int i = 0; i < 8; ++i) {
        // The node count grows as lines are added, so later picks can land inside earlier
        // variations and nest them.
        NodeId at = NodeId(rng() % r.node_count());
        if (r.node_terminal(at)) continue;
        if (rng() % 4 == 0) {
            // add_main_child takes a single move, so the line is cut to one; it is empty when the
            // position has no legal move.
            std::vector<MoveRecord> one = random_line(r, at, 1, rng);
            if (!one.empty()) r.add_main_child(at, std::move(one[0]));
        } else {
            r.add_variation_line(at, random_line(r, at, 1 + rng() % 12, rng));
        }
    }
    if (rng() % 2) {
        r.set_main_terminal(terminal_from_result(GameResult::BLACK_WIN));
        // main_leaf is read again after the terminal is set, so the extra moves hang below it.
        // random_line still starts from the right position, because position_at skips terminals.
        r.extend_main_line(random_line(r, r.main_leaf(), 3, rng));
    }
    return r;
}

}  // namespace

TEST(builder_files_each_move_under_the_position_before_it) {
    // 7g7f (eval 55), 3c3d (depth 7), and 2g2f as a variation from the start.
    GameRecord r = record_of({scored("7g7f", 55, std::nullopt), scored("3c3d", std::nullopt, 7)});
    r.add_variation_line(GameRecord::root_node_id(), line({"2g2f"}));
    BookBuilder builder;
    CHECK(!builder.extend_from_game_record(r, 10, 3));
    // The same move from another record is stored again.
    CHECK(!builder.extend_from_game_record(record_of(line({"7g7f"})), 0, 0));

    MemoryBook book = builder.into_memory();
    CHECK_EQ(book.size(), 2u);
    // Three moves share the start position: the main move, its variation, then the second record's
    // 7g7f with that call's defaults of 0 and 0. Records are appended in the order they are given.
    CHECK(moves_of(book, key_after({})) ==
          std::vector<BookMove>({book_move("7g7f", 55, 3), book_move("2g2f", 10, 3), book_move("7g7f", 0, 0)}));
    CHECK(moves_of(book, key_after({"7g7f"})) == std::vector<BookMove>({book_move("3c3d", 10, 7)}));
}

// A terminal ends a line, but moves hung below one are still the record's
// moves: the walk passes through it and counts only moves as plies.
TEST(builder_walks_through_terminals) {
    // The terminal sits between 7g7f and 3c3d, so 3c3d must still be filed under the position
    // after 7g7f. The empty variation adds no move, which leaves the count at 3.
    GameRecord r = record_of(line({"7g7f"}));
    r.set_main_terminal(terminal_from_result(GameResult::BLACK_WIN));
    r.extend_main_line(line({"3c3d", "2g2f"}));
    r.add_variation_line(GameRecord::root_node_id(), {});
    BookBuilder builder;
    CHECK(!builder.extend_from_game_record(r, 1, 2));
    MemoryBook book = builder.into_memory();
    CHECK_EQ(book.move_count(), 3u);
    CHECK(moves_of(book, key_after({"7g7f"})) == std::vector<BookMove>({book_move("3c3d", 1, 2)}));
    CHECK(moves_of(book, key_after({"7g7f", "3c3d"})) == std::vector<BookMove>({book_move("2g2f", 1, 2)}));

    // The root is node 0, 7g7f is 1, the terminal 2, and the two 3c3d are 3 and 4. The second one
    // is illegal at node 4 but is only the third move, so node and ply differ in the message.
    GameRecord bad = record_of(line({"7g7f"}));
    bad.set_main_terminal(terminal_from_result(GameResult::BLACK_WIN));
    bad.extend_main_line(line({"3c3d", "3c3d"}));
    CHECK_EQ(error_text(builder.extend_from_game_record(bad, 0, 0)),
             "invalid data: traversal failed: illegal move at node 4 (ply 3)");
}

// Whatever goes wrong with a record, none of its moves reach the book, and
// the next record is walked as if nothing happened.
TEST(builder_adds_a_record_whole_or_not_at_all) {
    // Hangs the bad move beside 3c3d, below node 1. The main line takes nodes 1 to 3, so the bad
    // move is node 4 at ply 2, with White to move. Legal moves come before it in the record, so a
    // builder that stored moves as it went would leave some behind.
    auto main_line_then = [](Move bad) {
        GameRecord r = record_of(line({"7g7f", "3c3d", "2g2f"}));
        r.add_variation_line(1, {MoveRecord(bad)});
        return r;
    };
    const std::string no_turn = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL";
    // The first six cases fail on a variation, the seventh on the very first move, and the others
    // on the start position before any move is played. In the bishop case two on the board and two
    // in hand make four, over the limit of three.
    const struct {
        const char* name;
        GameRecord record;
        const char* error;
    } cases[] = {
        {"black's move on white's turn", main_line_then(usi("7g7f")),
         "invalid data: traversal failed: illegal move at node 4 (ply 2)"},
        {"drop from an empty hand", main_line_then(usi("P*5e")),
         "invalid data: traversal failed: illegal move at node 4 (ply 2)"},
        {"resign stored as a move", main_line_then(Move(MOVE_RESIGN)),
         "invalid data: traversal failed: illegal move at node 4 (ply 2)"},
        {"null move", main_line_then(Move(MOVE_NULL)),
         "invalid data: traversal failed: illegal move at node 4 (ply 2)"},
        {"no move", main_line_then(Move(MOVE_NONE)),
         "invalid data: traversal failed: illegal move at node 4 (ply 2)"},
        {"undecodable value", main_line_then(Move(0xFFFF)),
         "invalid data: traversal failed: illegal move at node 4 (ply 2)"},
        {"illegal first move", record_of(line({"5e5d"})),
         "invalid data: traversal failed: illegal move at node 1 (ply 1)"},
        {"missing turn", record_of(line({"7g7f"}), no_turn), "invalid data: invalid init sfen: MissingField(Turn)"},
        {"bad turn", record_of(line({"7g7f"}), no_turn + " x - 1"),
         "invalid data: invalid init sfen: InvalidTurn('x')"},
        {"bad ply", record_of(line({"7g7f"}), no_turn + " b - 1x"),
         "invalid data: invalid init sfen: InvalidPly(ParseIntError { kind: InvalidDigit })"},
        {"bad piece", record_of(line({"7g7f"}), "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNX b - 1"),
         "invalid data: invalid init sfen: InvalidPiece('X')"},
        {"more bishops than a hand counts", record_of(line({"5i4i"}), "4k4/9/9/9/9/9/9/BB7/4K4 b 2B 1"),
         "invalid data: invalid init sfen: TooManyPieces { piece: PieceType(5), count: 4, limit: 3 }"},
    };
    for (const auto& c : cases) {
        BookBuilder builder;
        // A move already in the builder before the failure must survive it. The key is one the
        // failing records also pass through, so a leaked 3c3d would show up beside it.
        CHECK(!builder.insert(key_after({"7g7f"}), book_move("8c8d", 0, 0)));
        CHECK_EQ(error_text(builder.extend_from_game_record(c.record, 0, 0)), std::string(c.error));
        CHECK_EQ(builder.move_count(), 1u);
        // The same builder then takes a good record. Its 3c3d joins 8c8d under the shared key and
        // its 7g7f opens the second, so the book ends with two keys.
        CHECK(!builder.extend_from_game_record(record_of(line({"7g7f", "3c3d"})), 0, 0));
        MemoryBook book = builder.into_memory();
        CHECK_EQ(book.size(), 2u);
        CHECK(moves_of(book, key_after({"7g7f"})) ==
              std::vector<BookMove>({book_move("8c8d", 0, 0), book_move("3c3d", 0, 0)}));
    }
}

TEST(builder_refuses_a_record_that_would_overfill_the_book) {
    // With one move stored and a limit of three, a record of three moves would make four and is
    // refused whole, though two of them would fit. The two-move record then fills the book
    // exactly.
    BookBuilder builder(3);
    CHECK(!builder.insert(1, book_move("7g7f", 0, 0)));
    CHECK_EQ(error_text(builder.extend_from_game_record(record_of(line({"7g7f", "3c3d", "2g2f"})), 0, 0)),
             "invalid data: a book holds at most 3 moves");
    CHECK_EQ(builder.move_count(), 1u);
    CHECK(!builder.extend_from_game_record(record_of(line({"7g7f", "3c3d"})), 0, 0));
    CHECK_EQ(builder.move_count(), 3u);
    CHECK_EQ(error_text(builder.insert(1, book_move("2g2f", 0, 0))), "invalid data: a book holds at most 3 moves");
    // A fresh book keeps the limit.
    CHECK_EQ(builder.into_memory().move_count(), 3u);
    // Three moves fit again because into_memory emptied the builder; the one after them is
    // refused, which shows that the limit is still three.
    CHECK(!builder.extend_from_game_record(record_of(line({"7g7f", "3c3d", "2g2f"})), 0, 0));
    CHECK(builder.extend_from_game_record(record_of(line({"7g7f"})), 0, 0).has_value());
}

TEST(builder_hands_out_its_book_and_starts_afresh) {
    BookBuilder builder;
    const uint64_t key = 0xfedcba9876543210;
    const BookMove inserted[] = {book_move("2g2f", 10, 9), book_move("3g3f", 50, 0), book_move("7g7f", 50, 1),
                                 book_move("1g1f", 50, 1), book_move("5g5f", 50, 0)};
    for (const BookMove& m : inserted) CHECK(!builder.insert(key, m));

    MemoryBook first = builder.into_memory();
    // into_memory keeps insertion order, unlike build_static below, which sorts the same moves
    // best first.
    CHECK(first.get(key)->moves == std::vector<BookMove>(std::begin(inserted), std::end(inserted)));
    // The first call moved the contents out, so a second one gives an empty book.
    CHECK_EQ(builder.into_memory().size(), 0u);

    for (const BookMove& m : inserted) CHECK(!builder.insert(key, m));
    CHECK(!builder.insert(1, book_move("9g9f", 0, 0)));
    StaticBook built = builder.build_static();
    CHECK_EQ(builder.move_count(), 0u);
    CHECK(built.size() == 2 && built.key_at(0) == 1 && built.key_at(1) == key);
    // Score, then depth, both descending; then the smaller move value.
    CHECK(built.get(key)->moves == std::vector<BookMove>({book_move("1g1f", 50, 1), book_move("7g7f", 50, 1),
                                                           book_move("3g3f", 50, 0), book_move("5g5f", 50, 0),
                                                           book_move("2g2f", 10, 9)}));
    CHECK_EQ(builder.build_static().size(), 0u);
}

// Random trees from several start positions, one after another into one
// builder, against replaying every path from the start; the static book of
// the same records against the memory book's.
TEST(builder_matches_replaying_every_line_from_the_start) {
    // The normal start, a start with White to move and no white rook, and a middlegame with pieces
    // in hand. The thirty records use each start ten times, so the first moves of many records
    // share a key.
    const std::string starts[] = {
        STARTPOS,
        "lnsgkgsnl/7b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1",
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
    };
    std::mt19937_64 rng(61);
    // Two builders get the same records because each way of taking the book out empties the
    // builder.
    BookBuilder builder, twin;
    ReferenceBook reference;
    size_t moves = 0;
    for (int i = 0; i < 30; ++i) {
        GameRecord r = random_record(starts[i % 3], rng);
        int16_t score = int16_t(rng());
        uint16_t depth = uint16_t(rng());
        CHECK(!builder.extend_from_game_record(r, score, depth));
        CHECK(!twin.extend_from_game_record(r, score, depth));
        add_reference(r, score, depth, reference);
        // Counts the nodes that hold a move. The root and the terminals have none, so this is the
        // number of moves the builder must have stored.
        for (NodeId n = 0; n < r.node_count(); ++n) moves += r.node_move(n) != nullptr;
    }
    MemoryBook book = builder.into_memory();
    CHECK_EQ(book.move_count(), moves);
    CHECK_EQ(book.size(), reference.size());
    // Compares the lists in order, not as sets. With the equal sizes checked above, it also rules
    // out keys that the reference doesn't have.
    for (const auto& [key, expected] : reference) CHECK(moves_of(book, key) == expected);
    CHECK(twin.build_static().to_bytes() ==
          StaticBook::from_memory_book(book, StaticBook::MoveOrder::BEST_FIRST).to_bytes());
}

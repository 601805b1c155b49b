#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "board/initial_positions.h"
#include "check.h"
#include "playouts.h"
#include "positions.h"
#include "records/formats/sbinpack.h"

using namespace zelkor;
using playouts::evaluated;

namespace {

using Bytes = std::vector<uint8_t>;

Move usi(std::string_view text) { return *move_from_usi(text); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Written {
    Bytes bytes;
    std::string error;  // debug form
};

Written write(const GameRecord& r, SbinpackOptions options = {}) {
    ByteWriter out;
    out.put(uint8_t(0xAA));  // a failed write leaves what was there
    auto e = write_sbinpack(r, options, out);
    Bytes bytes(out.bytes().begin() + 1, out.bytes().end());
    CHECK(!e || bytes.empty());
    return {bytes, e ? e->debug() : ""};
}

struct Read {
    std::optional<GameRecord> record;
    std::string error;
};

Read read(const Bytes& bytes) {
    Read r;
    if (auto e = read_sbinpack(bytes, r.record)) r.error = e->debug();
    return r;
}

GameRecord with_result(std::string sfen, std::vector<MoveRecord> moves, GameResult result) {
    return *GameRecord::from_main_line_with_result(std::move(sfen), std::move(moves), result);
}

// Each chain of a one-block buffer as a block of its own.
std::vector<Bytes> split_chains(const Bytes& block) {
    std::vector<Bytes> chains;
    size_t at = 8;
    while (at < block.size()) {
        size_t begin = at, n = block[at + 38] | block[at + 39] << 8;
        at += 40;
        for (size_t varints = 0; varints < 2 * n; ++varints)
            while (block[at++] & 0x80) {}
        uint32_t len = uint32_t(at - begin);
        chains.push_back(cat({{'S', 'B', 'I', 'N', uint8_t(len), uint8_t(len >> 8), uint8_t(len >> 16), 0},
                              Bytes(block.begin() + long(begin), block.begin() + long(at))}));
    }
    return chains;
}

// The PackedSfen of the start and of 4k4/9/4P4/9/9/9/9/9/4K4 b Gr, from the
// codec's own hand-written table.
const Bytes HIRATE_PSFEN = {0x58, 0xa4, 0x51, 0x22, 0x0c, 0xeb, 0x67, 0x22, 0x7e, 0x96, 0x53,
                            0x22, 0x1c, 0xaf, 0x44, 0x78, 0x24, 0xc2, 0x2b, 0x11, 0x9e, 0x53,
                            0x22, 0x1c, 0xeb, 0x6f, 0x22, 0x3e, 0x96, 0x51, 0x22, 0x0c};
const Bytes FEW_PIECES_PSFEN = {0x58, 0x24, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0xce, 0x57, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0x29, 0xa5,
                                0xd4, 0x5a, 0x6b, 0x6b, 0xad, 0xb5, 0xf7, 0x7e, 0xbd, 0x7e};

}  // namespace

// Bytes written out by hand: the header fields, indices in the canonical
// order (worked out from the key), zigzag deltas as varints, one of two
// bytes, negative ones, a move number past 255 and a result of 21.
TEST(sbinpack_matches_hand_written_chains) {
    struct Case {
        const char* name;
        GameRecord record;
        int16_t stem;
        Bytes bytes;
    };
    const Case cases[] = {
        {"7g7f is the fifth opening move, 3c3d white's fifth; 100 -> 120 -> 90",
         with_result(std::string(STARTPOS_SFEN), {evaluated(usi("7g7f"), 120), evaluated(usi("3c3d"), 90)},
                     GameResult::BLACK_WIN),
         100,
         cat({{'S', 'B', 'I', 'N', 44, 0, 0, 0}, HIRATE_PSFEN,
              {0x64, 0x00, 0x3B, 0x1E, 0x01, 0x00, 0x02, 0x00},  // stem 100, 7g7f, move 1 | BLACK_WIN, 2 moves
              {0x04, 0x28, 0x04, 0x3B}})},
        {"G*4b is the 17th move (six board moves, a promotion, ten gold drops before it), the capture 5a4b "
         "white's third, 5c5b+ black's seventh",
         with_result("4k4/9/4P4/9/9/9/9/9/4K4 b Gr 300",
                     {evaluated(usi("G*4b"), 300), evaluated(usi("5a4b"), -1200), evaluated(usi("5c5b+"), -1190)},
                     GameResult::WHITE_WIN_BY_TRY_RULE),
         -100,
         cat({{'S', 'B', 'I', 'N', 48, 0, 0, 0}, FEW_PIECES_PSFEN,
              {0x9C, 0xFF, 0x9C, 0x43, 0x2C, 0x55, 0x03, 0x00},  // -100, G*4b, 300 | 21 << 10, 3 moves
              {0x10, 0xA0, 0x06},                                // +400: zigzag 800 in two bytes
              {0x02, 0xB7, 0x17},                                // -1500: zigzag 2999
              {0x06, 0x14}})},                                   // +10
    };
    for (const Case& c : cases) {
        Written w = write(c.record, {.stem_score = c.stem});
        CHECK_EQ(w.error, "");
        CHECK(w.bytes == c.bytes);
        Read r = read(c.bytes);
        CHECK_EQ(r.error, "");
        CHECK(r.record == c.record);
    }
    // No moves: the chain is the header alone, stem move 0.
    Written empty = write(with_result(std::string(STARTPOS_SFEN), {}, GameResult::INVALID));
    CHECK(empty.bytes == cat({{'S', 'B', 'I', 'N', 40, 0, 0, 0}, HIRATE_PSFEN, {0, 0, 0, 0, 0x01, 0x1C, 0, 0}}));
}

// Random playouts from every start, with variations: the main chain reads
// back as the main line, and every further chain, in the walk's order (a
// node's later children, the last child's subtree explored first), as the
// line from its branch point, carrying the main line's result.
TEST(sbinpack_round_trips_random_playouts_and_their_variations) {
    std::vector<std::string> starts;
    for (const auto& info : INITIAL_POSITIONS)
        if (!info.name.empty()) starts.emplace_back(info.sfen);
    starts.push_back("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 121");
    starts.push_back("4k4/9/9/9/9/9/9/9/4K4 w 2R2B4G4S4N4L18P 0");
    std::mt19937_64 rng(8);
    size_t chains_seen = 0;
    for (const std::string& start : starts) {
        GameResult result = GAME_RESULTS[rng() % GAME_RESULTS.size()].result;
        GameRecord g = playouts::random_game(start, 1 + int(rng() % 150), rng, terminal_from_result(result));
        playouts::add_random_variations(g, int(rng() % 6), 20, rng);

        Written w = write(g, {.stem_score = int16_t(rng()), .include_variations = true});
        CHECK_EQ(w.error, "");
        std::vector<Bytes> chains = split_chains(w.bytes);

        // The chain starts by the walk as first described: a stack of nodes.
        std::vector<std::pair<NodeId, NodeId>> starts_at;  // (branch point, first node)
        starts_at.push_back({GameRecord::root_node_id(), g.first_child(GameRecord::root_node_id())});
        std::vector<NodeId> stack = {GameRecord::root_node_id()};
        while (!stack.empty()) {
            NodeId x = stack.back();
            stack.pop_back();
            std::vector<NodeId> children(g.children(x).begin(), g.children(x).end());
            for (size_t i = 1; i < children.size(); ++i) starts_at.push_back({x, children[i]});
            for (NodeId c : children) stack.push_back(c);
        }
        CHECK_EQ(chains.size(), starts_at.size());
        for (size_t i = 0; i < chains.size() && i < starts_at.size(); ++i) {
            auto [branch, first] = starts_at[i];
            std::vector<Move> path;
            for (NodeId n = branch; n != GameRecord::root_node_id(); n = g.node_parent(n))
                path.push_back(g.node_move(n)->move());
            Position pos = load(start);
            for (auto it = path.rbegin(); it != path.rend(); ++it) pos.apply_move32(pos.move32_from_move(*it));
            std::vector<MoveRecord> line;
            for (NodeId n = first; n != NO_NODE && g.node_move(n); n = g.first_child(n)) line.push_back(*g.node_move(n));
            Read r = read(chains[i]);
            CHECK_EQ(r.error, "");
            CHECK(r.record == with_result(pos.sfen(), line, result));
            ++chains_seen;
        }
        // A record read back writes the same main chain.
        Written main = write(g, {.stem_score = 7});
        Read back = read(main.bytes);
        CHECK(back.record && write(*back.record, {.stem_score = 7}).bytes == main.bytes);
    }
    CHECK(chains_seen > starts.size());
}

// What the writer cannot write it refuses, in chain order: a chain's own
// faults (its start, a missing evaluation, its length, its move number, an
// illegal move on the way to a variation) before any chain's unencodable move.
TEST(sbinpack_write_errors) {
    const std::string start(STARTPOS_SFEN);
    auto record = [&](std::string sfen, std::vector<MoveRecord> moves) {
        return with_result(std::move(sfen), std::move(moves), GameResult::BLACK_WIN);
    };
    // 65,536 king moves back and forth.
    std::vector<MoveRecord> shuffle;
    for (int i = 0; i < 65536; ++i) shuffle.push_back(evaluated(usi(std::array{"5i5h", "5a5b", "5h5i", "5b5a"}[i % 4]), 0));

    GameRecord illegal_main = record(start, {evaluated(usi("7g7f"), 0), evaluated(usi("8b8h"), 0)});
    illegal_main.add_variation_line(1, {MoveRecord(usi("8c8d"))});
    GameRecord illegal_path = record(start, {evaluated(usi("7g7f"), 0), evaluated(usi("7g7f"), 0),
                                             evaluated(usi("2g2f"), 0)});
    illegal_path.add_variation_line(2, {evaluated(usi("2g2f"), 0)});

    struct Case {
        GameRecord record;
        SbinpackOptions options;
        const char* error;
    };
    const Case cases[] = {
        {record(start, {}), {.include_main = false}, "no chains to serialize"},
        {record(start, {evaluated(usi("7g7f"), 0), MoveRecord(usi("3c3d"))}), {}, "MissingEval(1)"},
        // The 32-bit form of the move in its position: 0 where the origin is empty.
        {record(start, {evaluated(usi("7g7e"), 0)}), {}, "UnencodableMove(73274)"},
        {record(start, {evaluated(usi("7g7f"), 0), evaluated(usi("7g7f"), 0)}), {}, "UnencodableMove(0)"},
        {record(start, {evaluated(usi("7g7f"), 0), evaluated(usi("8b8h"), 0)}), {}, "UnencodableMove(1450054)"},
        {record("4k4/9/9/9/9/9/9/9/4X4 b - 1", {}), {}, "Sfen(InvalidPiece('X'))"},
        {record("4k4/9/9/9/9/9/9/9/9 b G 1", {}), {}, "UnencodablePosition(MissingKing)"},
        {record("4k4/9/9/9/9/9/9/9/4K4 b - 1", shuffle), {}, "TooManyMoves(65536)"},
        {record("4k4/9/9/9/9/9/9/9/4K4 b - 1024", {}), {}, "MoveNumberTooLarge(1024)"},
        {record("4k4/9/9/9/9/9/9/9/4K4 b - 1023", {}), {}, ""},
        // A variation's missing evaluation comes before the main line's illegal move.
        {illegal_main, {.include_variations = true}, "MissingEval(0)"},
        {illegal_main, {}, "UnencodableMove(1450054)"},
        {illegal_path, {.include_main = false, .include_variations = true},
         "Sfen(InvalidMove(\"illegal move at node 2 (ply 2)\"))"},
        {illegal_path, {.include_variations = false}, "UnencodableMove(0)"},
    };
    for (const Case& c : cases) CHECK_EQ(write(c.record, c.options).error, std::string(c.error));
}

TEST(sbinpack_read_errors) {
    const Bytes chain = cat({HIRATE_PSFEN, {0, 0, 0, 0, 0x01, 0, 0x01, 0}});  // one move to come
    auto block = [](const Bytes& payload) {
        uint32_t n = uint32_t(payload.size());
        return cat({{'S', 'B', 'I', 'N', uint8_t(n), uint8_t(n >> 8), 0, 0}, payload});
    };
    // A position code from its codes in stream order, each repeated a number of times.
    auto packed = [](std::initializer_list<std::pair<const char*, int>> codes) {
        std::string bits;
        for (auto [code, n] : codes)
            while (n--) bits.append(code);
        Bytes b(32, 0);
        for (size_t k = 0; k < bits.size(); ++k)
            if (bits[k] == '1') b[k / 8] |= uint8_t(1 << (k % 8));
        return b;
    };
    // Both king fields 127, an empty board, box golds to the end.
    const Bytes kingless = packed({{"0", 1}, {"1", 14}, {"0", 81}, {"11011", 32}});
    // Kings on 5i and 5a (fields 44 and 36, low bit first), an empty board,
    // five golds in black's hand: a count the hand holds but no game has.
    // Box codes (a gold, then pawns) fill the rest.
    const Bytes five_golds =
        packed({{"0", 1}, {"0011010", 1}, {"0010010", 1}, {"0", 79}, {"11100", 5}, {"11011", 1}, {"010", 44}});
    struct Case {
        Bytes bytes;
        const char* error;
    };
    const Case cases[] = {
        {{}, "no chains found"},
        {block({}), "no chains found"},
        {{'S', 'B', 'I', 'N', 0, 0, 0}, "Truncated"},
        {{'S', 'B', 'I', 'X', 0, 0, 0, 0}, "InvalidMagic"},
        {{'S', 'B', 'I', 'N', 1, 0, 0, 0}, "Truncated"},
        {block(Bytes(39, 0)), "Truncated"},
        {block(cat({chain, {0x04}})), "Truncated"},
        {block(cat({chain, {0x1E, 0x00}})), "InvalidMoveIndex(30)"},
        {block(cat({chain, {0x80, 0x80, 0x04, 0x00}})), "InvalidMoveIndex(65536)"},
        {block(cat({chain, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00, 0x00}})), "Truncated"},
        {block(cat({chain, {0x04, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}})), "Truncated"},
        {block(cat({chain, {0x04, 0x00}})), ""},
        {block(cat({Bytes(32, 0), {0, 0, 0, 0, 0, 0, 0, 0}})), "PackedSfen(InvalidCursor)"},
        {block(cat({kingless, {0, 0, 0, 0, 0, 0, 0, 0}})), "UnencodablePosition(MissingKing)"},
        {block(cat({five_golds, {0, 0, 0, 0, 0, 0, 0, 0}})), "UnencodablePosition(TooManyPieces)"},
        {block(cat({chain, {0x04, 0x00}, chain, {0x04, 0x00}})), "multiple chains not supported"},
        {cat({block(cat({chain, {0x04, 0x00}})), block(cat({chain, {0x04, 0x00}}))}), "multiple chains not supported"},
        // A fault in a later chain comes before the count of chains.
        {block(cat({chain, {0x04, 0x00}, chain, {0x1E, 0x00}})), "InvalidMoveIndex(30)"},
    };
    for (const Case& c : cases) {
        Read r = read(c.bytes);
        CHECK_EQ(r.error, std::string(c.error));
        CHECK_EQ(r.record.has_value(), r.error.empty());
    }
    // Every result code reads back as itself; the six bits hold a few that are none.
    for (uint32_t code = 0; code < 64; ++code) {
        Bytes b = block(cat({HIRATE_PSFEN, {0, 0, 0, 0, uint8_t(1 | code << 10), uint8_t(code << 2), 0, 0}}));
        Read r = read(b);
        auto expected = game_result_from_value(code).value_or(GameResult::INVALID);
        CHECK(r.record && r.record->main_terminal()->result == expected);
    }
}

/*
 * Checks the conversion of game records into fixed-size training rows, along with the text
 * decoding and the key set. A short CSA game goes through append_file_rows, and the resulting
 * bytes and keys are compared with positions obtained by replaying the same moves on a board.
 * Other tests cover which games and moves the filters keep, and that a failed file changes neither
 * the rows nor the counts gathered before it.
 */
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/initial_positions.h"
#include "board/position/huffman_coded_pos.h"
#include "board/position/packed_sfen.h"
#include "check.h"
#include "common/key_set.h"
#include "common/text_detect.h"
#include "positions.h"
#include "records/formats/csa_reader.h"
#include "records/formats/pack.h"
#include "records/formats/training_rows.h"
#include "types/apery_move.h"

using namespace zelkor;

namespace {

// Black resigns after four moves: white wins. The first move has an evaluation.
constexpr std::string_view GAME = "V2.2\nPI\n+\n+7776FU\n'** 30\n-3334FU\n+8822UM\n-3122GI\n%TORYO\n";
// The moves of GAME in USI form, in the same order; the two must be changed together, because rows
// are matched to these by index. The UM in +8822UM is a promotion, hence the plus in 8h2b+.
constexpr const char* MOVES[] = {"7g7f", "3c3d", "8h2b+", "3a2b"};

// Joins the bytes low first, so the result depends on neither the alignment of the row nor the
// byte order of the host.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Expected {
    PositionBytes position;
    uint64_t key;
    Move move;
    Color to_move;
};

// Replays MOVES and records each position before its move is applied. Entry 0 is therefore the
// start position, and the position after the fourth move is not in the list. The encoder must
// match the layout, as the two pack a board differently.
std::vector<Expected> positions_of_game(RowLayout layout) {
    std::vector<Expected> out;
    Position pos = load(STARTPOS_SFEN);
    for (const char* m : MOVES) {
        Expected e{{}, pos.key(), *move_from_usi(m), pos.side_to_move()};
        CHECK(!(layout == RowLayout::HCPE ? to_huffman_coded_pos(pos, e.position) : to_packed_sfen(pos, e.position)));
        out.push_back(e);
        Move32 m32 = pos.move32_from_move(e.move);
        CHECK(pos.apply_if_legal(m32));
    }
    return out;
}

TrainingRows rows_of(std::string_view text, RowLayout layout, RowFilter filter = {}) {
    TrainingRows out;
    auto e = append_file_rows(text, RecordFormat::CSA, layout, filter, out);
    CHECK(!e);
    if (e) std::fprintf(stderr, "  %s\n", e->display().c_str());
    return out;
}

}  // namespace

TEST(training_rows_hold_the_position_before_each_move) {
    for (RowLayout layout : {RowLayout::HCPE, RowLayout::PACKED_SFEN_VALUE}) {
        TrainingRows rows = rows_of(GAME, layout);
        std::vector<Expected> expected = positions_of_game(layout);
        // Both layouts begin alike: 32 bytes of position, a signed 16-bit evaluation at 32 and the
        // move at 34. HCPE then has the outcome at 36; the other has the move number, counted from
        // 1, at 36 and the result at 38.
        const size_t size = row_size(layout);
        CHECK_EQ(rows.games, 1u);
        CHECK_EQ(rows.keys.size(), expected.size());
        CHECK_EQ(rows.bytes.size(), expected.size() * size);
        // The second bound keeps a short result from being read past its end; the size checks
        // above already report it.
        for (size_t i = 0; i < expected.size() && i < rows.keys.size(); ++i) {
            const uint8_t* row = rows.bytes.data() + i * size;
            CHECK(std::memcmp(row, expected[i].position.data(), 32) == 0);
            CHECK_EQ(rows.keys[i], expected[i].key);
            // Only the first move carries an evaluation in GAME; a move without one is stored as
            // 0.
            CHECK_EQ(int16_t(u16(row + 32)), i == 0 ? 30 : 0);
            if (layout == RowLayout::HCPE) {
                CHECK_EQ(u16(row + 34), uint16_t(to_apery(expected[i].move)));
                CHECK_EQ(int(int8_t(row[36])), 2);  // white won
            } else {
                CHECK_EQ(u16(row + 34), uint16_t(expected[i].move));
                CHECK_EQ(u16(row + 36), uint16_t(i + 1));
                CHECK_EQ(int(row[38]), int(GameResult::WHITE_WIN));
            }
            CHECK_EQ(int(row[size - 1]), 0);
        }
    }
}

TEST(training_rows_filters) {
    const std::string unfinished(GAME.substr(0, GAME.find("%TORYO")));
    const uint32_t all_but_white_win = ALL_RESULTS & ~(1u << unsigned(GameResult::WHITE_WIN));
    // The minimum is inclusive: the game has four moves, so 4 keeps it and 5 drops it. Black moves
    // first and owns positions 0 and 2; white won, so WINNER picks 1 and 3. With no winner, WINNER
    // yields no rows but counts no skip.
    struct Case {
        std::string_view text;
        RowLayout layout;
        RowFilter filter;
        std::vector<size_t> kept;  // indices of the game's positions
        RowSkip skip;
    } cases[] = {
        {GAME, RowLayout::HCPE, {.min_moves = 4}, {0, 1, 2, 3}, RowSkip::NONE},
        {GAME, RowLayout::HCPE, {.min_moves = 5}, {}, RowSkip::MIN_MOVES},
        {GAME, RowLayout::HCPE, {.results = all_but_white_win}, {}, RowSkip::RESULT},
        {GAME, RowLayout::HCPE, {.side = RowSide::BLACK}, {0, 2}, RowSkip::NONE},
        {GAME, RowLayout::HCPE, {.side = RowSide::WHITE}, {1, 3}, RowSkip::NONE},
        {GAME, RowLayout::HCPE, {.side = RowSide::WINNER}, {1, 3}, RowSkip::NONE},
        // No terminal: no HCPE outcome; PackedSfenValue rows say INVALID.
        {unfinished, RowLayout::HCPE, {}, {}, RowSkip::NO_OUTCOME},
        {unfinished, RowLayout::PACKED_SFEN_VALUE, {}, {0, 1, 2, 3}, RowSkip::NONE},
        {unfinished, RowLayout::PACKED_SFEN_VALUE, {.results = ALL_RESULTS & ~(1u << NO_RESULT_BIT)}, {}, RowSkip::RESULT},
        {unfinished, RowLayout::PACKED_SFEN_VALUE, {.side = RowSide::WINNER}, {}, RowSkip::NONE},
    };
    for (const Case& c : cases) {
        TrainingRows rows = rows_of(c.text, c.layout, c.filter);
        std::vector<Expected> expected = positions_of_game(c.layout);
        CHECK_EQ(rows.keys.size(), c.kept.size());
        for (size_t i = 0; i < c.kept.size() && i < rows.keys.size(); ++i) CHECK_EQ(rows.keys[i], expected[c.kept[i]].key);
        // A game dropped as a whole counts once, under its own reason. This is not an error, as
        // rows_of also checks.
        for (size_t why = 1; why < ROW_SKIP_COUNT; ++why) CHECK_EQ(rows.skipped[why], why == size_t(c.skip) ? 1u : 0u);
        if (c.layout == RowLayout::PACKED_SFEN_VALUE && !rows.bytes.empty() && c.text == unfinished)
            CHECK_EQ(int(rows.bytes[38]), int(GameResult::INVALID));
    }
}

TEST(training_rows_failures_leave_the_rows_as_they_were) {
    constexpr std::string_view EVALUATED =
        "V2.2\nPI\n+\n+7776FU\n'** 30\n-3334FU\n'** -20\n+8822UM\n'** 500\n-3122GI\n'** -450\n%TORYO\n";
    std::optional<GameRecord> game;
    CHECK(!parse_csa_str(EVALUATED, game));
    ByteWriter two_games;
    CHECK(!append_pack_game(*game, two_games));
    CHECK(!append_pack_game(*game, two_games));
    std::string pack(two_games.bytes().begin(), two_games.bytes().end());
    // The first game stays whole, so a reader that appended games as it went would leave four
    // extra rows behind.
    const std::string cut = pack.substr(0, pack.size() - 3);  // the second game ends early

    TrainingRows whole;
    CHECK(!append_file_rows(pack, RecordFormat::PACK, RowLayout::HCPE, {}, whole));
    CHECK_EQ(whole.games, 2u);
    CHECK_EQ(whole.keys.size(), 8u);

    // An empty error_start matches any message, so those rows only require that the file fails. In
    // the CSA and KIF rows the second move starts from 77, which the first move has just emptied.
    struct Case {
        std::string_view data;
        RecordFormat format;
        std::string_view error_start;
    } cases[] = {
        {cut, RecordFormat::PACK, "pack: "},
        {"", RecordFormat::PACK, "no games found"},
        {"PI\n+\n+7776FU\n-7776FU\n", RecordFormat::CSA, ""},
        {"not a record at all", RecordFormat::SBINPACK, "sbinpack: "},
        {"手合割：平手\n1 ７六歩(77)\n2 ７六歩(77)\n", RecordFormat::KIF, ""},
    };
    for (const Case& c : cases) {
        // Starts with one game already stored, so that both lost rows and leftover rows would
        // show.
        TrainingRows out = rows_of(GAME, RowLayout::HCPE);
        const TrainingRows before = out;
        auto e = append_file_rows(c.data, c.format, RowLayout::HCPE, {}, out);
        CHECK(e.has_value());
        if (e) CHECK(e->display().starts_with(c.error_start));
        CHECK(out.bytes == before.bytes);
        CHECK(out.keys == before.keys);
        CHECK_EQ(out.games, before.games);
    }
}

TEST(text_detection_and_line_ends) {
    // The same two characters, 平手, appear in UTF-8, CP932 and EUC-JP. A byte order mark settles
    // the matter: 95 BD is valid CP932, but after the mark it is reported as bad UTF-8. Both CRLF
    // and a lone CR become LF.
    struct Case {
        std::string bytes;
        DetectedEncoding found;
        std::string text;
    } cases[] = {
        {"\xEF\xBB\xBFV2.2\r\nPI\r\n", DetectedEncoding::UTF8, "V2.2\nPI\n"},
        {"\xE5\xB9\xB3\xE6\x89\x8B\rX", DetectedEncoding::UTF8, "平手\nX"},
        {"\x95\xBD\x8E\xE8\r\n", DetectedEncoding::CP932, "平手\n"},  // Shift_JIS
        {"\x87\x40", DetectedEncoding::CP932, "①"},                     // a CP932 extension
        {"\xCA\xBF\xBC\xEA", DetectedEncoding::OTHER, ""},             // EUC-JP
        {"\xEF\xBB\xBF\x95\xBD", DetectedEncoding::BAD_UTF8_AFTER_MARK, ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that a failed decode clears the output.
        std::string out = "left over";
        CHECK(decode_detected(c.bytes, out) == c.found);
        CHECK_EQ(out, c.text);
    }
}

TEST(key_set_keeps_each_key_once) {
    std::mt19937_64 rng(17);
    std::vector<uint64_t> keys{0, 1, 1ull << 63};
    for (int i = 0; i < 50000; ++i) keys.push_back(rng());
    // Starts at 1 because key 0 is already in the list, and the checks below need distinct keys.
    for (int i = 1; i < 5000; ++i) keys.push_back(uint64_t(i) << 40);  // keys that differ only in high bits
    KeySet set;
    for (uint64_t k : keys) CHECK(set.insert(k));
    // Runs after all insertions, so a key lost while the set filled up would be accepted again and
    // fail here.
    for (uint64_t k : keys) CHECK(!set.insert(k));
    CHECK_EQ(set.size(), keys.size());
}

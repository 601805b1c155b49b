/*
 * Checks the pack game format in both directions: records go through the writer to bytes, and
 * bytes go through the reader to records or to an error text. Two small wrappers drive this,
 * turning each outcome into plain bytes or records plus a display string, so that the tests can be
 * tables of cases run by one loop. Fixed byte tables pin the layout, random playouts cover long
 * games and games laid end to end, and the remaining tables cover the end of a game and the
 * refusals. Reading is not an exact inverse of writing: scores are clamped and the end record is
 * rebuilt from the marker and the reason byte, so expected records are often spelled out apart
 * from the input.
 */
#include <random>
#include <string>
#include <vector>

#include "board/initial_positions.h"
#include "check.h"
#include "playouts.h"
#include "positions.h"
#include "records/formats/pack.h"

using namespace zelkor;
using playouts::evaluated;

namespace {

using Bytes = std::vector<uint8_t>;

// The parse result is dereferenced unchecked, so the text must be well-formed USI. It need not be
// legal: 7g7e is passed on purpose to get an illegal move into a record.
Move usi(std::string_view text) { return *move_from_usi(text); }

// Leaves `unknown_name` at its default. Expected records that carry one, such as
// PACK_RESERVED_200, are therefore written out with designated initializers instead.
SpecialMoveRecord terminal(SpecialMoveKind kind, GameResult result, std::optional<std::string> raw = {}) {
    return {.kind = kind, .result = result, .raw = std::move(raw)};
}

// Builds a record without checking that it makes sense on the board. The write-error cases depend
// on this: a repeated 7g7f or a turn of 'x' has to get through here so that the writer is what
// refuses it. An end record is required, so a game without one must call `from_main_line`
// directly.
GameRecord game(std::string sfen, std::vector<MoveRecord> moves, SpecialMoveRecord end) {
    return *GameRecord::from_main_line(std::move(sfen), std::move(moves), std::move(end));
}

// Outcome of one write: an empty `error` means success, and `bytes` holds only what the writer
// added.
struct Written {
    Bytes bytes;
    std::string error;  // display text
};

// Runs the writer behind one byte already in the buffer, then strips that byte from the result. On
// failure nothing may remain after it, even when the fault lies in a later move or in the end
// record, so every error case also checks that partial output is rolled back.
Written write(const GameRecord& r) {
    ByteWriter out;
    out.put(uint8_t(0xAA));  // a failed write leaves what was there
    auto e = append_pack_game(r, out);
    Bytes bytes(out.bytes().begin() + 1, out.bytes().end());
    CHECK(!e || bytes.empty());
    return {bytes, e ? e->display() : ""};
}

// Outcome of one read. Games delivered before an error stay in `records`, so both members can be
// filled at once.
struct Read {
    std::vector<GameRecord> records;
    std::string error;
};

// Collects every game the reader hands over. The callback takes ownership by moving the record and
// answers true each time, which lets a stream of several games be read through to its end.
Read read(const Bytes& bytes) {
    Read r;
    auto e = read_pack(bytes, [&](GameRecord&& g) {
        r.records.push_back(std::move(g));
        return true;
    });
    if (e) r.error = e->display();
    return r;
}

// The stream bits of a HuffmanCodedPos, '0'/'1' in stream order.
Bytes stream(std::string_view bits) {
    // Starts with 32 zero bytes, so a '0' only advances the position and a '1' sets its bit.
    Bytes b(32, 0);
    unsigned k = 0;
    for (char c : bits) {
        if (c == ' ') continue;
        // Bits fill each byte from the lowest upward: "0 0011010" sets bits 3, 4 and 6, giving
        // 0x58, the first byte of the hand-written positions. Spaces are skipped and do not count.
        if (c == '1') b[k / 8] |= uint8_t(1 << (k % 8));
        ++k;
    }
    // A position is exactly 256 bits, so a miscounted literal fails here. The nineteen-pawn
    // position adds up as 1 + 7 + 7 for turn and kings, 79 for the empty squares, 19 * 3 = 57 for
    // the pawns and 21 * 5 = 105 for the rest.
    CHECK_EQ(k, 256u);
    return b;
}

// Spells out runs of one code in a bit string; a count of zero gives an empty string.
std::string repeat(std::string_view code, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += code;
    return s;
}

// Joins byte groups in the order given, so a table can keep the start, each move and the end on
// separate lines.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The HuffmanCodedPos of 4k4/9/4P4/9/9/9/9/9/4K4 b Gr, from the codec's own
// hand-written table.
const Bytes FEW_PIECES_HCP = {0x58, 0x24, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0xce, 0x5f, 0x92, 0x24, 0x49, 0x92, 0x24, 0x49, 0x29, 0xa5,
                              0xb4, 0xd6, 0x5a, 0xad, 0xb5, 0xd6, 0x7b, 0x7f, 0x3c, 0x5e};

}  // namespace

// Bytes written out by hand from the layout, so that a mistake shared by
// writer and reader cannot pass: pack moves (drop origin 80 + type, the
// promotion in bit 14), little-endian scores, the custom start, both markers.
TEST(pack_matches_hand_written_games) {
    using K = SpecialMoveKind;
    // `read_back` is separate from `record` because the reader adds a raw reason text and sees the
    // clamped score: -32500 goes in and -32000 comes out.
    struct Case {
        const char* name;
        GameRecord record;
        Bytes bytes;
        GameRecord read_back;
    };
    // A leading 0x01 means the standard start; 0x00 is followed by a 32-byte position and a
    // two-byte move number, so 37 is 0x25 0x00. Each move is two bytes and a two-byte score, low
    // byte first. For 7g7f, 59 | 60 << 7 is 0x1E3B, stored as 0x3B 0x1E, and 50 is 0x32 0x00. The
    // score 0x8300, taken as signed, is -32000. The two-byte marker and one reason byte close the
    // game.
    const Case cases[] = {
        {"7g7f, black resigns the other",
         game(std::string(STARTPOS_SFEN), {evaluated(usi("7g7f"), 50)}, terminal(K::RESIGN, GameResult::BLACK_WIN)),
         {0x01, 0x3B, 0x1E, 0x32, 0x00, 0x81, 0x00, 0x00},
         game(std::string(STARTPOS_SFEN), {evaluated(usi("7g7f"), 50)},
              terminal(K::RESIGN, GameResult::BLACK_WIN, "pack:end_reason=resign"))},
        {"custom start at move 37: a drop, a king move, a promotion; white wins on time",
         game("4k4/9/4P4/9/9/9/9/9/4K4 b Gr 37",
              {evaluated(usi("G*4b"), 500), evaluated(usi("5a6b"), -32500), evaluated(usi("5c5b+"), 0)},
              terminal(K::TIMEOUT, GameResult::WHITE_WIN_BY_TIMEOUT)),
         cat({{0x00}, FEW_PIECES_HCP, {0x25, 0x00},
              {0x9C, 0x2B, 0xF4, 0x01},   // G*4b: 28 | (80 + 7) << 7, +500
              {0x2E, 0x12, 0x00, 0x83},   // 5a6b: 46 | 36 << 7, -32500 written as -32000
              {0x25, 0x53, 0x00, 0x00},   // 5c5b+: 37 | 38 << 7 | 1 << 14
              {0x02, 0x01, 0x04}}),
         game("4k4/9/4P4/9/9/9/9/9/4K4 b Gr 37",
              {evaluated(usi("G*4b"), 500), evaluated(usi("5a6b"), -32000), evaluated(usi("5c5b+"), 0)},
              terminal(K::TIMEOUT, GameResult::WHITE_WIN_BY_TIMEOUT, "pack:end_reason=time_up"))},
        {"the even start at move 2 is a custom start",
         game("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 2", {},
              terminal(K::REPETITION_DRAW, GameResult::DRAW_BY_REPETITION)),
         cat({{0x00},
              {0x58, 0xa4, 0x49, 0x21, 0x0c, 0xd7, 0x57, 0x21, 0x7e, 0x8e, 0x4d, 0x21, 0x2c, 0xaf, 0x42, 0x78,
               0x14, 0xc2, 0xab, 0x10, 0x9e, 0x4d, 0x21, 0x2c, 0xd7, 0x5f, 0x21, 0x3e, 0x8e, 0x49, 0x21, 0x0c},
              {0x02, 0x00, 0x00, 0x00, 0x01}}),
         game("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 2", {},
              terminal(K::REPETITION_DRAW, GameResult::DRAW_BY_REPETITION, "pack:end_reason=draw"))},
    };
    for (const Case& c : cases) {
        Written w = write(c.record);
        CHECK_EQ(w.error, "");
        CHECK(w.bytes == c.bytes);
        // Reads the hand-written bytes, not the writer's output, so a writer mistake cannot hide
        // or cause a failure on the reading side.
        Read r = read(c.bytes);
        CHECK_EQ(r.error, "");
        CHECK_EQ(r.records.size(), 1u);
        if (!r.records.empty()) CHECK(r.records[0] == c.read_back);
    }
}

// Records from random playouts out of every start: written, read, written
// again, the same bytes; moves, evaluations (clamped to +-32000), start and
// result survive; games back to back read in order.
TEST(pack_round_trips_random_playouts) {
    std::vector<std::string> starts;
    // Entries with an empty name are left out of the starts.
    for (const auto& info : INITIAL_POSITIONS)
        if (!info.name.empty()) starts.emplace_back(info.sfen);
    starts.push_back("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 2");
    starts.push_back("l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 121");
    // All pieces but the kings are in black's hand, white is to move and the move number is 0: the
    // fullest hand together with the lowest move number.
    starts.push_back("4k4/9/9/9/9/9/9/9/4K4 w 2R2B4G4S4N4L18P 0");
    // The end is attached whatever the playout looks like, so results need not fit the final
    // board. The entry with reason 200 checks that a byte without a name survives the trip.
    const SpecialMoveRecord ends[] = {
        terminal(SpecialMoveKind::RESIGN, GameResult::WHITE_WIN),
        terminal(SpecialMoveKind::MAX_MOVES, GameResult::DRAW_BY_MAX_PLIES),
        terminal(SpecialMoveKind::ENTERING_OF_KING, GameResult::BLACK_WIN_BY_DECLARATION),
        terminal(SpecialMoveKind::INTERRUPT, GameResult::PAUSED),
        terminal(SpecialMoveKind::UNKNOWN, GameResult::PAUSED, "pack:end_reason=200"),
        terminal(SpecialMoveKind::TRY, GameResult::WHITE_WIN_BY_TRY_RULE),
    };
    // A fixed seed gives the same number sequence on every run, so a failure can be repeated.
    std::mt19937_64 rng(5);
    Bytes all;
    std::vector<GameRecord> games;
    for (const std::string& start : starts)
        for (const SpecialMoveRecord& end : ends) {
            // Asks for 0 to 199 plies, so games without a single move can come up too.
            GameRecord g = playouts::random_game(start, int(rng() % 200), rng, end);
            Written w = write(g);
            CHECK_EQ(w.error, "");
            Read r = read(w.bytes);
            CHECK_EQ(r.error, "");
            // A game that does not read back as exactly one record is reported and skipped. It is
            // then added to neither `all` nor `games`, which keeps the two in step for the final
            // comparison.
            if (r.records.size() != 1) {
                CHECK(false);
                continue;
            }
            const GameRecord& back = r.records[0];
            // Loading the start and printing it again gives the text in the position's own form,
            // so a difference in spelling alone does not count as a mismatch.
            Position start_pos = load(start);
            CHECK_EQ(back.init_position_sfen(), start_pos.sfen());
            CHECK_EQ(back.main_terminal()->result, end.result);
            std::vector<NodeId> a = g.main_line_ids(), b = back.main_line_ids();
            CHECK_EQ(a.size(), b.size());
            // Bounded by both lengths, because the size check above reports a mismatch without
            // ending the loop's work.
            for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
                const MoveRecord &x = *g.node_move(a[i]), &y = *back.node_move(b[i]);
                CHECK_EQ(x.move(), y.move());
                // Relies on each move of the playout carrying an evaluation, which the writer
                // demands as well.
                CHECK_EQ(std::clamp<int>(x.engine_info()->eval->value, -32000, 32000), y.engine_info()->eval->value);
            }
            CHECK(write(back).bytes == w.bytes);
            all.insert(all.end(), w.bytes.begin(), w.bytes.end());
            // Keeps the record as read, not the generated one: the latter can still hold unclamped
            // scores and lacks the reason text the reader adds, so it would not compare equal
            // below.
            games.push_back(back);
        }
    Read r = read(all);
    CHECK_EQ(r.error, "");
    CHECK(r.records == games);
}

// How a terminal becomes the marker and the end-reason byte: the raw text
// names a reason first, then the result decides, then the kind; and how the
// two bytes read back.
TEST(pack_terminal_marker_and_end_reason) {
    using K = SpecialMoveKind;
    using R = GameResult;
    // `impasse_rule` is metadata of the game and not part of its end record, so it has its own
    // input and expected output here.
    struct Case {
        SpecialMoveRecord end;
        std::optional<std::string> impasse_rule;
        Bytes tail;  // marker and end-reason byte
        SpecialMoveRecord read_back;
        std::optional<std::string> read_impasse_rule;
    };
    // The marker follows the winner: 0x0081 for black, 0x0102 for white, 0x0000 for neither. The
    // reason byte is chosen apart from it, so a black win that ended as REPETITION_DRAW writes
    // 0x81 0x00 0x01 and reads back as a draw by repetition. A number in the raw text may have a
    // plus sign or leading zeros ("+200" gives 0xC8, "007" gives 7) but must fit in a byte, so 256
    // is passed over, as is "Resign" with its capital letter.
    const Case cases[] = {
        {terminal(K::RESIGN, R::BLACK_WIN), {}, {0x81, 0x00, 0x00},
         terminal(K::RESIGN, R::BLACK_WIN, "pack:end_reason=resign"), {}},
        {terminal(K::MATE, R::WHITE_WIN), {}, {0x02, 0x01, 0x00},
         terminal(K::RESIGN, R::WHITE_WIN, "pack:end_reason=resign"), {}},
        {terminal(K::REPETITION_DRAW, R::BLACK_WIN), {}, {0x81, 0x00, 0x01},
         terminal(K::REPETITION_DRAW, R::DRAW_BY_REPETITION, "pack:end_reason=draw"), {}},
        {terminal(K::FOUL_WIN, R::BLACK_WIN_BY_FORFEIT), {}, {0x81, 0x00, 0x05},
         terminal(K::FOUL_LOSE, R::BLACK_WIN_BY_ILLEGAL_MOVE, "pack:end_reason=illegal_move"), {}},
        {terminal(K::UNKNOWN, R::WHITE_WIN_BY_ILLEGAL_MOVE, "pack:end_reason=repetition_check"), {}, {0x02, 0x01, 0x06},
         terminal(K::FOUL_LOSE, R::WHITE_WIN_BY_ILLEGAL_MOVE, "pack:end_reason=repetition_check"), {}},
        {terminal(K::ENTERING_OF_KING, R::BLACK_WIN_BY_DECLARATION), "CSARule24 (24 points)", {0x81, 0x00, 0x0A},
         terminal(K::ENTERING_OF_KING, R::BLACK_WIN_BY_DECLARATION, "pack:end_reason=win_csa24"), "CSARule24"},
        {terminal(K::ENTERING_OF_KING, R::WHITE_WIN_BY_DECLARATION), {}, {0x02, 0x01, 0x0C},
         terminal(K::ENTERING_OF_KING, R::WHITE_WIN_BY_DECLARATION, "pack:end_reason=win_csa27"), "CSARule27"},
        {terminal(K::ENTERING_OF_KING, R::WHITE_WIN_BY_DECLARATION), "TryRule", {0x02, 0x01, 0x0D},
         terminal(K::TRY, R::WHITE_WIN_BY_TRY_RULE, "pack:end_reason=win_try_rule"), "TryRule"},
        {terminal(K::IMPASSE, R::DRAW_BY_IMPASSE), {}, {0x00, 0x00, 0x0B},
         terminal(K::IMPASSE, R::DRAW_BY_IMPASSE, "pack:end_reason=draw_csa24"), "CSARule24"},
        {terminal(K::INTERRUPT, R::PAUSED), {}, {0x00, 0x00, 0x03},
         terminal(K::INTERRUPT, R::PAUSED, "pack:end_reason=interrupt"), {}},
        // The raw text overrides the result: a name, a byte with "+", a named byte.
        {terminal(K::RESIGN, R::BLACK_WIN, "pack:end_reason=win_csa27"), {}, {0x81, 0x00, 0x0C},
         terminal(K::ENTERING_OF_KING, R::BLACK_WIN_BY_DECLARATION, "pack:end_reason=win_csa27"), "CSARule27"},
        {terminal(K::RESIGN, R::WHITE_WIN, "pack:end_reason=+200"), {}, {0x02, 0x01, 0xC8},
         {.kind = K::UNKNOWN, .result = R::WHITE_WIN, .unknown_name = "PACK_RESERVED_200", .raw = "pack:end_reason=200"}, {}},
        {terminal(K::MAX_MOVES, R::DRAW_BY_MAX_PLIES, "pack:end_reason=007"), {}, {0x00, 0x00, 0x07},
         {.kind = K::UNKNOWN, .result = R::PAUSED, .unknown_name = "PACK_RESERVED_7", .raw = "pack:end_reason=7"}, {}},
        // What a reserved byte on a drawn game reads as writes back the same.
        {{.kind = K::UNKNOWN, .result = R::PAUSED, .unknown_name = "PACK_RESERVED_7", .raw = "pack:end_reason=7"}, {},
         {0x00, 0x00, 0x07},
         {.kind = K::UNKNOWN, .result = R::PAUSED, .unknown_name = "PACK_RESERVED_7", .raw = "pack:end_reason=7"}, {}},
        // Raw texts that name nothing fall through to the result.
        {terminal(K::TIMEOUT, R::BLACK_WIN_BY_TIMEOUT, "pack:end_reason=256"), {}, {0x81, 0x00, 0x04},
         terminal(K::TIMEOUT, R::BLACK_WIN_BY_TIMEOUT, "pack:end_reason=time_up"), {}},
        {terminal(K::TIMEOUT, R::BLACK_WIN_BY_TIMEOUT, "pack:end_reason=-1"), {}, {0x81, 0x00, 0x04},
         terminal(K::TIMEOUT, R::BLACK_WIN_BY_TIMEOUT, "pack:end_reason=time_up"), {}},
        {terminal(K::TIMEOUT, R::BLACK_WIN_BY_TIMEOUT, "pack:end_reason=+"), {}, {0x81, 0x00, 0x04},
         terminal(K::TIMEOUT, R::BLACK_WIN_BY_TIMEOUT, "pack:end_reason=time_up"), {}},
        {terminal(K::TIMEOUT, R::BLACK_WIN_BY_TIMEOUT, "pack:end_reason=Resign"), {}, {0x81, 0x00, 0x04},
         terminal(K::TIMEOUT, R::BLACK_WIN_BY_TIMEOUT, "pack:end_reason=time_up"), {}},
    };
    for (const Case& c : cases) {
        // With no moves, the output is just the standard-start byte followed by the three bytes
        // under test.
        GameRecord g = game(std::string(STARTPOS_SFEN), {}, c.end);
        g.metadata.impasse_rule = c.impasse_rule;
        Written w = write(g);
        CHECK_EQ(w.error, "");
        CHECK(w.bytes == cat({{0x01}, c.tail}));
        Read r = read(w.bytes);
        CHECK_EQ(r.error, "");
        if (r.records.size() == 1) {
            CHECK(*r.records[0].main_terminal() == c.read_back);
            CHECK(r.records[0].metadata.impasse_rule == c.read_impasse_rule);
        } else {
            CHECK(false);
        }
    }
}

// Every way a stream fails, on bytes made for it; the message says where.
TEST(pack_read_errors) {
    // The standard start in its 32-byte form. The writer would use the single byte 0x01 for it,
    // but the reader must accept it as a custom start too.
    const Bytes hirate_hcp = {0x58, 0xa4, 0x49, 0x21, 0x0c, 0xd7, 0x57, 0x21, 0x7e, 0x8e, 0x4d,
                              0x21, 0x2c, 0xaf, 0x42, 0x78, 0x14, 0xc2, 0xab, 0x10, 0x9e, 0x4d,
                              0x21, 0x2c, 0xd7, 0x5f, 0x21, 0x3e, 0x8e, 0x49, 0x21, 0x0c};
    // Kings on 5i and 5a, an empty board, nineteen black pawns in hand and
    // box codes to the end: it decodes, but no writer could write it.
    const Bytes nineteen_pawns =
        stream("0 0011010 0010010" + repeat("0", 79) + repeat("000", 19) + repeat("10010", 21));
    // A complete game placed ahead of a cut-off one, so that the error arises only in the second.
    const Bytes ok_game = {0x01, 0x3B, 0x1E, 0x32, 0x00, 0x81, 0x00, 0x00};
    // An empty `error` means the bytes must read without complaint, as the empty stream does.
    struct Case {
        Bytes bytes;
        const char* error;
    };
    // The cut-off cases stop inside different fields: 33 bytes after 0x00 are one short of
    // position plus move number, and 0x01 0x00 0x00 has a marker but no reason. A word whose two
    // squares are equal is judged as a marker, so 0x0183 (3 and 3) is a bad marker and not a bad
    // move. Among the moves, 0x1E51 goes to 81, one past the last square, and 0x2C3B has origin 88
    // = 80 + 8. 0x1E3A is well-formed, 7g7e, and fails only on the board, so its message includes
    // the position.
    const Case cases[] = {
        {{}, ""},
        {{0x02}, "invalid pack start state: 2"},
        {{0x01}, "truncated pack data"},
        {cat({{0x00}, Bytes(33, 0)}), "truncated pack data"},
        {{0x01, 0x3B, 0x1E, 0x32}, "truncated pack data"},
        {{0x01, 0x3B, 0x1E, 0x32, 0x00}, "truncated pack data"},
        {{0x01, 0x00, 0x00}, "truncated pack data"},
        {{0x01, 0x83, 0x01, 0x00}, "invalid pack terminal marker: 0x0183"},
        {{0x01, 0x81, 0xC0, 0x00}, "invalid pack terminal marker: 0xc081"},
        {{0x01, 0x00, 0x00, 0x00}, "inconsistent pack outcome: result=Draw, reason=Resign"},
        {{0x01, 0x00, 0x00, 0x0D}, "inconsistent pack outcome: result=Draw, reason=WinTryRule"},
        {{0x01, 0x51, 0x1E, 0x00, 0x00, 0x81, 0x00, 0x00}, "invalid pack move at ply 0: 0x1e51"},  // to 81
        {{0x01, 0x3B, 0x2C, 0x00, 0x00, 0x81, 0x00, 0x00}, "invalid pack move at ply 0: 0x2c3b"},  // drop of type 8
        {{0x01, 0xBB, 0x68, 0x00, 0x00, 0x81, 0x00, 0x00}, "invalid pack move at ply 0: 0x68bb"},  // promoting drop
        {{0x01, 0x3B, 0x9E, 0x00, 0x00, 0x81, 0x00, 0x00}, "invalid pack move at ply 0: 0x9e3b"},  // bit 15
        {{0x01, 0x3A, 0x1E, 0x00, 0x00, 0x81, 0x00, 0x00},
         "illegal pack move at ply 0: 0x1e3a on lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"},
        {{0x01, 0x3B, 0x1E, 0x00, 0x00, 0x3B, 0x1E, 0x00, 0x00, 0x81, 0x00, 0x00},
         "illegal pack move at ply 1: 0x1e3b on lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2"},
        {cat({{0x00}, Bytes(32, 0), {0x01, 0x00, 0x81, 0x00, 0x00}}), "invalid huffman cursor"},
        {cat({{0x00}, nineteen_pawns, {0x01, 0x00, 0x81, 0x00, 0x00}}),
         "start position cannot be encoded as HuffmanCodedPos: more pieces than a game has"},
        {cat({{0x00}, hirate_hcp, {0x01, 0x00, 0x81, 0x00, 0x00}}), ""},
        // The first game is sound, the second is not: no games at all.
        {cat({ok_game, {0x01, 0x00}}), "truncated pack data"},
    };
    for (const Case& c : cases) {
        Read r = read(c.bytes);
        CHECK_EQ(r.error, std::string(c.error));
        CHECK(r.error.empty() || r.records.size() <= 1);
    }
}

// Records the writer must refuse, each with its exact message. Move numbers in the messages count
// from zero, so "record move 1" is the second move.
TEST(pack_write_errors) {
    using K = SpecialMoveKind;
    const std::string start(STARTPOS_SFEN);
    // A sound ending shared by the cases whose fault lies in the start or the moves, so that the
    // ending cannot be what fails.
    const auto resign = terminal(K::RESIGN, GameResult::BLACK_WIN);
    struct Case {
        GameRecord record;
        const char* error;
    };
    // PAUSED is refused here with RESIGN, though the same result is written when the kind is
    // INTERRUPT. The last two cases give the reason once by name and once as the number 0, and
    // both must come to the same Resign and be refused on a draw.
    const Case cases[] = {
        {*GameRecord::from_main_line(start, {evaluated(usi("7g7f"), 0)}, std::nullopt),
         "pack export requires a terminal result"},
        {game(start, {evaluated(usi("7g7f"), 0), MoveRecord(usi("3c3d"))}, resign), "missing eval for record move 1"},
        {game(start, {evaluated(usi("7g7f"), 0), evaluated(usi("7g7f"), 0)}, resign),
         "illegal pack move at ply 1: 0x1e3b on lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2"},
        {game("lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL x - 1", {}, resign), "invalid turn: 'x'"},
        {game("4k4/9/9/9/9/9/9/9/9 b G 1", {}, resign),
         "start position cannot be encoded as HuffmanCodedPos: a king is missing"},
        // An illegal move is reported before a result that names no outcome.
        {game(start, {evaluated(usi("7g7e"), 0)}, terminal(K::UNKNOWN, GameResult::ERROR)),
         "illegal pack move at ply 0: 0x1e3a on lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1"},
        {game(start, {}, terminal(K::UNKNOWN, GameResult::ERROR)), "pack export requires a terminal result"},
        {game(start, {}, terminal(K::UNKNOWN, GameResult::INVALID)), "pack export requires a terminal result"},
        {game(start, {}, terminal(K::RESIGN, GameResult::PAUSED)), "pack export requires a terminal result"},
        // A reason only a won game has, on a draw: the reader would refuse it.
        {game(start, {}, terminal(K::REPETITION_DRAW, GameResult::DRAW_BY_REPETITION, "pack:end_reason=resign")),
         "inconsistent pack outcome: result=Draw, reason=Resign"},
        {game(start, {}, terminal(K::MAX_MOVES, GameResult::DRAW_BY_MAX_PLIES, "pack:end_reason=0")),
         "inconsistent pack outcome: result=Draw, reason=Resign"},
    };
    // Going through `write` also checks that each refusal leaves no bytes behind.
    for (const Case& c : cases) CHECK_EQ(write(c.record).error, std::string(c.error));
}

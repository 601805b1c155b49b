/*
 * Pins down how position text is read and written, from a bare SFEN up to a USI position command
 * with moves. parse_sfen fills a PositionState and generate_sfen turns it back into text;
 * Position::set_sfen adds a limit on total material; the USI reader wraps SFEN errors in its own
 * and then plays the moves. Failures are compared as exact strings, in a display form and a debug
 * form, so rewording a message breaks these tests.
 */
#include <string>

#include "board/initial_positions.h"
#include "board/parser.h"
#include "board/position/usi_position.h"
#include "check.h"

using namespace zelkor;

namespace {

// Returns the display form of the error, or "ok" when parsing succeeds. The state is new for each
// call, so no case sees what an earlier one left behind.
std::string sfen_error(std::string_view text) {
    PositionState s;
    auto e = parse_sfen(text, s);
    return e ? to_string(*e) : "ok";
}

// Does the same for a USI position command, where the error may come from the framing, the SFEN or
// one of the moves.
std::string usi_error(std::string_view text) {
    Position pos;
    auto e = parse_usi_position_inner(text, pos);
    return e ? to_string(*e) : "ok";
}

// Kept as a std::string so that tests can cut off its final " 1" and append other endings.
const std::string START = std::string(STARTPOS_SFEN);

}  // namespace

TEST(sfen_round_trips) {
    PositionState s;
    CHECK(!parse_sfen(STARTPOS_SFEN, s));
    CHECK_EQ(generate_sfen(s), START);
    // With false as the second argument the ply is left out, so the expected text is START without
    // its last two characters.
    CHECK_EQ(generate_sfen(s, false), START.substr(0, START.size() - 2));
    // These are already in the form the writer produces: Black's hand before White's, pieces from
    // rook down to pawn, a count only above one. 65535 is the largest ply accepted, and boards
    // without kings parse.
    const char* texts[] = {
        "l6nl/5+P1gk/2np1S3/p1p4Pp/3P2Sp1/1PPb2P1P/P5GS1/R8/LN4bKL w RGgsn5p 1",
        "+l+n+s+b+r+p3/9/9/9/4k4/9/9/9/4K4 b 2R2B4G4S4N4L18P 65535",
        "9/9/9/9/9/9/9/9/9 b rbgsnlp 7",
    };
    // The same state is parsed into again and again, so anything left over from the previous text
    // would show up in the generated one.
    for (const char* t : texts) {
        CHECK(!parse_sfen(t, s));
        CHECK_EQ(generate_sfen(s), std::string(t));
    }
    // Blanks of any kind separate fields; the ply is optional.
    CHECK(!parse_sfen("\u3000 9/9/9/9/9/9/9/9/9\tb\n2P3p ", s));
    CHECK_EQ(s.hands[BLACK].count(PAWN), 2u);
    CHECK_EQ(s.hands[WHITE].count(PAWN), 3u);
    // A missing ply reads as 0, replacing the 7 of the text before.
    CHECK_EQ(s.ply, 0);
    CHECK(!parse_sfen(START.substr(0, START.size() - 2) + " +7", s));
    CHECK_EQ(s.ply, 7);
    // A count of zero is accepted and adds nothing. Twenty pawns also pass, because the parser
    // limits a count by what the hand can hold and not by the 18 pawns of a real set.
    CHECK(!parse_sfen("9/9/9/9/9/9/9/9/9 b 0G20P", s));
    CHECK_EQ(s.hands[BLACK].count(GOLD), 0u);
    CHECK_EQ(s.hands[BLACK].count(PAWN), 20u);
    // A writer sees "?" for codes that name no piece.
    s = PositionState();
    // Set directly on 9a, since the parser rejects letters that name no piece.
    s.board[make_square(8, 0)] = Piece(15);
    CHECK_EQ(generate_sfen(s), std::string("?8/9/9/9/9/9/9/9/9 b - 1"));
}

// Fields are checked in the order placement, turn, hand, ply, and reading stops at the first
// fault. A full rank is noticed before the next character is looked at, so "9x" is an invalid
// square while "x8" is an invalid piece. In "70000x" the number passes 65535 before the x is
// reached, so overflow is reported. A "+" blames the character after it, or itself at the end of
// the text.
TEST(sfen_errors_name_the_first_problem) {
    struct {
        std::string text, error;
    } cases[] = {
        {"", "missing field: Placement"},
        {"  ", "missing field: Placement"},
        {"9/9/9/9/9/9/9/9/9", "missing field: Turn"},
        {"9/9/9/9/9/9/9/9/9 b", "missing field: Hand"},
        {"lnsgkgsnl1/9/9/9/9/9/9/9/9 b -", "invalid square"},
        {"8/9/9/9/9/9/9/9/9 b -", "invalid square"},
        {"9/9/9/9/9/9/9/9 b -", "invalid square"},
        {"9/9/9/9/9/9/9/9/9/ b -", "invalid square"},
        {"9/9/9/9/9/9/9/9/9/x b -", "invalid square"},
        {"9x/9/9/9/9/9/9/9/9 b -", "invalid square"},
        {"+k8/9/9/9/9/9/9/9/9 b -", "invalid piece: 'k'"},
        {"8+/9/9/9/9/9/9/9/9 b -", "invalid piece: '/'"},
        {"9/9/9/9/9/9/9/9/8+ b -", "invalid piece: '+'"},
        {"x8/9/9/9/9/9/9/9/9 b -", "invalid piece: 'x'"},
        {"0/9/9/9/9/9/9/9/9 b -", "invalid piece: '0'"},
        {"\u00e98/9/9/9/9/9/9/9/9 b -", "invalid piece: '\u00e9'"},
        {"9/9/9/9/9/9/9/9/9 black -", "invalid turn: 'b'"},
        {"9/9/9/9/9/9/9/9/9 x -", "invalid turn: 'x'"},
        {"9/9/9/9/9/9/9/9/9 b P-", "invalid piece: '-'"},
        {"9/9/9/9/9/9/9/9/9 b K", "invalid piece: 'K'"},
        {"9/9/9/9/9/9/9/9/9 b - 65536", "invalid ply: number too large to fit in target type"},
        {"9/9/9/9/9/9/9/9/9 b - 70000x", "invalid ply: number too large to fit in target type"},
        {"9/9/9/9/9/9/9/9/9 b - +", "invalid ply: invalid digit found in string"},
        {"9/9/9/9/9/9/9/9/9 b - -1", "invalid ply: invalid digit found in string"},
        {"9/9/9/9/9/9/9/9/9 b - 1x", "invalid ply: invalid digit found in string"},
        {"9/9/9/9/9/9/9/9/9 b - ", "ok"},
        {"9/9/9/9/9/9/9/9/9 b 32P", "invalid hand count for PieceType(1): 32"},
        {"9/9/9/9/9/9/9/9/9 b 4r", "invalid hand count for PieceType(6): 4"},
    };
    for (const auto& c : cases) CHECK_EQ(sfen_error(c.text), c.error);
}

// Containers of positions print a nested SFEN error in its debug form.
TEST(sfen_errors_have_debug_forms) {
    struct {
        std::string text, debug;
    } cases[] = {
        {"9/9/9/9/9/9/9/9/9", "MissingField(Turn)"},
        {"x8/9/9/9/9/9/9/9/9 b -", "InvalidPiece('x')"},
        {"'8/9/9/9/9/9/9/9/9 b -", R"(InvalidPiece('\''))"},
        {"9/9/9/9/9/9/9/9/8 b -", "InvalidSquare"},
        {"9/9/9/9/9/9/9/9/9 b 32P", "InvalidHandCount { piece: PieceType(1), count: 32 }"},
        {"9/9/9/9/9/9/9/9/9 black -", "InvalidTurn('b')"},
        {"9/9/9/9/9/9/9/9/9 b - 65536", "InvalidPly(ParseIntError { kind: PosOverflow })"},
        {"9/9/9/9/9/9/9/9/9 b - ", "ok"},
    };
    for (const auto& c : cases) {
        PositionState s;
        auto e = parse_sfen(c.text, s);
        CHECK_EQ(e ? e->debug() : "ok", c.debug);
    }
    // Quotes and backslashes in a text are escaped in the debug form only.
    SfenError move(SfenErrorKind::INVALID_MOVE, R"(illegal move at node 4 (ply 2) "x\")");
    // The display form puts the text between single quotes unchanged, even though it contains
    // quotes and a backslash of its own.
    CHECK_EQ(move.display(), std::string(R"(invalid move in sequence: 'illegal move at node 4 (ply 2) "x\"')"));
    CHECK_EQ(move.debug(), std::string(R"(InvalidMove("illegal move at node 4 (ply 2) \"x\\\""))"));

    Position pos;
    // The USI error's debug form nests the SFEN error's debug form after the full input text.
    auto usi = parse_usi_position_inner("sfen 9/9/9/9/9/9/9/9/9 x - 1", pos);
    CHECK(usi.has_value());
    // Guarded so that a missing error fails the check above without reading an empty optional.
    if (usi) CHECK_EQ(usi->debug(), std::string("InvalidSfen(\"sfen 9/9/9/9/9/9/9/9/9 x - 1\", InvalidTurn('x'))"));
}

// A load takes every position whose pieces of each type, promoted ones and
// both hands included, fit one hand field, and leaves the position alone
// otherwise.
TEST(loads_refuse_more_pieces_than_a_hand_field_counts) {
    // Sums decide, not single hands: one promoted pawn + 20 + 10 = 31 loads, and one more pawn
    // makes 32 and fails, though either hand alone would fit. Bishops stop at 3 and golds at 7 in
    // the same way. A null error means the load succeeds.
    struct {
        const char* sfen;
        const char* error;
    } cases[] = {
        {"4k4/9/9/9/9/9/9/9/+p3K4 b 20P10p 1", nullptr},
        {"4k4/9/9/9/9/9/9/9/+p3K4 b 21P10p 1", "too many pieces of PieceType(1): 32 (a hand holds at most 31)"},
        {"4k4/9/9/9/9/9/9/9/+b3K4 b Bb 1", nullptr},
        {"4k4/9/9/9/9/9/9/9/+b3K4 b 2Bb 1", "too many pieces of PieceType(5): 4 (a hand holds at most 3)"},
        {"4k4/9/9/9/9/9/9/9/G3K4 b 3G3g 1", nullptr},
        {"4k4/9/9/9/9/9/9/9/G3K4 b 4G3g 1", "too many pieces of PieceType(7): 8 (a hand holds at most 7)"},
        // Kings fill no hand field.
        {"kkkkkkkkk/9/9/9/9/9/9/9/KKKKKKKKK b - 1", nullptr},
    };
    for (const auto& c : cases) {
        // Starting from a known position makes a refused load visible: the SFEN must still be
        // START afterwards, with no half-loaded board or hands.
        Position pos = hirate_position();
        auto e = pos.set_sfen(c.sfen);
        CHECK_EQ(e ? to_string(*e) : std::string("ok"), std::string(c.error ? c.error : "ok"));
        if (e) CHECK_EQ(pos.sfen(), START);
    }
}

TEST(initial_positions_are_recognised_exactly) {
    // A row's index in the table must equal its enum value, so reordering one without the other
    // fails here. Two rows with the same SFEN would fail too, since one lookup cannot return both.
    for (int i = 0; i < INITIAL_POSITION_NB; ++i)
        CHECK(initial_position_from_sfen(INITIAL_POSITIONS[i].sfen) == InitialPosition(i));
    CHECK(initial_position_from_sfen(STARTPOS_SFEN) == InitialPosition::HIRATE);
    // Recognition covers more than the board: with a ply of 2 this ten-piece handicap layout
    // counts as OTHER.
    CHECK(initial_position_from_sfen("4k4/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 2") == InitialPosition::OTHER);
    CHECK_EQ(initial_position_name(InitialPosition::JUMAI), std::string_view("十枚落ち"));
    CHECK(initial_position_name(InitialPosition::EMPTY).empty());
    CHECK(initial_position_name(InitialPosition::OTHER).empty());
}

TEST(usi_position_reader_messages) {
    const std::string after_7g7f = "lnsgkgsnl/1r5b1/ppppppppp/9/9/2P6/PP1PPPPPP/1B5R1/LNSGKGSNL w - 2";
    // Move errors come in three kinds: text that is no move (7g7x), a move that cannot be applied
    // at that point (a second 7g7f from an empty square, or resign), and one that breaks the rules
    // (7g7e, or a pawn drop with none in hand). Messages quote the input untrimmed. Unlike
    // parse_sfen, the sfen form here insists on a ply.
    struct {
        std::string text, error;
    } cases[] = {
        {"", "USI position string must not be empty"},
        {" \t", "USI position string must not be empty"},
        // Trimming comes first, so a bare "position" is a token, not a prefix.
        {"position \u3000", "invalid USI position token sequence: position \u3000"},
        {"sfen 9/9/9/9/9/9/9/9/9 b -", "invalid USI position (expected 'sfen <board> <turn> <hand> <ply>'): sfen 9/9/9/9/9/9/9/9/9 b -"},
        {"sfen 9/9/9/9/9/9/9/9/9 x - 1", "invalid USI position SFEN: sfen 9/9/9/9/9/9/9/9/9 x - 1 (invalid turn: 'x')"},
        {"9/9/9/9/9/9/9/9/9 b -", "invalid USI position token sequence: 9/9/9/9/9/9/9/9/9 b -"},
        {"9/9/9/9/9/9/9/9/8 b - 1", "invalid SFEN token: 9/9/9/9/9/9/9/9/8 b - 1 (invalid square)"},
        {"position\tstartpos", "invalid USI position token sequence: position\tstartpos"},
        {"startpos 7g7f", "unexpected token sequence in USI position: startpos 7g7f"},
        {"startpos moves 7g7x", "invalid move '7g7x' in USI position: startpos moves 7g7x"},
        {"startpos moves 7g7f 7g7f", "invalid move value '7g7f' in USI position: startpos moves 7g7f 7g7f"},
        {"startpos moves resign", "invalid move value 'resign' in USI position: startpos moves resign"},
        {"startpos moves 7g7e", "illegal move '7g7e' in USI position: startpos moves 7g7e"},
        {"startpos moves P*5e", "illegal move 'P*5e' in USI position: startpos moves P*5e"},
        {"startpos", "ok"},
        {"  position   startpos moves", "ok"},
        {"position sfen " + START + " moves 7g7f", "ok"},
        {START + " moves 7g7f", "ok"},
    };
    for (const auto& c : cases) CHECK_EQ(usi_error(c.text), c.error);

    Position pos;
    CHECK(!parse_usi_position_inner("startpos moves 7g7f", pos));
    CHECK_EQ(pos.sfen(), after_7g7f);
    // The bishops are traded on 2b and Black drops the captured one on 4e, so only White still
    // holds a bishop. White's is written as a plain b although it was taken promoted.
    CHECK(!parse_usi_position_inner("startpos moves 7g7f 3c3d 8h2b+ 3a2b B*4e", pos));
    CHECK_EQ(pos.sfen(), std::string("lnsgkg1nl/1r5s1/pppppp1pp/6p2/5B3/2P6/PP1PPPPPP/7R1/LNSGKGSNL w b 6"));
    // One state per move played. The reader starts over from the start position, otherwise the
    // move from the first call would make this 6.
    CHECK_EQ(pos.state_top(), 5u);
}

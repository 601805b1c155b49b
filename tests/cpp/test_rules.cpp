/*
 * Checks position validation, entering-king declarations and SVG number output against tables of
 * SFEN strings. Validation and drawing work on the raw board and hand arrays of a parsed
 * PositionState, while a declaration needs a full Position with a rule loaded into it after the
 * pieces are set. Issues are compared as joined text, so their order and wording are pinned down
 * as well as their presence.
 */
#include <string>
#include <vector>

#include "board/position/declaration.h"
#include "board/position/position.h"
#include "board/position/validation.h"
#include "board/svg.h"
#include "check.h"

using namespace zelkor;

namespace {

// parse_sfen returns an empty error on success, hence the negated check. Parsing lets through
// missing kings and surplus pieces, which is what allows the validators to be tried on such
// boards.
PositionState state(std::string_view sfen) {
    PositionState s;
    CHECK(!parse_sfen(sfen, s));
    return s;
}

// An empty report gives an empty string, so a table row with "" demands that no issue is found.
std::string messages(const ValidationReport& r) {
    std::string s;
    for (const ValidationIssue& i : r) s += std::string(s.empty() ? "" : "; ") + to_string(i);
    return s;
}

}  // namespace

TEST(validation_reports_in_order_and_validate_skips_missing_kings) {
    struct Case {
        const char* sfen;
        const char* all;
        const char* first;
    };
    // Squares are numbered down the files starting from file 1: the knight on 8b is (8 - 1) * 9 +
    // 1 = 64. HandPiece counts from 0 at the pawn and PieceType from 1, so one piece prints two
    // different numbers. The six rooks are four on the board, one of them promoted, plus two in
    // hand.
    const Case cases[] = {
        {"lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1", "", ""},
        {"4k4/9/9/9/9/9/9/9/9 b - 1", "Black king is missing", ""},
        {"4k4/9/9/4P4/9/4P4/9/9/3K1K3 b - 1", "Black has two or more kings; Black has double pawn on file File(4)",
         "Black has two or more kings"},
        {"4k4/1N7/9/9/9/9/9/1n7/4K4 b 19p 1",
         "invalid hand count for HandPiece(0): 19; invalid placement of PieceType(3) on Square(64); "
         "invalid placement of PieceType(3) on Square(70)",
         "invalid hand count for HandPiece(0): 19"},
        {"N3k3P/9/9/9/9/9/9/9/l3K3n w 3B 1",
         "invalid hand count for HandPiece(4): 3; invalid placement of PieceType(1) on Square(0); "
         "invalid placement of PieceType(3) on Square(8); invalid placement of PieceType(3) on Square(72); "
         "invalid placement of PieceType(2) on Square(80)",
         "invalid hand count for HandPiece(4): 3"},
        {"9/9/9/9/9/9/9/9/9 b - 1", "Black king is missing; White king is missing", ""},
        // Material counts promoted pieces and both hands; the side to move may
        // stand in check, the other side may not.
        {"4k4/9/9/9/9/9/9/r1+r6/R3K3r w 2R2B 1",
         "too many pieces of PieceType(6): 6; Black king is in check with White to move",
         "too many pieces of PieceType(6): 6"},
        {"4k4/9/9/9/9/9/9/9/4K3r b 18P 1", "", ""},
        {"4k4/9/9/9/9/9/9/9/4K3r w 18Pp 1",
         "too many pieces of PieceType(1): 19; Black king is in check with White to move",
         "too many pieces of PieceType(1): 19"},
    };
    for (const Case& c : cases) {
        PositionState s = state(c.sfen);
        CHECK_EQ(messages(validate_all(s.board.data(), s.hands.data(), s.side_to_move)), std::string(c.all));
        // The single result is the first issue of the full list that is not a missing king. When
        // only kings are missing it is empty, written as "" in the table.
        std::optional<ValidationIssue> first = validate(s.board.data(), s.hands.data(), s.side_to_move);
        CHECK_EQ(first ? to_string(*first) : std::string(), std::string(c.first));
    }
    PositionState s = state("4k4/9/9/9/9/9/9/9/4K4 b 5g 1");
    CHECK(validate(s.board.data(), s.hands.data(), s.side_to_move) == ValidationIssue::invalid_hand_count(GOLD, 5));
    CHECK_EQ(validate(s.board.data(), s.hands.data(), s.side_to_move)->hand_piece_type(), GOLD);
}

TEST(declaration_rules) {
    struct Case {
        std::string sfen;
        uint8_t rule;
        uint32_t black, white;  // thresholds after loading the rule
        bool declares;
    };
    constexpr const char* HIRATE = "lnsgkgsnl/1r5b1/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL b - 1";
    // Black's king on 5a with 17 pieces in the camp worth 17 points.
    const std::string CAMP = "LNSGKGSNL/PPPPPPPPP/9/9/9/9/9/9/4k4 b ";
    // Rooks and bishops are worth 5 points here and other pieces 1. The camp with two rooks and a
    // bishop makes 17 + 15 = 32 and passes Black's 28; with two rooks alone it makes 27 and misses
    // by one. The 5GSNL row holds 38 points, so points are not what refuses it. With bare kings
    // White's threshold stops at 0 and does not go negative.
    const Case cases[] = {
        {HIRATE, 0, 0, 0, false},
        {HIRATE, 1, 31, 31, false},
        {HIRATE, 2, 31, 31, false},
        {HIRATE, 3, 28, 27, false},
        {HIRATE, 4, 28, 27, false},
        {HIRATE, 5, 0, 0, false},
        {HIRATE, 6, 0, 0, false},
        // The two-piece handicap weighs 46: white's threshold drops by 10.
        {"lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", 2, 31, 21, false},
        {"lnsgkgsnl/9/ppppppppp/9/9/9/PPPPPPPPP/1B5R1/LNSGKGSNL w - 1", 4, 28, 17, false},
        {"4k4/9/9/9/9/9/9/9/4K4 w - 1", 4, 28, 0, false},
        {CAMP + "2RB 1", 3, 28, 27, true},  // 32 points
        {CAMP + "2R 1", 3, 28, 27, false},  // 27 points
        {CAMP + "2R2B 1", 1, 31, 31, true},
        {CAMP + "2R2B 1", 6, 0, 0, false},
        {"LNSGKGSNL/PPPP1PPPP/4r4/9/9/9/9/9/4k4 b 2R2B 1", 3, 28, 27, false},  // in check
        {"5GSNL/5PPPP/4K4/9/9/9/9/9/4k4 b 2R2B10P 1", 3, 28, 27, false},       // 9 in the camp
        // Try rule: the king one step from the opponent king's starting square.
        {"9/4K4/9/9/9/9/9/9/4k4 b - 1", 5, 0, 0, true},
        {"r8/4K4/9/9/9/9/9/9/4k4 b - 1", 5, 0, 0, false},   // 5a guarded
        {"4r4/4K4/9/9/9/9/9/9/4k4 b - 1", 5, 0, 0, true},   // taking an unguarded rook there
        {"4B4/4K4/9/9/9/9/9/9/4k4 b - 1", 5, 0, 0, false},  // own piece there
        {"4r4/9/4K4/9/9/9/9/9/4k4 b - 1", 5, 0, 0, false},  // two steps away
        {"9/4K4/9/9/9/9/9/9/4r3k b - 1", 5, 0, 0, false},   // the rook sees 5a through the king
        {"9/9/9/9/9/9/9/4k4/9 w - 1", 5, 0, 0, true},
        {"9/9/9/9/9/9/9/9/4k4 w - 1", 5, 0, 0, false},      // already there
        {"9/9/9/9/9/9/9/9/9 w - 1", 5, 0, 0, false},
    };
    for (const Case& c : cases) {
        Position pos;
        CHECK(!pos.set_sfen(c.sfen));
        // No rule is loaded yet, so even the strongest camp must not declare.
        CHECK(!can_declare_win(pos));
        // Load the rule after set_sfen: the thresholds depend on the material in the position, as
        // the two-piece handicap rows show.
        load_entering_king_rule(pos, c.rule);
        CHECK_EQ(pos.entering_points_required(BLACK), c.black);
        CHECK_EQ(pos.entering_points_required(WHITE), c.white);
        CHECK_EQ(can_declare_win(pos), c.declares);
    }
}

TEST(svg_numbers_are_shortest_and_never_exponential) {
    PositionState s = state("4k4/9/9/9/9/9/9/9/4K4 b R2B2G2S2N2L3P 1");
    std::string svg = render_svg(s.board.data(), s.hands.data(), std::nullopt, 1e20f);
    // The drawing is 230 by 192 at scale 1, so 1e20 needs 23 digits, spelled out with no exponent.
    CHECK(svg.find("width=\"23000000000000000000000\" height=\"19200000000000000000000\"") != std::string::npos);
    // Text inside the drawing keeps its unscaled coordinates even at this scale. The digits of
    // 44.399994 carry float rounding, so reordering the layout arithmetic can change them.
    CHECK(svg.find("font-size=\"12.133333\" x=\"214\" y=\"44.399994\">飛</text>") != std::string::npos);
    // The small end: 230 * 1e-7 is 0.000023, again without an exponent.
    svg = render_svg(s.board.data(), s.hands.data(), std::nullopt, 1e-7f);
    CHECK(svg.find("width=\"0.000023\" height=\"0.0000192\"") != std::string::npos);
}

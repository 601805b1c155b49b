/*
 * Builds an SVG picture of a shogi board by appending text to one string, in paint order:
 * last-move highlights first, then grid, labels, pieces and hands on top. Each piece glyph is
 * defined once per color under an id such as "black-pawn", and the squares refer to those ids, so
 * definition and use must spell them alike. The cell geometry is written twice, as literals in the
 * grid and label text and as arithmetic in the square coordinates, and the two must agree. White's
 * glyphs and hand are turned by 180 degrees about the origin, which is why their coordinates are
 * negative.
 */
#include "board/svg.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "common/kanji.h"
#include "types/square.h"

namespace zelkor {

namespace {

// Glyph groups are defined in this order for each color.
constexpr std::array<PieceType, 14> GLYPH_ORDER = {
    PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK, KING, PRO_PAWN, PRO_LANCE, PRO_KNIGHT, PRO_SILVER, HORSE, DRAGON,
};

// Indexed by PieceType, so bishop and rook stand before gold here, unlike in GLYPH_ORDER. The
// words form the ids that append_defs writes and append_pieces refers to; the empty entries belong
// to codes that get no glyph.
constexpr std::array<std::string_view, PIECE_TYPE_NB> KIND_WORD = {
    "",     "pawn",     "lance",     "knight",     "silver",     "bishop", "rook",   "gold",
    "king", "pro-pawn", "pro-lance", "pro-knight", "pro-silver", "horse",  "dragon", "",
};

// Either king is 王; the promoted lance, knight and silver show their base
// kanji under 成.
constexpr std::array<std::string_view, PIECE_TYPE_NB> GLYPH_KANJI = [] {
    auto t = PIECE_KANJI;
    t[KING] = "王";
    for (PieceType pt : {PRO_LANCE, PRO_KNIGHT, PRO_SILVER}) t[pt] = PIECE_KANJI[demote(pt)];
    return t;
}();

// Relies on PRO_LANCE, PRO_KNIGHT and PRO_SILVER having consecutive values; the promoted pawn lies
// outside the range and is drawn as a single character.
constexpr bool is_stacked(PieceType pt) { return pt >= PRO_LANCE && pt <= PRO_SILVER; }

// Hand entries visit gold before the bishop and rook, unlike PieceType.
constexpr std::array<PieceType, 7> HAND_ORDER = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};
constexpr std::array<std::string_view, COLOR_NB> SIDE_MARK = {"☗", "☖"};

// Ends inside the open width attribute: render_svg must append the number and the closing quote
// next.
constexpr std::string_view SVG_OPEN_HEAD =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"";

// Nine cells of 20 units a side, from 20.5 across and 10.5 down. The half units let a line of
// width 1 cover whole pixels at scale 1 instead of straddling two.
constexpr std::string_view GRID =
    "<g stroke=\"black\"><rect x=\"20\" y=\"10\" width=\"181\" height=\"181\" fill=\"none\" stroke-width=\"1.5\" />"
    "<line x1=\"20.5\" y1=\"30.5\" x2=\"200.5\" y2=\"30.5\" stroke-width=\"1.0\" />"
    "<line x1=\"20.5\" y1=\"50.5\" x2=\"200.5\" y2=\"50.5\" stroke-width=\"1.0\" />"
    "<line x1=\"20.5\" y1=\"70.5\" x2=\"200.5\" y2=\"70.5\" stroke-width=\"1.0\" />"
    "<line x1=\"20.5\" y1=\"90.5\" x2=\"200.5\" y2=\"90.5\" stroke-width=\"1.0\" />"
    "<line x1=\"20.5\" y1=\"110.5\" x2=\"200.5\" y2=\"110.5\" stroke-width=\"1.0\" />"
    "<line x1=\"20.5\" y1=\"130.5\" x2=\"200.5\" y2=\"130.5\" stroke-width=\"1.0\" />"
    "<line x1=\"20.5\" y1=\"150.5\" x2=\"200.5\" y2=\"150.5\" stroke-width=\"1.0\" />"
    "<line x1=\"20.5\" y1=\"170.5\" x2=\"200.5\" y2=\"170.5\" stroke-width=\"1.0\" />"
    "<line x1=\"40.5\" y1=\"10.5\" x2=\"40.5\" y2=\"190.5\" stroke-width=\"1.0\" />"
    "<line x1=\"60.5\" y1=\"10.5\" x2=\"60.5\" y2=\"190.5\" stroke-width=\"1.0\" />"
    "<line x1=\"80.5\" y1=\"10.5\" x2=\"80.5\" y2=\"190.5\" stroke-width=\"1.0\" />"
    "<line x1=\"100.5\" y1=\"10.5\" x2=\"100.5\" y2=\"190.5\" stroke-width=\"1.0\" />"
    "<line x1=\"120.5\" y1=\"10.5\" x2=\"120.5\" y2=\"190.5\" stroke-width=\"1.0\" />"
    "<line x1=\"140.5\" y1=\"10.5\" x2=\"140.5\" y2=\"190.5\" stroke-width=\"1.0\" />"
    "<line x1=\"160.5\" y1=\"10.5\" x2=\"160.5\" y2=\"190.5\" stroke-width=\"1.0\" />"
    "<line x1=\"180.5\" y1=\"10.5\" x2=\"180.5\" y2=\"190.5\" stroke-width=\"1.0\" />"
    "</g>";

// File digits are centered on their columns and run from 9 at the left to 1 at the right, the same
// mirroring column_x applies. The rank numerals stand just right of the grid.
constexpr std::string_view LABELS =
    "<g>"
    "<text font-family=\"serif\" text-anchor=\"middle\" font-size=\"9\" x=\"30.5\" y=\"8\">9</text>"
    "<text font-family=\"serif\" text-anchor=\"middle\" font-size=\"9\" x=\"50.5\" y=\"8\">8</text>"
    "<text font-family=\"serif\" text-anchor=\"middle\" font-size=\"9\" x=\"70.5\" y=\"8\">7</text>"
    "<text font-family=\"serif\" text-anchor=\"middle\" font-size=\"9\" x=\"90.5\" y=\"8\">6</text>"
    "<text font-family=\"serif\" text-anchor=\"middle\" font-size=\"9\" x=\"110.5\" y=\"8\">5</text>"
    "<text font-family=\"serif\" text-anchor=\"middle\" font-size=\"9\" x=\"130.5\" y=\"8\">4</text>"
    "<text font-family=\"serif\" text-anchor=\"middle\" font-size=\"9\" x=\"150.5\" y=\"8\">3</text>"
    "<text font-family=\"serif\" text-anchor=\"middle\" font-size=\"9\" x=\"170.5\" y=\"8\">2</text>"
    "<text font-family=\"serif\" text-anchor=\"middle\" font-size=\"9\" x=\"190.5\" y=\"8\">1</text>"
    "<text font-family=\"serif\" font-size=\"9\" x=\"203.5\" y=\"23\">一</text>"
    "<text font-family=\"serif\" font-size=\"9\" x=\"203.5\" y=\"43\">二</text>"
    "<text font-family=\"serif\" font-size=\"9\" x=\"203.5\" y=\"63\">三</text>"
    "<text font-family=\"serif\" font-size=\"9\" x=\"203.5\" y=\"83\">四</text>"
    "<text font-family=\"serif\" font-size=\"9\" x=\"203.5\" y=\"103\">五</text>"
    "<text font-family=\"serif\" font-size=\"9\" x=\"203.5\" y=\"123\">六</text>"
    "<text font-family=\"serif\" font-size=\"9\" x=\"203.5\" y=\"143\">七</text>"
    "<text font-family=\"serif\" font-size=\"9\" x=\"203.5\" y=\"163\">八</text>"
    "<text font-family=\"serif\" font-size=\"9\" x=\"203.5\" y=\"183\">九</text>"
    "</g>";

// The shortest digits that read back as v, laid out without an exponent:
// "230", "20.5", "-16", "0.0000001". The plain fixed format of to_chars
// would print every digit of a large whole value instead.
template <class T>
void append_number(std::string& out, T v) {
    // NaN and infinity must leave here: their text has no 'e', which the digit loop below needs in
    // order to stop.
    if (std::isnan(v)) { out += "NaN"; return; }
    if (std::isinf(v)) { out += v < 0 ? "-inf" : "inf"; return; }
    char buf[48];
    char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr;
    const char* p = buf;
    if (*p == '-') out += *p++;
    char digits[24];
    int n = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exponent = 0;
    // from_chars rejects a leading plus sign, so it is stepped over; a minus sign is parsed as
    // part of the exponent.
    std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
    int point = exponent + 1;  // digits before the decimal point
    // Three layouts by where the point falls. 1e-7 has point -6, giving "0.", six zeros and "1";
    // 230 arrives as digits 23 with point 3 and gets one zero appended; 20.5 arrives as 205 with
    // point 2 and is split after the second digit. Zero has one digit and point 1, so it prints as
    // "0".
    if (point <= 0) {
        out += "0.";
        out.append(size_t(-point), '0');
        out.append(digits, size_t(n));
    } else if (point >= n) {
        out.append(digits, size_t(n));
        out.append(size_t(point - n), '0');
    } else {
        out.append(digits, size_t(point));
        out += '.';
        out.append(digits + point, size_t(n - point));
    }
}

void append_glyph_text(std::string& out, std::string_view x, std::string_view y, std::string_view kanji) {
    out += "<text font-family=\"serif\" font-size=\"17\" text-anchor=\"middle\" x=\"";
    out += x;
    out += "\" y=\"";
    out += y;
    out += "\">";
    out += kanji;
    out += "</text>";
}

void append_defs(std::string& out) {
    out += "<defs>";
    for (Color c : {BLACK, WHITE}) {
        for (PieceType pt : GLYPH_ORDER) {
            out += "<g id=\"";
            out += c == BLACK ? "black-" : "white-";
            out += KIND_WORD[pt];
            out += '"';
            bool stacked = is_stacked(pt);
            // Stacked glyphs are squeezed to half height, so baselines 18 and 34 land at 9 and 17
            // within the 20-unit cell.
            if (c == BLACK) {
                out += stacked ? " transform=\"scale(1.0, 0.5)\">" : ">";
                if (stacked) append_glyph_text(out, "10.5", "18", "成");
                append_glyph_text(out, "10.5", stacked ? "34" : "16.5", GLYPH_KANJI[pt]);
            } else {
                // The rightmost transform applies first: a stacked baseline of -22 turns to 22,
                // then halves to 11, which is black's 9 measured from the opposite edge of the
                // cell. Likewise -3.5 for a single character mirrors 16.5.
                out += stacked ? " transform=\"scale(1.0, 0.5) rotate(180)\">" : " transform=\"rotate(180)\">";
                if (stacked) append_glyph_text(out, "-10.5", "-22", "成");
                append_glyph_text(out, "-10.5", stacked ? "-6" : "-3.5", GLYPH_KANJI[pt]);
            }
            out += "</g>";
        }
    }
    out += "</defs>";
}

// Files grow from right to left: file index 0 starts at 180.5 and index 8 at 20.5. Both functions
// give the cell's top left corner.
float column_x(Square s) { return float(8 - file_of(s)) * 20.0f + 20.5f; }
float row_y(Square s) { return float(rank_of(s)) * 20.0f + 10.5f; }

void append_square_xy(std::string& out, Square s) {
    out += " x=\"";
    append_number(out, column_x(s));
    out += "\" y=\"";
    append_number(out, row_y(s));
    out += '"';
}

void append_highlight(std::string& out, Square s, std::string_view fill) {
    out += "<rect";
    append_square_xy(out, s);
    out += " width=\"20\" height=\"20\" fill=\"";
    out += fill;
    out += "\" />";
}

void append_pieces(std::string& out, const Piece* board) {
    for (int i = 0; i < SQUARE_NB; ++i) {
        Piece p = board[i];
        PieceType pt = type_of(p);
        // Skips empty squares and also codes outside the tables, which would otherwise index
        // KIND_WORD out of range or refer to a glyph that append_defs does not define.
        if (p >= PIECE_NB || pt == NO_PIECE_TYPE || pt > DRAGON) continue;
        out += "<use xlink:href=\"#";
        out += color_of(p) == BLACK ? "black-" : "white-";
        out += KIND_WORD[pt];
        out += '"';
        append_square_xy(out, Square(i));
        out += " />";
    }
}

// Entries from the bottom of the column up: a count reads top down as kanji
// numerals after the piece (歩十八), so its numerals are pushed last
// first. Counts above 18 only occur in invalid hands; they continue the same
// pattern (二十一 for 21).
struct HandEntries {
    // push checks no bound. Seven piece types with up to three numerals and one kanji each, plus
    // the side mark, make 29 entries at most.
    std::array<std::string_view, 32> text;
    int size = 0;
    void push(std::string_view s) { text[size++] = s; }
};

HandEntries hand_entries(Hand h, Color c) {
    HandEntries e;
    for (PieceType pt : HAND_ORDER) {
        uint32_t n = h.count(pt);
        if (n == 0) continue;
        // A single piece gets no numeral. For 18 pawns the numerals are pushed as 八, then 十, and
        // the pawn kanji follows, so it ends up above them.
        if (n >= 2) {
            uint8_t numerals[3];
            for (int k = kanji_number_numerals(n, numerals); k > 0; --k) e.push(KANJI_NUMERALS[numerals[k - 1]]);
        }
        e.push(GLYPH_KANJI[pt]);
    }
    // Pushed last to stand at the top of the column; an empty hand still shows this mark.
    e.push(SIDE_MARK[c]);
    return e;
}

void append_hand(std::string& out, Hand h, Color c) {
    HandEntries e = hand_entries(h, c);
    // Font size is also the line spacing. Up to 12 entries keep size 14; from 13 on it shrinks so
    // that the column stays below 182 units: 13 entries give about 13, and 25 give 7.
    float font_size = e.size < 13 ? 14.0f : 13.0f / float(e.size + 1) * 14.0f;
    // Black's column starts at the bottom right and climbs. White's coordinates are turned about
    // the origin, so (-16, -10) appears at (16, 10), left of the board, and the column grows
    // downward.
    double x = c == BLACK ? 214.0 : -16.0;
    float base = c == BLACK ? 190.0f : -10.0f;
    for (int i = 0; i < e.size; ++i) {
        // Rounded to float after each operation, never fused.
        float step = font_size * float(i);
        float y = base - step;
        out += "<text font-family=\"serif\" font-size=\"";
        append_number(out, font_size);
        out += "\" x=\"";
        append_number(out, x);
        out += "\" y=\"";
        append_number(out, y);
        out += c == BLACK ? "\">" : "\" transform=\"rotate(180)\">";
        out += e.text[i];
        out += "</text>";
    }
}

}  // namespace

std::string render_svg(const Piece* board, const Hand* hands, std::optional<Move32> last_move, float scale) {
    std::string out;
    out.reserve(12 * 1024);
    out += SVG_OPEN_HEAD;
    // Scale changes only the outer width and height, 460 by 384 for scale 2; the viewBox stays
    // fixed, so the drawing code below works in unscaled units.
    append_number(out, 230.0f * scale);
    out += "\" height=\"";
    append_number(out, 192.0f * scale);
    out += "\" viewBox=\"0 0 230 192\">";
    append_defs(out);
    if (last_move) {
        append_highlight(out, to_sq(*last_move), "#f6b94d");
        // A drop has no origin square, so only its destination is marked.
        if (!is_drop(*last_move)) append_highlight(out, from_sq(*last_move), "#fdf0e3");
    }
    out += GRID;
    out += LABELS;
    append_pieces(out, board);
    append_hand(out, hands[BLACK], BLACK);
    append_hand(out, hands[WHITE], WHITE);
    out += "</svg>";
    return out;
}

}  // namespace zelkor

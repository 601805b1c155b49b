// BOD board diagrams, as KIF and KI2 texts embed them and as a board prints
// itself.
#include "records/formats/bod.h"

#include "common/kanji.h"
#include "records/formats/ki2_move.h"

namespace zelkor {

namespace {

// Both fixed rows match the three columns append_board gives each square: one for the side mark
// and two for the full-width character.
constexpr std::string_view FILE_ROW = "  ９ ８ ７ ６ ５ ４ ３ ２ １";
constexpr std::string_view BORDER = "+---------------------------+";

constexpr PieceType RECORD_HAND_ORDER[] = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};
constexpr PieceType BOARD_HAND_ORDER[] = {ROOK, BISHOP, GOLD, SILVER, KNIGHT, LANCE, PAWN};

// Taking the array by reference to exactly seven entries keeps its length in the type, so a
// shorter list does not compile. Two pawns and one rook in record order give the pawn's name, 二, a
// full-width space, then the rook's name with no count.
std::string hand_text(Hand hand, const PieceType (&order)[7]) {
    std::string s;
    for (PieceType pt : order) {
        unsigned n = hand.count(pt);
        if (!n) continue;
        if (!s.empty()) s += "\u3000";
        s += PIECE_NAME_KANJI[pt];
        // Counts are written as they are spoken, 十八 for 18.
        if (n > 1) s += kanji_number(n).view();
    }
    return s.empty() ? "なし" : s;
}

// Adds twelve lines: the file row, a border, nine ranks and the closing border. Both diagram forms
// share it and differ only in the lines around it.
void append_board(std::vector<std::string>& lines, const Position& pos) {
    lines.emplace_back(FILE_ROW);
    lines.emplace_back(BORDER);
    for (int rank = 0; rank < 9; ++rank) {
        std::string row = "|";
        // Files run downward so that file 9, index 8, stands at the left under its heading in
        // FILE_ROW.
        for (int file = 8; file >= 0; --file) {
            Piece p = pos.piece_on(make_square(file, rank));
            if (p == NO_PIECE) {
                row += " ・";
                continue;
            }
            row += color_of(p) == WHITE ? 'v' : ' ';
            row += PIECE_KANJI[type_of(p)];
        }
        row += '|';
        // Ranks count from 0 but the numerals are indexed by their own value, hence the + 1.
        row += KANJI_NUMERALS[rank + 1];
        lines.push_back(std::move(row));
    }
    lines.emplace_back(BORDER);
}

// The break goes between lines only, so the result ends without one; board_to_bod_with_last_move
// relies on that when it adds its own blank line.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) {
        if (!s.empty()) s += '\n';
        s += l;
    }
    return s;
}

}  // namespace

void append_record_bod(std::vector<std::string>& lines, const Position& pos) {
    lines.push_back("後手の持駒：" + hand_text(pos.hand(WHITE), RECORD_HAND_ORDER));
    append_board(lines, pos);
    lines.push_back("先手の持駒：" + hand_text(pos.hand(BLACK), RECORD_HAND_ORDER));
    lines.emplace_back(pos.side_to_move() == WHITE ? "後手番" : "先手番");
}

// Only white's turn gets a line here, whereas append_record_bod names either side.
std::string board_to_bod(const Position& pos) {
    std::vector<std::string> lines;
    lines.push_back("後手の持駒：" + hand_text(pos.hand(WHITE), BOARD_HAND_ORDER));
    append_board(lines, pos);
    lines.push_back("先手の持駒：" + hand_text(pos.hand(BLACK), BOARD_HAND_ORDER));
    if (pos.side_to_move() == WHITE) lines.emplace_back("後手番");
    return join_lines(lines);
}

// The move's text depends on the board it was played on, so the move is first taken back on a
// copy. Without an ordinary last move the plain diagram is returned; nullopt means that the undo
// or the move text failed.
std::optional<std::string> board_to_bod_with_last_move(const Position& pos) {
    std::string diagram = board_to_bod(pos);
    Move32 last = pos.last_move();
    if (!is_valid_board_move(last)) return diagram;
    Position before = pos;
    if (before.undo_move32(last)) return std::nullopt;
    auto text = move32_to_ki2(before, last);
    if (!text) return std::nullopt;
    // The diagram stands alone, so a recapture names its square: "▲同　歩"
    // becomes "▲２四歩".
    std::string_view mark = std::string_view(*text).substr(0, 3);
    // Offsets here are UTF-8 bytes: the side mark, 同 and the full-width space take three each.
    std::string_view body = std::string_view(*text).substr(3);
    std::string move(mark);
    if (body.starts_with("同")) {
        body.remove_prefix(3);
        if (body.starts_with("\u3000")) body.remove_prefix(3);
        append_japanese_square(move, to_sq(last));
    }
    move += body;
    return diagram + "\n\n手数＝" + std::to_string(before.game_ply()) + "\u3000" + move + "\u3000まで";
}

}  // namespace zelkor

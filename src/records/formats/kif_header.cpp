/*
 * Turns the text ahead of the first move into metadata and a starting SFEN. The text is first cut
 * into trimmed, numbered lines; the header reader then walks them in order, files key and value
 * lines straight into the metadata, and gathers board, hands and side to move in a local diagram.
 * It stops at the first line that looks like a move and reports that index, so the moves can be
 * read from there. The starting position is settled only after the walk, because hands and side to
 * move may stand before or after the board.
 */
#include "records/formats/kif_header.h"

#include <algorithm>
#include <array>

#include "board/initial_positions.h"
#include "common/kanji.h"
#include "common/number.h"
#include "common/text.h"
#include "records/formats/kif_words.h"

namespace zelkor {

namespace {

constexpr std::string_view BOM = "\uFEFF";
constexpr std::string_view FULL_COLON = "：";

bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> prefixes) {
    for (auto p : prefixes)
        if (s.starts_with(p)) return true;
    return false;
}

// Where the moves begin. A KIF move line starts with its number; a KI2 line
// with a side mark or a destination. 手数 is the column header of KIF (but
// "手数：49" is a header value).
bool begins_moves(std::string_view line, KifFormat format) {
    // The line must not be empty, since its first byte is read unchecked; split_kif_lines drops
    // blank lines, which guarantees it.
    if (line.starts_with("まで") || line.starts_with("変化")) return true;
    if (line[0] >= '0' && line[0] <= '9') return true;
    // 手数 takes six bytes in UTF-8, so substr(6) is what follows it: "手数----指手" begins the moves,
    // while a colon there leaves the line to the header.
    if (format == KifFormat::KIF)
        return line.starts_with("手数") && !line.substr(6).starts_with(FULL_COLON) && !line.substr(6).starts_with(":");
    char32_t c;
    utf8_decode(line, 0, c);
    return c == U'▲' || c == U'△' || c == U'▼' || c == U'▽' || c == U'☗' || c == U'☖' || c == U'同' ||
           fullwidth_digit_value(c) > 0;
}

// Hands are indexed by piece type. Hands and side to move are recorded even when no board appears,
// but they count only once `present` is set.
struct Diagram {
    std::array<Piece, SQUARE_NB> board{};
    uint16_t hands[COLOR_NB][8] = {};
    Color side_to_move = BLACK;
    bool present = false;
};

// One rank of a diagram: "|" then nine cells of a side mark (space, "v" or
// "^" for white) and a piece or "・", from file 9 to file 1.
bool read_rank(std::string_view row, int rank, Diagram& d) {
    // Works on bytes: a mark is one byte and a cell three, so each file advances four. In "|v香 ・"
    // the mark at byte 1 makes the lance at bytes 2 to 4 white, and the next mark is at byte 5.
    // The mark before an empty cell must be valid but has no effect. Whatever follows the closing
    // "|", such as a rank numeral, is ignored.
    if (!row.starts_with("|")) return false;
    size_t i = 1;
    for (int file = 8; file >= 0; --file) {
        if (i >= row.size()) return false;
        char mark = row[i];
        if (mark != ' ' && mark != 'v' && mark != '^') return false;
        ++i;
        if (i >= row.size()) return false;
        std::string_view cell = row.substr(i);
        Square s = make_square(file, rank);
        if (cell.starts_with("・") || cell.starts_with("\u3000")) {
            d.board[s] = NO_PIECE;
            i += 3;
            continue;
        }
        auto piece = read_piece_kanji(cell.substr(0, 3));
        if (!piece) return false;
        d.board[s] = make_piece(mark == ' ' ? BLACK : WHITE, piece->type);
        i += 3;
    }
    return row.substr(i).starts_with("|");
}

struct DiagramEnd {
    bool ok;
    size_t line;  // the line after the diagram, or the line it cannot take
};

// The diagram from its file row: an optional border, nine ranks, an
// optional border.
DiagramEnd read_diagram(const std::vector<KifLine>& lines, size_t i, Diagram& d) {
    size_t file_row = i++;
    if (i < lines.size() && lines[i].text.starts_with("+")) ++i;
    for (int rank = 0; rank < 9; ++rank, ++i) {
        // When the text ends before nine ranks there is no line to blame, so the file row is
        // reported instead.
        if (i >= lines.size()) return {false, file_row};
        if (!read_rank(lines[i].text, rank, d)) return {false, i};
    }
    if (i < lines.size() && lines[i].text.starts_with("+")) ++i;
    d.present = true;
    return {true, i};
}

// Empty squares are counted and written as one digit before the next piece or at the end of the
// rank: a lone white king on file 5 gives "4k4". A hand count is written only above one, so
// eighteen black pawns become "18P" and a single one "P"; "-" stands for two empty hands. The move
// number is fixed at 1.
std::string diagram_sfen(const Diagram& d) {
    std::string s;
    for (int rank = 0; rank < 9; ++rank) {
        if (rank) s += '/';
        int empty = 0;
        for (int file = 8; file >= 0; --file) {
            Piece p = d.board[make_square(file, rank)];
            if (p == NO_PIECE) {
                ++empty;
                continue;
            }
            if (empty) s += char('0' + empty);
            empty = 0;
            s += piece_usi(p);
        }
        if (empty) s += char('0' + empty);
    }
    s += d.side_to_move == WHITE ? " w " : " b ";
    bool any = false;
    static constexpr PieceType ORDER[] = {PAWN, LANCE, KNIGHT, SILVER, GOLD, BISHOP, ROOK};
    for (Color c : {BLACK, WHITE}) {
        for (PieceType pt : ORDER) {
            unsigned n = d.hands[c][pt];
            if (!n) continue;
            any = true;
            if (n > 1) s += std::to_string(n);
            s += piece_usi(make_piece(c, pt));
        }
    }
    if (!any) s += '-';
    s += " 1";
    return s;
}

// The piece type a hand names with one character; 0 for any other.
PieceType hand_piece(char32_t c) {
    switch (c) {
    case U'歩': return PAWN;
    case U'香': return LANCE;
    case U'桂': return KNIGHT;
    case U'銀': return SILVER;
    case U'金': return GOLD;
    case U'角': return BISHOP;
    case U'飛': return ROOK;
    default: return NO_PIECE_TYPE;
    }
}

}  // namespace

std::vector<KifLine> split_kif_lines(std::string_view text) {
    std::vector<KifLine> lines;
    lines.reserve(text.size() / 24 + 4);
    while (text.starts_with(BOM)) text.remove_prefix(BOM.size());
    std::string_view line;
    uint32_t number = 0;
    auto add = [&] {
        ++number;
        // Blank lines are dropped but still numbered, so a stored number is the line's 1-based
        // place in the source text.
        std::string_view t = trim_unicode_space(line);
        if (!t.empty()) lines.push_back({t, number});
    };
    if (text.find('\r') == std::string_view::npos) {
        // Lines that all end in LF, as a file reads once its line ends are
        // translated: one search a line.
        while (!text.empty()) {
            size_t lf = text.find('\n');
            line = text.substr(0, lf);
            text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
            add();
        }
        return lines;
    }
    // A CR LF pair after a lone CR (CR CR LF) ends an empty line.
    while (next_line(text, line)) add();
    return lines;
}

void add_kif_hand(std::string_view text, uint16_t (&counts)[8]) {
    auto add = [&](PieceType pt, unsigned n) { counts[pt] = uint16_t(std::min(255u, counts[pt] + n)); };
    size_t i = 0;
    while (i < text.size()) {
        char32_t c;
        i += size_t(utf8_decode(text, i, c));
        PieceType pt = hand_piece(c);
        if (pt == NO_PIECE_TYPE) continue;
        // The count that directly follows: ASCII digits, or kanji numerals
        // read as counts are spoken (十八).
        unsigned n = 0;
        if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            while (i < text.size() && text[i] >= '0' && text[i] <= '9') n = std::min(255u, n * 10 + unsigned(text[i++] - '0'));
        } else {
            size_t start = i;
            // Stops without consuming the first character that is no numeral, as it may name the
            // next piece.
            while (i < text.size()) {
                char32_t d;
                int len = utf8_decode(text, i, d);
                if (kanji_numeral_value(d) < 0) break;
                i += size_t(len);
            }
            n = kanji_number_value(text.substr(start, i - start)).value_or(0);
        }
        add(pt, n == 0 ? 1 : n);
    }
}

void apply_kif_metadata_line(std::string_view line, GameRecordMetadata& m) {
    // A full-width colon wins wherever it stands, so an ASCII colon before it stays part of the
    // key. A line with neither is ignored.
    size_t at = find_text(line, FULL_COLON);
    size_t skip = FULL_COLON.size();
    if (at == std::string_view::npos) {
        at = line.find(':');
        skip = 1;
    }
    if (at == std::string_view::npos) return;
    std::string_view key = trim_unicode_space(line.substr(0, at));
    std::string value(trim_unicode_space(line.substr(at + skip)));
    // A value that parses goes to its typed field and removes any raw text kept earlier under the
    // key; one that doesn't clears the field and is kept as an attribute, so its text isn't lost.
    // The last line for a key therefore decides.
    auto keep_typed = [&](auto& field, auto parsed) {
        field = parsed;
        if (parsed) m.attributes.erase(std::string(key));
        else m.attributes.insert_or_assign(std::string(key), value);
    };
    if (key == "棋戦") m.event = value;
    else if (key == "場所") m.site = value;
    else if (key == "先手" || key == "下手") m.black_player = value;
    else if (key == "後手" || key == "上手") m.white_player = value;
    else if (key == "持将棋") m.impasse_rule = value;
    else if (key == "開始日" || key == "開始日時") m.start_date = value;
    else if (key == "終了日" || key == "終了日時") m.end_date = value;
    else if (key == "持ち時間") keep_typed(m.time_control, parse_kif_time_limit(value));
    else if (key == "先手持ち時間") keep_typed(m.black_time_control, TimeControl::from_spec(value));
    else if (key == "後手持ち時間") keep_typed(m.white_time_control, TimeControl::from_spec(value));
    else if (key == "最大手数") {
        uint32_t n;
        // parse_int_kind yields an error, so a true result means the number was not read.
        keep_typed(m.max_moves, parse_int_kind(std::string_view(value), n) ? std::nullopt : std::optional<uint32_t>(n));
    } else {
        m.attributes.insert_or_assign(std::string(key), std::move(value));
    }
}

// Metadata is written to `out` as lines are read, so when a problem is returned it may be partly
// filled, with the start position and first move line not yet set.
std::optional<KifHeaderProblem> read_kif_header(const std::vector<KifLine>& lines, KifFormat format, KifHeader& out) {
    Diagram d;
    std::string comment;
    size_t i = 0;
    while (i < lines.size()) {
        std::string_view line = lines[i].text;
        if (line.starts_with("*")) {
            std::string_view text = trim_unicode_space(line.substr(1));
            if (!text.empty()) {
                if (!comment.empty()) comment += '\n';
                comment += text;
            }
        } else if (line.starts_with("#") || line.starts_with("&")) {
            // Program banners, encoding declarations and display marks.
        } else if (line == "先手番" || line == "下手番") {
            d.side_to_move = BLACK;
        } else if (line == "後手番" || line == "上手番") {
            d.side_to_move = WHITE;
        } else if (starts_with_any(line, {"先手の持駒", "下手の持駒", "後手の持駒", "上手の持駒"})) {
            Color side = starts_with_any(line, {"先手", "下手"}) ? BLACK : WHITE;
            size_t colon = line.find(FULL_COLON), skip = FULL_COLON.size();
            if (colon == std::string_view::npos) colon = line.find(':'), skip = 1;
            if (colon != std::string_view::npos) {
                std::string_view rest = line.substr(colon + skip);
                // Cuts the text at a second colon of either kind; if there is none, both searches
                // give npos and the whole rest is kept.
                rest = rest.substr(0, std::min(rest.find(FULL_COLON), rest.find(':')));
                uint16_t counts[8] = {};
                add_kif_hand(rest, counts);
                // Replaces the side's hand, so a repeated hand line overrides the earlier one
                // instead of adding to it.
                std::copy(std::begin(counts), std::end(counts), d.hands[side]);
            }
        } else if (line.starts_with("９") && line.find("１") != std::string_view::npos) {
            d.board = {};
            DiagramEnd end = read_diagram(lines, i, d);
            if (!end.ok) return KifHeaderProblem{std::string(lines[end.line].text)};
            // Already the line after the diagram, hence the `continue` past the increment below.
            i = end.line;
            continue;
        } else if (begins_moves(line, format)) {
            break;
        } else {
            apply_kif_metadata_line(line, out.metadata);
        }
        ++i;
    }
    // Equals the number of lines when no move follows the header.
    out.first_move_line = i;
    if (!comment.empty()) out.metadata.comment = std::move(comment);
    if (d.present) {
        out.start_sfen = diagram_sfen(d);
    } else {
        // A diagram takes precedence over 手合割, which apply_kif_metadata_line has stored as a plain
        // attribute. A missing or unknown handicap name falls back to the first initial position.
        auto it = out.metadata.attributes.find("手合割");
        auto sfen = it != out.metadata.attributes.end() ? handicap_sfen(it->second) : std::nullopt;
        out.start_sfen = std::string(sfen.value_or(INITIAL_POSITIONS[0].sfen));
    }
    return std::nullopt;
}

}  // namespace zelkor

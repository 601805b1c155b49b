// The writer of both KIF and KI2: the header, the start position, the main
// line and then the variation blocks, each line closed by its terminal.
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

#include "board/initial_positions.h"
#include "common/kanji.h"
#include "common/text.h"
#include "records/formats/bod.h"
#include "records/formats/ki2_move.h"
#include "records/formats/kif.h"
#include "records/formats/kif_words.h"
#include "records/replay.h"

namespace zelkor {

namespace {

constexpr std::string_view COLUMN_HEADER = "手数----指手---------消費時間--";

// The text is written line by line into one string, each line with its LF.
void append_line(std::string& out, std::string_view line) {
    out += line;
    out += '\n';
}

// A header value never breaks the line structure: line ends become spaces.
void append_one_line(std::string& out, std::string_view text) {
    size_t at = out.size();
    out += text;
    for (size_t i = at; i < out.size(); ++i)
        if (out[i] == '\n' || out[i] == '\r') out[i] = ' ';
}

void append_header(std::string& out, std::string_view key, std::string_view value) {
    append_one_line(out, key);
    out += "：";
    append_one_line(out, value);
    out += '\n';
}

// The 持ち時間 value: the words when they say it exactly, else the spec
// text ("600+10+5"), which reads back as the same three numbers.
std::string time_limit_text(const TimeControl& tc) {
    bool words = tc.increment_seconds == 0 && tc.base_seconds % 60 == 0 &&
                 (tc.base_seconds != 0 || tc.byoyomi_seconds != 0);
    return words ? tc.to_kif() : tc.to_spec();
}

void append_metadata(std::string& out, const GameRecordMetadata& m) {
    auto text = [&](std::string_view key, const std::optional<std::string>& v) {
        if (v) append_header(out, key, *v);
    };
    text("棋戦", m.event);
    text("場所", m.site);
    text("開始日時", m.start_date);
    text("終了日時", m.end_date);
    if (m.time_control) append_header(out, "持ち時間", time_limit_text(*m.time_control));
    if (m.black_time_control) append_header(out, "先手持ち時間", m.black_time_control->to_spec());
    if (m.white_time_control) append_header(out, "後手持ち時間", m.white_time_control->to_spec());
    if (m.max_moves) append_header(out, "最大手数", std::to_string(*m.max_moves));
    text("持将棋", m.impasse_rule);
    text("先手", m.black_player);
    text("後手", m.white_player);
    // An attribute under the key of a field is what was read when the field
    // could not take the value; it is written only in the field's absence.
    const std::pair<std::string_view, bool> written[] = {
        {"棋戦", bool(m.event)}, {"場所", bool(m.site)}, {"先手", bool(m.black_player)},
        {"後手", bool(m.white_player)}, {"持将棋", bool(m.impasse_rule)}, {"手合割", true},
        {"開始日時", bool(m.start_date)}, {"終了日時", bool(m.end_date)}, {"持ち時間", bool(m.time_control)},
        {"最大手数", bool(m.max_moves)}, {"先手持ち時間", bool(m.black_time_control)},
        {"後手持ち時間", bool(m.white_time_control)},
    };
    for (const auto& [key, value] : m.attributes) {
        bool skip = false;
        for (const auto& [k, present] : written) skip |= k == key && present;
        if (!skip) append_header(out, key, value);
    }
}

// A comment line "*…". A line that would read as an evaluation line is kept
// apart from its star.
void append_comment_line(std::string& out, std::string_view line) {
    line = trim_unicode_space(line);
    if (line.empty()) return;
    out += line.starts_with("*評価値=") ? "* " : "*";
    out += line;
    out += '\n';
}

// Comment lines, one per line of the text. The readers' comments end their
// lines with LF alone, so one memchr finds each line; a text with a CR goes
// through the splitter that knows every line end.
void append_comments(std::string& out, std::string_view text) {
    if (text.find('\r') != std::string_view::npos) {
        std::string_view line;
        while (next_line(text, line)) append_comment_line(out, line);
        return;
    }
    while (!text.empty()) {
        size_t lf = text.find('\n');
        append_comment_line(out, text.substr(0, lf));
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    }
}

// A number right-aligned in `width` columns, padded with `fill`, written at
// `w`; returns the end.
char* put_number(char* w, uint64_t v, size_t width, char fill) {
    char digits[20];
    size_t n = 0;
    do digits[n++] = char('0' + v % 10);
    while (v /= 10);
    for (; width > n; --width) *w++ = fill;
    while (n) *w++ = digits[--n];
    return w;
}

// The same for the two-column fields of the times, which nearly always fit
// them: one table load instead of a division per digit.
char* put_two_columns(char* w, uint32_t v, char fill) {
    static constexpr char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (v >= 100) return put_number(w, v, 2, fill);
    std::memcpy(w, PAIRS + 2 * v, 2);
    if (v < 10) *w = fill;
    return w + 2;
}

// Columns of UTF-8 text as KIF aligns it: one for an ASCII character, two
// for any other (counted at its lead byte).
size_t kif_columns(std::string_view text) {
    size_t width = 0;
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        width += b < 0x80 ? 1 : b >= 0xC0 ? 2 : 0;
    }
    return width;
}

// The times of a move line, " ( 0:01/00:00:01)": the move's own and the
// mover's total; at most 22 bytes.
char* put_kif_times(char* t, uint32_t spent, uint32_t total) {
    *t++ = ' ';
    *t++ = '(';
    t = put_two_columns(t, spent / 60000, ' ');
    *t++ = ':';
    t = put_two_columns(t, (spent / 1000) % 60, '0');
    *t++ = '/';
    t = put_two_columns(t, total / 3600000, '0');
    *t++ = ':';
    t = put_two_columns(t, (total / 1000 % 3600) / 60, '0');
    *t++ = ':';
    t = put_two_columns(t, (total / 1000) % 60, '0');
    *t++ = ')';
    return t;
}

// The ply of a move line, right-aligned in four columns, and a space.
char* put_kif_ply(char* w, uint64_t ply) {
    w = put_number(w, ply, 4, ' ');
    *w++ = ' ';
    return w;
}

// What follows the text of a move line, `columns` wide: the padding to 12
// columns and the times when the move has them, "+" when it has
// alternatives, and the LF. A line with neither ends at its text.
char* put_kif_line_end(char* t, size_t columns, std::optional<uint32_t> spent, uint32_t total, bool alternatives) {
    if (spent || alternatives) {
        if (columns <= 11) t = std::fill_n(t, 12 - columns, ' ');
        if (spent) t = put_kif_times(t, *spent, total);
        if (alternatives) *t++ = '+';
    }
    *t++ = '\n';
    return t;
}

// A terminal's line, "   5 投了   ( 0:02/00:00:03)", the same way; its word
// may be any text, so the line ends without the word's own trailing spaces
// when nothing follows it.
void append_kif_terminal_line(std::string& line, uint64_t ply, std::string_view word, std::optional<uint32_t> spent,
                              uint32_t total) {
    char head[24];
    line.append(head, size_t(put_kif_ply(head, ply) - head));
    line += word;
    if (!spent) {
        while (line.back() == ' ') line.pop_back();
        line += '\n';
        return;
    }
    char tail[40];
    line.append(tail, size_t(put_kif_line_end(tail, kif_columns(word), spent, total, false) - tail));
}

char* put_text(char* w, std::string_view part) {
    std::memcpy(w, part.data(), part.size());
    return w + part.size();
}

// One character of three bytes, copied at a size the compiler knows.
char* put_wide(char* w, std::string_view character) {
    std::memcpy(w, character.data(), 3);
    return w + 3;
}

// A move's line: its ply, "７六歩(77)", "同　成銀(23)", "５五角打" or
// "２二角成(88)", then the line's end. The whole line is made in a buffer
// of KIF_MOVE_LINE_ROOM bytes and appended at once.
constexpr size_t KIF_MOVE_LINE_ROOM = 96;

// `piece` is the one that moves, as it stands before the move. Every part
// of the text but the origin is of three-byte characters, two columns each.
char* put_kif_move_line(char* w, uint64_t ply, PieceType piece, Move m, Square previous,
                        std::optional<uint32_t> spent, uint32_t total, bool alternatives) {
    w = put_kif_ply(w, ply);
    char* const text = w;
    Square to = to_sq(m);
    if (to == previous) {
        w = put_text(w, "同\u3000");
    } else {
        w = put_wide(w, FULLWIDTH_DIGITS[file_of(to) + 1]);
        w = put_wide(w, KANJI_NUMERALS[rank_of(to) + 1]);
    }
    size_t columns;
    if (is_drop(m)) {
        w = put_text(w, PIECE_NAME_KANJI[piece]);
        w = put_wide(w, "打");
        columns = size_t(w - text) / 3 * 2;
    } else {
        Square from = from_sq(m);
        w = put_text(w, PIECE_NAME_KANJI[piece]);
        if (is_promotion(m)) w = put_wide(w, "成");
        columns = size_t(w - text) / 3 * 2 + 4;
        *w++ = '(';
        *w++ = char('1' + file_of(from));
        *w++ = char('1' + rank_of(from));
        *w++ = ')';
    }
    return put_kif_line_end(w, columns, spent, total, alternatives);
}

// The pieces on the squares and the side to move: all that a KIF move's
// text needs, kept along a line at the cost of a few stores a move.
struct PlainBoard {
    std::array<Piece, SQUARE_NB> squares{};
    Color side = BLACK;

    PlainBoard() = default;
    explicit PlainBoard(const Position& pos) : side(pos.side_to_move()) {
        std::copy_n(pos.board(), SQUARE_NB, squares.begin());
    }
    // The piece that m moves, as it stands before the move.
    PieceType moving(Move m) const { return is_drop(m) ? drop_type(m) : type_of(squares[from_sq(m)]); }
    void apply(Move m) {
        Piece pc;
        if (is_drop(m)) {
            pc = make_piece(side, drop_type(m));
        } else {
            pc = squares[from_sq(m)];
            squares[from_sq(m)] = NO_PIECE;
        }
        squares[to_sq(m)] = is_promotion(m) ? promote(pc) : pc;
        side = ~side;
    }
};

uint32_t saturating_add(uint32_t a, uint32_t b) { return b > UINT32_MAX - a ? UINT32_MAX : a + b; }

template <class Kind>
class KifFamilyWriter {
public:
    using Err = Error<Kind>;
    static constexpr bool KI2 = std::is_same_v<Kind, Ki2ErrorKind>;

    // KI2 names its moves from the legal ones, which takes the position.
    explicit KifFamilyWriter(const GameRecord& record) : r_(record), check_(KI2 || !record.moves_checked()) {}

    std::optional<Err> write(std::string& text) {
        if (auto e = pos_.reset(r_.init_position_sfen())) return Err(Kind::BAD_START_POSITION, nested(*e));
        start_ = board_ = PlainBoard(pos_.position());
        out_.reserve(size_estimate());
        append_metadata(out_, r_.metadata);
        auto handicap = r_.metadata.attributes.find("手合割");
        bool has_handicap = handicap != r_.metadata.attributes.end();
        if (auto name = handicap_name(r_.init_position_sfen())) {
            // The even game goes without saying, unless the header said it.
            // The header's own words stay when they read as the same start
            // (a name the reader does not know reads as the even game).
            std::string_view written = *name;
            if (has_handicap &&
                handicap_name(handicap_sfen(handicap->second).value_or(INITIAL_POSITIONS[0].sfen)) == name)
                written = handicap->second;
            if (*name != "平手" || has_handicap) append_header(out_, "手合割", written);
        } else {
            // A 手合割 read with a diagram (その他, …) goes back with it.
            if (has_handicap) append_header(out_, "手合割", handicap->second);
            std::vector<std::string> diagram;
            append_record_bod(diagram, pos_.position());
            for (const auto& l : diagram) append_line(out_, l);
        }
        if (r_.metadata.comment) append_comments(out_, *r_.metadata.comment);
        if constexpr (!KI2) append_line(out_, COLUMN_HEADER);

        State start;
        Line main = line_from(r_.first_child(GameRecord::root_node_id()), 1);
        // Room for the replay's plies up front, instead of growing it by copies.
        if (check_) pos_.position().reserve_plies(std::min<size_t>(main.nodes.size(), Replay::HISTORY_PLIES) + 1);
        if (auto e = write_line(main, start, true)) return *e;
        if (auto e = write_variations(std::move(main))) return *e;

        text = std::move(out_);
        return std::nullopt;
    }

private:
    // Room for the whole text at once: a line a node, and the comments with
    // a star a line.
    size_t size_estimate() const {
        size_t size = 1024 + 48 * r_.node_count();
        for (NodeId n = 0; n < r_.node_count(); ++n)
            if (const MoveRecord* m = r_.node_move(n))
                if (auto c = m->comment()) size += c->size() + c->size() / 16;
        if (r_.metadata.comment) size += r_.metadata.comment->size() * 2;
        return size;
    }

    // The nodes of a line: from its first node through first children to a
    // node without children, with the ply of each. A terminal that has
    // moves below it ends nothing and is left out.
    struct Line {
        std::vector<NodeId> nodes;
        std::vector<uint64_t> plies;
    };

    // What the writer carries along a line: both sides' time totals and the
    // previous destination (for 同).
    struct State {
        uint32_t totals[COLOR_NB] = {};
        Square previous = SQ_NONE;
    };

    Line line_from(NodeId first, uint64_t ply) const {
        Line line;
        for (NodeId n = first; n != NO_NODE; n = r_.first_child(n)) {
            bool move = r_.node_move(n);
            if (!move && r_.first_child(n) != NO_NODE) continue;
            line.nodes.push_back(n);
            line.plies.push_back(ply);
            ply += move;
        }
        return line;
    }

    // The position and state just after `node`, replayed from the start.
    State replay_to(NodeId node) {
        std::vector<const MoveRecord*> path;
        for (NodeId n = node; n != GameRecord::root_node_id(); n = r_.node_parent(n))
            if (const MoveRecord* m = r_.node_move(n)) path.push_back(m);
        if (check_) (void)pos_.reset(r_.init_position_sfen());
        board_ = start_;
        State st;
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Color mover = board_.side;
            st.totals[mover] = saturating_add(st.totals[mover], (*it)->time_ms().value_or(0));
            if (check_) {
                [[maybe_unused]] bool ok = pos_.apply((*it)->move()).has_value();
                assert(ok);
            }
            board_.apply((*it)->move());
            st.previous = to_sq((*it)->move());
        }
        return st;
    }

    void flush_ki2() {
        if (!ki2_line_.empty()) append_line(out_, ki2_line_);
        ki2_line_.clear();
        ki2_count_ = 0;
        ki2_width_ = 0;
    }

    std::optional<Err> write_move(const MoveRecord& m, uint64_t ply, State& st, bool main, size_t index,
                                  bool alternatives) {
        Move move = m.move();
        Color mover = board_.side;
        Move32 full = Move32(0);
        if (check_) {
            full = pos_.position().move32_from_move(move);
            if (!is_valid_board_move(move) || !pos_.position().is_legal_move32(full)) {
                if (main) return Err(Kind::ILLEGAL_MOVE, index);
                return Err(Kind::BAD_MOVE, "illegal variation move at ply " + std::to_string(ply));
            }
        }
        if constexpr (KI2) {
            std::string text;
            append_ki2_move(text, pos_.position(), full);
            if (!ki2_line_.empty() && ki2_width_ <= 5) ki2_line_.append(12 - 2 * ki2_width_, ' ');
            ki2_line_ += text;
            ++ki2_count_;
            ki2_width_ = utf8_length(text);
            if (ki2_count_ > 5) flush_ki2();
            if (m.eval() || m.comment()) flush_ki2();
        } else {
            st.totals[mover] = saturating_add(st.totals[mover], m.time_ms().value_or(0));
            char line[KIF_MOVE_LINE_ROOM];
            char* end = put_kif_move_line(line, ply, board_.moving(move), move, st.previous, m.time_ms(),
                                          st.totals[mover], alternatives);
            out_.append(line, size_t(end - line));
        }
        if (auto eval = m.eval()) {
            out_ += "**評価値=";
            append_line(out_, std::to_string(eval->value));
        }
        if (auto c = m.comment()) append_comments(out_, *c);
        if (check_) pos_.apply_legal(full);
        board_.apply(move);
        st.previous = to_sq(move);
        return std::nullopt;
    }

    void write_terminal(const SpecialMoveRecord& t, uint64_t ply, const State& st) {
        Color mover = board_.side;
        // KI2 has no terminal line: its comments follow the closing sentence.
        if constexpr (KI2) {
            flush_ki2();
            append_line(out_, format_kif_summary(t, mover, ply - 1));
            if (t.comment) append_comments(out_, *t.comment);
        } else {
            uint32_t total = saturating_add(st.totals[mover], t.time_ms.value_or(0));
            append_kif_terminal_line(out_, ply, kif_terminal_word(t), t.time_ms, total);
            if (t.comment) append_comments(out_, *t.comment);
            append_line(out_, format_kif_summary(t, mover, ply - 1));
        }
    }

    std::optional<Err> write_line(const Line& line, State st, bool main) {
        size_t index = 0;
        for (size_t i = 0; i < line.nodes.size(); ++i) {
            NodeId n = line.nodes[i];
            if (const MoveRecord* m = r_.node_move(n)) {
                if (auto e = write_move(*m, line.plies[i], st, main, index++, r_.next_sibling(n) != NO_NODE)) return e;
            } else {
                write_terminal(*r_.node_terminal(n), line.plies[i], st);
            }
        }
        if constexpr (KI2) flush_ki2();
        return std::nullopt;
    }

    // The alternatives of every line, as Kifu for Windows orders them: for
    // each line from its last ply to its first, each alternative followed at
    // once by its own. Kept on an explicit stack, since variations may nest
    // as deep as a file makes them.
    std::optional<Err> write_variations(Line main) {
        struct Frame {
            Line line;
            size_t next;    // the line's nodes before this index remain
            size_t lowest;  // a variation's first node is its parent's alternative
            std::vector<NodeId> alternatives = {};
            size_t taken = 0;
            NodeId parent = NO_NODE;
            uint64_t ply = 0;
        };
        std::vector<Frame> stack;
        size_t main_size = main.nodes.size();
        stack.push_back({std::move(main), main_size, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.taken < f.alternatives.size()) {
                NodeId alt = f.alternatives[f.taken++];
                NodeId parent = f.parent;
                uint64_t ply = f.ply;
                out_ += "\n変化：";
                out_ += std::to_string(ply);
                out_ += "手\n";
                Line line = line_from(alt, ply);
                if (auto e = write_line(line, replay_to(parent), false)) return e;
                size_t size = line.nodes.size();
                stack.push_back({std::move(line), size, 1});
                continue;
            }
            if (f.next == f.lowest) {
                stack.pop_back();
                continue;
            }
            size_t idx = --f.next;
            NodeId node = f.line.nodes[idx];
            f.parent = r_.node_parent(node);
            f.ply = f.line.plies[idx];
            f.alternatives.clear();
            f.taken = 0;
            if (r_.first_child(f.parent) != node) continue;
            for (NodeId c : r_.children(f.parent))
                if (c != node) f.alternatives.push_back(c);
        }
        return std::nullopt;
    }

    const GameRecord& r_;
    // Whether each move is tested and played on a position; a record whose
    // moves were checked as it was built is written from the plain board.
    const bool check_;
    Replay pos_;
    PlainBoard start_, board_;
    std::string out_;
    std::string ki2_line_;
    size_t ki2_count_ = 0, ki2_width_ = 0;
};

}  // namespace

std::optional<KifError> write_kif(const GameRecord& record, std::string& out) {
    return KifFamilyWriter<KifErrorKind>(record).write(out);
}

std::optional<Ki2Error> write_ki2(const GameRecord& record, std::string& out) {
    return KifFamilyWriter<Ki2ErrorKind>(record).write(out);
}

}  // namespace zelkor

/*
 * Writes a record as JSON text while replaying it on a Position. Inside an entry the forks come
 * before the move, so when walk meets a move with alternatives it leaves the entry open, puts a
 * ForkPoint on a stack, writes the alternatives and then returns to finish the entry. Position,
 * last destination and times are set back to the saved state for each alternative. Text is
 * appended along the way, so an error leaves it half written, and export_jkf hands it over only on
 * success.
 */
#include "records/formats/jkf_writer.h"

#include <map>
#include <vector>

#include "board/position/position.h"
#include "common/text.h"
#include "common/unicode_upper.h"
#include "records/formats/csa_terminal.h"
#include "records/formats/jkf_tables.h"
#include "records/formats/json_text.h"
#include "records/formats/ki2_move.h"

namespace zelkor {

namespace {

// run reserves room for this many plies and finish_move reloads the position after as many, so
// both must use the same number.
constexpr size_t RELOAD_INTERVAL = 200;

// Files and ranks count from 0 here and from 1 in JKF; with nine of each, one digit is enough.
// File 6, rank 5 gives x 7, y 6.
void append_place(std::string& out, Square s) {
    out += "{\"x\":";
    out += char('1' + file_of(s));
    out += ",\"y\":";
    out += char('1' + rank_of(s));
    out += '}';
}

// Fractions of a second are cut off, and hours appear from one hour on: 65900 gives m 1, s 5, and
// 3725000 gives h 1, m 2, s 5.
void append_duration(std::string& out, uint32_t ms) {
    uint32_t seconds = ms / 1000;
    out += '{';
    if (ms >= 3600000) {
        out += "\"h\":";
        append_json_number(out, ms / 3600000);
        out += ',';
    }
    out += "\"m\":";
    append_json_number(out, seconds % 3600 / 60);
    out += ",\"s\":";
    append_json_number(out, seconds % 60);
    out += '}';
}

// "comments":[...] when the text has a line that is not blank.
void append_comments(std::string& out, std::optional<std::string_view> text, bool& first) {
    if (!text) return;
    std::string_view rest = *text, line;
    bool any = false;
    while (next_line(rest, line)) {
        std::string_view piece = trim_unicode_space(line);
        if (piece.empty()) continue;
        // The key waits for the first line with text, so blank text writes nothing and leaves
        // first as it was for the next member.
        if (!any) append_json_key(out, "comments", first), out += '[';
        else out += ',';
        any = true;
        append_json_string(out, piece);
    }
    if (any) out += ']';
}

void append_header(std::string& out, const GameRecordMetadata& m) {
    // Values with a flag: numbers are written bare.
    std::map<std::string, std::pair<std::string, bool>> header;
    // emplace keeps the value that came first, so a metadata field wins over an attribute with the
    // same key. The map also sorts the keys by their bytes.
    auto put = [&](std::string_view key, const std::optional<std::string>& v) {
        if (v) header.emplace(key, std::pair(*v, false));
    };
    put("先手", m.black_player);
    put("後手", m.white_player);
    put("棋戦", m.event);
    put("場所", m.site);
    put("開始日時", m.start_date);
    put("終了日時", m.end_date);
    if (m.time_control && !(*m.time_control == TimeControl{})) put("持ち時間", m.time_control->to_kif());
    if (m.black_time_control) put("先手持ち時間", m.black_time_control->to_spec());
    if (m.white_time_control) put("後手持ち時間", m.white_time_control->to_spec());
    if (m.max_moves) header.emplace("最大手数", std::pair(std::to_string(*m.max_moves), true));
    put("持将棋", m.impasse_rule);
    for (const auto& [key, value] : m.attributes) header.emplace(key, std::pair(value, false));
    if (header.empty()) return;
    out += "\"header\":{";
    bool first = true;
    for (const auto& [key, value] : header) {
        append_json_key(out, key, first);
        if (value.second) out += value.first;
        else append_json_string(out, value.first);
    }
    out += "},";
}

// A preset is recognised by its exact SFEN text, move number included. The same position spelled
// another way is written square by square as OTHER.
void append_initial(std::string& out, std::string_view sfen, const Position& pos) {
    out += "\"initial\":{";
    for (const JkfPreset& p : JKF_PRESETS)
        if (p.sfen == sfen) {
            out += "\"preset\":";
            append_json_string(out, p.name);
            out += "},";
            return;
        }
    out += "\"data\":{\"board\":[";
    // Files are the outer arrays and ranks the inner ones, as read_board expects. An empty square
    // still takes its place in the array.
    for (int f = FILE_1; f <= FILE_9; ++f) {
        out += f == FILE_1 ? "[" : ",[";
        for (int r = RANK_A; r <= RANK_I; ++r) {
            if (r != RANK_A) out += ',';
            Piece p = pos.piece_on(make_square(f, r));
            if (p == NO_PIECE) {
                out += "{}";
                continue;
            }
            out += color_of(p) == BLACK ? "{\"color\":0,\"kind\":" : "{\"color\":1,\"kind\":";
            append_json_string(out, JKF_PIECE_NAMES[type_of(p)]);
            out += '}';
        }
        out += ']';
    }
    out += "],\"color\":";
    out += pos.side_to_move() == BLACK ? '0' : '1';
    out += ",\"hands\":[";
    // The pieces stand in the order of their names, as members are written in key order. Counts of
    // zero are written too.
    constexpr PieceType ORDER[7] = {PAWN, SILVER, ROOK, BISHOP, KNIGHT, GOLD, LANCE};  // FU GI HI KA KE KI KY
    for (Color c : {BLACK, WHITE}) {
        out += c == BLACK ? "{" : ",{";
        bool first = true;
        for (PieceType pt : ORDER) {
            append_json_key(out, JKF_PIECE_NAMES[pt], first);
            append_json_number(out, pos.hand(c).count(pt));
        }
        out += '}';
    }
    out += "]},\"preset\":\"OTHER\"},";
}

// Where a line stands: what the next move is replayed against.
struct LineState {
    // No destination equals SQ_NONE, so the first move of the game is not marked "same".
    Square prev_to = SQ_NONE;
    uint32_t total[COLOR_NB] = {0, 0};
    size_t since_reload = 0;
};

// A position and the line state before a move with alternatives, to start
// each alternative from.
struct ForkPoint {
    NodeId node;        // the move whose entry holds the forks
    NodeId next_fork;   // the alternative to write next
    PositionState position;
    LineState line;
    bool main_line;
    size_t index;       // the main-line index of node
};

// pos_ stands before the entry being written until finish_move plays the move. The record and the
// text are held by reference and must outlive the writer.
class JkfWriter {
public:
    JkfWriter(const GameRecord& record, std::string& out) : r_(record), out_(out) {}

    std::optional<JkfError> run() {
        if (auto e = pos_.set_sfen(r_.init_position_sfen())) return JkfError(JkfErrorKind::SFEN, nested(*e));
        pos_.reserve_plies(RELOAD_INTERVAL);
        out_ += '{';
        append_header(out_, r_.metadata);
        append_initial(out_, r_.init_position_sfen(), pos_);
        // The opening entry holds the game's comment or stays empty, and the reader takes its
        // moves from the entry after it.
        out_ += "\"moves\":[{";
        bool first = true;
        append_comments(out_, r_.metadata.comment, first);
        out_ += '}';
        if (auto e = walk()) return e;
        out_ += "]}";
        return std::nullopt;
    }

private:
    // Writes the main line and, depth first, every alternative, without
    // recursion: the open forks wait on a stack of their own.
    std::optional<JkfError> walk() {
        NodeId node = r_.first_child(GameRecord::root_node_id());
        bool main_line = true;
        // The index runs on in alternatives too, but errors report it for the main line alone;
        // returning to a fork point restores it.
        size_t index = 0;
        LineState line;
        while (true) {
            // Continue the current line from `node` until it ends or opens forks.
            bool forked = false;
            while (node != NO_NODE && !forked) {
                if (const SpecialMoveRecord* t = r_.node_terminal(node)) {
                    if (r_.first_child(node) != NO_NODE) {
                        // A terminal in mid-line ends nothing: its moves go on.
                        node = r_.first_child(node);
                        continue;
                    }
                    bool first = open_entry();
                    append_comments(out_, t->comment, first);
                    if ((forked = has_alternatives(node))) {
                        open_forks(node, line, main_line, index, first);
                        break;
                    }
                    append_terminal_rest(*t, first);
                    out_ += '}';
                    node = NO_NODE;
                    break;
                }
                const MoveRecord* mr = r_.node_move(node);
                if (!mr)
                    return JkfError(JkfErrorKind::INVALID_MOVE,
                                    main_line ? "main line node missing move" : "variation node missing move");
                // The full move is made from the stored one with the help of the position, so pos_
                // must stand just before it.
                Move32 m = pos_.move32_from_move(mr->move());
                if (!pos_.is_legal_move32(m)) {
                    if (main_line) return JkfError(JkfErrorKind::ILLEGAL_MOVE, index);
                    return JkfError(JkfErrorKind::INVALID_MOVE, "illegal variation move");
                }
                bool first = open_entry();
                append_comments(out_, mr->comment(), first);
                // This test comes before the move is played, so open_forks saves the position that
                // the alternatives start from.
                if ((forked = has_alternatives(node))) {
                    open_forks(node, line, main_line, index, first);
                    break;
                }
                finish_move(*mr, m, line, first);
                node = r_.first_child(node);
                ++index;
            }
            // pos_ still stands before the forked move, so the first alternative starts without a
            // reload; later ones load the saved position below.
            if (forked) {
                ForkPoint& f = forks_.back();
                node = start_fork_line(f);
                main_line = false;
                line = f.line;
                continue;
            }
            // The line ended: go back to the innermost open fork.
            if (forks_.empty()) return std::nullopt;
            out_ += ']';
            ForkPoint& f = forks_.back();
            (void)pos_.set_position_state(f.position);  // it stood loaded before
            line = f.line;
            if (f.next_fork != NO_NODE) {
                out_ += ',';
                node = start_fork_line(f);
                continue;
            }
            // Every alternative written: finish the entry that holds them and
            // go on with its own line.
            out_ += ']';
            // f refers into the stack, so its values are copied out before pop_back. The entry
            // already holds its forks, hence first is false for the members that follow.
            node = f.node;
            main_line = f.main_line;
            index = f.index;
            forks_.pop_back();
            bool first = false;
            if (const SpecialMoveRecord* t = r_.node_terminal(node)) {
                append_terminal_rest(*t, first);
                out_ += '}';
                node = NO_NODE;
                continue;
            }
            // Legality was tested before the forks were opened, and pos_ is back in that same
            // position.
            const MoveRecord& mr = *r_.node_move(node);
            finish_move(mr, pos_.move32_from_move(mr.move()), line, first);
            node = r_.first_child(node);
            ++index;
        }
    }

    // "{" for a new entry, after a "," unless it starts its line; gives the
    // entry's first-member flag.
    bool open_entry() {
        if (!line_start_) out_ += ',';
        line_start_ = false;
        out_ += '{';
        return true;
    }

    // next_fork moves on at once, so when this line ends the fork point already names the next
    // alternative, or NO_NODE after the last.
    NodeId start_fork_line(ForkPoint& f) {
        NodeId node = f.next_fork;
        f.next_fork = next_sibling(node);
        out_ += '[';
        line_start_ = true;
        return node;
    }

    // Forks belong to the entry of the first child. Of the children A, B and C, A lists B and C;
    // if B answered true as well, C would be written twice.
    bool has_alternatives(NodeId node) const {
        NodeId parent = r_.node_parent(node);
        return r_.first_child(parent) == node && next_sibling(node) != NO_NODE;
    }

    NodeId next_sibling(NodeId node) const {
        auto children = r_.children(r_.node_parent(node));
        for (auto it = children.begin(); it != children.end(); ++it)
            if (*it == node) return ++it == children.end() ? NO_NODE : *it;
        return NO_NODE;
    }

    void open_forks(NodeId node, const LineState& line, bool main_line, size_t index, bool& first) {
        append_json_key(out_, "forks", first);
        out_ += '[';
        forks_.push_back({node, next_sibling(node), pos_.position_state(), line, main_line, index});
    }

    void append_terminal_rest(const SpecialMoveRecord& t, bool& first) {
        append_json_key(out_, "special", first);
        // substr drops the leading "%". The string it views is a temporary that lives until the
        // end of the statement.
        if (t.kind == SpecialMoveKind::UNKNOWN) append_json_string(out_, unicode_upper(t.unknown_name));
        else append_json_string(out_, std::string_view(special_marker(t)).substr(1));
        if (t.time_ms) {
            append_json_key(out_, "time", first);
            out_ += "{\"now\":";
            append_duration(out_, *t.time_ms);
            out_ += '}';
        }
    }

    // The specials are the CSA markers without their "%"; a special read
    // from JKF keeps its own name when that still says the same.
    std::string special_marker(const SpecialMoveRecord& t) const {
        if (!t.raw || t.raw->starts_with('%')) return csa_terminal_marker(t, pos_.side_to_move());
        // A raw name without "%" is a JKF special: TORYO is passed on as %TORYO, in a copy because
        // the record is const.
        SpecialMoveRecord as_csa = t;
        as_csa.raw = "%" + *t.raw;
        return csa_terminal_marker(as_csa, pos_.side_to_move());
    }

    // The "move" and "time" members of a move's entry, and the move applied.
    void finish_move(const MoveRecord& mr, Move32 m, LineState& line, bool& first) {
        Color us = pos_.side_to_move();
        Square to = to_sq(m);
        append_json_key(out_, "move", first);
        out_ += '{';
        // The position is read before the move is played, while the captured piece is still on its
        // square. It is named by its base type, so taking a TO writes FU.
        Piece captured = pos_.piece_on(to);
        if (captured != NO_PIECE) {
            out_ += "\"capture\":";
            append_json_string(out_, JKF_PIECE_NAMES[base_type(type_of(captured))]);
            out_ += ',';
        }
        out_ += us == BLACK ? "\"color\":0," : "\"color\":1,";
        PieceType moving = is_drop(m) ? drop_type(m) : type_of(pos_.piece_on(from_sq(m)));
        if (!is_drop(m)) {
            out_ += "\"from\":";
            append_place(out_, from_sq(m));
            out_ += ',';
        }
        out_ += "\"piece\":";
        append_json_string(out_, JKF_PIECE_NAMES[moving]);
        // The member is true for a promotion, false where the piece could have promoted but did
        // not, and absent where there was no choice. A black silver going from 3c to 4d writes
        // false because it starts in the zone; a gold writes nothing.
        if (is_promotion(m)) {
            out_ += ",\"promote\":true";
        } else if (!is_drop(m) && is_promotable(moving) &&
                   (in_zone(from_sq(m), us) || in_zone(to, us))) {
            out_ += ",\"promote\":false";
        }
        append_relative(m, us, moving);
        // An alternative gets the line state from before the fork, so its first move is compared
        // with the move that really precedes it.
        if (to == line.prev_to) out_ += ",\"same\":true";
        out_ += ",\"to\":";
        append_place(out_, to);
        out_ += "},\"time\":{\"now\":";
        uint32_t now = mr.time_ms().value_or(0);
        uint32_t& total = line.total[us];
        // An unsigned sum that wraps is smaller than the old total, and the total then stays at
        // the maximum: 4294967000 plus 1000 would wrap to 704.
        total = total + now < total ? UINT32_MAX : total + now;
        append_duration(out_, now);
        out_ += ",\"total\":";
        append_duration(out_, total);
        out_ += "}}";

        pos_.apply_move32(m);
        line.prev_to = to;
        if (++line.since_reload == RELOAD_INTERVAL) {
            line.since_reload = 0;
            (void)pos_.set_position_state(pos_.position_state());  // a position's own state always loads
        }
    }

    // The zone is the three ranks farthest from the side: a to c for black, g to i for white.
    static bool in_zone(Square s, Color c) { return c == BLACK ? rank_of(s) <= RANK_C : rank_of(s) >= RANK_G; }

    // The relative words of the move's KI2 text as codes; a drop is always "H".
    void append_relative(Move32 m, Color us, PieceType moving) {
        if (is_drop(m)) {
            out_ += ",\"relative\":\"H\"";
            return;
        }
        // Relative words appear only when another piece of the kind could go there.
        if (!ki2_candidates(pos_, us, moving, to_sq(m)).more_than_one()) return;
        std::string codes = jkf_relative_codes(pos_, m);
        if (codes.empty()) return;
        out_ += ",\"relative\":";
        append_json_string(out_, codes);
    }

    const GameRecord& r_;
    std::string& out_;
    Position pos_;
    std::vector<ForkPoint> forks_;
    bool line_start_ = false;  // the main line starts with its opening entry
};

}  // namespace

// The text is built apart and moved over at the end, so out keeps its old content when the writer
// fails.
std::optional<JkfError> export_jkf(const GameRecord& record, std::string& out) {
    std::string text;
    text.reserve(256 + record.node_count() * 110);
    if (auto e = JkfWriter(record, text).run()) return e;
    out = std::move(text);
    return std::nullopt;
}

}  // namespace zelkor

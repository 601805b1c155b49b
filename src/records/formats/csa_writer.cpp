/*
 * Writes a record as CSA text by replaying its main line on a board. The version line, header and
 * start position come first, then each move with its time, evaluation and comments, and last the
 * terminal. The board supplies the sign of each move and, after the last one, the side to move
 * that the terminal marker depends on. Everything is collected in a local string and handed over
 * only on success.
 */
#include "records/formats/csa_writer.h"

#include "common/text.h"
#include "records/formats/csa_move.h"
#include "records/formats/csa_position.h"
#include "records/formats/csa_terminal.h"
#include "records/formats/csa_time.h"

namespace zelkor {

namespace {

// Also the number of plies reserved before the replay, so keep the two uses together: no more than
// this many moves are applied between reloads.
constexpr size_t RELOAD_INTERVAL = 200;

// A header value stays on its line: a line break inside it would start a
// statement of its own ("A\n%TORYO" would end the game).
void append_value(std::string& out, std::string_view value) {
    // Only the part appended from here on is cleaned; the line breaks already in the output end
    // earlier statements and must stay.
    size_t at = out.size();
    out += value;
    if (value.find('\n') == std::string_view::npos && value.find('\r') == std::string_view::npos) return;
    for (char* p = out.data() + at; p != out.data() + out.size(); ++p)
        if (*p == '\n' || *p == '\r') *p = ' ';
}

void append_entry(std::string& out, std::string_view head, std::string_view value) {
    out += head;
    append_value(out, value);
    out += '\n';
}

// Comment lines that read back as the same text. A move comment is written
// after "'*", whose star the reader drops; a text that itself starts with
// "*" goes after "' " instead, so that it is not taken for an evaluation.
// Header comments are written after "'" alone unless the text could be
// taken for a star or an encoding line.
void append_comment_lines(std::string& out, std::string_view text, bool header) {
    std::string_view rest = text, line;
    while (next_line(rest, line)) {
        std::string_view piece = trim_unicode_space(line);
        // Blank lines are dropped, so "a", an empty line and "b" as a move comment give just "'*a"
        // and "'*b".
        if (piece.empty()) continue;
        if (piece.starts_with('*')) out += "' ";
        else if (header && !piece.starts_with("CSA encoding=")) out += '\'';
        else out += "'*";
        out += piece;
        out += '\n';
    }
}

void append_evaluation(std::string& out, const MoveRecord& m) {
    std::optional<EngineScore> eval = m.eval();
    if (!eval) return;
    out += "'** ";
    out += std::to_string(eval->value);
    std::optional<MoveEngineExtraView> pv = m.engine_extra("pv");
    // The line of play is added only when it is stored as text and is not blank; any other stored
    // type leaves the score alone on the line.
    if (auto* s = pv ? std::get_if<std::string_view>(&*pv) : nullptr; s && !trim_unicode_space(*s).empty()) {
        out += ' ';
        append_value(out, trim_unicode_space(*s));
    }
    out += '\n';
}

void append_header(std::string& out, const GameRecordMetadata& m) {
    if (m.comment) append_comment_lines(out, *m.comment, true);
    if (m.black_player) append_entry(out, "N+", *m.black_player);
    if (m.white_player) append_entry(out, "N-", *m.white_player);
    if (m.event) append_entry(out, "$EVENT:", *m.event);
    if (m.site) append_entry(out, "$SITE:", *m.site);
    if (m.start_date) append_entry(out, "$START_TIME:", *m.start_date);
    if (m.end_date) append_entry(out, "$END_TIME:", *m.end_date);
    std::string_view time_key;
    if (m.time_control) {
        std::string line = m.time_control->to_csa();
        // Remembers which key the time control used, so that only the attribute of that name is
        // skipped below; an attribute with the other key is still written.
        time_key = line.starts_with("$TIME:") ? "TIME" : "TIME_LIMIT";
        out += line;
        out += '\n';
    }
    if (m.black_time_control) append_entry(out, "$TIME+:", m.black_time_control->to_spec());
    if (m.white_time_control) append_entry(out, "$TIME-:", m.white_time_control->to_spec());
    if (m.max_moves) append_entry(out, "$MAX_MOVES:", std::to_string(*m.max_moves));
    if (m.impasse_rule) append_entry(out, "$JISHOGI:", *m.impasse_rule);
    for (const auto& [key, value] : m.attributes) {
        // A typed field wins over an attribute of the same key, which would otherwise repeat the
        // statement. With no typed event, for example, an "EVENT" attribute is written as usual.
        bool written = (key == "EVENT" && m.event) || (key == "SITE" && m.site) ||
                       (key == "START_TIME" && m.start_date) || (key == "END_TIME" && m.end_date) ||
                       (m.time_control && key == time_key) || (key == "TIME+" && m.black_time_control) ||
                       (key == "TIME-" && m.white_time_control) || (key == "MAX_MOVES" && m.max_moves) ||
                       (key == "JISHOGI" && m.impasse_rule);
        if (written) continue;
        out += '$';
        append_value(out, key);
        out += ':';
        append_value(out, value);
        out += '\n';
    }
}

bool has_fraction(std::optional<uint32_t> ms) { return ms && *ms % 1000; }

}  // namespace

std::optional<CsaError> write_csa(const GameRecord& record, std::string& text) {
    Position pos;
    if (auto e = pos.set_sfen(record.init_position_sfen())) return CsaError(CsaErrorKind::SFEN, nested(*e));
    std::vector<NodeId> line = record.main_line_ids();
    const SpecialMoveRecord* terminal = record.main_terminal();

    // Times with a fraction of a second need the notation of version 3.0.
    bool fractions = terminal && has_fraction(terminal->time_ms);
    // The whole line is scanned in advance because the version is the first line of output; a
    // single time such as 12500 ms anywhere selects "V3.0".
    for (NodeId id : line) fractions = fractions || has_fraction(record.node_move(id)->time_ms());

    std::string out;
    out.reserve(64 + line.size() * 24);
    out += fractions ? "V3.0\n" : "V2.2\n";
    append_header(out, record.metadata);
    std::string_view handicap = csa_handicap_lines(record.init_position_sfen());
    if (!handicap.empty()) out += handicap;
    else append_csa_position_lines(out, pos);

    pos.reserve_plies(RELOAD_INTERVAL);
    size_t since_reload = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        const MoveRecord& mr = *record.node_move(line[i]);
        // The move is resolved against the position before it is played, so the conversion, the
        // legality check and the sign below must all come before apply_move32.
        Move32 m = pos.move32_from_move(mr.move());
        // The error carries the zero-based index of the move in the main line.
        if (!pos.is_legal_move32(m)) return CsaError(CsaErrorKind::WRITE_ILLEGAL_MOVE, i);
        auto token = move32_to_csa(m);
        if (!token) return CsaError(CsaErrorKind::WRITE_INVALID_MOVE, i);
        out += pos.side_to_move() == BLACK ? '+' : '-';
        out += token->view();
        out += '\n';
        if (auto ms = mr.time_ms()) {
            append_csa_time(out, *ms);
            out += '\n';
        }
        append_evaluation(out, mr);
        if (auto c = mr.comment()) append_comment_lines(out, *c, false);
        pos.apply_move32(m);
        // A line of 450 moves reloads after moves 200 and 400; the side to move carries over in
        // the SFEN, so the signs continue correctly.
        if (++since_reload == RELOAD_INTERVAL) {
            since_reload = 0;
            (void)pos.set_sfen(pos.sfen());  // a position's own SFEN always loads
        }
    }
    if (terminal) {
        // The board now stands after the last move, or at the start position if there were none,
        // which gives the side the marker is relative to.
        out += csa_terminal_marker(*terminal, pos.side_to_move());
        out += '\n';
        if (terminal->time_ms) {
            append_csa_time(out, *terminal->time_ms);
            out += '\n';
        }
        // The marker was chosen with this comment in mind, since a "%KACHI" can read as a foul
        // because of it, so the two must be written together.
        if (terminal->comment) append_comment_lines(out, *terminal->comment, false);
    }
    // The caller's string is first touched here, after every return that reports an error.
    text = std::move(out);
    return std::nullopt;
}

std::string position_to_csa(const Position& pos) {
    std::string out;
    out.reserve(12 * 32);
    append_csa_position_lines(out, pos);
    // Drops the line end that closes the last position line; this relies on the appended text
    // being non-empty and ending in a line break.
    out.pop_back();
    return out;
}

}  // namespace zelkor

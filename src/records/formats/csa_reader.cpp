#include "records/formats/csa_reader.h"

#include <cstring>
#include <vector>

#include "board/position/position.h"
#include "common/number.h"
#include "common/text.h"
#include "records/formats/csa_move.h"
#include "records/formats/csa_position.h"
#include "records/formats/csa_terminal.h"
#include "records/formats/csa_time.h"

namespace zelkor {

namespace {

// The replay position is reloaded from its own state this often, so that
// its history stays short on long games.
constexpr size_t RELOAD_INTERVAL = 200;

// Engine evaluations ride in comments: "'**評価値=120" (KIF style) and the
// servers' "'** 120 +7776FU -3334FU" (score, then the expected line).
constexpr std::string_view EVAL_PREFIX = "'**評価値=";
constexpr std::string_view SERVER_EVAL_PREFIX = "'**";
// The variation the server expected is kept as this engine extra.
constexpr std::string_view PV_EXTRA = "pv";

// A comment statement's text: without the quote and one "*", trimmed.
std::string_view comment_text(std::string_view st) {
    st.remove_prefix(1);
    if (st.starts_with('*')) st.remove_prefix(1);
    return trim_unicode_space(st);
}

void append_line(std::optional<std::string>& text, std::string_view line) {
    if (text) {
        *text += '\n';
        *text += line;
    } else {
        text.emplace(line);
    }
}

class CsaReader {
public:
    explicit CsaReader(std::string_view text) : text_(text) {}

    std::optional<CsaError> run(std::optional<GameRecord>& out) {
        std::string_view rest = text_;
        uint32_t line_no = 0;
        std::string_view line;
        // Lines end at LF, CR LF or a lone CR, as a file read as text has
        // them; so no value read can hold a line break. Text without a CR
        // (all text read from files) takes the quicker split at LF.
        const bool any_cr = text_.find('\r') != std::string_view::npos;
        while (section_ != Section::DONE && !rest.empty()) {
            if (any_cr) {
                next_line(rest, line);
            } else {
                size_t end = rest.find('\n');
                line = rest.substr(0, end);
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            }
            if (++line_no == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            if (auto e = read_line(line, line_no)) return e;
        }
        if (section_ == Section::HEADER)
            if (auto e = begin_moves()) return e;
        attach_notes();
        if (terminal_marker_) {
            terminal_ = csa_terminal(*terminal_marker_, terminal_side_, terminal_comment_);
            terminal_->comment = std::move(terminal_comment_);
            terminal_->time_ms = terminal_time_;
        }
        auto record = GameRecord::from_main_line(std::move(start_sfen_), std::move(moves_), std::move(terminal_));
        metadata_.comment = std::move(header_comment_);
        record->metadata = std::move(metadata_);
        out = std::move(record);
        return std::nullopt;
    }

private:
    enum class Section : uint8_t { HEADER, MOVES, TERMINAL, DONE };

    std::optional<CsaError> read_line(std::string_view line, uint32_t line_no) {
        // Header values and comments are whole lines; elsewhere "," also
        // separates statements ("+7776FU,T12").
        if (!line.empty() && (line[0] == '$' || line[0] == '\'' || line[0] == 'N'))
            return read_statement(trim_unicode_space(line), line_no);
        while (true) {
            size_t comma = line.find(',');
            std::string_view st = trim_unicode_space(line.substr(0, comma));
            if (!st.empty())
                if (auto e = read_statement(st, line_no)) return e;
            if (comma == std::string_view::npos) return std::nullopt;
            line.remove_prefix(comma + 1);
        }
    }

    std::optional<CsaError> read_statement(std::string_view st, uint32_t line_no) {
        if (st.empty()) return std::nullopt;
        switch (section_) {
        case Section::HEADER: return read_header(st, line_no);
        case Section::MOVES: return read_move_section(st, line_no);
        case Section::TERMINAL: read_after_terminal(st); return std::nullopt;
        case Section::DONE: return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<CsaError> read_header(std::string_view st, uint32_t line_no) {
        switch (st[0]) {
        case '$': read_header_entry(st); return std::nullopt;
        case '\'':
            if (!st.starts_with("'CSA encoding=")) {
                std::string_view c = comment_text(st);
                if (!c.empty()) append_line(header_comment_, c);
            }
            return std::nullopt;
        case 'N':
            if (st.starts_with("N+")) metadata_.black_player = std::string(trim_unicode_space(st.substr(2)));
            if (st.starts_with("N-")) metadata_.white_player = std::string(trim_unicode_space(st.substr(2)));
            return std::nullopt;
        case 'P': p_statements_.push_back({st, line_no}); return std::nullopt;
        case '+':
        case '-':
            if (st.size() < 7) {
                side_ = st[0] == '+' ? BLACK : WHITE;
                return std::nullopt;
            }
            break;
        case '%': break;
        default: return std::nullopt;
        }
        if (auto e = begin_moves()) return e;
        return read_move_section(st, line_no);
    }

    void read_header_entry(std::string_view st) {
        size_t colon = st.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view key = trim_unicode_space(st.substr(1, colon - 1));
        std::string_view value = trim_unicode_space(st.substr(colon + 1));
        GameRecordMetadata& m = metadata_;
        if (key == "EVENT") m.event = std::string(value);
        else if (key == "SITE") m.site = std::string(value);
        else if (key == "START_TIME") m.start_date = std::string(value);
        else if (key == "END_TIME") m.end_date = std::string(value);
        else if (key == "JISHOGI") m.impasse_rule = std::string(value);
        else if (key == "TIME" || key == "TIME_LIMIT") set_time_control(m.time_control, {"TIME", "TIME_LIMIT"}, key, value);
        else if (key == "TIME+") set_time_control(m.black_time_control, {"TIME+", "TIME+"}, key, value);
        else if (key == "TIME-") set_time_control(m.white_time_control, {"TIME-", "TIME-"}, key, value);
        else if (key == "MAX_MOVES") set_max_moves(value);
        else m.attributes.insert_or_assign(std::string(key), std::string(value));
    }

    // A value that reads as no time control clears the field and is kept as
    // an attribute under its key, so that nothing of it is lost.
    void set_time_control(std::optional<TimeControl>& field, std::array<std::string_view, 2> keys,
                          std::string_view key, std::string_view value) {
        field = TimeControl::from_spec(value);
        if (!field) field = parse_csa_time_limit_v22(value);
        if (!field) field = parse_kif_time_limit(value);  // "4時間", as some exports write it
        for (std::string_view k : keys)
            if (auto it = metadata_.attributes.find(k); it != metadata_.attributes.end()) metadata_.attributes.erase(it);
        if (!field) metadata_.attributes.insert_or_assign(std::string(key), std::string(value));
    }

    void set_max_moves(std::string_view value) {
        uint32_t n;
        if (auto it = metadata_.attributes.find("MAX_MOVES"); it != metadata_.attributes.end()) metadata_.attributes.erase(it);
        if (!parse_int_kind(value, n)) {
            metadata_.max_moves = n;
        } else {
            metadata_.max_moves.reset();
            metadata_.attributes.insert_or_assign("MAX_MOVES", std::string(value));
        }
    }

    std::optional<CsaError> begin_moves() {
        section_ = Section::MOVES;
        if (auto e = csa_start_sfen(p_statements_, side_, start_sfen_)) return e;
        if (auto e = pos_.set_sfen(start_sfen_)) return CsaError(CsaErrorKind::SFEN, nested(*e));
        pos_.reserve_plies(RELOAD_INTERVAL);
        moves_.reserve(std::min<size_t>(text_.size() / 16 + 1, 1024));
        return std::nullopt;
    }

    std::optional<CsaError> read_move_section(std::string_view st, uint32_t line_no) {
        switch (st[0]) {
        case '+':
        case '-': return read_move(st, line_no);
        case '%':
            section_ = Section::TERMINAL;
            terminal_marker_ = st;
            terminal_side_ = pos_.side_to_move();
            return std::nullopt;
        case 'T':
            if (auto ms = parse_csa_time_token(st); ms && !moves_.empty()) moves_.back().set_time_ms(*ms);
            return std::nullopt;
        case '\'':
            if (moves_.empty()) return std::nullopt;
            if (st.starts_with(SERVER_EVAL_PREFIX) && read_evaluation(st)) return std::nullopt;
            if (std::string_view c = comment_text(st); !c.empty()) append_line(notes_.comment, c);
            return std::nullopt;
        case '$':
            // A header entry written after the moves ("$END_TIME") still
            // belongs to the header.
            read_header_entry(st);
            return std::nullopt;
        default: return CsaError(CsaErrorKind::LINE, line_no, st);
        }
    }

    // Whether the statement was an evaluation; it then sets the last move's.
    bool read_evaluation(std::string_view st) {
        int32_t score;
        if (st.starts_with(EVAL_PREFIX)) {
            if (parse_int_kind(st.substr(EVAL_PREFIX.size()), score)) return true;  // a bad number is ignored
        } else {
            std::string_view rest = st.substr(SERVER_EVAL_PREFIX.size()), token;
            if (!rest.starts_with(' ')) return false;
            // The single spaces a server writes are stepped over here, so
            // that the trims below take their quick path.
            rest.remove_prefix(1);
            if (!next_field(rest, token) || parse_int_kind(token, score)) return false;
            if (rest.starts_with(' ')) rest.remove_prefix(1);
            // The server's line replaces the expected variation, or drops it when it names none.
            notes_.pv = trim_unicode_space(rest);
        }
        notes_.eval = EngineScore::saturated(score);
        return true;
    }

    // Gives the last move the comment and engine information its statements
    // gathered, straight from views of the text.
    void attach_notes() {
        if (moves_.empty()) return;
        if (notes_.eval || notes_.comment) {
            std::pair<std::string_view, MoveEngineExtraView> pv(PV_EXTRA, notes_.pv);
            MoveEngineInfoView info{.eval = notes_.eval};
            if (!notes_.pv.empty()) info.extras = {&pv, 1};
            moves_.back().set_notes(notes_.comment, notes_.eval ? &info : nullptr);
        }
        notes_ = {};
    }

    std::optional<CsaError> read_move(std::string_view st, uint32_t line_no) {
        if (st.size() <= 6) return CsaError(CsaErrorKind::MOVE_LINE, line_no, st);
        size_t index = moves_.size();
        Color sign = st[0] == '+' ? BLACK : WHITE;
        if (sign != pos_.side_to_move()) return CsaError(CsaErrorKind::WRONG_SIDE, line_no, index, st);
        Move32 m = move_from_csa(pos_, st.substr(0, 7));
        if (!m || !pos_.apply_if_legal(m)) return CsaError(CsaErrorKind::ILLEGAL_MOVE, line_no, index, st);
        attach_notes();
        moves_.emplace_back(move16(m));
        if (++since_reload_ == RELOAD_INTERVAL) {
            since_reload_ = 0;
            (void)pos_.set_position_state(pos_.position_state());  // a position's own state always loads
        }
        return std::nullopt;
    }

    void read_after_terminal(std::string_view st) {
        if (st[0] == '\'') {
            if (std::string_view c = comment_text(st); !c.empty()) append_line(terminal_comment_, c);
        } else if (st[0] == 'T') {
            if (auto ms = parse_csa_time_token(st)) terminal_time_ = ms;
        } else if (st != *terminal_marker_) {
            // A server may write the marker twice; anything else ends the game.
            section_ = Section::DONE;
        }
    }

    std::string_view text_;
    Section section_ = Section::HEADER;
    GameRecordMetadata metadata_;
    std::optional<std::string> header_comment_;
    std::vector<CsaStatement> p_statements_;
    Color side_ = BLACK;
    std::string start_sfen_;
    Position pos_;
    size_t since_reload_ = 0;
    std::vector<MoveRecord> moves_;
    // What was said so far about the last move.
    struct Notes {
        std::optional<std::string> comment;
        std::optional<EngineScore> eval;
        std::string_view pv;  // the expected variation, a view of the text
    } notes_;
    std::optional<std::string_view> terminal_marker_;
    Color terminal_side_ = BLACK;
    std::optional<std::string> terminal_comment_;
    std::optional<uint32_t> terminal_time_;
    std::optional<SpecialMoveRecord> terminal_;
};

}  // namespace

std::optional<CsaError> parse_csa_str(std::string_view text, std::optional<GameRecord>& out) {
    return CsaReader(text).run(out);
}

}  // namespace zelkor

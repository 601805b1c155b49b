/*
 * Turns a parsed JSON tree into a GameRecord by replaying its moves on a Position. The header and
 * the start position come first, since the replay needs the start SFEN; read_line then walks the
 * main line. An entry with forks leads to read_forks, which calls read_line again for the
 * alternatives from the position before that entry. Nodes go straight into the record behind
 * record_, while path_ follows the place being read so that an error can name it. The caller's
 * record is set after the last step has succeeded.
 */
#include "records/formats/jkf_reader.h"

#include <vector>

#include "board/position/position.h"
#include "common/number.h"
#include "records/formats/board_map.h"
#include "records/formats/csa_terminal.h"
#include "records/formats/jkf_tables.h"

namespace zelkor {

namespace {

// Moves a line replays before its position is loaded again from its own state. read_line counts
// them per call, so a fork starts from zero.
constexpr size_t RELOAD_INTERVAL = 200;

using Result = std::optional<JkfError>;

// A member that is there and not null.
const JsonValue* member(const JsonValue& v, std::string_view key) {
    const JsonValue* m = v.find(key);
    return m && !m->is_null() ? m : nullptr;
}

// Holds the state of one read. A step returns an error or nullopt and its caller passes an error
// up at once, so the first problem met is the one reported.
class JkfReader {
public:
    Result run(const JsonValue& doc, std::optional<GameRecord>& out) {
        if (!doc.as_object()) return fail("a JKF document is an object");
        GameRecordMetadata metadata;
        if (const JsonValue* h = member(doc, "header"))
            if (auto e = read_header(*h, metadata)) return e;
        std::string sfen;
        if (auto e = read_initial(member(doc, "initial"), sfen)) return e;
        auto record = *GameRecord::from_main_line(sfen, {}, std::nullopt);
        Position pos;
        if (auto e = pos.set_sfen(sfen)) return JkfError(JkfErrorKind::SFEN, nested(*e));
        // This points at a local of run, so it serves the read_line call below and must not be
        // used after run returns.
        record_ = &record;
        if (const JsonValue* moves = member(doc, "moves")) {
            Scope s(path_, "moves");
            const JsonValue::Array* entries = moves->as_array();
            if (!entries) return fail("the moves are an array");
            if (!entries->empty()) {
                // Entry 0 of the main line stands for the start position and gives the game's own
                // comment, so moves are read from entry 1. A fork has no such entry and is read
                // from 0.
                Scope opening(path_, "[0]");
                const JsonValue& first = (*entries)[0];
                if (!first.as_object()) return fail("an entry is an object");
                if (member(first, "move") || member(first, "special")) return fail("the first entry holds no move");
                if (auto e = comments(first, metadata.comment)) return e;
            }
            if (auto e = read_line(*entries, 1, GameRecord::root_node_id(), pos, true)) return e;
        }
        record.metadata = std::move(metadata);
        out = std::move(record);
        return std::nullopt;
    }

private:
    // Appends to the path for as long as it lives.
    struct Scope {
        // The destructor cuts the path back to its old length, so scopes must end in reverse
        // order, as nested blocks do. With "moves", "[3]", ".move" and ".to" alive the path is
        // "moves[3].move.to"; leaving the last block gives "moves[3].move".
        std::string& path;
        size_t size;
        Scope(std::string& p, std::string_view part) : path(p), size(p.size()) { path += part; }
        ~Scope() { path.resize(size); }
    };

    // Copies the path into the error while the caller's scopes are still alive; they cut it back
    // after the return value is built.
    JkfError fail(std::string_view problem) const {
        return JkfError(JkfErrorKind::INVALID_JKF, path_.empty() ? std::string("the document") : path_, problem);
    }

    // Both bounds are allowed values, and out is written after the tests have passed. A count of
    // 300 is refused with "a count is 0 to 255".
    Result integer(const JsonValue& v, std::string_view what, int64_t lo, int64_t hi, int64_t& out) {
        const int64_t* i = v.as_int();
        if (!i) return fail(std::string(what) + " is an integer");
        if (*i < lo || *i > hi) return fail(std::string(what) + " is " + std::to_string(lo) + " to " + std::to_string(hi));
        out = *i;
        return std::nullopt;
    }

    // ---- header and start -------------------------------------------------

    // The keys of KIF headers; values that read as nothing stay attributes.
    Result read_header(const JsonValue& header, GameRecordMetadata& m) {
        Scope s(path_, "header");
        const JsonValue::Object* members = header.as_object();
        if (!members) return fail("the header is an object");
        for (const auto& [key, v] : *members) {
            std::string value;
            if (const std::string* text = v.as_string()) {
                value = *text;
            } else if (const int64_t* n = v.as_int()) {
                value = std::to_string(*n);
            } else {
                Scope k(path_, "." + key);
                return fail("a header value is a string or an integer");
            }
            // Tells whether a field took the value. Time limits and 最大手数 clear it when their text
            // does not parse, as does an unknown key; the text then goes to the attributes under
            // its own key.
            bool kept = true;
            if (key == "先手" || key == "下手") m.black_player = value;
            else if (key == "後手" || key == "上手") m.white_player = value;
            else if (key == "棋戦") m.event = value;
            else if (key == "場所") m.site = value;
            else if (key == "開始日時" || key == "開始日") m.start_date = value;
            else if (key == "終了日時" || key == "終了日") m.end_date = value;
            else if (key == "持将棋") m.impasse_rule = value;
            else if (key == "持ち時間") kept = bool(m.time_control = parse_kif_time_limit(value));
            else if (key == "先手持ち時間") kept = bool(m.black_time_control = TimeControl::from_spec(value));
            else if (key == "後手持ち時間") kept = bool(m.white_time_control = TimeControl::from_spec(value));
            else if (key == "最大手数") {
                uint32_t n;
                if ((kept = !parse_int_kind(value, n))) m.max_moves = n;
            } else {
                kept = false;
            }
            if (!kept) m.attributes.insert_or_assign(key, value);
        }
        return std::nullopt;
    }

    // Leaves an SFEN in sfen whichever form the start has. No initial member means STARTPOS_SFEN,
    // and OTHER means a board, hands and side put together from data.
    Result read_initial(const JsonValue* initial, std::string& sfen) {
        if (!initial) {
            sfen = STARTPOS_SFEN;
            return std::nullopt;
        }
        Scope s(path_, "initial");
        if (!initial->as_object()) return fail("the initial position is an object");
        const JsonValue* preset = member(*initial, "preset");
        const std::string* name = preset ? preset->as_string() : nullptr;
        {
            // This scope ends with its block, before ".data" is added, so later errors read
            // "initial.data" and not "initial.preset.data".
            Scope p(path_, ".preset");
            if (!name) return fail("the preset is a string");
            for (const JkfPreset& jp : JKF_PRESETS)
                if (jp.name == *name) {
                    sfen = initial_position_sfen(jp.position);
                    return std::nullopt;
                }
            if (*name != "OTHER") return fail("unknown preset " + *name);
        }
        Scope d(path_, ".data");
        const JsonValue* data = member(*initial, "data");
        if (!data || !data->as_object()) return fail("an OTHER preset has its data object");
        BoardMap map;
        if (auto e = read_board(*data, map)) return e;
        if (auto e = read_hands(*data, map)) return e;
        // Black is to move when data has no color.
        Color side = BLACK;
        if (auto e = color_of_member(*data, side)) return e;
        sfen = board_map_sfen(map, side);
        return std::nullopt;
    }

    // The outer index is the file and the inner one the rank, both from zero: board[6][2] is the
    // square with x 7 and y 3. Requiring 9 by 9 keeps the indexes below in range.
    Result read_board(const JsonValue& data, BoardMap& map) {
        Scope b(path_, ".board");
        const JsonValue* board = member(data, "board");
        const JsonValue::Array* files = board ? board->as_array() : nullptr;
        if (!files || files->size() != 9) return fail("the board is an array of 9 files");
        for (int f = 0; f < 9; ++f) {
            Scope fs(path_, "[" + std::to_string(f) + "]");
            const JsonValue::Array* squares = (*files)[f].as_array();
            if (!squares || squares->size() != 9) return fail("a file is an array of 9 squares");
            for (int r = 0; r < 9; ++r) {
                Scope rs(path_, "[" + std::to_string(r) + "]");
                const JsonValue& sq = (*squares)[r];
                if (!sq.as_object()) return fail("a square is an object");
                const JsonValue* kind = member(sq, "kind");
                if (!kind) continue;
                const std::string* k = kind->as_string();
                auto pt = k ? jkf_piece_type(*k) : std::nullopt;
                if (!pt) return fail("unknown piece");
                Color c = BLACK;
                // color_of_member accepts a missing color and would leave c black, so a piece
                // without one has to be refused first.
                if (!member(sq, "color")) return fail("a piece has a color");
                if (auto e = color_of_member(sq, c)) return e;
                map.squares[make_square(f, r)] = make_piece(c, *pt);
            }
        }
        return std::nullopt;
    }

    // Index 0 is black's hand and 1 white's. Without a hands member nothing is added, and a piece
    // left out of a hand counts as none.
    Result read_hands(const JsonValue& data, BoardMap& map) {
        const JsonValue* hands = member(data, "hands");
        if (!hands) return std::nullopt;
        Scope h(path_, ".hands");
        const JsonValue::Array* sides = hands->as_array();
        if (!sides || sides->size() != 2) return fail("the hands are an array of two");
        for (int c = 0; c < 2; ++c) {
            Scope cs(path_, "[" + std::to_string(c) + "]");
            const JsonValue::Object* counts = (*sides)[c].as_object();
            if (!counts) return fail("a hand is an object");
            for (const auto& [name, count] : *counts) {
                Scope ks(path_, "." + name);
                auto pt = jkf_piece_type(name);
                if (!pt || !is_hand_piece(*pt)) return fail("no hand piece");
                int64_t n;
                if (auto e = integer(count, "a count", 0, 255, n)) return e;
                map.add_to_hand(Color(c), *pt, uint32_t(n));
            }
        }
        return std::nullopt;
    }

    // The "color" member, when there is one: 0 black, 1 white.
    Result color_of_member(const JsonValue& v, Color& out) {
        // A missing color leaves out alone, so the value the caller put there is the default:
        // black for the start position, the side to move for a move.
        const JsonValue* c = member(v, "color");
        if (!c) return std::nullopt;
        Scope s(path_, ".color");
        int64_t n;
        if (auto e = integer(*c, "the color", 0, 1, n)) return e;
        out = Color(n);
        return std::nullopt;
    }

    // ---- entries ------------------------------------------------------------

    Result comments(const JsonValue& entry, std::optional<std::string>& out) {
        const JsonValue* c = member(entry, "comments");
        if (!c) return std::nullopt;
        Scope s(path_, ".comments");
        const JsonValue::Array* lines = c->as_array();
        if (!lines) return fail("the comments are an array");
        for (const JsonValue& line : *lines) {
            const std::string* l = line.as_string();
            if (!l) return fail("a comment line is a string");
            // Lines are joined by newlines, so "a" and "b" become one text of two lines. An empty
            // array leaves out unset, while a single empty string sets it to empty text.
            if (out) *out += '\n';
            else out.emplace();
            *out += *l;
        }
        return std::nullopt;
    }

    // Gives the entry's own time in milliseconds; the running total is not read. Without a now
    // member the time stays unset, but a now without parts reads as 0.
    Result now_time(const JsonValue& entry, std::optional<uint32_t>& out) {
        const JsonValue* t = member(entry, "time");
        if (!t) return std::nullopt;
        Scope s(path_, ".time");
        if (!t->as_object()) return fail("the time is an object");
        const JsonValue* now = member(*t, "now");
        if (!now) return std::nullopt;
        Scope n(path_, ".now");
        if (!now->as_object()) return fail("a time is an object");
        // Parts are capped at UINT32_MAX, so even hours times 3600 times 1000 fit in 64 bits, and
        // the range test can wait until after the sum. One minute and 5 seconds give 65, stored as
        // 65000.
        uint64_t seconds = 0;
        for (auto [key, scale] : {std::pair{"h", 3600}, {"m", 60}, {"s", 1}}) {
            const JsonValue* part = member(*now, key);
            if (!part) continue;
            int64_t v;
            if (auto e = integer(*part, "a time part", 0, UINT32_MAX, v)) return e;
            seconds += uint64_t(v) * uint64_t(scale);
        }
        if (seconds * 1000 > UINT32_MAX) return fail("the time is out of range");
        out = uint32_t(seconds * 1000);
        return std::nullopt;
    }

    // x is the file and y the rank, counted from 1 here and from 0 in make_square: x 7, y 6
    // becomes make_square(6, 5).
    Result place(const JsonValue& v, Square& out) {
        if (!v.as_object()) return fail("a place is an object");
        int64_t xy[2];
        for (int i = 0; i < 2; ++i) {
            const JsonValue* c = member(v, i ? "y" : "x");
            if (!c) return fail(i ? "a place has a y" : "a place has an x");
            if (auto e = integer(*c, i ? "y" : "x", 1, 9, xy[i])) return e;
        }
        out = make_square(int(xy[0] - 1), int(xy[1] - 1));
        return std::nullopt;
    }

    // The move an entry's "move" member describes, in the position.
    Result resolve(const JsonValue& mv, const Position& pos, Move32& out) {
        Scope s(path_, ".move");
        if (!mv.as_object()) return fail("the move is an object");
        Color us = pos.side_to_move(), mover = us;
        if (auto e = color_of_member(mv, mover)) return e;
        if (mover != us) return fail("a move of the side not to move");
        const JsonValue* piece = member(mv, "piece");
        const std::string* name = piece ? piece->as_string() : nullptr;
        auto pt = name ? jkf_piece_type(*name) : std::nullopt;
        if (!pt) return fail(name ? "unknown piece " + *name : "a move names its piece");
        const JsonValue* to_v = member(mv, "to");
        if (!to_v) return fail("a move has its destination");
        Square to;
        {
            Scope t(path_, ".to");
            if (auto e = place(*to_v, to)) return e;
        }
        bool promote = false;
        if (const JsonValue* p = member(mv, "promote")) {
            if (!p->as_bool()) return fail("promote is true or false");
            promote = *p->as_bool();
        }
        std::string relative;
        if (const JsonValue* r = member(mv, "relative")) {
            if (!r->as_string()) return fail("relative is a string");
            relative = *r->as_string();
        }
        // A given origin settles the move, so the relative words are not used. Legality is tested
        // later, when read_line plays the move.
        if (const JsonValue* from_v = member(mv, "from")) {
            Scope f(path_, ".from");
            Square from;
            if (auto e = place(*from_v, from)) return e;
            // The name must match the piece as it stands before the move: a pawn that promotes is
            // FU with promote true, and TO is refused.
            Piece pc = pos.piece_on(from);
            if (pc == NO_PIECE || color_of(pc) != us || type_of(pc) != *pt) return fail("the piece is not there");
            out = promote ? make_promotion32(from, to, pc) : make_move32(from, to, pc);
            return std::nullopt;
        }
        // Without an origin: a drop when it says so, or when the piece is in
        // hand and no relative word asks for a piece on the board.
        bool says_drop = relative.find('H') != std::string::npos;
        // With a gold in hand, KI without a relative word is read as a drop even if a gold on the
        // board could go there; "R" would send it to the board search. An H without the piece in
        // hand passes here and fails when the move is played.
        if (says_drop || (relative.empty() && is_hand_piece(*pt) && pos.hand(us).has(*pt))) {
            if (!is_hand_piece(*pt) || promote) return fail("no piece can be dropped so");
            out = make_drop32(us, *pt, to);
            return std::nullopt;
        }
        return board_move_by_words(pos, *pt, to, promote, relative, out);
    }

    // The one piece of the kind that can make the move, told apart from the
    // others by the relative words, as KI2 writes them.
    Result board_move_by_words(const Position& pos, PieceType pt, Square to, bool promote, std::string_view relative,
                               Move32& out) {
        Color us = pos.side_to_move();
        Piece pc = make_piece(us, pt);
        // The lists are tried in this order, and the first one holding a single move decides. A
        // lone legal candidate is therefore taken whatever the words say.
        std::vector<Move32> legal, exact, covering;
        for (Bitboard b = pos.pieces(us, pt); b;) {
            Square from = b.pop_lsb();
            Move32 m = promote ? make_promotion32(from, to, pc) : make_move32(from, to, pc);
            if (pos.is_legal_move32(m)) legal.push_back(m);
        }
        for (Move32 m : legal) {
            // If two golds have the codes "R" and "L" and the entry says "RU", neither is exact.
            // "R" lies within "RU" and "L" does not, so covering holds one move.
            std::string codes = jkf_relative_codes(pos, m);
            if (codes == relative) exact.push_back(m);
            // Writers differ in how many words they give: one that names a
            // subset or a superset of ours still points at one piece.
            if (codes.find_first_not_of(relative) == std::string::npos ||
                relative.find_first_not_of(codes) == std::string_view::npos)
                covering.push_back(m);
        }
        for (const auto* found : {&legal, &exact, &covering})
            if (found->size() == 1) {
                out = (*found)[0];
                return std::nullopt;
            }
        if (legal.empty()) return fail("no piece can make the move");
        return fail("the relative words do not tell the pieces apart");
    }

    // Reads entries[start..] as a line below `parent`: the first entry of a
    // fork line becomes the parent's last child, the others chain on.
    Result read_line(const JsonValue::Array& entries, size_t start, NodeId parent, Position& pos, bool main_line) {
        size_t since_reload = 0;
        bool first_of_fork = !main_line;
        for (size_t i = start; i < entries.size(); ++i) {
            Scope s(path_, "[" + std::to_string(i) + "]");
            const JsonValue& e = entries[i];
            if (!e.as_object()) return fail("an entry is an object");
            std::optional<std::string> comment;
            std::optional<uint32_t> time;
            if (auto err = comments(e, comment)) return err;
            if (auto err = now_time(e, time)) return err;
            if (const JsonValue* special = member(e, "special")) {
                if (!special->as_string()) return fail("special is a string");
                // A special closes its line. Its forks are still read, as alternatives to ending
                // here, and pos needs no restoring because no move was played.
                if (i + 1 < entries.size()) return fail("entries follow the end of the line");
                // csa_terminal is given the name with a leading "%". raw keeps it without, which
                // is how the writer tells a JKF name from a CSA marker.
                std::string marker = "%" + *special->as_string();
                SpecialMoveRecord t = csa_terminal(marker, pos.side_to_move(), comment);
                t.raw = *special->as_string();
                t.comment = std::move(comment);
                t.time_ms = time;
                record_->add_variation_terminal(parent, std::move(t));
                return read_forks(e, parent, pos);
            }
            const JsonValue* mv = member(e, "move");
            if (!mv) return fail("an entry holds a move or a special");
            Move32 m{};
            if (auto err = resolve(*mv, pos, m)) return err;
            const bool forks = member(e, "forks") != nullptr;
            // The state has to be taken before the move is played, as the forks replace this move.
            PositionState before;
            if (forks) before = pos.position_state();
            if (!pos.apply_if_legal(m)) return fail("illegal move " + std::string(move_to_usi(m).view()));
            MoveRecord record(move16(m), time, std::move(comment));
            // The entry's move is added before its forks are read, so that it comes ahead of them
            // among the parent's children; the writer puts forks in the entry of the first child.
            // A fork's first move opens a new branch, and its later moves extend that branch.
            NodeId id = first_of_fork ? *record_->add_variation_line(parent, {std::move(record)}).begin()
                                      : record_->add_main_child(parent, std::move(record));
            first_of_fork = false;
            if (forks) {
                Position fork_pos;
                (void)fork_pos.set_position_state(before);  // it stood loaded
                if (auto err = read_forks(e, parent, fork_pos)) return err;
            }
            // The parent moves on after the forks have been read, since they hang from the same
            // node as this move.
            parent = id;
            if (++since_reload == RELOAD_INTERVAL) {
                since_reload = 0;
                (void)pos.set_position_state(pos.position_state());  // a position's own state always loads
            }
        }
        return std::nullopt;
    }

    // The entry's alternatives, each a line below the entry's parent from the
    // position before the entry.
    Result read_forks(const JsonValue& e, NodeId parent, const Position& before) {
        const JsonValue* forks = member(e, "forks");
        if (!forks) return std::nullopt;
        Scope s(path_, ".forks");
        const JsonValue::Array* lines = forks->as_array();
        if (!lines) return fail("the forks are an array");
        for (size_t k = 0; k < lines->size(); ++k) {
            Scope ks(path_, "[" + std::to_string(k) + "]");
            const JsonValue::Array* line = (*lines)[k].as_array();
            if (!line) return fail("a fork is an array");
            // Each fork plays on its own copy, so the moves of one line do not disturb the start
            // of the next.
            Position pos = before;
            if (auto err = read_line(*line, 0, parent, pos, false)) return err;
        }
        return std::nullopt;
    }

    GameRecord* record_ = nullptr;
    std::string path_;
};

}  // namespace

std::optional<JkfError> read_jkf(const JsonValue& document, std::optional<GameRecord>& out) {
    return JkfReader().run(document, out);
}

}  // namespace zelkor

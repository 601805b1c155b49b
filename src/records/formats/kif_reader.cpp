// The reader of both KIF and KI2: the header, then the main line, then the
// 変化 blocks. The two formats differ only in their move lines.
#include <type_traits>
#include <vector>

#include "common/number.h"
#include "common/text.h"
#include "records/formats/kif.h"
#include "records/formats/kif_header.h"
#include "records/formats/kif_moves.h"
#include "records/formats/kif_words.h"
#include "records/replay.h"

namespace zelkor {

namespace {

// Such a line also starts with "*", so read_play looks for this prefix before it looks for
// comments.
constexpr std::string_view EVAL_PREFIX = "**評価値=";

void append_comment(std::optional<std::string>& comment, std::string_view text) {
    if (comment) {
        *comment += '\n';
        *comment += text;
    } else {
        comment.emplace(text);
    }
}

// One object reads one text. pos_ stands wherever reading has come to: play_move advances it, and
// read_block sets it back with replay_to before a block is read. spans_ lists the lines of play
// already in the record, so that a later block can find its parent. An error from any step ends
// the reading. Kind selects the error type and, at compile time, the way move lines are read.
template <class Kind>
class KifFamilyReader {
public:
    using Err = Error<Kind>;
    static constexpr bool KI2 = std::is_same_v<Kind, Ki2ErrorKind>;

    explicit KifFamilyReader(std::string_view text) : lines_(split_kif_lines(text)) {}

    std::optional<Err> read(std::optional<GameRecord>& out) {
        KifHeader header;
        if (auto problem = read_kif_header(lines_, KI2 ? KifFormat::KI2 : KifFormat::KIF, header))
            return Err(Kind::BAD_LINE, problem->line);
        if (auto e = pos_.reset(header.start_sfen)) return Err(Kind::BAD_START_POSITION, nested(*e));

        size_t first_block = header.first_move_line;
        while (first_block < lines_.size() && !lines_[first_block].text.starts_with("変化")) ++first_block;

        Play main;
        // The pointer reaches into header.metadata, so the metadata may be moved into the record
        // only after the main line is read.
        main.record_comment = &header.metadata.comment;
        if (auto e = read_play(header.first_move_line, first_block, main, true)) return *e;
        size_t main_moves = main.moves.size();
        bool main_terminal = main.terminal.has_value();
        auto built = GameRecord::from_main_line(std::move(header.start_sfen), std::move(main.moves),
                                                std::move(main.terminal));
        GameRecord& record = *built;
        record.metadata = std::move(header.metadata);
        // read_block relies on the main line being spans_[0]. Its nodes count from 1, so the move
        // at ply n is node n.
        spans_.push_back({GameRecord::root_node_id(), 1, 1, uint32_t(main_moves), main_terminal});

        for (size_t at = first_block; at < lines_.size();) {
            size_t end = at + 1;
            while (end < lines_.size() && !lines_[end].text.starts_with("変化")) ++end;
            if (auto e = read_block(record, at, end)) return *e;
            at = end;
        }
        // Every move above went through the checked road of pos_.
        record.mark_moves_checked();
        // out is set only here, so after an error it is as the caller left it.
        out = std::move(record);
        return std::nullopt;
    }

private:
    // One line of play as it is read: the main line or a 変化 block.
    struct Play {
        std::vector<MoveRecord> moves;
        std::optional<SpecialMoveRecord> terminal;
        // Comments read before the first move of a block; that move receives them.
        std::optional<std::string> pending_comment;
        // The comment of the last move, grown line by line and given to the
        // move once its lines are over; the buffer keeps its room from one
        // move to the next.
        std::string last_comment;
        bool has_last_comment = false;
        // A time line read before the first move, used for it unless the move has a time of its
        // own.
        std::optional<uint32_t> pending_time;
        Square last = SQ_NONE;
        // The main line's comments before its first move belong to the record.
        std::optional<std::string>* record_comment = nullptr;
    };

    // Where a line of play hangs in the record: its first move is at
    // start_ply below `parent`, its moves are consecutive nodes.
    struct Span {
        NodeId parent;
        uint32_t start_ply;
        NodeId first_node;
        uint32_t moves;
        bool terminal;

        // A terminal counts as one more ply: five moves from ply 1 with a terminal reach plies 1
        // to 6, without one 1 to 5. The sum is taken in 64 bits so that it cannot wrap.
        bool reaches(uint64_t ply) const { return ply >= start_ply && ply < uint64_t(start_ply) + moves + terminal; }
        // The node that the move at `ply` follows, for a ply that reaches() accepts. With
        // first_node 1 and start_ply 1, ply 3 gives node 2, the second move.
        NodeId parent_at(uint64_t ply) const {
            return ply == start_ply ? parent : NodeId(first_node + (ply - start_ply - 1));
        }
    };

    Err bad_line(const KifLine& l) const { return Err(Kind::BAD_LINE, l.text); }
    Err bad_move(const KifLine& l) const { return Err(Kind::BAD_MOVE, l.text); }

    // A comment belongs to the latest thing read: the terminal, else the last move, else the
    // record or, in a block, the move to come.
    void add_comment(Play& play, std::string_view text) {
        if (play.terminal) append_comment(play.terminal->comment, text);
        else if (!play.moves.empty()) {
            if (play.has_last_comment) play.last_comment += '\n';
            play.last_comment += text;
            play.has_last_comment = true;
        }
        else if (play.record_comment) append_comment(*play.record_comment, text);
        else append_comment(play.pending_comment, text);
    }

    // Must run before another move is added, since it writes to the last one, and once more when
    // the play ends.
    void close_last_comment(Play& play) {
        if (!play.has_last_comment) return;
        MoveRecord& move = play.moves.back();
        // The notes are made from the buffer itself, unless an evaluation
        // read before the comment is to be kept with it.
        if (move.has_engine_info()) move.set_comment(play.last_comment);
        else move.set_notes(std::string_view(play.last_comment), nullptr);
        play.last_comment.clear();
        play.has_last_comment = false;
    }

    std::optional<Err> play_move(Play& play, Move move, const KifLine& l, bool main,
                                 std::optional<uint32_t> time_ms) {
        // The terminal is tested first, so a move after it is refused without changing pos_.
        if (play.terminal || !pos_.apply(move)) {
            if (main) return Err(Kind::ILLEGAL_MOVE_ON_LINE, play.moves.size(), l.number, l.text);
            return bad_move(l);
        }
        close_last_comment(play);
        play.moves.emplace_back(move, time_ms ? time_ms : play.pending_time);
        // The comment goes into the buffer, not straight to the move, so that comment lines after
        // the move can join it.
        if (play.pending_comment) {
            play.last_comment = std::move(*play.pending_comment);
            play.has_last_comment = true;
            play.pending_comment.reset();
        }
        play.pending_time.reset();
        play.last = to_sq(move);
        return std::nullopt;
    }

    // A KIF move names its piece; the piece on the source square must be it.
    bool names_board_piece(const KifMove& m) const {
        if (is_drop(m.move)) return true;
        Piece pc = pos_.position().piece_on(from_sq(m.move));
        return pc != NO_PIECE && type_of(pc) == m.named;
    }

    std::optional<Err> read_numbered_line(Play& play, const KifLine& l, bool main) {
        KifMove m;
        switch (read_kif_move(l.text, play.last, m)) {
        case KifMoveStatus::MOVE:
            // Tested here because the move carries only its squares: apply cannot know that the
            // line named another piece than the one standing there.
            if (!names_board_piece(m)) {
                if (main) return Err(Kind::ILLEGAL_MOVE_ON_LINE, play.moves.size(), l.number, l.text);
                return bad_move(l);
            }
            return play_move(play, m.move, l, main, m.time_ms);
        case KifMoveStatus::BAD_MOVE: return bad_move(l);
        case KifMoveStatus::NOT_A_MOVE: break;
        }
        bool bad_time;
        auto terminal = read_kif_terminal_line(l.text, pos_.position().side_to_move(), bad_time);
        if (!terminal || bad_time) return bad_move(l);
        terminal->raw = std::string(l.text);
        play.terminal = std::move(terminal);
        return std::nullopt;
    }

    std::optional<Err> read_ki2_line(Play& play, const KifLine& l, bool main) {
        std::string_view rest = l.text;
        Ki2Token token;
        bool bad;
        while (next_ki2_token(rest, token, bad)) {
            if (bad) return bad_move(l);
            // Tokens are resolved one at a time, since each needs the position and the destination
            // left by the one before.
            Move m = resolve_ki2_token(pos_.position(), token, play.last);
            if (m == MOVE_NONE) return bad_move(l);
            if (auto e = play_move(play, m, l, main, std::nullopt)) return e;
        }
        return std::nullopt;
    }

    std::optional<Err> read_play(size_t from, size_t to, Play& play, bool main) {
        for (size_t i = from; i < to; ++i) {
            const KifLine& l = lines_[i];
            std::string_view t = l.text;
            if (t.starts_with("まで")) {
                auto summary = terminal_from_kif_summary(t, pos_.position().side_to_move());
                // A terminal already read is kept, and a sentence of the same kind then changes
                // only its result.
                if (!play.terminal) {
                    play.terminal = summary;
                    if (play.terminal) play.terminal->raw = std::string(t);
                } else if (summary && summary->kind == play.terminal->kind) {
                    // The closing sentence names the winner in words, even
                    // where the parity of the moves says otherwise.
                    play.terminal->result = summary->result;
                }
                continue;
            }
            // Before the first move, or when the number cannot be read, the line falls through and
            // is kept as a comment.
            if (t.starts_with(EVAL_PREFIX) && !play.moves.empty()) {
                int32_t eval;
                if (!parse_int_kind(t.substr(EVAL_PREFIX.size()), eval)) {
                    play.moves.back().set_eval(EngineScore::saturated(eval));
                    continue;
                }
            }
            if (t.starts_with("*") || t.starts_with("'")) {
                std::string_view text = trim_unicode_space(t.substr(1));
                if (!text.empty()) add_comment(play, text);
                continue;
            }
            // Comments are taken out above, so one that mentions 消費時間 is not read as a time.
            if (find_text(t, "消費時間") != std::string_view::npos) {
                KifTime time = parse_kif_time_line(t);
                if (!time.ok) return bad_line(l);
                if (time.ms) {
                    if (!play.moves.empty()) play.moves.back().set_time_ms(time.ms);
                    else play.pending_time = time.ms;
                }
                continue;
            }
            if (t.starts_with("#") || t.starts_with("&") || t.starts_with("手数")) continue;
            std::optional<Err> e;
            if constexpr (KI2) {
                if (play.terminal) return bad_line(l);
                e = read_ki2_line(play, l, main);
            } else {
                if (t[0] < '0' || t[0] > '9') return bad_line(l);
                e = read_numbered_line(play, l, main);
            }
            if (e) return e;
        }
        close_last_comment(play);
        return std::nullopt;
    }

    // Replays the moves from the root down to `node`.
    void replay_to(const GameRecord& record, NodeId node) {
        std::vector<Move> path;
        for (NodeId n = node; n != GameRecord::root_node_id(); n = record.node_parent(n))
            if (const MoveRecord* m = record.node_move(n)) path.push_back(m->move());
        [[maybe_unused]] auto e = pos_.reset(record.init_position_sfen());
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            [[maybe_unused]] bool ok = pos_.apply(*it).has_value();
            assert(ok);
        }
    }

    std::optional<Err> read_block(GameRecord& record, size_t at, size_t end) {
        const KifLine& head = lines_[at];
        // The ASCII digits of the head line are run together: "変化：42手" gives 42. A number too
        // large for 64 bits is treated like none, and both start at ply 1.
        uint64_t ply = 0;
        for (char c : head.text) {
            if (c < '0' || c > '9') continue;
            if (ply > (UINT64_MAX - 9) / 10) {
                ply = 0;
                break;
            }
            ply = ply * 10 + uint64_t(c - '0');
        }
        if (ply == 0) ply = 1;
        const Span* branch = nullptr;
        // The newest line that reaches the ply wins. With a main line of ten moves and a block of
        // four from ply 5, a block at ply 7 hangs below the first block's second move, one at ply
        // 3 below the main line's second move.
        for (auto it = spans_.rbegin(); it != spans_.rend() && !branch; ++it)
            if (it->reaches(ply)) branch = &*it;
        NodeId parent;
        if (branch) {
            parent = branch->parent_at(ply);
        } else if (ply - 1 <= spans_[0].moves) {
            // Past the end of the main line: the block continues it.
            parent = ply == 1 ? GameRecord::root_node_id() : NodeId(spans_[0].first_node + ply - 2);
        } else {
            return Err(Kind::BAD_LINE, "variation start out of range: " + std::to_string(ply));
        }
        // pos_ still stands at the end of the line read before.
        replay_to(record, parent);
        Play play;
        // Lets 同 in the block's first move refer to the move it follows; at the root there is no
        // move and last stays SQ_NONE.
        if (const MoveRecord* m = record.node_move(parent)) play.last = to_sq(m->move());
        if (auto e = read_play(at + 1, end, play, false)) return e;
        uint32_t moves = uint32_t(play.moves.size());
        NodeIds ids = record.add_variation_line(parent, std::move(play.moves));
        if (play.terminal) record.add_variation_terminal(ids.empty() ? parent : ids.back(), std::move(*play.terminal));
        // A block without moves or terminal leaves no span. One with only a terminal has NO_NODE
        // as first_node, which is never used: it reaches only start_ply, where parent_at gives the
        // parent.
        if (moves || play.terminal) spans_.push_back({parent, uint32_t(ply), ids.empty() ? NO_NODE : ids.front(), moves, play.terminal.has_value()});
        return std::nullopt;
    }

    std::vector<KifLine> lines_;
    Replay pos_;
    std::vector<Span> spans_;
};

}  // namespace

std::optional<KifError> parse_kif_str(std::string_view text, std::optional<GameRecord>& out) {
    return KifFamilyReader<KifErrorKind>(text).read(out);
}

std::optional<Ki2Error> parse_ki2_str(std::string_view text, std::optional<GameRecord>& out) {
    return KifFamilyReader<Ki2ErrorKind>(text).read(out);
}

}  // namespace zelkor

/*
 * Implements the heavier parts of a move's notes, the conversions between names, results and
 * terminals, and the building and walking of the game tree. Edits to a comment or engine
 * information end in the view-taking set_notes, which chooses between the inline evaluation and a
 * heap block. Tree nodes sit in one vector and refer to each other by index: a method reserves
 * room, appends the node, then links it under its parent. Adding moves clears moves_checked_,
 * while adding terminals leaves it alone. Following first children from the root gives the main
 * line, from which the result summary is read.
 */
#include "records/record.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace zelkor {

// ---- MoveRecord ----

std::optional<MoveEngineInfo> MoveRecord::engine_info() const {
    // An inline evaluation is widened into engine information with the other fields absent, so
    // callers cannot tell which slot held it.
    if (slot_ == SLOT_EVAL) {
        MoveEngineInfo info;
        info.eval = eval_;
        return info;
    }
    return slot_ == SLOT_NOTES ? notes_.engine_info() : std::nullopt;
}

void MoveRecord::set_notes(std::optional<std::string_view> comment, const MoveEngineInfoView* info) {
    // Bare means a score and nothing beside it. A score with a depth of 12 needs a block, and so
    // does information in which no field is set, since that still differs from having none.
    bool bare_eval = info && info->eval && !info->depth && !info->seldepth && !info->nodes && info->extras.empty();
    if (!comment && bare_eval) {
        EngineScore eval = *info->eval;
        // The evaluation and the notes share one union, so a held block must be released before
        // eval_ is written over it.
        clear_slot();
        eval_ = eval;
        slot_ = SLOT_EVAL;
    } else if (comment || info) {
        // Made before the old notes go: the views may point into them.
        MoveNotes notes(comment, info);
        // If building the new block throws, this point is not reached and the record keeps its old
        // notes; from here on nothing can throw.
        clear_slot();
        new (&notes_) MoveNotes(std::move(notes));
        slot_ = SLOT_NOTES;
    } else {
        clear_slot();
    }
}

// Owns the vector that the view's extras point into, so it must live until the inner call returns.
// The conditional yields a pointer, which selects the view overload instead of calling this one
// again.
void MoveRecord::set_notes(std::optional<std::string_view> comment, const std::optional<MoveEngineInfo>& info) {
    std::vector<std::pair<std::string_view, MoveEngineExtraView>> extras;
    MoveEngineInfoView view;
    if (info) view = view_of(*info, extras);
    set_notes(comment, info ? &view : nullptr);
}

bool MoveRecord::operator==(const MoveRecord& other) const {
    if (move_ != other.move_ || time_ms() != other.time_ms()) return false;
    // With equal tags and no block, two empty slots match without reading eval_, and two inline
    // scores are compared directly.
    if (slot_ == other.slot_ && slot_ != SLOT_NOTES) return slot_ == SLOT_EMPTY || eval_ == other.eval_;
    if (slot_ == SLOT_NOTES && other.slot_ == SLOT_NOTES) return notes_ == other.notes_;
    // The slots differ here, so both sides are compared in decoded form. An empty slot against an
    // inline score fails because only one side has engine information.
    return comment() == other.comment() && engine_info() == other.engine_info();
}

// The flag, not the number, tells whether a time exists: 0 ms stores true and 0, no time stores
// false and 0.
void MoveRecord::set_time_ms(std::optional<uint32_t> ms) {
    has_time_ = ms.has_value();
    time_ms_ = ms.value_or(0);
}

// Decodes the engine information and encodes it again beside the new text. Removing the comment
// from a move whose only other note is a score brings it back to the inline slot.
void MoveRecord::set_comment(std::optional<std::string> text) {
    set_notes(text ? std::optional<std::string_view>(*text) : std::nullopt, engine_info());
}

// comment() is a view into the current block; this works because set_notes copies it into the new
// block before dropping the old one.
void MoveRecord::set_engine_info(std::optional<MoveEngineInfo> info) { set_notes(comment(), info); }

void MoveRecord::set_eval(EngineScore eval) {
    if (slot_ != SLOT_NOTES) {
        eval_ = eval;
        slot_ = SLOT_EVAL;
        return;
    }
    // A block is immutable and may be shared with other copies of the move, so the score is
    // changed by way of a decoded copy and a new block; the other copies keep their score.
    update_engine_info([&](MoveEngineInfo& info) { info.eval = eval; });
}

// ---- Terminals ----

namespace {

// Indexed by the enum's values and searched to turn a name back into a kind, so the order must
// match SpecialMoveKind exactly.
constexpr std::array<std::string_view, size_t(SpecialMoveKind::SPECIAL_MOVE_KIND_NB)> SPECIAL_MOVE_KIND_NAMES = {
    "INTERRUPT", "RESIGN",    "MAX_MOVES", "IMPASSE",          "DRAW",           "REPETITION_DRAW",
    "MATE",      "NO_MATE",   "TIMEOUT",   "FOUL_WIN",         "FOUL_LOSE",      "ENTERING_OF_KING",
    "WIN_BY_DEFAULT", "LOSE_BY_DEFAULT", "TRY", "UNKNOWN",
};

}  // namespace

// The index is not checked: kind must be below SPECIAL_MOVE_KIND_NB.
std::string_view special_move_kind_name(SpecialMoveKind kind) { return SPECIAL_MOVE_KIND_NAMES[size_t(kind)]; }

std::optional<SpecialMoveRecord> special_move_from_name(std::string_view name,
                                                        std::optional<std::string_view> unknown_name,
                                                        GameResult result) {
    std::string upper = ascii_upper(name);
    auto it = std::find(SPECIAL_MOVE_KIND_NAMES.begin(), SPECIAL_MOVE_KIND_NAMES.end(), upper);
    if (it == SPECIAL_MOVE_KIND_NAMES.end()) return std::nullopt;
    // The position found is the kind: "resign" becomes "RESIGN", found at index 1, which is
    // RESIGN. A word outside the table has already returned nothing; it does not turn into UNKNOWN
    // by itself.
    SpecialMoveRecord terminal{.kind = SpecialMoveKind(it - SPECIAL_MOVE_KIND_NAMES.begin()), .result = result};
    if (terminal.kind == SpecialMoveKind::UNKNOWN) terminal.unknown_name = unknown_name.value_or("UNKNOWN");
    return terminal;
}

SpecialMoveRecord terminal_from_result(GameResult result) {
    using K = SpecialMoveKind;
    // The kind starts as UNKNOWN, so ERROR and INVALID only need to set a name. Results that
    // differ only in the winner share a kind; the winner stays readable in result.
    SpecialMoveRecord t{.result = result};
    switch (result) {
    case GameResult::BLACK_WIN:
    case GameResult::WHITE_WIN: t.kind = K::RESIGN; break;
    case GameResult::DRAW_BY_REPETITION: t.kind = K::REPETITION_DRAW; break;
    case GameResult::ERROR: t.unknown_name = "ERROR"; break;
    case GameResult::BLACK_WIN_BY_DECLARATION:
    case GameResult::WHITE_WIN_BY_DECLARATION: t.kind = K::ENTERING_OF_KING; break;
    case GameResult::DRAW_BY_MAX_PLIES: t.kind = K::MAX_MOVES; break;
    case GameResult::INVALID: t.unknown_name = "INVALID"; break;
    case GameResult::BLACK_WIN_BY_FORFEIT:
    case GameResult::WHITE_WIN_BY_FORFEIT: t.kind = K::WIN_BY_DEFAULT; break;
    case GameResult::DRAW_BY_IMPASSE: t.kind = K::IMPASSE; break;
    case GameResult::PAUSED: t.kind = K::INTERRUPT; break;
    case GameResult::BLACK_WIN_BY_ILLEGAL_MOVE:
    case GameResult::WHITE_WIN_BY_ILLEGAL_MOVE: t.kind = K::FOUL_LOSE; break;
    case GameResult::BLACK_WIN_BY_TIMEOUT:
    case GameResult::WHITE_WIN_BY_TIMEOUT: t.kind = K::TIMEOUT; break;
    case GameResult::BLACK_WIN_BY_TRY_RULE:
    case GameResult::WHITE_WIN_BY_TRY_RULE: t.kind = K::TRY; break;
    }
    return t;
}

// ---- GameRecord ----

GameRecord::GameRecord(std::string init_position_sfen) : init_position_sfen_(std::move(init_position_sfen)) {}

std::optional<GameRecord> GameRecord::from_main_line(std::string init_position_sfen, std::vector<MoveRecord> moves,
                                                     std::optional<SpecialMoveRecord> terminal) {
    if (init_position_sfen.empty()) return std::nullopt;
    GameRecord record(std::move(init_position_sfen));
    // Counts the root, the moves and the terminal: three moves and a terminal reserve 5 nodes at
    // once. The root must then be added before extend_main_line, which starts its walk at node 0.
    record.reserve_nodes(1 + moves.size() + (terminal ? 1 : 0));
    record.entries_.emplace_back();
    record.extend_main_line(std::move(moves));
    if (terminal) {
        // The newest node is the main leaf, as the moves were chained in order; with no moves it
        // is the root, id 0.
        NodeId leaf = NodeId(record.node_count() - 1);
        record.link_front(leaf, record.append_terminal(leaf, std::move(*terminal)));
    }
    return record;
}

std::optional<GameRecord> GameRecord::from_main_line_with_result(std::string init_position_sfen,
                                                                 std::vector<MoveRecord> moves, GameResult result) {
    return from_main_line(std::move(init_position_sfen), std::move(moves), terminal_from_result(result));
}

const SpecialMoveRecord* GameRecord::node_terminal(NodeId id) const {
    const auto* terminal = std::get_if<OutOfLine<SpecialMoveRecord>>(&entries_[id].payload);
    return terminal ? terminal->get() : nullptr;
}

NodeId GameRecord::main_leaf() const {
    NodeId node = root_node_id();
    while (entries_[node].first_child != NO_NODE) node = entries_[node].first_child;
    return node;
}

std::vector<NodeId> GameRecord::main_line_ids() const {
    std::vector<NodeId> ids;
    for (NodeId node = first_child(root_node_id()); node != NO_NODE; node = first_child(node))
        if (node_move(node)) ids.push_back(node);
    return ids;
}

void GameRecord::reserve_nodes(size_t n) {
    // Ids are indices, so at most 4294967295 nodes keep the highest id one below NO_NODE. The
    // check comes before any growth, leaving the tree as it was on a throw. With 8 nodes in a
    // capacity of 8, one more reserves 16.
    size_t needed = entries_.size() + n;
    if (needed > size_t(NO_NODE)) throw std::length_error("game record: more nodes than 32-bit ids");
    // Geometric growth, so that one node at a time still costs amortized O(1).
    if (needed > entries_.capacity()) entries_.reserve(std::max(needed, 2 * entries_.capacity()));
}

// Relies on the caller having called reserve_nodes, which holds the id limit.
NodeId GameRecord::append(NodeId parent, MoveRecord move) {
    NodeId id = NodeId(entries_.size());
    GameRecordEntry& e = entries_.emplace_back();
    e.parent = parent;
    e.payload.emplace<MoveRecord>(std::move(move));
    return id;
}

NodeId GameRecord::append_terminal(NodeId parent, SpecialMoveRecord terminal) {
    // The heap payload and the room are obtained before the node is added, so a failed allocation
    // leaves no half-made node behind.
    OutOfLine<SpecialMoveRecord> payload(std::move(terminal));
    reserve_nodes(1);
    NodeId id = NodeId(entries_.size());
    GameRecordEntry& e = entries_.emplace_back();
    e.parent = parent;
    e.payload = std::move(payload);
    return id;
}

void GameRecord::link_front(NodeId parent, NodeId child) {
    GameRecordEntry& p = entries_[parent];
    entries_[child].next_sibling = p.first_child;
    p.first_child = child;
    // Only a first child also becomes the last one. Putting 9 before children 4 and 7 gives 9, 4,
    // 7, with 7 still last.
    if (p.last_child == NO_NODE) p.last_child = child;
}

// Expects a newly appended child, whose next_sibling is still NO_NODE and so ends the list.
void GameRecord::link_back(NodeId parent, NodeId child) {
    GameRecordEntry& p = entries_[parent];
    if (p.last_child == NO_NODE)
        p.first_child = child;
    else
        entries_[p.last_child].next_sibling = child;
    p.last_child = child;
}

NodeId GameRecord::add_main_child(NodeId parent, MoveRecord move) {
    moves_checked_ = false;
    reserve_nodes(1);
    NodeId id = append(parent, std::move(move));
    link_front(parent, id);
    return id;
}

NodeIds GameRecord::add_variation_line(NodeId parent, std::vector<MoveRecord> moves) {
    moves_checked_ = false;
    NodeId first = NodeId(entries_.size());
    if (moves.empty()) return {first, first};
    reserve_nodes(moves.size());
    // Only the first move joins the parent's children; the rest hang one below the other. If the
    // parent had no children, this line becomes its main continuation. Three moves added to 5
    // nodes get ids 5, 6 and 7, returned as the range 5 to 8.
    link_back(parent, append(parent, std::move(moves[0])));
    for (size_t i = 1; i < moves.size(); ++i) {
        NodeId previous = NodeId(entries_.size() - 1);
        link_front(previous, append(previous, std::move(moves[i])));
    }
    return {first, NodeId(entries_.size())};
}

NodeIds GameRecord::extend_main_line(std::vector<MoveRecord> moves) {
    moves_checked_ = false;
    NodeId first = NodeId(entries_.size());
    reserve_nodes(moves.size());
    NodeId previous = main_leaf();
    // Each node is the only child of the one before: the main leaf has none.
    for (MoveRecord& move : moves) {
        NodeId id = NodeId(entries_.size());
        // The link names a node that is added on the next line; the room reserved above keeps that
        // step from failing and leaving the link dangling.
        entries_[previous].first_child = entries_[previous].last_child = id;
        entries_.emplace_back(previous, std::move(move));
        previous = id;
    }
    return {first, NodeId(entries_.size())};
}

NodeId GameRecord::set_main_terminal(SpecialMoveRecord terminal) {
    NodeId leaf = main_leaf();
    if (auto* held = std::get_if<OutOfLine<SpecialMoveRecord>>(&entries_[leaf].payload)) {
        **held = std::move(terminal);
        return leaf;
    }
    NodeId id = append_terminal(leaf, std::move(terminal));
    // The leaf has no children, so the terminal becomes its only child and the new main leaf.
    link_front(leaf, id);
    return id;
}

NodeId GameRecord::add_variation_terminal(NodeId parent, SpecialMoveRecord terminal) {
    NodeId id = append_terminal(parent, std::move(terminal));
    link_back(parent, id);
    return id;
}

GameResultInfo game_result_info_from_record(const GameRecord& record) {
    GameResultInfo info;
    // Starting at the root makes a record without moves report no terminal, thus INVALID and 0
    // plies. Only the last node's terminal counts: 30 moves, a terminal and 2 more moves give 32
    // plies and INVALID.
    NodeId leaf = GameRecord::root_node_id();
    for (NodeId node = record.first_child(leaf); node != NO_NODE; node = record.first_child(node)) {
        if (record.node_move(node)) ++info.ply_count;
        leaf = node;
    }
    if (const SpecialMoveRecord* terminal = record.node_terminal(leaf)) {
        info.result = terminal->result;
        // This is the source wording, not the kind's name, so a terminal made by
        // terminal_from_result gives no reason.
        info.reason = terminal->raw;
        info.end_time_ms = terminal->time_ms;
        info.end_comment = terminal->comment;
    }
    return info;
}

}  // namespace zelkor

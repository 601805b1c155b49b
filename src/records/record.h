#pragma once
// The game record: a start position, a tree of moves and terminals, and the
// header data. Every reader builds one, every writer and training walk reads
// one. The record stores whatever moves it is given; legality is the business
// of the readers and writers that replay them.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/out_of_line.h"
#include "records/game_result.h"
#include "records/move_engine_info.h"
#include "records/move_notes.h"
#include "records/time_control.h"
#include "types/moves.h"

namespace zelkor {

// One played move and what was noted about it. Most moves carry neither a
// comment nor engine information, and most engine information is an
// evaluation alone (training data): a bare evaluation is kept in the record
// itself, anything more in one heap block (MoveNotes) that a bare move does
// not pay for. A MoveRecord is 16 bytes, its time included. Copies share the
// block, so that handing out a record's moves copies no text.
class MoveRecord {
public:
    explicit MoveRecord(Move move, std::optional<uint32_t> time_ms = std::nullopt)
        : move_(move), has_time_(time_ms.has_value()), time_ms_(time_ms.value_or(0)) {}
    MoveRecord(Move move, std::optional<uint32_t> time_ms, std::optional<std::string> comment,
               std::optional<MoveEngineInfo> engine_info = std::nullopt)
        : move_(move), has_time_(time_ms.has_value()), time_ms_(time_ms.value_or(0)) {
        if (comment) set_notes(std::string_view(*comment), engine_info);
        else if (engine_info) set_notes(std::nullopt, engine_info);
    }
    // A move with an evaluation and nothing else.
    MoveRecord(Move move, EngineScore eval) : move_(move), slot_(SLOT_EVAL), eval_(eval) {}

    MoveRecord(const MoveRecord& other) : move_(other.move_), has_time_(other.has_time_), time_ms_(other.time_ms_) {
        copy_slot(other);
    }
    MoveRecord(MoveRecord&& other) noexcept
        : move_(other.move_), has_time_(other.has_time_), time_ms_(other.time_ms_) {
        take_slot(other);
    }
    MoveRecord& operator=(const MoveRecord& other) {
        if (this != &other) {
            MoveRecord copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    MoveRecord& operator=(MoveRecord&& other) noexcept {
        if (this != &other) {
            clear_slot();
            move_ = other.move_, has_time_ = other.has_time_, time_ms_ = other.time_ms_;
            take_slot(other);
        }
        return *this;
    }
    ~MoveRecord() { clear_slot(); }

    Move move() const { return move_; }
    std::optional<uint32_t> time_ms() const { return has_time_ ? std::optional<uint32_t>(time_ms_) : std::nullopt; }
    std::optional<std::string_view> comment() const {
        return slot_ == SLOT_NOTES ? notes_.comment() : std::nullopt;
    }
    // A copy of the engine information; nothing when the move has none.
    std::optional<MoveEngineInfo> engine_info() const;
    bool has_engine_info() const { return slot_ == SLOT_EVAL || (slot_ == SLOT_NOTES && notes_.has_engine_info()); }
    // One extra of the engine information, by view, without copying the rest.
    std::optional<MoveEngineExtraView> engine_extra(std::string_view key) const {
        return slot_ == SLOT_NOTES ? notes_.extra(key) : std::nullopt;
    }
    // The evaluation alone, without copying the rest.
    std::optional<EngineScore> eval() const {
        if (slot_ == SLOT_EVAL) return eval_;
        return slot_ == SLOT_NOTES ? notes_.eval() : std::nullopt;
    }

    void set_time_ms(std::optional<uint32_t> ms);
    void set_comment(std::optional<std::string> text);
    void set_engine_info(std::optional<MoveEngineInfo> info);
    // Sets the evaluation, keeping the rest of the notes.
    void set_eval(EngineScore eval);
    // Changes the engine information (empty when the move has none) through f.
    template <class F>
    void update_engine_info(F&& f) {
        std::optional<MoveEngineInfo> info = engine_info();
        if (!info) info.emplace();
        f(*info);
        set_engine_info(std::move(info));
    }
    // Replaces the comment and the engine information at once, from views
    // (which may point into the notes replaced).
    void set_notes(std::optional<std::string_view> comment, const MoveEngineInfoView* info);

    // By value: a bare evaluation equals the same evaluation in a block.
    bool operator==(const MoveRecord& other) const;

private:
    enum Slot : uint8_t { SLOT_EMPTY, SLOT_EVAL, SLOT_NOTES };

    void set_notes(std::optional<std::string_view> comment, const std::optional<MoveEngineInfo>& info);

    void copy_slot(const MoveRecord& other) {
        slot_ = other.slot_;
        if (slot_ == SLOT_NOTES) new (&notes_) MoveNotes(other.notes_);
        else eval_ = other.eval_;
    }
    void take_slot(MoveRecord& other) noexcept {
        slot_ = other.slot_;
        if (slot_ == SLOT_NOTES) {
            new (&notes_) MoveNotes(std::move(other.notes_));
            other.notes_.~MoveNotes();
        } else {
            eval_ = other.eval_;
        }
        other.slot_ = SLOT_EMPTY;
    }
    void clear_slot() noexcept {
        if (slot_ == SLOT_NOTES) notes_.~MoveNotes();
        slot_ = SLOT_EMPTY;
    }

    Move move_;
    bool has_time_ = false;
    Slot slot_ = SLOT_EMPTY;
    uint32_t time_ms_ = 0;
    union {
        EngineScore eval_{};
        MoveNotes notes_;
    };
};

// What ended a line. UNKNOWN stands for any other word, kept as the terminal's
// unknown_name.
enum class SpecialMoveKind : uint8_t {
    INTERRUPT,
    RESIGN,
    MAX_MOVES,
    IMPASSE,
    DRAW,
    REPETITION_DRAW,
    MATE,
    NO_MATE,
    TIMEOUT,
    FOUL_WIN,
    FOUL_LOSE,
    ENTERING_OF_KING,
    WIN_BY_DEFAULT,
    LOSE_BY_DEFAULT,
    TRY,
    UNKNOWN,
    SPECIAL_MOVE_KIND_NB
};

// "RESIGN", "ENTERING_OF_KING", ...; "UNKNOWN" for every unknown kind.
std::string_view special_move_kind_name(SpecialMoveKind kind);

// The event that ends a line, with the result it implies. (The value types
// here give every field an initializer, so that a builder names only the
// fields it fills: SpecialMoveRecord{.kind = ..., .result = ...}.)
struct SpecialMoveRecord {
    SpecialMoveKind kind = SpecialMoveKind::UNKNOWN;
    GameResult result = GameResult::INVALID;
    std::string unknown_name = {};  // the name of an UNKNOWN kind; empty for every other kind
    std::optional<std::string> comment = {};
    std::optional<std::string> raw = {};  // the terminal as the source text wrote it
    std::optional<uint32_t> time_ms = {};

    bool operator==(const SpecialMoveRecord&) const = default;
};

// A terminal of the kind named (ASCII letters in any case). An UNKNOWN kind
// takes unknown_name, or "UNKNOWN" when none is given; other kinds ignore it.
// Nothing for a name outside the kind table.
std::optional<SpecialMoveRecord> special_move_from_name(std::string_view name,
                                                        std::optional<std::string_view> unknown_name,
                                                        GameResult result);

// The terminal a bare result stands for: BLACK_WIN resigns, PAUSED
// interrupts, ERROR and INVALID are UNKNOWN kinds of that name, ...
SpecialMoveRecord terminal_from_result(GameResult result);

// The header of a record; every field is optional. Readers fill the fields
// directly as they meet header lines.
struct GameRecordMetadata {
    std::optional<std::string> event = {};
    std::optional<std::string> site = {};
    std::optional<std::string> black_player = {};
    std::optional<std::string> white_player = {};
    std::optional<std::string> game_name = {};
    std::optional<std::string> game_type = {};
    std::optional<TimeControl> time_control = {};
    std::optional<TimeControl> black_time_control = {};
    std::optional<TimeControl> white_time_control = {};
    std::optional<uint32_t> max_moves = {};
    std::optional<std::string> impasse_rule = {};
    std::optional<std::string> start_date = {};
    std::optional<std::string> end_date = {};
    std::optional<std::string> updated_date = {};
    std::optional<std::string> comment = {};
    // Header entries without a field of their own, ordered by key bytes.
    std::map<std::string, std::string, std::less<>> attributes = {};

    bool operator==(const GameRecordMetadata&) const = default;
};

// Node ids are dense: 0 is the root, then the nodes in creation order.
using NodeId = uint32_t;
inline constexpr NodeId NO_NODE = UINT32_MAX;
// Nodes added in one call are consecutive: the ids first .. last - 1. Its
// own type rather than std::views::iota, which clang 14 cannot compile with
// the standard library of GCC 12.
class NodeIds {
public:
    class iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using value_type = NodeId;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        explicit iterator(NodeId id) : id_(id) {}
        NodeId operator*() const { return id_; }
        iterator& operator++() {
            ++id_;
            return *this;
        }
        iterator operator++(int) { return iterator(id_++); }
        bool operator==(const iterator& other) const { return id_ == other.id_; }

    private:
        NodeId id_ = 0;
    };

    NodeIds(NodeId first, NodeId last) : first_(first), last_(last) {}
    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(last_); }
    size_t size() const { return last_ - first_; }
    bool empty() const { return first_ == last_; }
    NodeId front() const { return first_; }
    NodeId back() const { return last_ - 1; }

private:
    NodeId first_, last_;
};

// One node. Children are a singly linked list through next_sibling, with
// both ends kept so that a main continuation goes in front and a variation
// at the back, each in O(1):
//
//   parent  first_child  next_sibling  last_child    4 x 4 bytes
//   payload: root | MoveRecord | terminal            24 bytes
//
// A terminal is rare and large, so it lives on the heap.
struct GameRecordEntry {
    NodeId parent = NO_NODE;
    NodeId first_child = NO_NODE;
    NodeId next_sibling = NO_NODE;
    NodeId last_child = NO_NODE;
    std::variant<std::monostate, MoveRecord, OutOfLine<SpecialMoveRecord>> payload = {};

    GameRecordEntry() = default;
    // A leaf holding a move, made in place: no empty payload to replace.
    GameRecordEntry(NodeId parent, MoveRecord&& move)
        : parent(parent), payload(std::in_place_type<MoveRecord>, std::move(move)) {}

    bool operator==(const GameRecordEntry&) const = default;
};
static_assert(sizeof(MoveRecord) == 16 && sizeof(GameRecordEntry) == 40);
// Growing the node vector moves nodes; a copy would duplicate every payload.
static_assert(std::is_nothrow_move_constructible_v<GameRecordEntry>);

class GameRecord;

// The children of a node in order, walked through the sibling links.
class ChildIds {
public:
    class iterator {
    public:
        using iterator_concept = std::forward_iterator_tag;
        using value_type = NodeId;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const GameRecord* record, NodeId node) : record_(record), node_(node) {}
        NodeId operator*() const { return node_; }
        iterator& operator++();
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const iterator& other) const { return node_ == other.node_; }

    private:
        const GameRecord* record_ = nullptr;
        NodeId node_ = NO_NODE;
    };

    ChildIds(const GameRecord* record, NodeId first) : record_(record), first_(first) {}
    iterator begin() const { return {record_, first_}; }
    iterator end() const { return {record_, NO_NODE}; }
    bool empty() const { return first_ == NO_NODE; }

private:
    const GameRecord* record_;
    NodeId first_;
};

// Summary of how the main line ended.
struct GameResultInfo {
    GameResult result = GameResult::INVALID;  // INVALID when the main line has no terminal
    uint64_t ply_count = 0;                   // move nodes on the main line
    std::optional<std::string> reason = {};   // the terminal's raw text
    std::optional<uint32_t> end_time_ms = {};
    std::optional<std::string> end_comment = {};

    bool operator==(const GameResultInfo&) const = default;
};

// The main line is the walk from the root through first children down to a
// node without children, the main leaf. A terminal normally ends a line, but
// extend_main_line may hang moves below one; every walk passes through it.
//
// Node ids handed in must exist (callers check ids that come from outside).
class GameRecord {
public:
    // A record of one line; nothing when the start SFEN is empty.
    static std::optional<GameRecord> from_main_line(std::string init_position_sfen, std::vector<MoveRecord> moves,
                                                    std::optional<SpecialMoveRecord> terminal);
    // As from_main_line, ended by terminal_from_result(result).
    static std::optional<GameRecord> from_main_line_with_result(std::string init_position_sfen,
                                                                std::vector<MoveRecord> moves, GameResult result);

    // Any header value is valid, so the metadata is open to change.
    GameRecordMetadata metadata;

    // The start position as given; never empty, not parsed here.
    const std::string& init_position_sfen() const { return init_position_sfen_; }

    size_t node_count() const { return entries_.size(); }
    static constexpr NodeId root_node_id() { return 0; }
    // NO_NODE for the root.
    NodeId node_parent(NodeId id) const { return entries_[id].parent; }
    // The main continuation of a node; NO_NODE when it has no children.
    NodeId first_child(NodeId id) const { return entries_[id].first_child; }
    ChildIds children(NodeId id) const { return {this, entries_[id].first_child}; }
    // The next child of the node's parent; NO_NODE for the last child and the root.
    NodeId next_sibling(NodeId id) const { return entries_[id].next_sibling; }
    // Null unless the node is a move.
    const MoveRecord* node_move(NodeId id) const { return std::get_if<MoveRecord>(&entries_[id].payload); }
    // Null unless the node is a terminal.
    const SpecialMoveRecord* node_terminal(NodeId id) const;

    // The last node of the main line; the root when it has no children.
    NodeId main_leaf() const;
    // The main leaf's terminal; null when the main line ends in a move or at the root.
    const SpecialMoveRecord* main_terminal() const { return node_terminal(main_leaf()); }
    // The move nodes of the main line in order; terminals on the way are skipped.
    std::vector<NodeId> main_line_ids() const;

    // Adds a move as the first child of parent, ahead of its former children.
    NodeId add_main_child(NodeId parent, MoveRecord move);
    // Adds a line of moves as the last child of parent; nothing for no moves.
    NodeIds add_variation_line(NodeId parent, std::vector<MoveRecord> moves);
    // Chains moves below the main leaf, whatever that leaf holds.
    NodeIds extend_main_line(std::vector<MoveRecord> moves);
    // Adds a terminal as the last child of parent: the end of a variation,
    // or an alternative ending.
    NodeId add_variation_terminal(NodeId parent, SpecialMoveRecord terminal);
    // Replaces the terminal of a terminal main leaf in place (its id stays),
    // or hangs a new terminal below the main leaf; returns the terminal's id.
    NodeId set_main_terminal(SpecialMoveRecord terminal);

    // Whether every move was found legal in its position as the record was
    // built: a reader that replays each move through the checked road says
    // so when it is done, and any move added later takes it back. A writer
    // may then take the moves as they stand instead of testing each again.
    bool moves_checked() const { return moves_checked_; }
    void mark_moves_checked() { moves_checked_ = true; }

    // The same start, tree and header; how the moves were checked is no part
    // of the record's value.
    bool operator==(const GameRecord& other) const {
        return metadata == other.metadata && init_position_sfen_ == other.init_position_sfen_ &&
               entries_ == other.entries_;
    }

private:
    explicit GameRecord(std::string init_position_sfen);
    // Makes room for n more nodes, refusing ids beyond 32 bits.
    void reserve_nodes(size_t n);
    // Adds a node without linking it into its parent's children.
    NodeId append(NodeId parent, MoveRecord move);
    // Adds a terminal without linking it into its parent's children.
    NodeId append_terminal(NodeId parent, SpecialMoveRecord terminal);
    void link_front(NodeId parent, NodeId child);
    void link_back(NodeId parent, NodeId child);

    friend class ChildIds::iterator;
    friend std::optional<GameRecord> record_from_image(std::span<const uint8_t> image);

    std::string init_position_sfen_;
    std::vector<GameRecordEntry> entries_;
    bool moves_checked_ = false;
};

inline ChildIds::iterator& ChildIds::iterator::operator++() {
    node_ = record_->entries_[node_].next_sibling;
    return *this;
}

static_assert(std::ranges::forward_range<ChildIds> && std::ranges::sized_range<NodeIds>);

// How the main line ended: its terminal's result and texts, and its number of moves.
GameResultInfo game_result_info_from_record(const GameRecord& record);

}  // namespace zelkor

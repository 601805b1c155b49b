// GameRecord: a start position, a tree of moves and terminals, and the header.
// Every read hands out a copy; the record changes only through its setters
// and editing methods. Format methods come from their own files
// (game_record_methods.h).
#include <string>
#include <vector>

#include "game_record_methods.h"
#include "record_values.h"

namespace zelkor::py {

namespace {

// Exposes the core's GameRecord as a Python class. The constructor and from_main_line both end in
// build, which refuses an empty start position and attaches the metadata once the record exists.
// Readers take the record as const, while editors change it in place. Methods that take a node id
// pass it through check_node before they ask the core about it. Functions that return PyObject*
// report failure as nullptr with an exception set, and a missing value as none().
// register_GameRecord joins these functions and the methods of each format into one class.
PyObject* build(std::string_view sfen, std::vector<MoveRecord> moves, std::optional<SpecialMoveRecord> terminal,
                std::optional<GameRecordMetadata> metadata) {
    auto record = GameRecord::from_main_line(std::string(sfen), std::move(moves), std::move(terminal));
    if (!record) return raise_value_error("initial position SFEN cannot be empty");
    if (metadata) record->metadata = std::move(*metadata);
    return box(std::move(*record));
}

// The argument order follows the Python signature: metadata comes before terminal here but after
// it in from_main_line, so positional calls to the two are not interchangeable. moves=None gives
// an empty main line.
PyObject* GameRecord_new(std::string_view sfen, std::optional<MoveRecords> moves,
                         std::optional<GameRecordMetadata> metadata, std::optional<SpecialMoveRecord> terminal) {
    return build(sfen, moves ? std::move(moves->moves) : std::vector<MoveRecord>{}, std::move(terminal),
                 std::move(metadata));
}

PyObject* from_main_line(std::string_view sfen, MoveRecords moves, std::optional<SpecialMoveRecord> terminal,
                         std::optional<GameRecordMetadata> metadata) {
    return build(sfen, std::move(moves.moves), std::move(terminal), std::move(metadata));
}

// ---------------------------------------------------------------------------
// The main line

PyObject* id_list(const auto& ids) {
    // The range is walked twice, once to size the list and once to fill it, so it must survive a
    // second pass.
    Ref list(PyList_New(Py_ssize_t(std::ranges::distance(ids))));
    if (!list) return nullptr;
    Py_ssize_t i = 0;
    for (NodeId id : ids) {
        PyObject* n = PyLong_FromUnsignedLong(id);
        if (!n) return nullptr;
        // PyList_SET_ITEM takes over the reference to n, so n is not released here. If a later
        // number fails, dropping the list frees those already stored.
        PyList_SET_ITEM(list.get(), i++, n);
    }
    return list.release();
}

PyObject* moves(const GameRecord& r) {
    std::vector<NodeId> ids = r.main_line_ids();
    Ref list(PyList_New(Py_ssize_t(ids.size())));
    if (!list) return nullptr;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The pointer is used without a null test: this relies on main_line_ids naming only nodes
        // that carry a move.
        PyObject* m = box(*r.node_move(ids[i]));
        if (!m) return nullptr;
        PyList_SET_ITEM(list.get(), Py_ssize_t(i), m);
    }
    return list.release();
}

// The count is the ply count of the result info, not the length of the moves list, so move_count
// and result_info agree.
uint64_t move_count(const GameRecord& r) { return game_result_info_from_record(r).ply_count; }
GameResultInfo result_info(const GameRecord& r) { return game_result_info_from_record(r); }
// INVALID stands for a main line that has no terminal yet.
GameResult result(const GameRecord& r) {
    const SpecialMoveRecord* t = r.main_terminal();
    return t ? t->result : GameResult::INVALID;
}
// None can mean two things: there is no terminal, or the terminal has no time.
std::optional<uint32_t> end_time_ms(const GameRecord& r) {
    const SpecialMoveRecord* t = r.main_terminal();
    return t ? t->time_ms : std::nullopt;
}
// The view points into the record's own terminal, so it must be turned into a Python str before
// the record changes.
std::optional<std::string_view> end_comment(const GameRecord& r) {
    const SpecialMoveRecord* t = r.main_terminal();
    return t ? std::optional<std::string_view>(t->comment) : std::nullopt;
}
PyObject* main_terminal(const GameRecord& r) {
    const SpecialMoveRecord* t = r.main_terminal();
    return t ? box(*t) : none();
}
// Setter behind the main_terminal property. None is refused with ValueError, so assignment can
// replace a terminal but not remove it. The node id that the core returns is dropped; the method
// of the same name hands it back.
PyObject* set_main_terminal_attribute(GameRecord& r, std::optional<SpecialMoveRecord> t) {
    if (!t) return raise_value_error("main_terminal cannot be cleared (set a SpecialMoveRecord)");
    r.set_main_terminal(std::move(*t));
    return none();
}

std::string_view init_position_sfen(const GameRecord& r) { return r.init_position_sfen(); }

// ---------------------------------------------------------------------------
// Metadata

GameRecordMetadata metadata(const GameRecord& r) { return r.metadata; }
// Replaces the whole header. Since the getter returns a copy, record.metadata.event = "x" changes
// only that copy; the edited object has to be assigned back to take effect.
void set_metadata(GameRecord& r, GameRecordMetadata m) { r.metadata = std::move(m); }

// One getter for each header field named in the table below, chosen at compile time by a pointer
// to member. The auto return type makes it a copy.
template <auto Field>
auto metadata_field(const GameRecord& r) { return r.metadata.*Field; }

// Edits the record's own header in place, with no need to assign metadata back. An existing key
// gets the new value.
void set_metadata_attribute(GameRecord& r, std::string_view key, std::string_view value) {
    r.metadata.attributes.insert_or_assign(std::string(key), std::string(value));
}
// An absent key gives None rather than a KeyError.
std::optional<std::string> remove_metadata_attribute(GameRecord& r, std::string_view key) {
    auto it = r.metadata.attributes.find(key);
    if (it == r.metadata.attributes.end()) return std::nullopt;
    // erase destroys the entry, so the value is moved out first.
    std::string value = std::move(it->second);
    r.metadata.attributes.erase(it);
    return value;
}
void clear_metadata_attributes(GameRecord& r) { r.metadata.attributes.clear(); }

// ---------------------------------------------------------------------------
// Editing and nodes

PyObject* extend_main_line(GameRecord& r, MoveRecords moves) { return id_list(r.extend_main_line(std::move(moves.moves))); }
// Unlike the property setter, this returns the id of the terminal's node.
NodeId set_main_terminal(GameRecord& r, SpecialMoveRecord t) { return r.set_main_terminal(std::move(t)); }
NodeId root_node_id(const GameRecord&) { return GameRecord::root_node_id(); }
PyObject* main_line_ids(const GameRecord& r) { return id_list(r.main_line_ids()); }

// Ids arrive as 64-bit numbers and are checked before they narrow.
bool check_node(const GameRecord& r, uint64_t id) {
    // Valid ids run from 0 to node_count - 1: with 5 nodes, 4 passes and 5 raises IndexError.
    // Testing after the cast to NodeId could let a huge id wrap round to a small valid one.
    if (id < r.node_count()) return true;
    PyErr_SetString(PyExc_IndexError, "node_id out of range");
    return false;
}

// A node without a parent gives None; an id out of range raises. The two must stay apart, since
// nullptr without an exception is an error to the interpreter.
PyObject* node_parent(const GameRecord& r, uint64_t id) {
    if (!check_node(r, id)) return nullptr;
    NodeId parent = r.node_parent(NodeId(id));
    return parent == NO_NODE ? none() : to_python(parent);
}
// None means that the node exists but carries no move.
PyObject* node_move(const GameRecord& r, uint64_t id) {
    if (!check_node(r, id)) return nullptr;
    const MoveRecord* m = r.node_move(NodeId(id));
    return m ? box(*m) : none();
}
PyObject* node_terminal(const GameRecord& r, uint64_t id) {
    if (!check_node(r, id)) return nullptr;
    const SpecialMoveRecord* t = r.node_terminal(NodeId(id));
    return t ? box(*t) : none();
}
PyObject* children(const GameRecord& r, uint64_t id) { return check_node(r, id) ? id_list(r.children(NodeId(id))) : nullptr; }

std::string repr(const GameRecord& r) {
    return "GameRecord(init_position_sfen='" + r.init_position_sfen() + "', moves=" + std::to_string(move_count(r)) +
           ", result=" + std::string(game_result_name(result(r))) + ")";
}

using M = GameRecordMetadata;

// The empty last entry is needed: its null ml_name is what ends the loop in all_methods.
PyMethodDef GameRecord_methods[] = {
    RecordMethods::classmethod<"from_main_line($cls, init_position_sfen, moves, terminal=None, metadata=None)",
                               from_main_line>(),
    RecordMethods::method<"set_metadata_attribute($self, key, value)", set_metadata_attribute>(),
    RecordMethods::method<"remove_metadata_attribute($self, key)", remove_metadata_attribute>(),
    RecordMethods::method<"clear_metadata_attributes($self)", clear_metadata_attributes>(),
    RecordMethods::method<"extend_main_line($self, moves)", extend_main_line>(),
    RecordMethods::method<"set_main_terminal($self, terminal)", set_main_terminal>(),
    RecordMethods::method<"root_node_id($self)", root_node_id>(),
    RecordMethods::method<"main_line_ids($self)", main_line_ids>(),
    RecordMethods::method<"node_parent($self, node_id)", node_parent>(),
    RecordMethods::method<"node_move($self, node_id)", node_move>(),
    RecordMethods::method<"node_terminal($self, node_id)", node_terminal>(),
    RecordMethods::method<"children($self, node_id)", children>(),
    {},
};

// Only metadata and main_terminal can be assigned. The single header fields listed here are
// read-only shortcuts, changed through metadata.
PyGetSetDef GameRecord_getset[] = {
    RecordMethods::getter<"init_position_sfen", init_position_sfen>(),
    RecordMethods::getter<"moves", moves>(),
    RecordMethods::getter<"move_count", move_count>(),
    RecordMethods::getter<"result", result>(),
    RecordMethods::getter<"result_info", result_info>(),
    RecordMethods::getter<"end_time_ms", end_time_ms>(),
    RecordMethods::getter<"end_comment", end_comment>(),
    RecordMethods::getter<"game_name", metadata_field<&M::game_name>>(),
    RecordMethods::getter<"game_type", metadata_field<&M::game_type>>(),
    RecordMethods::getter<"updated_date", metadata_field<&M::updated_date>>(),
    RecordMethods::getter<"black_time_control", metadata_field<&M::black_time_control>>(),
    RecordMethods::getter<"white_time_control", metadata_field<&M::white_time_control>>(),
    RecordMethods::property<"metadata", metadata, set_metadata>(),
    RecordMethods::property<"main_terminal", main_terminal, set_main_terminal_attribute, "terminal">(),
    {},
};

PyType_Slot GameRecord_slots[] = {
    slot<Py_tp_repr, repr>(),
    {},
};

// The record's own table, then each format's, as one table for the class.
PyMethodDef* all_methods() {
    // Built once, on the first call, and static because the class's method objects keep pointing
    // at these entries. The vector must not change afterwards, or its data could move.
    static std::vector<PyMethodDef> table = [] {
        std::vector<PyMethodDef> all;
        // The macro adds one table per format to the list, so a new format needs its name in
        // ZELKOR_GAME_RECORD_FORMATS and a matching GAME_RECORD_..._METHODS table that ends in an
        // empty entry.
        for (PyMethodDef* t : {GameRecord_methods
#define ZELKOR_FORMAT_TABLE(name) , GAME_RECORD_##name##_METHODS
                               ZELKOR_GAME_RECORD_FORMATS(ZELKOR_FORMAT_TABLE)
#undef ZELKOR_FORMAT_TABLE
             })
            for (; t->ml_name; ++t) all.push_back(*t);
        // The loop leaves out each table's own end mark, so the joined table gets a single one
        // here.
        all.push_back({});
        return all;
    }();
    return table.data();
}

}  // namespace

bool register_GameRecord(PyObject* module) {
    return add_class<GameRecord>(
        module,
        {.name = "GameRecord",
         .constructor = RecordMethods::constructor<"GameRecord(init_position_sfen, moves=None, metadata=None, terminal=None)",
                                                   GameRecord_new>(),
         .methods = all_methods(),
         .getset = GameRecord_getset,
         .slots = GameRecord_slots});
}

}  // namespace zelkor::py

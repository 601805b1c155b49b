// The dictionary form of a record: to_dict, from_dict and metadata patches,
// with the readers of engine information and metadata given as dicts. Every
// reader converts into a value of its own and hands it over only when all of
// the input has been read, so a failure changes nothing.
//
// Beyond the stated keys, the result dict carries the terminal's "kind" and
// "unknown_name": a result alone does not tell MATE from RESIGN, and to_dict
// followed by from_dict keeps the terminal as it was.
#include <string>
#include <vector>

#include "board/position/position.h"
#include "game_record_methods.h"
#include "record_values.h"

namespace zelkor::py {

namespace {

// ---------------------------------------------------------------------------
// Keys, interned once.

enum Key : uint8_t {
    VERSION, INIT_POSITION_SFEN, MOVES, METADATA, RESULT,                 // top level
    MOVE, COMMENT, TIME_MS, ENGINE_INFO,                                  // move
    EVAL, DEPTH, NODES, SELDEPTH, EXTRAS,                                 // engine info
    PLY_COUNT, REASON, END_TIME_MS, END_COMMENT, KIND, UNKNOWN_NAME,      // result
    MAIN_TERMINAL,
    KEY_NB
};

constexpr const char* KEY_TEXT[KEY_NB] = {
    "version", "init_position_sfen", "moves", "metadata", "result",
    "move", "comment", "time_ms", "engine_info",
    "eval", "depth", "nodes", "seldepth", "extras",
    "ply_count", "reason", "end_time_ms", "end_comment", "kind", "unknown_name",
    "main_terminal",
};

constexpr size_t METADATA_FIELD_NB = std::size(METADATA_FIELDS);

struct Keys {
    PyObject* key[KEY_NB];
    PyObject* metadata[METADATA_FIELD_NB];
};

// Null with the error set if the interpreter cannot make them.
const Keys* keys() {
    static Keys k{};
    static bool ready = false;
    if (ready) return &k;
    for (int i = 0; i < KEY_NB; ++i)
        if (!k.key[i] && !(k.key[i] = PyUnicode_InternFromString(KEY_TEXT[i]))) return nullptr;
    for (size_t i = 0; i < METADATA_FIELD_NB; ++i)
        if (!k.metadata[i] && !(k.metadata[i] = PyUnicode_InternFromString(std::string(METADATA_FIELDS[i].name).c_str())))
            return nullptr;
    ready = true;
    return &k;
}

// Sets d[key] = value, taking the value.
bool put(PyObject* d, PyObject* key, PyObject* value) {
    if (!value) return false;
    int rc = PyDict_SetItem(d, key, value);
    Py_DECREF(value);
    return rc == 0;
}

// d[key], borrowed, or null: `present` tells a missing key from an error.
PyObject* lookup(PyObject* d, PyObject* key, bool& failed) {
    PyObject* v = PyDict_GetItemWithError(d, key);
    failed = !v && PyErr_Occurred();
    return v;
}

bool is_key_in(PyObject* key, const Keys* k, std::initializer_list<Key> accepted) {
    for (Key a : accepted)
        if (key == k->key[a] || PyUnicode_Compare(key, k->key[a]) == 0) return true;
    return false;
}

// Strict mode: every key a str and one of `accepted`.
bool check_keys(PyObject* d, const Keys* k, std::initializer_list<Key> accepted, const char* not_str,
                const char* unknown_format) {
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(d, &pos, &key, &value)) {
        if (!PyUnicode_Check(key)) return failed(raise_type_error(not_str));
        if (!is_key_in(key, k, accepted)) {
            PyErr_Format(PyExc_ValueError, unknown_format, key);
            return false;
        }
    }
    return true;
}

// An optional field: absent or None leaves `out` empty.
template <class T, class ReadFn>
bool optional_field(PyObject* d, PyObject* key, std::optional<T>& out, ReadFn read, const std::string& message) {
    bool error;
    PyObject* v = lookup(d, key, error);
    if (error) return false;
    out.reset();
    if (!v || v == Py_None) return true;
    Ref held(Py_NewRef(v));
    T value{};
    if (!expect(read(v, value), message)) return false;
    out = std::move(value);
    return true;
}

Read read_text_value(PyObject* o, std::string& out) { return read_text(o, out); }
template <class I>
Read read_int_value(PyObject* o, I& out) { return read_int(o, out); }

// ---------------------------------------------------------------------------
// Writing.

PyObject* optional_text(const std::optional<std::string>& s) { return s ? text(*s) : none(); }

PyObject* engine_info_to_pydict(const MoveEngineInfo& info, const Keys* k) {
    Ref d(PyDict_New());
    if (!d || !put(d.get(), k->key[EVAL], info.eval ? PyLong_FromLong(info.eval->value) : none()) ||
        !put(d.get(), k->key[DEPTH], to_python(info.depth)) || !put(d.get(), k->key[NODES], to_python(info.nodes)) ||
        !put(d.get(), k->key[SELDEPTH], to_python(info.seldepth)) ||
        !put(d.get(), k->key[EXTRAS], extras_to_python(info.extras())))
        return nullptr;
    return d.release();
}

PyObject* move_to_pydict(const MoveRecord& m, const Keys* k) {
    Ref d(PyDict_New());
    const MoveEngineInfo* info = m.engine_info();
    if (!d || !put(d.get(), k->key[MOVE], text(move_to_usi(m.move()).view())) ||
        !put(d.get(), k->key[COMMENT], to_python(m.comment())) || !put(d.get(), k->key[TIME_MS], to_python(m.time_ms())) ||
        !put(d.get(), k->key[ENGINE_INFO], info ? engine_info_to_pydict(*info, k) : none()))
        return nullptr;
    return d.release();
}

PyObject* metadata_to_pydict(const GameRecordMetadata& m, const Keys* k) {
    Ref d(PyDict_New());
    if (!d) return nullptr;
    for (size_t i = 0; i < METADATA_FIELD_NB; ++i) {
        const MetadataField& f = METADATA_FIELDS[i];
        PyObject* v = nullptr;
        switch (f.kind) {
        case MetadataField::TEXT: v = optional_text(m.*f.text); break;
        case MetadataField::MAX_MOVES: v = to_python(m.max_moves); break;
        case MetadataField::TIME_CONTROL: v = m.*f.time_control ? time_control_to_pydict(*(m.*f.time_control)) : none(); break;
        case MetadataField::ATTRIBUTES: v = text_map_to_python(m.attributes); break;
        }
        if (!put(d.get(), k->metadata[i], v)) return nullptr;
    }
    return d.release();
}

PyObject* result_to_pydict(const GameRecord& r, const Keys* k) {
    GameResultInfo info = game_result_info_from_record(r);
    const SpecialMoveRecord* t = r.main_terminal();
    Ref d(PyDict_New());
    if (!d || !put(d.get(), k->key[RESULT], PyLong_FromLong(long(info.result))) ||
        !put(d.get(), k->key[PLY_COUNT], to_python(info.ply_count)) ||
        !put(d.get(), k->key[REASON], optional_text(info.reason)) ||
        !put(d.get(), k->key[END_TIME_MS], to_python(info.end_time_ms)) ||
        !put(d.get(), k->key[END_COMMENT], optional_text(info.end_comment)) ||
        !put(d.get(), k->key[KIND], t ? text(special_move_kind_name(t->kind)) : none()) ||
        !put(d.get(), k->key[UNKNOWN_NAME],
             t && t->kind == SpecialMoveKind::UNKNOWN ? text(t->unknown_name) : none()))
        return nullptr;
    return d.release();
}

PyObject* to_dict(const GameRecord& r) {
    const Keys* k = keys();
    if (!k) return nullptr;
    std::vector<NodeId> ids = r.main_line_ids();
    Ref moves(PyList_New(Py_ssize_t(ids.size())));
    if (!moves) return nullptr;
    for (size_t i = 0; i < ids.size(); ++i) {
        PyObject* m = move_to_pydict(*r.node_move(ids[i]), k);
        if (!m) return nullptr;
        PyList_SET_ITEM(moves.get(), Py_ssize_t(i), m);
    }
    Ref d(PyDict_New());
    if (!d || !put(d.get(), k->key[VERSION], PyLong_FromLong(1)) ||
        !put(d.get(), k->key[INIT_POSITION_SFEN], text(r.init_position_sfen())) ||
        !put(d.get(), k->key[MOVES], moves.release()) || !put(d.get(), k->key[METADATA], metadata_to_pydict(r.metadata, k)) ||
        !put(d.get(), k->key[RESULT], result_to_pydict(r, k)))
        return nullptr;
    return d.release();
}

// ---------------------------------------------------------------------------
// Reading moves.

bool move_from_pydict(PyObject* d, bool strict, const Keys* k, std::optional<MoveRecord>& out) {
    if (strict && !check_keys(d, k, {MOVE, COMMENT, TIME_MS, ENGINE_INFO}, "move dict keys must be str",
                              "move dict: unknown key '%U' in strict mode"))
        return false;
    bool error;
    PyObject* move = lookup(d, k->key[MOVE], error);
    if (error) return false;
    if (!move) return failed(raise_value_error("move dict: missing 'move'"));
    NormalMove m;
    if (!Arg<NormalMove>::convert(Ref(Py_NewRef(move)).get(), "move", m)) return false;
    std::optional<std::string> comment;
    std::optional<uint32_t> time_ms;
    if (!optional_field(d, k->key[COMMENT], comment, read_text_value, "move dict: 'comment' must be str or None") ||
        !optional_field(d, k->key[TIME_MS], time_ms, read_int_value<uint32_t>, "move dict: 'time_ms' must be int or None"))
        return false;
    PyObject* info_object = lookup(d, k->key[ENGINE_INFO], error);
    if (error) return false;
    std::optional<MoveEngineInfo> info;
    if (info_object && info_object != Py_None) {
        Ref held(Py_NewRef(info_object));
        if (!engine_info_from_pyany(info_object, strict, info.emplace())) return false;
    }
    out.emplace(m.value, time_ms, std::move(comment), std::move(info));
    return true;
}

bool move_from_pyany(PyObject* o, bool strict, const Keys* k, std::vector<MoveRecord>& out) {
    if (is_instance<MoveRecord>(o)) {
        out.push_back(value_of<MoveRecord>(o));
        return true;
    }
    if (PyDict_Check(o)) {
        std::optional<MoveRecord> m;
        if (!move_from_pydict(o, strict, k, m)) return false;
        out.push_back(std::move(*m));
        return true;
    }
    NormalMove m;
    if (!Arg<NormalMove>::convert(o, "move", m)) return false;
    out.emplace_back(m.value);
    return true;
}

bool moves_from_pyany(PyObject* moves, bool strict, const Keys* k, std::vector<MoveRecord>& out) {
    // Lists are read by index with each item held, since reading an item may
    // run code that changes the list.
    if (PyList_CheckExact(moves) || PyTuple_CheckExact(moves)) {
        out.reserve(size_t(Py_SIZE(moves)));
        for (Py_ssize_t i = 0; i < Py_SIZE(moves); ++i) {
            Ref item(Py_NewRef(PyList_CheckExact(moves) ? PyList_GET_ITEM(moves, i) : PyTuple_GET_ITEM(moves, i)));
            if (!move_from_pyany(item.get(), strict, k, out)) return false;
        }
        return true;
    }
    Ref it(PyObject_GetIter(moves));
    if (!it) return false;
    while (Ref item{PyIter_Next(it.get())}) {
        if (!move_from_pyany(item.get(), strict, k, out)) return false;
    }
    return !PyErr_Occurred();
}

// Replays the moves from the start position: each must be legal there. The
// replay keeps no history beyond a few hundred plies, as legality needs none.
bool normalize_record_moves(std::string_view sfen, std::vector<MoveRecord>& moves) {
    constexpr size_t HISTORY = 256;
    Position pos;
    if (auto e = pos.set_sfen(sfen)) return failed(raise_value_error("from_dict: invalid init_position_sfen: " + to_string(*e)));
    pos.reserve_plies(std::min(moves.size(), HISTORY));
    for (size_t i = 0; i < moves.size(); ++i) {
        MoveRecord& record = moves[i];
        auto at = [i](const char* what) {
            PyErr_Format(PyExc_ValueError, "from_dict: moves[%zu] %s", i, what);
            return false;
        };
        if (!is_valid_board_move(record.move())) return at("is not a normal move");
        Move32 m = pos.move32_from_move(record.move());
        if (!is_valid_board_move(m)) return at("could not be normalized against current position");
        if (!pos.is_legal_move32(m)) return at("is illegal in current position");
        if (const MoveEngineInfo* info = record.engine_info(); info && info->empty()) record.set_engine_info(std::nullopt);
        if (pos.state_top() >= HISTORY) pos.set_position_state(pos.position_state());
        pos.apply_move32(m);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading the result.

bool terminal_from_pyany(PyObject* o, bool strict, const Keys* k, std::optional<SpecialMoveRecord>& out) {
    AnyResult result;
    if (!PyDict_Check(o)) {
        if (!Arg<AnyResult>::convert(o, "result", result)) return false;
        out = terminal_from_result(GameResult(result.value));
        return true;
    }
    if (strict && !check_keys(o, k, {RESULT, REASON, END_TIME_MS, END_COMMENT, PLY_COUNT, KIND, UNKNOWN_NAME},
                              "from_dict: result keys must be str", "from_dict: unknown result key '%U' in strict mode"))
        return false;
    bool error;
    PyObject* r = lookup(o, k->key[RESULT], error);
    if (error) return false;
    if (!r) return failed(raise_value_error("from_dict: result.result is required"));
    if (!Arg<AnyResult>::convert(Ref(Py_NewRef(r)).get(), "result", result)) return false;
    std::optional<std::string> reason, comment, kind, unknown_name;
    std::optional<uint32_t> time_ms;
    if (!optional_field(o, k->key[REASON], reason, read_text_value, "from_dict: result.reason must be str or None") ||
        !optional_field(o, k->key[END_TIME_MS], time_ms, read_int_value<uint32_t>,
                        "from_dict: result.end_time_ms must be int or None") ||
        !optional_field(o, k->key[END_COMMENT], comment, read_text_value,
                        "from_dict: result.end_comment must be str or None") ||
        !optional_field(o, k->key[KIND], kind, read_text_value, "from_dict: result.kind must be str or None") ||
        !optional_field(o, k->key[UNKNOWN_NAME], unknown_name, read_text_value,
                        "from_dict: result.unknown_name must be str or None"))
        return false;

    GameResult game_result = GameResult(result.value);
    std::optional<SpecialMoveRecord> terminal;
    if (kind) {
        terminal = special_move_from_name(*kind, unknown_name, game_result);
        if (!terminal) return failed(raise_value_error("from_dict: invalid result.kind: " + *kind));
    } else if (game_result != GameResult::INVALID || reason || time_ms || comment) {
        terminal = terminal_from_result(game_result);
    }
    if (terminal) {
        terminal->raw = std::move(reason);
        terminal->time_ms = time_ms;
        terminal->comment = std::move(comment);
    }
    out = std::move(terminal);
    return true;
}

PyObject* from_dict(PyObject* data, bool strict) {
    if (!PyDict_Check(data)) return raise_type_error("from_dict expects dict");
    const Keys* k = keys();
    if (!k) return nullptr;
    Ref held(Py_NewRef(data));
    if (strict && !check_keys(data, k, {VERSION, INIT_POSITION_SFEN, MOVES, METADATA, RESULT},
                              "from_dict: top-level keys must be str", "from_dict: unknown top-level key '%U'"))
        return nullptr;

    bool error;
    PyObject* sfen_object = lookup(data, k->key[INIT_POSITION_SFEN], error);
    if (error) return nullptr;
    if (!sfen_object) return raise_value_error("from_dict: missing 'init_position_sfen'");
    std::string sfen;
    if (!expect(read_text(sfen_object, sfen), "from_dict: 'init_position_sfen' must be str")) return nullptr;

    std::vector<MoveRecord> moves;
    PyObject* moves_object = lookup(data, k->key[MOVES], error);
    if (error) return nullptr;
    if (moves_object) {
        Ref held_moves(Py_NewRef(moves_object));
        if (!moves_from_pyany(moves_object, strict, k, moves) || !normalize_record_moves(sfen, moves)) return nullptr;
    }

    PyObject* old_terminal = lookup(data, k->key[MAIN_TERMINAL], error);
    if (error) return nullptr;
    if (old_terminal) return raise_value_error("from_dict: 'main_terminal' is no longer supported; use 'result' payload");

    std::optional<SpecialMoveRecord> terminal;
    PyObject* result_object = lookup(data, k->key[RESULT], error);
    if (error) return nullptr;
    if (result_object) {
        Ref held_result(Py_NewRef(result_object));
        if (!terminal_from_pyany(result_object, strict, k, terminal)) return nullptr;
    }

    auto record = GameRecord::from_main_line(std::move(sfen), std::move(moves), std::move(terminal));
    if (!record) return raise_value_error("initial position SFEN cannot be empty");

    PyObject* metadata_object = lookup(data, k->key[METADATA], error);
    if (error) return nullptr;
    if (metadata_object && metadata_object != Py_None) {
        Ref held_metadata(Py_NewRef(metadata_object));
        if (!metadata_from_pyany(metadata_object, strict, record->metadata)) return nullptr;
    }
    return box(std::move(*record));
}

// ---------------------------------------------------------------------------
// Metadata.

constexpr std::string_view REMOVED_METADATA_KEYS[] = {"time_specs", "time_control_black", "time_control_white",
                                                      "black_player_name", "white_player_name"};

bool is_removed_metadata_key(std::string_view key) {
    return std::find(std::begin(REMOVED_METADATA_KEYS), std::end(REMOVED_METADATA_KEYS), key) !=
           std::end(REMOVED_METADATA_KEYS);
}

// Reads one field's value (not None) into `m`; `prefix` and `attributes_message`
// name the caller in the TypeErrors.
bool set_metadata_field(GameRecordMetadata& m, const MetadataField& f, PyObject* v, std::string_view prefix,
                        std::string_view attributes_message) {
    Ref held(Py_NewRef(v));
    std::string field_message = std::string(prefix) + "'" + std::string(f.name) + "' must be ";
    switch (f.kind) {
    case MetadataField::TEXT: {
        std::string s;
        if (!expect(read_text(v, s), field_message + "str or None")) return false;
        m.*f.text = std::move(s);
        return true;
    }
    case MetadataField::MAX_MOVES: {
        uint32_t n;
        if (!expect(read_int(v, n), field_message + "int or None")) return false;
        m.max_moves = n;
        return true;
    }
    case MetadataField::TIME_CONTROL: return parse_time_control_option(v, m.*f.time_control);
    case MetadataField::ATTRIBUTES: return expect(read_text_map(v, m.attributes), attributes_message);
    }
    return false;
}

void clear_metadata_field(GameRecordMetadata& m, const MetadataField& f) {
    switch (f.kind) {
    case MetadataField::TEXT: (m.*f.text).reset(); break;
    case MetadataField::MAX_MOVES: m.max_moves.reset(); break;
    case MetadataField::TIME_CONTROL: (m.*f.time_control).reset(); break;
    case MetadataField::ATTRIBUTES: m.attributes.clear(); break;
    }
}

// A key outside the fields, in permissive mode: None removes the attribute
// of that name, a str sets it.
bool apply_attribute_entry(GameRecordMetadata& m, PyObject* key, PyObject* value, const char* bad_value_format) {
    std::string name;
    if (read_text(key, name) != Read::OK) return false;
    if (value == Py_None) {
        m.attributes.erase(name);
        return true;
    }
    std::string s;
    Read r = read_text(value, s);
    if (r == Read::MISMATCH) PyErr_Format(PyExc_TypeError, bad_value_format, key);
    if (r != Read::OK) return false;
    m.attributes.insert_or_assign(std::move(name), std::move(s));
    return true;
}

std::string_view key_view(PyObject* key) {
    Py_ssize_t len;
    const char* s = PyUnicode_AsUTF8AndSize(key, &len);
    if (!s) {
        PyErr_Clear();
        return {};
    }
    return {s, size_t(len)};
}

}  // namespace

bool engine_info_from_pyany(PyObject* value, bool strict, MoveEngineInfo& out) {
    if (is_instance<MoveEngineInfo>(value)) {
        out = value_of<MoveEngineInfo>(value);
        return true;
    }
    if (!PyDict_Check(value)) return failed(raise_type_error("engine_info must be MoveEngineInfo or dict"));
    const Keys* k = keys();
    if (!k) return false;
    if (strict && !check_keys(value, k, {EVAL, DEPTH, NODES, SELDEPTH, EXTRAS}, "engine_info dict keys must be str",
                              "engine_info dict: unknown key '%U' in strict mode"))
        return false;
    MoveEngineInfo info;
    std::optional<int32_t> eval;
    if (!optional_field(value, k->key[EVAL], eval, read_int_value<int32_t>, "engine_info dict: 'eval' must be int or None") ||
        !optional_field(value, k->key[DEPTH], info.depth, read_int_value<uint16_t>,
                        "engine_info dict: 'depth' must be int or None") ||
        !optional_field(value, k->key[NODES], info.nodes, read_int_value<uint64_t>,
                        "engine_info dict: 'nodes' must be int or None") ||
        !optional_field(value, k->key[SELDEPTH], info.seldepth, read_int_value<uint16_t>,
                        "engine_info dict: 'seldepth' must be int or None"))
        return false;
    if (eval) info.eval = EngineScore::saturated(*eval);
    bool error;
    PyObject* extras = lookup(value, k->key[EXTRAS], error);
    if (error) return false;
    if (extras && extras != Py_None) {
        Ref held(Py_NewRef(extras));
        ExtrasDict converted;
        if (!Arg<ExtrasDict>::convert(extras, "extras", converted)) return false;
        for (auto& [key, v] : converted.map) info.set_extra(key, std::move(v));
    }
    out = std::move(info);
    return true;
}

bool metadata_from_pyany(PyObject* value, bool strict, GameRecordMetadata& out) {
    if (is_instance<GameRecordMetadata>(value)) {
        out = value_of<GameRecordMetadata>(value);
        return true;
    }
    if (!PyDict_Check(value)) return failed(raise_type_error("metadata must be GameRecordMetadata or dict"));
    const Keys* k = keys();
    if (!k) return false;

    Py_ssize_t pos = 0;
    PyObject *key, *v;
    if (strict) {
        while (PyDict_Next(value, &pos, &key, &v)) {
            if (!PyUnicode_Check(key)) return failed(raise_type_error("metadata dict keys must be str"));
            if (!find_metadata_field(key_view(key))) {
                PyErr_Format(PyExc_ValueError, "metadata dict: unknown key '%U' in strict mode", key);
                return false;
            }
        }
    }

    GameRecordMetadata m;
    for (size_t i = 0; i < METADATA_FIELD_NB; ++i) {
        bool error;
        PyObject* field_value = lookup(value, k->metadata[i], error);
        if (error) return false;
        if (field_value && field_value != Py_None &&
            !set_metadata_field(m, METADATA_FIELDS[i], field_value, "metadata dict: ",
                                "metadata dict: 'attributes' must be dict[str, str]"))
            return false;
    }

    if (!strict) {
        pos = 0;
        while (PyDict_Next(value, &pos, &key, &v)) {
            Ref held_key(Py_NewRef(key)), held_value(Py_NewRef(v));
            if (!PyUnicode_Check(key)) return failed(raise_type_error("metadata dict keys must be str"));
            std::string_view name = key_view(key);
            if (find_metadata_field(name)) continue;
            if (is_removed_metadata_key(name)) {
                PyErr_Format(PyExc_ValueError,
                             "metadata dict: key '%U' was removed; use black_time_control/white_time_control/time_control",
                             key);
                return false;
            }
            if (!apply_attribute_entry(m, key, v, "metadata dict: unknown key '%U' must be str or None in permissive mode"))
                return false;
        }
    }
    out = std::move(m);
    return true;
}

namespace {

PyObject* update_metadata(GameRecord& record, PyObject* patch, bool strict) {
    if (is_instance<GameRecordMetadata>(patch)) {
        record.metadata = value_of<GameRecordMetadata>(patch);
        return none();
    }
    if (!PyDict_Check(patch)) return raise_type_error("update_metadata expects GameRecordMetadata or dict");
    Ref held(Py_NewRef(patch));
    GameRecordMetadata m = record.metadata;
    Py_ssize_t pos = 0;
    PyObject *key, *v;
    while (PyDict_Next(patch, &pos, &key, &v)) {
        Ref held_key(Py_NewRef(key)), held_value(Py_NewRef(v));
        if (!PyUnicode_Check(key)) return raise_type_error("update_metadata: patch keys must be str");
        std::string_view name = key_view(key);
        if (const MetadataField* f = find_metadata_field(name)) {
            if (v == Py_None) clear_metadata_field(m, *f);
            else if (!set_metadata_field(m, *f, v, "update_metadata: ",
                                         "update_metadata: 'attributes' must be dict[str, str] or None"))
                return nullptr;
            continue;
        }
        if (is_removed_metadata_key(name)) {
            PyErr_Format(PyExc_ValueError,
                         "update_metadata: key '%U' was removed; use black_time_control/white_time_control/time_control",
                         key);
            return nullptr;
        }
        if (strict) {
            PyErr_Format(PyExc_ValueError, "update_metadata: unknown key '%U'", key);
            return nullptr;
        }
        if (!apply_attribute_entry(m, key, v, "update_metadata: unknown key '%U' must be str or None in permissive mode"))
            return nullptr;
    }
    record.metadata = std::move(m);
    return none();
}

}  // namespace

PyMethodDef GAME_RECORD_DICT_METHODS[] = {
    RecordMethods::method<"to_dict($self)", to_dict>(),
    RecordMethods::classmethod<"from_dict($cls, data, *, strict=False)", from_dict>(),
    RecordMethods::method<"update_metadata($self, patch, *, strict=False)", update_metadata>(),
    {},
};

}  // namespace zelkor::py

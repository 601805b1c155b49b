// The dictionary form of a record: to_dict, from_dict and metadata patches,
// with the readers of engine information and metadata given as dicts. Every
// reader converts into a value of its own and hands it over only when all of
// the input has been read, so a failure changes nothing.
//
// Beyond the stated keys, the result dict carries the terminal's "kind" and
// "unknown_name": a result alone does not tell MATE from RESIGN, and to_dict
// followed by from_dict keeps the terminal as it was.
#include <algorithm>
#include <cstring>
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
    // The values are indexes into KEY_TEXT and the Keys arrays and also bit numbers in the
    // accepted-key masks, so a new key must go into the enum and into KEY_TEXT at the same place.
    // RESULT serves twice: as the top-level entry and as the entry inside the result dict.
    VERSION, INIT_POSITION_SFEN, MOVES, METADATA, RESULT,                 // top level
    MOVE, COMMENT, TIME_MS, ENGINE_INFO,                                  // move
    EVAL, DEPTH, NODES, SELDEPTH, EXTRAS,                                 // engine info
    PLY_COUNT, REASON, END_TIME_MS, END_COMMENT, KIND, UNKNOWN_NAME,      // result
    // It belongs to no mask, so strict mode refuses it as unknown. It is in the table only so that
    // from_dict can find it in permissive mode and raise a message of its own.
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

// A metadata field is known by its index in METADATA_FIELDS; the same index finds its key object,
// its hash, its slot in Entries and its bit in ALL_METADATA_FIELDS.
constexpr size_t METADATA_FIELD_NB = std::size(METADATA_FIELDS);

// A table of key objects with their hashes.
struct KeyTable {
    // Both pointers are borrowed from the static Keys and run in parallel: hashes[i] belongs to
    // keys[i].
    PyObject* const* keys;
    const Py_hash_t* hashes;
    size_t size;
};

// The references made here are never released, so borrowed pointers to these keys stay valid for
// as long as the library is used.
struct Keys {
    PyObject* key[KEY_NB];
    Py_hash_t key_hash[KEY_NB];
    PyObject* metadata[METADATA_FIELD_NB];
    Py_hash_t metadata_hash[METADATA_FIELD_NB];

    KeyTable record() const { return {key, key_hash, KEY_NB}; }
    KeyTable metadata_fields() const { return {metadata, metadata_hash, METADATA_FIELD_NB}; }
};

// A key that already exists is kept, so a call after a failure creates no second reference. -1 can
// stand for failure because PyObject_Hash returns it for nothing else.
bool intern(const char* text, PyObject*& key, Py_hash_t& hash) {
    if (!key && !(key = PyUnicode_InternFromString(text))) return false;
    hash = PyObject_Hash(key);
    return hash != -1;
}

// Null with the error set if the interpreter cannot make them.
const Keys* keys() {
    // Static storage starts zeroed, and intern relies on that: a null slot means the key has yet
    // to be made.
    static Keys k{};
    static bool ready = false;
    if (ready) return &k;
    for (int i = 0; i < KEY_NB; ++i)
        if (!intern(KEY_TEXT[i], k.key[i], k.key_hash[i])) return nullptr;
    // The temporary std::string supplies the terminating zero that the C API needs and lives until
    // intern returns, by which time the text has been copied.
    for (size_t i = 0; i < METADATA_FIELD_NB; ++i)
        if (!intern(std::string(METADATA_FIELDS[i].name).c_str(), k.metadata[i], k.metadata_hash[i])) return nullptr;
    // Set only after both loops finish. If one fails, the next call runs them again and fills
    // whatever is still null.
    ready = true;
    return &k;
}

// Builds a mask with one bit per key. MOVE to ENGINE_INFO are 5 to 8, so MOVE_KEYS is 32 + 64 +
// 128 + 256 = 480. The enum must stay within 32 keys for the shift to fit.
constexpr uint32_t bits(std::initializer_list<Key> keys) {
    uint32_t b = 0;
    for (Key k : keys) b |= 1u << k;
    return b;
}

constexpr uint32_t TOP_LEVEL_KEYS = bits({VERSION, INIT_POSITION_SFEN, MOVES, METADATA, RESULT});
constexpr uint32_t MOVE_KEYS = bits({MOVE, COMMENT, TIME_MS, ENGINE_INFO});
constexpr uint32_t ENGINE_INFO_KEYS = bits({EVAL, DEPTH, NODES, SELDEPTH, EXTRAS});
// PLY_COUNT is accepted so that the output of to_dict passes strict mode, but its value is not
// read back.
constexpr uint32_t RESULT_KEYS = bits({RESULT, REASON, END_TIME_MS, END_COMMENT, PLY_COUNT, KIND, UNKNOWN_NAME});
// One bit per field, so three fields would give binary 111. The shift needs fewer than 32 fields.
constexpr uint32_t ALL_METADATA_FIELDS = (1u << METADATA_FIELD_NB) - 1;

// The index of `key` in the table, -1 when it is not there, -2 when the
// key's own hash or comparison raised. Identity decides for the interned
// keys of to_dict and of literals in source code; any other str is matched
// by hash, then by equality, as a dict lookup would.
int index_of(PyObject* key, const KeyTable& table) {
    for (size_t i = 0; i < table.size; ++i)
        if (table.keys[i] == key) return int(i);
    // A key that is no str counts as absent here and raises nothing; whether that is an error is
    // left to the caller.
    if (!PyUnicode_Check(key)) return -1;
    Py_hash_t h = PyObject_Hash(key);
    if (h == -1) return -2;
    for (size_t i = 0; i < table.size; ++i) {
        // Unequal hashes rule out equality, so the comparison, which may run a str subclass's own
        // code, is made only for a likely match.
        if (table.hashes[i] != h) continue;
        int eq = PyObject_RichCompareBool(key, table.keys[i], Py_EQ);
        if (eq < 0) return -2;
        if (eq) return int(i);
    }
    return -1;
}

// The entries of a dict under the keys of a table, gathered in one pass and
// held while they are read: reading a value may run code that changes the
// dict.
class Entries {
public:
    // `accepted` has bit i set for each table key that belongs in this dict.
    bool gather(PyObject* d, const KeyTable& table, uint32_t accepted) {
        // PyDict_Next lends its references, and the entries are kept after the walk, so each pair
        // is held before anything else is done with it. The walk goes on past a key that does not
        // belong; only an exception ends it early.
        Py_ssize_t pos = 0;
        PyObject *key, *value;
        while (PyDict_Next(d, &pos, &key, &value)) {
            // A str subclass may run code while it is matched.
            Ref held_key(Py_NewRef(key)), held_value(Py_NewRef(value));
            int i = index_of(key, table);
            if (i == -2) return false;
            // A key of the table is stored even when it is not in the mask. The readers look up
            // just their own keys, so an "eval" inside a move dict has no effect in permissive
            // mode, while from_dict can still notice "main_terminal".
            if (i >= 0) values_[i] = std::move(held_value);
            // The test for a negative index comes first because shifting by one is undefined. For
            // "eval" in a move dict, i is 9 and 480 >> 9 is 0, so the key becomes the stray. Later
            // strays are ignored, which keeps the first in dict order.
            if (!stray_ && (i < 0 || !(accepted >> i & 1))) stray_ = std::move(held_key);
        }
        return true;
    }
    // Null when absent.
    PyObject* operator[](size_t i) const { return values_[i].get(); }
    // Strict mode: the first key, in the dict's order, that is no str or
    // does not belong.
    bool check_strict(const char* not_str, const char* unknown_format) const {
        if (!stray_) return true;
        // This test must come before the format call, since %U accepts only a str object. The
        // order of the dict decides which error is raised when both kinds of stray key are
        // present.
        if (!PyUnicode_Check(stray_.get())) return failed(raise_type_error(not_str));
        PyErr_Format(PyExc_ValueError, unknown_format, stray_.get());
        return false;
    }

private:
    // Sized for the larger of the two tables, so one class serves record keys and metadata fields
    // alike. An index means something only together with the table that was given to gather.
    Ref values_[std::max(size_t(KEY_NB), METADATA_FIELD_NB)];
    Ref stray_;
};

// Sets d[key] = value, taking the value.
bool put(PyObject* d, PyObject* key, PyObject* value) {
    // A null value means that its maker failed and left the error set. Passing that on as false
    // lets callers nest the maker inside the call and chain calls with ||.
    if (!value) return false;
    int rc = PyDict_SetItem(d, key, value);
    // PyDict_SetItem takes a reference of its own, so the caller's is dropped here whether the
    // insertion succeeded or not.
    Py_DECREF(value);
    return rc == 0;
}

// An optional entry: absent or None leaves `out` empty.
template <class T, class ReadFn>
bool optional_entry(PyObject* v, std::optional<T>& out, ReadFn read, const char* message) {
    out.reset();
    if (!v || v == Py_None) return true;
    // The value is read into a local first, so a failed read leaves `out` empty and not half
    // filled.
    T value{};
    if (!expect(read(v, value), message)) return false;
    out = std::move(value);
    return true;
}

// Plain functions with one fixed signature, so that they can be passed to optional_entry. The
// template argument chooses the integer type to read into, such as uint16_t for 'depth'.
Read read_text_value(PyObject* o, std::string& out) { return read_text(o, out); }
template <class I>
Read read_int_value(PyObject* o, I& out) { return read_int(o, out); }

// ---------------------------------------------------------------------------
// Writing.

PyObject* optional_text(const std::optional<std::string>& s) { return s ? text(*s) : none(); }

// USI text is ASCII: the str is filled in directly, with nothing to decode.
PyObject* ascii_text(std::string_view s) {
    // A maximum character of 127 makes a compact ASCII str with one byte per character, which is
    // why a plain memcpy can fill it. A byte above 127 would make the str invalid, so only ASCII
    // text may be passed.
    PyObject* o = PyUnicode_New(Py_ssize_t(s.size()), 127);
    if (o) std::memcpy(PyUnicode_DATA(o), s.data(), s.size());
    return o;
}

// One to_dict call. The same few extras keys come back on every move, so
// their str objects are made once per call and reused (their hashes too).
class DictWriter {
public:
    explicit DictWriter(const Keys* k) : k_(k) {}

    // The chain tests `d` first and stops at the first failure. Each value is made just before put
    // takes it over, so a failure leaves nothing to free but the dict, which its Ref releases.
    PyObject* move(const MoveRecord& m) {
        Ref d(PyDict_New());
        std::optional<MoveEngineInfo> info = m.engine_info();
        if (!d || !put(d.get(), k_->key[MOVE], ascii_text(move_to_usi(m.move()).view())) ||
            !put(d.get(), k_->key[COMMENT], to_python(m.comment())) ||
            !put(d.get(), k_->key[TIME_MS], to_python(m.time_ms())) ||
            !put(d.get(), k_->key[ENGINE_INFO], info ? engine_info(*info) : none()))
            return nullptr;
        return d.release();
    }

    // Walks the field table and writes every field, with None for an empty optional one.
    // Attributes stay together in a dict under their own key and are not spread among the fields.
    PyObject* metadata(const GameRecordMetadata& m) {
        Ref d(PyDict_New());
        if (!d) return nullptr;
        for (size_t i = 0; i < METADATA_FIELD_NB; ++i) {
            const MetadataField& f = METADATA_FIELDS[i];
            PyObject* v = nullptr;
            // The table row holds a pointer to member, so `m.*f.text` reads whichever text member
            // the row names and one case serves all rows of that kind.
            switch (f.kind) {
            case MetadataField::TEXT: v = optional_text(m.*f.text); break;
            case MetadataField::MAX_MOVES: v = to_python(m.max_moves); break;
            case MetadataField::TIME_CONTROL:
                v = m.*f.time_control ? time_control_to_pydict(*(m.*f.time_control)) : none();
                break;
            case MetadataField::ATTRIBUTES: v = text_map_to_python(m.attributes); break;
            }
            if (!put(d.get(), k_->metadata[i], v)) return nullptr;
        }
        return d.release();
    }

    PyObject* result(const GameRecord& r) {
        GameResultInfo info = game_result_info_from_record(r);
        // Null when the main line has no terminal; "kind" and "unknown_name" are then both None.
        // The name is written only for the UNKNOWN kind.
        const SpecialMoveRecord* t = r.main_terminal();
        Ref d(PyDict_New());
        if (!d || !put(d.get(), k_->key[RESULT], PyLong_FromLong(long(info.result))) ||
            !put(d.get(), k_->key[PLY_COUNT], to_python(info.ply_count)) ||
            !put(d.get(), k_->key[REASON], optional_text(info.reason)) ||
            !put(d.get(), k_->key[END_TIME_MS], to_python(info.end_time_ms)) ||
            !put(d.get(), k_->key[END_COMMENT], optional_text(info.end_comment)) ||
            !put(d.get(), k_->key[KIND], t ? text(special_move_kind_name(t->kind)) : none()) ||
            !put(d.get(), k_->key[UNKNOWN_NAME],
                 t && t->kind == SpecialMoveKind::UNKNOWN ? text(t->unknown_name) : none()))
            return nullptr;
        return d.release();
    }

private:
    // The score is written as its bare integer; engine_info_from_pydict turns that integer back
    // into an EngineScore.
    PyObject* engine_info(const MoveEngineInfo& info) {
        Ref d(PyDict_New());
        if (!d || !put(d.get(), k_->key[EVAL], info.eval ? PyLong_FromLong(info.eval->value) : none()) ||
            !put(d.get(), k_->key[DEPTH], to_python(info.depth)) ||
            !put(d.get(), k_->key[NODES], to_python(info.nodes)) ||
            !put(d.get(), k_->key[SELDEPTH], to_python(info.seldepth)) ||
            !put(d.get(), k_->key[EXTRAS], extras(info.extras())))
            return nullptr;
        return d.release();
    }

    PyObject* extras(const MoveEngineExtras& extras) {
        Ref d(PyDict_New());
        if (!d) return nullptr;
        for (const auto& [key, value] : extras) {
            // `k` is borrowed and may be replaced by the next call of extras_key, so it is used at
            // once; the dict then holds its own reference.
            PyObject* k = extras_key(key);
            if (!k || !put(d.get(), k, extra_to_python(value))) return nullptr;
        }
        return d.release();
    }

    // Borrowed from the cache, which keeps its own copy of each key's text:
    // a move's engine information comes out as a copy.
    PyObject* extras_key(std::string_view key) {
        // A linear search by text is enough because the cache never holds more than
        // EXTRAS_KEYS_KEPT entries.
        for (auto& [text_of, object] : extras_keys_)
            if (text_of == key) return object.get();
        Ref made(text(key));
        if (!made) return nullptr;
        // With 16 keys cached, a 17th distinct key goes into the single spare slot and pushes out
        // the one before it. The slot exists so that this path too can return a borrowed pointer
        // with an owner behind it.
        if (extras_keys_.size() == EXTRAS_KEYS_KEPT) {
            spare_key_ = std::move(made);
            return spare_key_.get();
        }
        // Growing the vector moves the Refs but not the str objects they point to, so key pointers
        // handed out earlier stay valid.
        return extras_keys_.emplace_back(std::string(key), std::move(made)).second.get();
    }

    static constexpr size_t EXTRAS_KEYS_KEPT = 16;
    const Keys* k_;
    std::vector<std::pair<std::string, Ref>> extras_keys_;
    Ref spare_key_;
};

PyObject* to_dict(const GameRecord& r) {
    const Keys* k = keys();
    if (!k) return nullptr;
    DictWriter writer(k);
    std::vector<NodeId> ids = r.main_line_ids();
    // The list is created at full length with null slots. An early return is fine at that stage,
    // since freeing a list skips empty slots.
    Ref moves(PyList_New(Py_ssize_t(ids.size())));
    if (!moves) return nullptr;
    for (size_t i = 0; i < ids.size(); ++i) {
        // The result of node_move is used without a test, which relies on main_line_ids naming
        // only nodes that hold a move.
        PyObject* m = writer.move(*r.node_move(ids[i]));
        if (!m) return nullptr;
        // Takes over the reference to `m`, so it is not released here.
        PyList_SET_ITEM(moves.get(), Py_ssize_t(i), m);
    }
    Ref d(PyDict_New());
    // The version is always written as 1; from_dict accepts the key but does not look at its
    // value. `moves` is released only when the chain reaches its put, so an earlier failure still
    // frees the list through its Ref.
    if (!d || !put(d.get(), k->key[VERSION], PyLong_FromLong(1)) ||
        !put(d.get(), k->key[INIT_POSITION_SFEN], text(r.init_position_sfen())) ||
        !put(d.get(), k->key[MOVES], moves.release()) || !put(d.get(), k->key[METADATA], writer.metadata(r.metadata)) ||
        !put(d.get(), k->key[RESULT], writer.result(r)))
        return nullptr;
    return d.release();
}

// ---------------------------------------------------------------------------
// Reading engine information and moves.

bool engine_info_from_pydict(PyObject* d, bool strict, const Keys* k, MoveEngineInfo& out) {
    // Strictness is checked before any value is read, so in strict mode an unknown key is reported
    // ahead of a badly typed value.
    Entries e;
    if (!e.gather(d, k->record(), ENGINE_INFO_KEYS) ||
        (strict && !e.check_strict("engine_info dict keys must be str", "engine_info dict: unknown key '%U' in strict mode")))
        return false;
    MoveEngineInfo info;
    std::optional<int32_t> eval;
    if (!optional_entry(e[EVAL], eval, read_int_value<int32_t>, "engine_info dict: 'eval' must be int or None") ||
        !optional_entry(e[DEPTH], info.depth, read_int_value<uint16_t>, "engine_info dict: 'depth' must be int or None") ||
        !optional_entry(e[NODES], info.nodes, read_int_value<uint64_t>, "engine_info dict: 'nodes' must be int or None") ||
        !optional_entry(e[SELDEPTH], info.seldepth, read_int_value<uint16_t>,
                        "engine_info dict: 'seldepth' must be int or None"))
        return false;
    // The entry is read as a plain int32_t and becomes a score only here, because
    // EngineScore::saturated takes the integer and not the Python object.
    if (eval) info.eval = EngineScore::saturated(*eval);
    if (e[EXTRAS] && e[EXTRAS] != Py_None) {
        // The whole extras dict is converted before any entry is moved into `info`, so set_extra
        // sees only keys and values that were read successfully.
        ExtrasDict extras;
        if (!Arg<ExtrasDict>::convert(e[EXTRAS], "extras", extras)) return false;
        for (auto& [key, value] : extras.entries) info.set_extra(std::move(key), std::move(value));
    }
    out = std::move(info);
    return true;
}

// Appends one record to `out`, and only as the last step, so a failing move adds nothing to the
// list.
bool move_from_pydict(PyObject* d, bool strict, const Keys* k, std::vector<MoveRecord>& out) {
    Entries e;
    if (!e.gather(d, k->record(), MOVE_KEYS) ||
        (strict && !e.check_strict("move dict keys must be str", "move dict: unknown key '%U' in strict mode")))
        return false;
    // Only an absent key counts as missing. A None is handed to the move converter, unlike the
    // optional entries, where None means empty.
    if (!e[MOVE]) return failed(raise_value_error("move dict: missing 'move'"));
    NormalMove m;
    std::optional<std::string> comment;
    std::optional<uint32_t> time_ms;
    if (!Arg<NormalMove>::convert(e[MOVE], "move", m) ||
        !optional_entry(e[COMMENT], comment, read_text_value, "move dict: 'comment' must be str or None") ||
        !optional_entry(e[TIME_MS], time_ms, read_int_value<uint32_t>, "move dict: 'time_ms' must be int or None"))
        return false;
    std::optional<MoveEngineInfo> info;
    // Takes either a ready object, which is copied, or a dict, which is read with the same
    // strictness as the move around it. The emplace creates an empty value for the dict reader to
    // fill; if that fails, the local `info` is dropped with it.
    if (e[ENGINE_INFO] && e[ENGINE_INFO] != Py_None) {
        PyObject* given = e[ENGINE_INFO];
        if (is_instance<MoveEngineInfo>(given)) info = value_of<MoveEngineInfo>(given);
        else if (!PyDict_Check(given)) return failed(raise_type_error("engine_info must be MoveEngineInfo or dict"));
        else if (!engine_info_from_pydict(given, strict, k, info.emplace())) return false;
    }
    out.emplace_back(m.value, time_ms, std::move(comment), std::move(info));
    return true;
}

// Tries the richest form first: a dict, then a MoveRecord, which is copied with everything it
// carries. Anything else must convert to a bare move and gets no time, comment or engine
// information.
bool move_from_pyany(PyObject* o, bool strict, const Keys* k, std::vector<MoveRecord>& out) {
    if (PyDict_Check(o)) return move_from_pydict(o, strict, k, out);
    if (is_instance<MoveRecord>(o)) {
        out.push_back(value_of<MoveRecord>(o));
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
        // The size is asked for again on each round, since converting an item may shrink the list
        // and a remembered size would then read past its end.
        for (Py_ssize_t i = 0; i < Py_SIZE(moves); ++i) {
            Ref item(Py_NewRef(PyList_CheckExact(moves) ? PyList_GET_ITEM(moves, i) : PyTuple_GET_ITEM(moves, i)));
            if (!move_from_pyany(item.get(), strict, k, out)) return false;
        }
        return true;
    }
    // Handles every other iterable, including subclasses of list and tuple, whose own __iter__ is
    // respected because the branch above takes exact types only.
    Ref it(PyObject_GetIter(moves));
    if (!it) return false;
    while (Ref item{PyIter_Next(it.get())}) {
        if (!move_from_pyany(item.get(), strict, k, out)) return false;
    }
    // PyIter_Next returns null both at the end and on an exception; only the error indicator tells
    // them apart.
    return !PyErr_Occurred();
}

// Replays the moves from the start position: each must be legal there. The
// replay keeps no history beyond a few hundred plies, as legality needs none.
bool normalize_record_moves(std::string_view sfen, std::vector<MoveRecord>& moves) {
    constexpr size_t HISTORY = 256;
    Position pos;
    if (auto e = pos.set_sfen(sfen)) return failed(raise_value_error("from_dict: invalid init_position_sfen: " + to_string(*e)));
    // Reserves no more than the replay will keep: 40 moves reserve 40 plies, 1000 moves reserve
    // 256.
    pos.reserve_plies(std::min(moves.size(), HISTORY));
    for (size_t i = 0; i < moves.size(); ++i) {
        MoveRecord& record = moves[i];
        // Sets the error and returns false, so a check can return its result directly. The index
        // counts from 0: a failure at the fourth move reads "from_dict: moves[3] is illegal in
        // current position".
        auto at = [i](const char* what) {
            PyErr_Format(PyExc_ValueError, "from_dict: moves[%zu] %s", i, what);
            return false;
        };
        // The checks build on each other: the move must have the form of a board move before it is
        // combined with the position, and the combined move must be valid before its legality is
        // asked.
        if (!is_valid_board_move(record.move())) return at("is not a normal move");
        Move32 m = pos.move32_from_move(record.move());
        if (!is_valid_board_move(m)) return at("could not be normalized against current position");
        if (!pos.is_legal_move32(m)) return at("is illegal in current position");
        // Empty engine information is stored as none at all, so a move given with an empty
        // engine_info dict ends up the same as one given without. `info` is a copy, so changing
        // the record here does not disturb it.
        if (std::optional<MoveEngineInfo> info = record.engine_info(); info && info->empty())
            record.set_engine_info(std::nullopt);
        // A state the replay reached always loads again.
        if (pos.state_top() >= HISTORY) (void)pos.set_position_state(pos.position_state());
        // Comes last because the conversion and the legality check both refer to the position
        // before the move.
        pos.apply_move32(m);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading the result.

bool terminal_from_pyany(PyObject* o, bool strict, const Keys* k, std::optional<SpecialMoveRecord>& out) {
    AnyResult result;
    // Anything that is no dict is taken as a bare result, which gives a terminal without reason,
    // time or comment.
    if (!PyDict_Check(o)) {
        if (!Arg<AnyResult>::convert(o, "result", result)) return false;
        out = terminal_from_result(GameResult(result.value));
        return true;
    }
    Entries e;
    if (!e.gather(o, k->record(), RESULT_KEYS) ||
        (strict && !e.check_strict("from_dict: result keys must be str", "from_dict: unknown result key '%U' in strict mode")))
        return false;
    // Required even when "kind" is given, because the result is also passed to
    // special_move_from_name.
    if (!e[RESULT]) return failed(raise_value_error("from_dict: result.result is required"));
    std::optional<std::string> reason, comment, kind, unknown_name;
    std::optional<uint32_t> time_ms;
    if (!Arg<AnyResult>::convert(e[RESULT], "result", result) ||
        !optional_entry(e[REASON], reason, read_text_value, "from_dict: result.reason must be str or None") ||
        !optional_entry(e[END_TIME_MS], time_ms, read_int_value<uint32_t>,
                        "from_dict: result.end_time_ms must be int or None") ||
        !optional_entry(e[END_COMMENT], comment, read_text_value, "from_dict: result.end_comment must be str or None") ||
        !optional_entry(e[KIND], kind, read_text_value, "from_dict: result.kind must be str or None") ||
        !optional_entry(e[UNKNOWN_NAME], unknown_name, read_text_value,
                        "from_dict: result.unknown_name must be str or None"))
        return false;

    GameResult game_result = GameResult(result.value);
    std::optional<SpecialMoveRecord> terminal;
    if (kind) {
        // A given kind decides the terminal, and a name that is not recognised is an error; there
        // is no fallback to the result alone.
        terminal = special_move_from_name(*kind, unknown_name, game_result);
        if (!terminal) return failed(raise_value_error("from_dict: invalid result.kind: " + *kind));
    } else if (game_result != GameResult::INVALID || reason || time_ms || comment) {
        // Without a kind, a terminal is made only if there is something to record. An INVALID
        // result with a reason still gets one to carry the text, while INVALID with nothing else
        // leaves the record without a terminal.
        terminal = terminal_from_result(game_result);
    }
    // The dict's details replace whatever the terminal was created with, and an absent entry
    // clears its member. The reason is stored as `raw`.
    if (terminal) {
        terminal->raw = std::move(reason);
        terminal->time_ms = time_ms;
        terminal->comment = std::move(comment);
    }
    out = std::move(terminal);
    return true;
}

// ---------------------------------------------------------------------------
// Reading metadata.

constexpr std::string_view REMOVED_METADATA_KEYS[] = {"time_specs", "time_control_black", "time_control_white",
                                                      "black_player_name", "white_player_name"};

// Callers ask this before treating an unknown key as an attribute; otherwise an old key such as
// "time_specs" would quietly be stored as one.
bool is_removed_metadata_key(std::string_view key) {
    return std::find(std::begin(REMOVED_METADATA_KEYS), std::end(REMOVED_METADATA_KEYS), key) !=
           std::end(REMOVED_METADATA_KEYS);
}

// Reads one field's value (not None) into `m`; `prefix` and
// `attributes_message` name the caller in the TypeErrors.
bool set_metadata_field(GameRecordMetadata& m, const MetadataField& f, PyObject* v, std::string_view prefix,
                        const char* attributes_message) {
    // The cases complete this text with the accepted types: with the prefix "update_metadata: "
    // and a field named x, a bad integer gives "update_metadata: 'x' must be int or None".
    std::string message = std::string(prefix) + "'" + std::string(f.name) + "' must be ";
    switch (f.kind) {
    case MetadataField::TEXT: {
        std::string s;
        if (!expect(read_text(v, s), message + "str or None")) return false;
        m.*f.text = std::move(s);
        return true;
    }
    case MetadataField::MAX_MOVES: {
        uint32_t n;
        if (!expect(read_int(v, n), message + "int or None")) return false;
        m.max_moves = n;
        return true;
    }
    // This case and the next write straight into `m`, so a failure may leave it partly changed.
    // Callers therefore pass a working copy and discard it on failure.
    case MetadataField::TIME_CONTROL: return parse_time_control_option(v, m.*f.time_control);
    case MetadataField::ATTRIBUTES: return expect(read_text_map(v, m.attributes), attributes_message);
    }
    return false;
}

// What None means in a patch: optional members become empty, and the attributes field loses all of
// its entries, not just one.
void clear_metadata_field(GameRecordMetadata& m, const MetadataField& f) {
    switch (f.kind) {
    case MetadataField::TEXT: (m.*f.text).reset(); break;
    case MetadataField::MAX_MOVES: m.max_moves.reset(); break;
    case MetadataField::TIME_CONTROL: (m.*f.time_control).reset(); break;
    case MetadataField::ATTRIBUTES: m.attributes.clear(); break;
    }
}

// The text of a str key; FAILED for one that cannot be UTF-8.
std::optional<std::string> key_text(PyObject* key) {
    std::string s;
    // Callers have already checked that the key is a str, so what remains is a failure with the
    // error set, which they pass on by returning.
    if (read_text(key, s) != Read::OK) return std::nullopt;
    return s;
}

// A key outside the fields, in permissive mode: None removes the attribute
// of that name, a str sets it.
bool apply_attribute_entry(GameRecordMetadata& m, PyObject* key, std::string name, PyObject* value,
                           const char* bad_value_format) {
    if (value == Py_None) {
        // Erasing a name that is not there does nothing, so removing an unknown attribute is no
        // error.
        m.attributes.erase(name);
        return true;
    }
    std::string s;
    Read r = read_text(value, s);
    // Only a mismatch needs an error set here; a failed read has already set one, and formatting
    // another would hide it.
    if (r == Read::MISMATCH) PyErr_Format(PyExc_TypeError, bad_value_format, key);
    if (r != Read::OK) return false;
    m.attributes.insert_or_assign(std::move(name), std::move(s));
    return true;
}

bool metadata_from_pydict(PyObject* d, bool strict, const Keys* k, GameRecordMetadata& out) {
    Entries e;
    if (!e.gather(d, k->metadata_fields(), ALL_METADATA_FIELDS) ||
        (strict && !e.check_strict("metadata dict keys must be str", "metadata dict: unknown key '%U' in strict mode")))
        return false;
    GameRecordMetadata m;
    // Fields are read before the other keys, wherever they stand in the dict. With {"a": "2",
    // "attributes": {"a": "1"}} the attribute a ends as "2", and with "a": None it is removed. A
    // None field is skipped because `m` starts out empty.
    for (size_t i = 0; i < METADATA_FIELD_NB; ++i)
        if (e[i] && e[i] != Py_None &&
            !set_metadata_field(m, METADATA_FIELDS[i], e[i], "metadata dict: ",
                                "metadata dict: 'attributes' must be dict[str, str]"))
            return false;

    // Every other key, in the dict's order, is an attribute.
    if (!strict) {
        Py_ssize_t pos = 0;
        PyObject *key, *value;
        while (PyDict_Next(d, &pos, &key, &value)) {
            Ref held_key(Py_NewRef(key)), held_value(Py_NewRef(value));
            // In permissive mode gather lets a key that is no str pass, so it has to be refused
            // here.
            if (!PyUnicode_Check(key)) return failed(raise_type_error("metadata dict keys must be str"));
            int field = index_of(key, k->metadata_fields());
            if (field == -2) return false;
            // Already read by the loop above; without this, field names would be stored as
            // attributes as well.
            if (field >= 0) continue;
            auto name = key_text(key);
            if (!name) return false;
            if (is_removed_metadata_key(*name)) {
                PyErr_Format(PyExc_ValueError,
                             "metadata dict: key '%U' was removed; use black_time_control/white_time_control/time_control",
                             key);
                return false;
            }
            if (!apply_attribute_entry(m, key, std::move(*name), value,
                                       "metadata dict: unknown key '%U' must be str or None in permissive mode"))
                return false;
        }
    }
    out = std::move(m);
    return true;
}

// ---------------------------------------------------------------------------
// The record.

PyObject* from_dict(PyObject* data, bool strict) {
    // The order of the steps matters: the start position is needed to replay the moves, and both
    // are moved into the record before the metadata is read into it.
    if (!PyDict_Check(data)) return raise_type_error("from_dict expects dict");
    const Keys* k = keys();
    if (!k) return nullptr;
    Entries e;
    if (!e.gather(data, k->record(), TOP_LEVEL_KEYS) ||
        (strict && !e.check_strict("from_dict: top-level keys must be str", "from_dict: unknown top-level key '%U'")))
        return nullptr;

    if (!e[INIT_POSITION_SFEN]) return raise_value_error("from_dict: missing 'init_position_sfen'");
    std::string sfen;
    if (!expect(read_text(e[INIT_POSITION_SFEN], sfen), "from_dict: 'init_position_sfen' must be str")) return nullptr;

    std::vector<MoveRecord> moves;
    // A missing 'moves' gives a record without moves. None is not treated as missing: it reaches
    // PyObject_GetIter, which raises a TypeError.
    if (e[MOVES] && (!moves_from_pyany(e[MOVES], strict, k, moves) || !normalize_record_moves(sfen, moves)))
        return nullptr;

    // Reached only in permissive mode, as strict mode has already refused the key. Even a None
    // value raises, since the test is for presence.
    if (e[MAIN_TERMINAL]) return raise_value_error("from_dict: 'main_terminal' is no longer supported; use 'result' payload");

    std::optional<SpecialMoveRecord> terminal;
    if (e[RESULT] && !terminal_from_pyany(e[RESULT], strict, k, terminal)) return nullptr;

    // `sfen`, `moves` and `terminal` are given away here and must not be used afterwards.
    auto record = GameRecord::from_main_line(std::move(sfen), std::move(moves), std::move(terminal));
    if (!record) return raise_value_error("initial position SFEN cannot be empty");

    // Reads directly into the new record, which is still local, so a failure discards the whole of
    // it and the caller never sees partial metadata.
    if (e[METADATA] && e[METADATA] != Py_None && !metadata_from_pyany(e[METADATA], strict, record->metadata))
        return nullptr;
    return box(std::move(*record));
}

PyObject* update_metadata(GameRecord& record, PyObject* patch, bool strict) {
    if (is_instance<GameRecordMetadata>(patch)) {
        // An object replaces all the metadata, including members that are empty in it, whereas a
        // dict changes only what it names. `strict` plays no part here.
        record.metadata = value_of<GameRecordMetadata>(patch);
        return none();
    }
    if (!PyDict_Check(patch)) return raise_type_error("update_metadata expects GameRecordMetadata or dict");
    const Keys* k = keys();
    if (!k) return nullptr;
    // Keeps the dict alive during the walk, since converting a value may run code that drops other
    // references to it.
    Ref held(Py_NewRef(patch));
    // All changes go into this copy. If the third entry of a patch is bad, the first two are lost
    // with it and the record stays as it was.
    GameRecordMetadata m = record.metadata;
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(patch, &pos, &key, &value)) {
        Ref held_key(Py_NewRef(key)), held_value(Py_NewRef(value));
        if (!PyUnicode_Check(key)) return raise_type_error("update_metadata: patch keys must be str");
        int field = index_of(key, k->metadata_fields());
        if (field == -2) return nullptr;
        if (field >= 0) {
            const MetadataField& f = METADATA_FIELDS[field];
            // None is acted on here, while metadata_from_pydict skips it: a patch starts from
            // existing values, so there may be something to clear.
            if (value == Py_None) clear_metadata_field(m, f);
            else if (!set_metadata_field(m, f, value, "update_metadata: ",
                                         "update_metadata: 'attributes' must be dict[str, str] or None"))
                return nullptr;
            continue;
        }
        auto name = key_text(key);
        if (!name) return nullptr;
        // Tested before `strict`, so both modes name the replacement keys. metadata_from_pydict
        // differs: its strict check runs first and reports such a key as merely unknown.
        if (is_removed_metadata_key(*name)) {
            PyErr_Format(PyExc_ValueError,
                         "update_metadata: key '%U' was removed; use black_time_control/white_time_control/time_control",
                         key);
            return nullptr;
        }
        if (strict) {
            PyErr_Format(PyExc_ValueError, "update_metadata: unknown key '%U'", key);
            return nullptr;
        }
        if (!apply_attribute_entry(m, key, std::move(*name), value,
                                   "update_metadata: unknown key '%U' must be str or None in permissive mode"))
            return nullptr;
    }
    record.metadata = std::move(m);
    return none();
}

}  // namespace

// Strictness concerns dict keys only, so an object is copied as it is. When keys() returns null
// its error is already set, and false passes it on.
bool engine_info_from_pyany(PyObject* value, bool strict, MoveEngineInfo& out) {
    if (is_instance<MoveEngineInfo>(value)) {
        out = value_of<MoveEngineInfo>(value);
        return true;
    }
    if (!PyDict_Check(value)) return failed(raise_type_error("engine_info must be MoveEngineInfo or dict"));
    const Keys* k = keys();
    return k && engine_info_from_pydict(value, strict, k, out);
}

// The entry point shared with from_dict. `out` is assigned only on success, either from the object
// or at the end of metadata_from_pydict.
bool metadata_from_pyany(PyObject* value, bool strict, GameRecordMetadata& out) {
    if (is_instance<GameRecordMetadata>(value)) {
        out = value_of<GameRecordMetadata>(value);
        return true;
    }
    if (!PyDict_Check(value)) return failed(raise_type_error("metadata must be GameRecordMetadata or dict"));
    const Keys* k = keys();
    return k && metadata_from_pydict(value, strict, k, out);
}

// The empty last entry ends the table, which CPython reads until it meets a null name. The bare *
// in the signatures makes `strict` a keyword-only argument.
PyMethodDef GAME_RECORD_DICT_METHODS[] = {
    RecordMethods::method<"to_dict($self)", to_dict>(),
    RecordMethods::classmethod<"from_dict($cls, data, *, strict=False)", from_dict>(),
    RecordMethods::method<"update_metadata($self, patch, *, strict=False)", update_metadata>(),
    {},
};

}  // namespace zelkor::py

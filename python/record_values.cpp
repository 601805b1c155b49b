// Record values between Python and the core: see record_values.h.
#include "record_values.h"

#include <cmath>

namespace zelkor::py {

// ---------------------------------------------------------------------------
// Plain values.

Read read_text(PyObject* o, std::string& out) {
    if (!PyUnicode_Check(o)) return Read::MISMATCH;
    return utf8_of(o, out) ? Read::OK : Read::FAILED;
}

// Reads through long long first and turns to unsigned long long only for a positive value that
// overflowed it. For uint16_t, 65535 is OK while 65536 and -1 are a MISMATCH; for uint64_t, 2**63
// overflows the first read and is taken by the second. A Python bool counts as an int here, so
// True reads as 1. `out` is written only on OK.
template <class I>
Read read_int(PyObject* o, I& out) {
    // Owns the int that __index__ made, since `o` is pointed at it for the rest of the function.
    Ref index;
    if (!PyLong_Check(o)) {
        if (!PyIndex_Check(o)) return Read::MISMATCH;
        index = Ref(PyNumber_Index(o));
        if (!index) return Read::FAILED;
        o = index.get();
    }
    int overflow;
    long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
    // -1 is also a legal value, so only a pending exception makes it a failure. An int too wide
    // raises nothing here: it sets `overflow` to 1 or -1.
    if (v == -1 && PyErr_Occurred()) return Read::FAILED;
    if constexpr (std::is_signed_v<I>) {
        if (overflow || v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) return Read::MISMATCH;
        out = I(v);
    } else {
        if (overflow < 0 || (!overflow && v < 0)) return Read::MISMATCH;
        // A negative overflow has been refused above, so an overflow here means a value of at
        // least 2**63, which may still fit in 64 unsigned bits.
        unsigned long long u = overflow ? PyLong_AsUnsignedLongLong(o) : (unsigned long long)v;
        // All ones is both the error mark and the legal value 2**64 - 1; the pending exception
        // tells them apart. It is cleared because a MISMATCH must leave no error set.
        if (overflow && u == (unsigned long long)-1 && PyErr_Occurred()) {
            PyErr_Clear();  // wider than 64 bits
            return Read::MISMATCH;
        }
        if (u > std::numeric_limits<I>::max()) return Read::MISMATCH;
        out = I(u);
    }
    return Read::OK;
}

// The header only declares the template, so other files link against these instances. An integer
// type not listed here needs its own line before another file can read it.
template Read read_int<uint16_t>(PyObject*, uint16_t&);
template Read read_int<uint32_t>(PyObject*, uint32_t&);
template Read read_int<uint64_t>(PyObject*, uint64_t&);
template Read read_int<int32_t>(PyObject*, int32_t&);
template Read read_int<int64_t>(PyObject*, int64_t&);

Read read_text_map(PyObject* o, Attributes& out) {
    if (!PyDict_Check(o)) return Read::MISMATCH;
    // Filled aside and moved out at the end, so a bad entry halfway leaves `out` as it was. Should
    // two keys give the same text, the later one wins.
    Attributes map;
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(o, &pos, &key, &value)) {
        std::string k, v;
        Read r = read_text(key, k);
        if (r == Read::OK) r = read_text(value, v);
        if (r != Read::OK) return r;
        map.insert_or_assign(std::move(k), std::move(v));
    }
    out = std::move(map);
    return Read::OK;
}

bool expect(Read r, std::string_view message) {
    // Only a MISMATCH needs an error made for it. After FAILED one is already set, and replacing
    // it would hide the real cause.
    if (r == Read::MISMATCH) {
        Ref m(text(message));
        if (m) PyErr_SetObject(PyExc_TypeError, m.get());
    }
    return r == Read::OK;
}

// ---------------------------------------------------------------------------
// Arguments.

bool check_normal_move(uint16_t m) {
    if (is_valid_board_move(m)) return true;
    raise_value_error("move must be a normal move");
    return false;
}

// Accepts whatever a move argument accepts, then narrows it by value. `out` is assigned only after
// both steps pass, and each failing step has set its own error.
bool Arg<NormalMove>::convert(PyObject* o, const char* name, NormalMove& out) {
    AnyMove m;
    if (!Arg<AnyMove>::convert(o, name, m) || !check_normal_move(m.value)) return false;
    out.value = Move(m.value);
    return true;
}

bool Arg<MoveRecords>::convert(PyObject* o, const char* name, MoveRecords& out) {
    // A str passes PySequence_Check, so without its own test it would be walked character by
    // character and the error would name an item instead of the argument.
    if (PyUnicode_Check(o) || !PySequence_Check(o)) {
        PyErr_Format(PyExc_TypeError, "argument '%s': expected a sequence of MoveRecord, got '%s'", name,
                     type_name(Py_TYPE(o)));
        return false;
    }
    std::vector<MoveRecord> moves;
    auto take = [&](PyObject* item) {
        if (!is_instance<MoveRecord>(item)) {
            raise_cast_error(name, item, "MoveRecord");
            return false;
        }
        moves.push_back(value_of<MoveRecord>(item));
        return true;
    };
    // Exact types only: a subclass may define its own __iter__, so it takes the iterator path
    // below.
    if (PyList_CheckExact(o) || PyTuple_CheckExact(o)) {
        // Taking an item runs no Python code, so the size cannot change on the way.
        moves.reserve(size_t(Py_SIZE(o)));
        for (Py_ssize_t i = 0; i < Py_SIZE(o); ++i)
            if (!take(PyList_CheckExact(o) ? PyList_GET_ITEM(o, i) : PyTuple_GET_ITEM(o, i))) return false;
    } else {
        // Item by item, so that an endless sequence of anything else fails at its first item.
        Ref it(PyObject_GetIter(o));
        if (!it) return false;
        while (Ref item{PyIter_Next(it.get())})
            if (!take(item.get())) return false;
        // PyIter_Next gives null both at the end and on an error, so the loop's end alone does not
        // prove that the sequence was read whole.
        if (PyErr_Occurred()) return false;
    }
    out.moves = std::move(moves);
    return true;
}

bool Arg<EngineInfoLike>::convert(PyObject* o, const char*, EngineInfoLike& out) {
    // `false` asks for the permissive reading, in which unknown keys are no error.
    return engine_info_from_pyany(o, false, out.info);
}

// The order of the tests decides the stored type: exact str, bool, int, float, and last a str
// subclass. So True stays a bool, 7 becomes an int64_t, 2**63 misses int64_t and becomes the
// double 9223372036854775808.0, and 10**400 is refused as not finite.
bool Arg<MoveEngineExtraValue>::convert(PyObject* o, const char*, MoveEngineExtraValue& out) {
    // An exact str has no __float__: it is a string without trying.
    if (PyUnicode_CheckExact(o)) {
        std::string s;
        if (read_text(o, s) != Read::OK) return false;
        out = std::move(s);
        return true;
    }
    // bool is a subclass of int, so testing it after the int branch would store True as 1.
    if (PyBool_Check(o)) {
        out = o == Py_True;
        return true;
    }
    if (PyLong_Check(o) || PyIndex_Check(o)) {
        int64_t v;
        // A MISMATCH means wider than 64 bits and falls through to the float conversion; FAILED is
        // an error raised by __index__ and ends here.
        Read r = read_int(o, v);
        if (r == Read::FAILED) return false;
        if (r == Read::OK) {
            out = v;
            return true;
        }
    }
    // Takes floats and objects with __float__ or __index__. -1.0 is also a legal result, hence the
    // check for a pending exception.
    double d = PyFloat_AsDouble(o);
    if (d == -1.0 && PyErr_Occurred()) {
        // An int beyond any float is as unbounded as an infinity.
        if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
            PyErr_Clear();
            raise_value_error("extras float values must be finite");
            return false;
        }
        // A TypeError is taken to mean "not a number", which leaves a str subclass as the last
        // possibility. Anything else raised by __float__ goes to the caller unchanged.
        if (!PyErr_ExceptionMatches(PyExc_TypeError)) return false;
        PyErr_Clear();
        std::string s;
        Read r = read_text(o, s);
        if (r == Read::OK) out = std::move(s);
        return expect(r, "extras values must be str, int, float, or bool");
    }
    // A NaN or an infinity arrives without an exception and is caught only here.
    if (!std::isfinite(d)) {
        raise_value_error("extras float values must be finite");
        return false;
    }
    out = d;
    return true;
}

PyObject* extra_to_python(const MoveEngineExtraValue& v) {
    // The alternative held by the variant picks the to_python overload, so the Python type matches
    // the stored one.
    return std::visit([](const auto& x) { return to_python(x); }, v);
}

bool Arg<ExtrasDict>::convert(PyObject* o, const char* name, ExtrasDict& out) {
    if (!PyDict_Check(o)) return failed(raise_type_error("extras must be dict[str, str|int|float|bool]"));
    std::vector<std::pair<std::string, MoveEngineExtraValue>> entries;
    entries.reserve(size_t(PyDict_GET_SIZE(o)));
    Py_ssize_t pos = 0;
    PyObject *k, *v;
    while (PyDict_Next(o, &pos, &k, &v)) {
        // A value's __float__ may run any code: hold the pair while converting.
        Ref key(Py_NewRef(k)), value(Py_NewRef(v));
        // Both names refer into the vector's new last element, so the converters fill the entry in
        // place. They are bound anew on each turn, as a later emplace_back may move the elements.
        auto& [key_text, extra] = entries.emplace_back();
        // The key is checked first, so a pair that is wrong on both sides reports its key.
        if (!expect(read_text(key.get(), key_text), "extras keys must be str") ||
            !Arg<MoveEngineExtraValue>::convert(value.get(), name, extra))
            return false;
    }
    out.entries = std::move(entries);
    return true;
}

PyObject* extras_to_python(const MoveEngineExtras& extras) {
    Ref dict(PyDict_New());
    if (!dict) return nullptr;
    for (const auto& [key, value] : extras) {
        Ref k(text(key)), v(extra_to_python(value));
        // PyDict_SetItem takes references of its own, so `k` and `v` may drop theirs at the end of
        // each turn. On failure `dict` frees the half-built result.
        if (!k || !v || PyDict_SetItem(dict.get(), k.get(), v.get()) < 0) return nullptr;
    }
    return dict.release();
}

bool Arg<AttributesDict>::convert(PyObject* o, const char* name, AttributesDict& out) {
    // read_text_map stores nothing unless the whole dict is good. Only a MISMATCH gets the message
    // below; a str that cannot be UTF-8 keeps its own error.
    Read r = read_text_map(o, out.map);
    if (r == Read::MISMATCH) PyErr_Format(PyExc_TypeError, "argument '%s': must be dict[str, str]", name);
    return r == Read::OK;
}

PyObject* text_map_to_python(const Attributes& map) {
    Ref dict(PyDict_New());
    if (!dict) return nullptr;
    for (const auto& [key, value] : map) {
        Ref k(text(key)), v(text(value));
        if (!k || !v || PyDict_SetItem(dict.get(), k.get(), v.get()) < 0) return nullptr;
    }
    return dict.release();
}

// ---------------------------------------------------------------------------
// Time controls.

namespace {

// This array, the messages and the member pointers below run in parallel: index i must mean the
// same field in all three, and both loops over them count to 3.
constexpr const char* TIME_CONTROL_FIELDS[3] = {"base_seconds", "byoyomi_seconds", "increment_seconds"};
constexpr const char* TIME_CONTROL_FIELD_MESSAGES[3] = {"'base_seconds' must be int", "'byoyomi_seconds' must be int",
                                                        "'increment_seconds' must be int"};

uint32_t TimeControl::*const TIME_CONTROL_MEMBERS[3] = {&TimeControl::base_seconds, &TimeControl::byoyomi_seconds,
                                                         &TimeControl::increment_seconds};

}  // namespace

// Each branch assigns `out` only once its value is complete, so a failed call leaves the old time
// control in place.
bool parse_time_control_option(PyObject* o, std::optional<TimeControl>& out) {
    if (o == Py_None) {
        out.reset();
        return true;
    }
    if (is_instance<TimeControl>(o)) {
        out = value_of<TimeControl>(o);
        return true;
    }
    if (PyUnicode_Check(o)) {
        std::string spec;
        if (read_text(o, spec) != Read::OK) return false;
        auto tc = TimeControl::from_spec(spec);
        if (!tc) return failed(raise_value_error("invalid time control spec"));
        out = tc;
        return true;
    }
    if (PyDict_Check(o)) {
        TimeControl tc;
        for (int i = 0; i < 3; ++i) {
            // A borrowed reference, null when the key is missing; the field then keeps its
            // default. Only the three known keys are looked up, so any others are ignored.
            PyObject* v = PyDict_GetItemString(o, TIME_CONTROL_FIELDS[i]);
            if (!v) continue;
            // read_int may run an __index__ that changes the dict, so the value needs a reference
            // of its own until it is read.
            Ref held(Py_NewRef(v));
            // An int outside 0 to 4294967295 is a MISMATCH too, so -5 gets the same "must be int"
            // message as a str.
            if (!expect(read_int(v, tc.*TIME_CONTROL_MEMBERS[i]), TIME_CONTROL_FIELD_MESSAGES[i])) return false;
        }
        out = tc;
        return true;
    }
    return failed(raise_type_error("time control must be TimeControl, str, dict, or None"));
}

PyObject* time_control_to_pydict(const TimeControl& tc) {
    Ref dict(PyDict_New());
    if (!dict) return nullptr;
    // Writes all the fields, zeros included, under the keys parse_time_control_option reads, so
    // the dict converts back to an equal value.
    for (int i = 0; i < 3; ++i) {
        Ref v(PyLong_FromUnsignedLong(tc.*TIME_CONTROL_MEMBERS[i]));
        if (!v || PyDict_SetItemString(dict.get(), TIME_CONTROL_FIELDS[i], v.get()) < 0) return nullptr;
    }
    return dict.release();
}

// ---------------------------------------------------------------------------
// Metadata fields and texts.

const MetadataField* find_metadata_field(std::string_view key) {
    // The match is exact, case included. The pointer returned is into the constant table, so it
    // stays valid and is not to be freed.
    for (const MetadataField& f : METADATA_FIELDS)
        if (f.name == key) return &f;
    return nullptr;
}

// Apart from the template some(), because std::to_string takes no strings and the text has to be
// quoted.
std::string some_text(const std::optional<std::string>& v) { return v ? "Some(" + quoted(*v) + ")" : "None"; }

}  // namespace zelkor::py

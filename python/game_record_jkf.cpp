// GameRecord's JKF methods. The JSON text is taken apart by the
// interpreter's json module; its objects become the core's plain value tree,
// which the core reader walks.
#include "record_text.h"
#include "records/formats/jkf_reader.h"
#include "records/formats/jkf_writer.h"

#include <cmath>

namespace zelkor::py {

namespace {

// Deeper documents are refused before they could exhaust the stack: a JKF
// record nests three levels per fork.
constexpr int MAX_JSON_DEPTH = 3000;

// The function is looked up once and its reference kept for good. A failed import leaves the
// pointer null, so the next call tries again.
PyObject* json_loads() {
    static PyObject* loads = nullptr;
    if (!loads) loads = import_attr("json", "loads");
    return loads;
}

// What json.loads gives: dict, list, str, int, float, bool and None.
bool to_json_value(PyObject* o, JsonValue& out, int depth) {
    // The document itself is depth 0 and each list or dict adds one, so a value at depth 3000 is
    // still read and one at 3001 is refused.
    if (depth > MAX_JSON_DEPTH) return failed(raise_value_error("invalid JKF: nested too deeply"));
    if (o == Py_None) {
        out.value = nullptr;
    } else if (PyBool_Check(o)) {
        // bool is a subclass of int in Python, so this test must come before PyLong_Check;
        // otherwise True would be stored as the integer 1.
        out.value = o == Py_True;
    } else if (PyLong_Check(o)) {
        int overflow = 0;
        long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
        // -1 is also a valid value, so only a pending exception marks a failure.
        if (v == -1 && PyErr_Occurred()) return false;
        if (overflow) {
            // Integers beyond 64 bits become doubles: 2**63 is stored as 9223372036854775808.0.
            // One too large even for a double, such as 10**400, becomes infinity with its sign
            // taken from overflow.
            double d = PyLong_AsDouble(o);
            if (d == -1.0 && PyErr_Occurred()) {
                if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return false;
                PyErr_Clear();
                d = overflow > 0 ? HUGE_VAL : -HUGE_VAL;
            }
            out.value = d;
        } else {
            out.value = int64_t(v);
        }
    } else if (PyFloat_Check(o)) {
        out.value = PyFloat_AS_DOUBLE(o);
    } else if (PyUnicode_Check(o)) {
        std::string s;
        if (!utf8_of(o, s)) return false;
        out.value = std::move(s);
    } else if (PyList_Check(o)) {
        JsonValue::Array items(size_t(PyList_GET_SIZE(o)));
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(o); ++i)
            if (!to_json_value(PyList_GET_ITEM(o, i), items[size_t(i)], depth + 1)) return false;
        out.value = std::move(items);
    } else if (PyDict_Check(o)) {
        JsonValue::Object members;
        members.reserve(size_t(PyDict_GET_SIZE(o)));
        Py_ssize_t pos = 0;
        PyObject *key, *value;
        while (PyDict_Next(o, &pos, &key, &value)) {
            std::string k;
            if (!PyUnicode_Check(key) || !utf8_of(key, k)) {
                // utf8_of sets its own error; a key that is not a str has set none yet.
                if (!PyErr_Occurred()) raise_type_error("JSON object keys must be str");
                return false;
            }
            // The member is added first and then filled in place by the recursive call. Members
            // keep the order of the dict.
            members.emplace_back(std::move(k), JsonValue{});
            if (!to_json_value(value, members.back().second, depth + 1)) return false;
        }
        out.value = std::move(members);
    } else {
        return failed(raise_type_error("JSON values must be dict, list, str, int, float, bool or None"));
    }
    return true;
}

PyObject* read_jkf_text(PyObject* text) {
    PyObject* loads = json_loads();
    if (!loads) return nullptr;
    // A malformed text raises json's own ValueError (json.JSONDecodeError).
    Ref parsed(PyObject_CallOneArg(loads, text));
    if (!parsed) return nullptr;
    JsonValue doc;
    if (!to_json_value(parsed.get(), doc, 0)) return nullptr;
    // doc holds copies of everything, so the Python objects can go before the core reader runs.
    parsed = Ref();
    std::optional<GameRecord> record;
    // record is filled only when no error comes back, so it is dereferenced only after this test.
    if (auto e = read_jkf(doc, record)) return raise(*e);
    return box(std::move(*record));
}

// The caller's str goes to json.loads as it is, while text read from a file must first be made
// into one.
PyObject* from_jkf_str(StrObject text) { return read_jkf_text(text.object); }

PyObject* read_jkf_file_text(std::string_view s) {
    Ref str(text(s));
    return str ? read_jkf_text(str.get()) : nullptr;
}

}  // namespace

PyMethodDef GAME_RECORD_JKF_METHODS[] = {
    RecordMethods::classmethod<"from_jkf_str($cls, text)", from_jkf_str>(),
    RecordMethods::classmethod<"from_jkf_file($cls, path, encoding='utf-8')",
                               record_from_file<read_jkf_file_text, default_jkf_encoding>>(),
    RecordMethods::method<"to_jkf($self)", record_to_text<export_jkf>>(),
    RecordMethods::method<"write_jkf($self, path, encoding='utf-8')", write_record_file<export_jkf, default_jkf_encoding>>(),
    {},
};

}  // namespace zelkor::py

// zelkor._fast: the per-file work of zelkor.dataset in one call, so that a
// collection converts with no interpreter step per position. Private to the
// dataset module; the public classes live in _zelkor, which this leaves
// alone. Encoder turns the bytes of a record file into training rows;
// KeySet drops rows whose position came before.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "common/key_set.h"
#include "common/text_detect.h"
#include "records/formats/training_rows.h"

namespace {

using namespace zelkor;

// Heap types hold a reference to their type, which dealloc gives back.
void free_object(PyObject* self) {
    // tp_free releases the memory that holds the type pointer, so the type is read first. Its
    // reference goes last, since dropping it may free the type itself.
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// Returns nullptr so that a caller can set the error and return in one statement. Where the caller
// returns an int, the comma in "value_error(...), -1" replaces the value.
PyObject* value_error(const std::string& text) {
    PyErr_SetString(PyExc_ValueError, text.c_str());
    return nullptr;
}

// These formats are decoded to UTF-8 before parsing; the others reach the parser as raw bytes.
bool is_text(RecordFormat f) { return f == RecordFormat::KIF || f == RecordFormat::KI2 || f == RecordFormat::CSA; }

// The match is exact and case-sensitive: "kif" is found, "KIF" is not. On false, out is left as it
// was, so the caller must not read it.
bool format_named(std::string_view name, RecordFormat& out) {
    static constexpr std::pair<std::string_view, RecordFormat> NAMES[] = {
        {"kif", RecordFormat::KIF},   {"ki2", RecordFormat::KI2},   {"csa", RecordFormat::CSA},
        {"pack", RecordFormat::PACK}, {"sbinpack", RecordFormat::SBINPACK},
    };
    for (auto [n, f] : NAMES)
        if (n == name) {
            out = f;
            return true;
        }
    return false;
}

// The UTF-8 text of a record file's bytes, its encoding detected.
bool decode_file_text(std::string_view bytes, std::string& out) {
    // For UTF8 and CP932 the text is already in out. For BAD_UTF8_AFTER_MARK the three bytes of
    // the mark are skipped, so offsets in the resulting UnicodeDecodeError count from after it:
    // byte 10 of the file is reported as 7. Whatever remains is tried as EUC-JP, and a failure
    // leaves the codec's exception set.
    DetectedEncoding found = decode_detected(bytes, out);
    if (found == DetectedEncoding::UTF8 || found == DetectedEncoding::CP932) return true;
    // The interpreter's codecs decode the rest, or name the bytes they refuse.
    PyObject* text = found == DetectedEncoding::BAD_UTF8_AFTER_MARK
                         ? PyUnicode_DecodeUTF8(bytes.data() + 3, Py_ssize_t(bytes.size() - 3), "strict")
                         : PyUnicode_Decode(bytes.data(), Py_ssize_t(bytes.size()), "euc_jp", "strict");
    if (!text) return false;
    Py_ssize_t n;
    // The UTF-8 bytes belong to the str object, so they are copied into out before its reference
    // is dropped.
    const char* s = PyUnicode_AsUTF8AndSize(text, &n);
    if (s) {
        out.assign(s, size_t(n));
        translate_line_ends(out);
    }
    Py_DECREF(text);
    return s != nullptr;
}

// ---------------------------------------------------------------------------
// Encoder

struct EncoderObject {
    // Python allocates this struct and runs no C++ constructors. encoder_new therefore builds the
    // members in place, and encoder_dealloc must destroy rows and text by hand before the memory
    // is freed.
    PyObject_HEAD
    RowLayout layout;
    RowFilter filter;
    TrainingRows rows;
    std::string text;  // reused between files
};

// K and k store through a pointer with no overflow check, so min_moves and results must be exactly
// unsigned long long and unsigned long. A bad argument or an unknown name returns -1 with the
// exception set.
int encoder_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* KEYWORDS[] = {"layout", "min_moves", "results", "side", nullptr};
    const char* layout = nullptr;
    unsigned long long min_moves = 0;
    unsigned long results = ALL_RESULTS;
    const char* side = "both";
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s|Kks", const_cast<char**>(KEYWORDS), &layout, &min_moves,
                                     &results, &side))
        return -1;
    auto* e = reinterpret_cast<EncoderObject*>(self);
    std::string_view l(layout), s(side);
    if (l == "hcpe") e->layout = RowLayout::HCPE;
    else if (l == "psv") e->layout = RowLayout::PACKED_SFEN_VALUE;
    else return value_error("layout must be 'hcpe' or 'psv'"), -1;
    if (s == "both") e->filter.side = RowSide::BOTH;
    else if (s == "black") e->filter.side = RowSide::BLACK;
    else if (s == "white") e->filter.side = RowSide::WHITE;
    else if (s == "winner") e->filter.side = RowSide::WINNER;
    else return value_error("side must be 'both', 'black', 'white' or 'winner'"), -1;
    e->filter.min_moves = min_moves;
    // The width of unsigned long differs between platforms; only the low 32 bits count, so
    // 0x1FFFFFFFF acts as 0xFFFFFFFF.
    e->filter.results = uint32_t(results);
    return 0;
}

// The arguments are ignored here because encoder_init checks them. The members are built at once,
// since an object whose __init__ fails still goes through encoder_dealloc, which needs them alive.
PyObject* encoder_new(PyTypeObject* type, PyObject*, PyObject*) {
    PyObject* self = type->tp_alloc(type, 0);
    if (!self) return nullptr;
    auto* e = reinterpret_cast<EncoderObject*>(self);
    new (&e->filter) RowFilter();
    new (&e->rows) TrainingRows();
    new (&e->text) std::string();
    e->layout = RowLayout::HCPE;
    return self;
}

void encoder_dealloc(PyObject* self) {
    auto* e = reinterpret_cast<EncoderObject*>(self);
    e->rows.~TrainingRows();
    e->text.~basic_string();
    free_object(self);
}

// add(data, format): the rows of one file; the number of rows added.
PyObject* encoder_add(PyObject* self, PyObject* args) {
    Py_buffer data;
    const char* format_name;
    // Once this succeeds the caller's buffer is held, so every later path runs down to the single
    // PyBuffer_Release; an early return would keep it locked.
    if (!PyArg_ParseTuple(args, "y*s", &data, &format_name)) return nullptr;
    auto* e = reinterpret_cast<EncoderObject*>(self);
    std::string_view bytes(static_cast<const char*>(data.buf), size_t(data.len));
    RecordFormat format;
    PyObject* result = nullptr;
    if (!format_named(format_name, format)) {
        value_error("unknown record format: " + std::string(format_name));
    } else if (!is_text(format) || decode_file_text(bytes, e->text)) {
        // There is one key per row, so the growth of keys is the number of rows added: from 100 to
        // 140 keys, add returns 40.
        size_t before = e->rows.keys.size();
        // Binary input is a view of the caller's buffer with no copy made, valid only until the
        // release below.
        std::string_view input = is_text(format) ? std::string_view(e->text) : bytes;
        if (auto err = append_file_rows(input, format, e->layout, e->filter, e->rows)) value_error(err->display());
        else result = PyLong_FromSize_t(e->rows.keys.size() - before);
    }
    PyBuffer_Release(&data);
    return result;
}

// take(): (rows, keys, counts) gathered since the last take; starts afresh.
PyObject* encoder_take(PyObject* self, PyObject*) {
    auto* e = reinterpret_cast<EncoderObject*>(self);
    TrainingRows& r = e->rows;
    PyObject* rows = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(r.bytes.data()), Py_ssize_t(r.bytes.size()));
    // The size is in bytes, eight per key: 3 rows give 24 bytes.
    PyObject* keys = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(r.keys.data()),
                                               Py_ssize_t(r.keys.size() * sizeof(uint64_t)));
    PyObject* counts = Py_BuildValue("{sKsKsKsK}", "games", (unsigned long long)r.games, "min_moves",
                                     (unsigned long long)r.skipped[size_t(RowSkip::MIN_MOVES)], "result",
                                     (unsigned long long)r.skipped[size_t(RowSkip::RESULT)], "no_outcome",
                                     (unsigned long long)r.skipped[size_t(RowSkip::NO_OUTCOME)]);
    // PyTuple_Pack takes references of its own, so the three objects are released here whether or
    // not the tuple was made. Any of them may be null, hence Py_XDECREF.
    PyObject* out = rows && keys && counts ? PyTuple_Pack(3, rows, keys, counts) : nullptr;
    Py_XDECREF(rows);
    Py_XDECREF(keys);
    Py_XDECREF(counts);
    // The reset waits until the tuple exists: if an allocation fails, the rows stay and a later
    // take() can still return them.
    if (out) r = TrainingRows();
    return out;
}

PyMethodDef ENCODER_METHODS[] = {
    {"add", encoder_add, METH_VARARGS,
     "add(data, format)\n--\n\nAppends the rows of one record file (bytes; format 'kif', 'ki2', 'csa', 'pack' or "
     "'sbinpack'); returns the number of rows. A file that fails raises ValueError and adds nothing."},
    {"take", encoder_take, METH_NOARGS,
     "take()\n--\n\nThe rows, the position keys (little-endian uint64) and the game counts gathered so far; "
     "clears them."},
    {},
};

PyType_Slot ENCODER_SLOTS[] = {
    {Py_tp_doc, const_cast<char*>("Encoder(layout, min_moves=0, results=0xFFFFFFFF, side='both')\n--\n\n"
                                  "Training rows ('hcpe' or 'psv') from record files, with the game filters.")},
    {Py_tp_new, reinterpret_cast<void*>(encoder_new)},
    {Py_tp_init, reinterpret_cast<void*>(encoder_init)},
    {Py_tp_dealloc, reinterpret_cast<void*>(encoder_dealloc)},
    {Py_tp_methods, ENCODER_METHODS},
    {},
};
// tp_alloc takes the object size from here, so it must be that of EncoderObject. Without
// Py_TPFLAGS_BASETYPE, Python code cannot subclass the type.
PyType_Spec ENCODER_SPEC = {"zelkor._fast.Encoder", sizeof(EncoderObject), 0, Py_TPFLAGS_DEFAULT, ENCODER_SLOTS};

// ---------------------------------------------------------------------------
// KeySet

struct KeySetObject {
    PyObject_HEAD
    KeySet set;
};

PyObject* key_set_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    // KeySet defines no __init__, and the one inherited from object lets extra arguments pass when
    // only __new__ is overridden, so they are refused here. PyArg_ParseTuple sets its own error
    // for positional arguments; for keywords no error is set yet, and the next line raises it.
    if (!PyArg_ParseTuple(args, ":KeySet") || (kwargs && PyDict_GET_SIZE(kwargs))) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "KeySet() takes no arguments");
        return nullptr;
    }
    PyObject* self = type->tp_alloc(type, 0);
    if (self) new (&reinterpret_cast<KeySetObject*>(self)->set) KeySet();
    return self;
}

void key_set_dealloc(PyObject* self) {
    reinterpret_cast<KeySetObject*>(self)->set.~KeySet();
    free_object(self);
}

// filter(rows, keys, row_size): the rows whose key is new, in order; their
// keys join the set.
PyObject* key_set_filter(PyObject* self, PyObject* args) {
    Py_buffer rows, keys;
    Py_ssize_t row_size;
    if (!PyArg_ParseTuple(args, "y*y*n", &rows, &keys, &row_size)) return nullptr;
    PyObject* out = nullptr;
    size_t count = size_t(keys.len) / sizeof(uint64_t);
    // The three arguments must agree. Two keys take 16 bytes, so with a row_size of 38 the rows
    // must be 76 bytes; 15 bytes of keys or a row_size of 0 raises ValueError before the set is
    // touched.
    if (row_size <= 0 || keys.len % Py_ssize_t(sizeof(uint64_t)) || size_t(rows.len) != count * size_t(row_size)) {
        value_error("rows and keys do not match");
    } else if ((out = PyBytes_FromStringAndSize(nullptr, rows.len))) {
        // The output is allocated as if every row were kept, filled from the front and then
        // shrunk.
        auto& set = reinterpret_cast<KeySetObject*>(self)->set;
        const auto* in = static_cast<const char*>(rows.buf);
        char* to = PyBytes_AS_STRING(out);
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i) {
            uint64_t key;
            // The keys buffer may start at any address, so the key is copied out rather than read
            // through a uint64_t pointer that might be misaligned.
            std::memcpy(&key, static_cast<const char*>(keys.buf) + i * sizeof key, sizeof key);
            // Each key joins the set as it is met, so a repeat within the same call is dropped
            // too: into an empty set, keys 5, 7, 5 keep rows 0 and 1. kept never passes i, so the
            // writes stay inside out.
            if (set.insert(key)) std::memcpy(to + size_t(row_size) * kept++, in + size_t(row_size) * i, size_t(row_size));
        }
        // On failure _PyBytes_Resize frees the bytes object and sets MemoryError; out must then be
        // null so that the caller sees the exception.
        if (_PyBytes_Resize(&out, Py_ssize_t(kept * size_t(row_size))) < 0) out = nullptr;
    }
    PyBuffer_Release(&rows);
    PyBuffer_Release(&keys);
    return out;
}

// Serves len(). It also decides truth in Python: an empty KeySet counts as false in a condition.
Py_ssize_t key_set_len(PyObject* self) { return Py_ssize_t(reinterpret_cast<KeySetObject*>(self)->set.size()); }

PyObject* key_set_memory(PyObject* self, void*) {
    return PyLong_FromSize_t(reinterpret_cast<KeySetObject*>(self)->set.memory_bytes());
}

PyMethodDef KEY_SET_METHODS[] = {
    {"filter", key_set_filter, METH_VARARGS,
     "filter(rows, keys, row_size)\n--\n\nThe rows whose position key is not in the set yet, in order; adds their "
     "keys."},
    {},
};

// The null setter makes the attribute read-only.
PyGetSetDef KEY_SET_GETSET[] = {
    {"memory_bytes", key_set_memory, nullptr, "Bytes the table holds.", nullptr},
    {},
};

PyType_Slot KEY_SET_SLOTS[] = {
    {Py_tp_doc, const_cast<char*>("KeySet()\n--\n\nThe position keys seen so far, for deduplication.")},
    {Py_tp_new, reinterpret_cast<void*>(key_set_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(key_set_dealloc)},
    {Py_tp_methods, KEY_SET_METHODS},
    {Py_tp_getset, KEY_SET_GETSET},
    {Py_sq_length, reinterpret_cast<void*>(key_set_len)},
    {},
};
PyType_Spec KEY_SET_SPEC = {"zelkor._fast.KeySet", sizeof(KeySetObject), 0, Py_TPFLAGS_DEFAULT, KEY_SET_SLOTS};

// decode_text(data): the text of a record file's bytes, its encoding
// detected as the Encoder detects it.
PyObject* decode_text(PyObject*, PyObject* arg) {
    Py_buffer data;
    if (PyObject_GetBuffer(arg, &data, PyBUF_SIMPLE) < 0) return nullptr;
    std::string text;
    // text holds its own copy, so the buffer can be released before the str is made, on success
    // and on failure alike.
    bool ok = decode_file_text(std::string_view(static_cast<const char*>(data.buf), size_t(data.len)), text);
    PyBuffer_Release(&data);
    return ok ? PyUnicode_DecodeUTF8(text.data(), Py_ssize_t(text.size()), "strict") : nullptr;
}

PyMethodDef MODULE_METHODS[] = {
    {"decode_text", decode_text, METH_O,
     "decode_text(data)\n--\n\nThe text of a record file's bytes: UTF-8 after a byte-order mark, else UTF-8, CP932 "
     "or EUC-JP, line ends made LF."},
    {},
};

// The module keeps a pointer to this definition, so it needs static storage. An m_size of -1 says
// that the module has no per-module state and does not support sub-interpreters.
PyModuleDef MODULE = [] {
    PyModuleDef m{};
    m.m_base = PyModuleDef_HEAD_INIT;
    m.m_name = "zelkor._fast";
    m.m_doc = "Per-file work of zelkor.dataset, in the core.";
    m.m_size = -1;
    m.m_methods = MODULE_METHODS;
    return m;
}();

}  // namespace

PyMODINIT_FUNC PyInit__fast() {
    PyObject* m = PyModule_Create(&MODULE);
    if (!m) return nullptr;
    for (auto [name, spec] : {std::pair{"Encoder", &ENCODER_SPEC}, std::pair{"KeySet", &KEY_SET_SPEC}}) {
        PyObject* type = PyType_FromSpec(spec);
        // PyModule_AddObject takes over the reference only when it succeeds. On failure the type
        // is still owned here and must be released, along with the half-filled module; Py_XDECREF
        // also covers a type that could not be made.
        if (!type || PyModule_AddObject(m, name, type) < 0) {
            Py_XDECREF(type);
            Py_DECREF(m);
            return nullptr;
        }
    }
    return m;
}

#include "record_buffers.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "numpy_abi.h"

namespace zelkor::py {

namespace numpy {

const Types* types() {
    static Types cached{};
    if (cached.ndarray) return &cached;
    Ref name(PyUnicode_FromString("numpy"));
    Ref np(name ? PyImport_GetModule(name.get()) : nullptr);
    if (!np) {
        PyErr_Clear();
        return nullptr;
    }
    Ref ndarray(PyObject_GetAttrString(np.get(), "ndarray"));
    Ref void_scalar(PyObject_GetAttrString(np.get(), "void"));
    if (!ndarray || !void_scalar || !PyType_Check(ndarray.get()) || !PyType_Check(void_scalar.get())) {
        PyErr_Clear();
        return nullptr;
    }
    // Kept for the process: a type object must outlive every check against it.
    cached.ndarray = reinterpret_cast<PyTypeObject*>(ndarray.release());
    cached.void_scalar = reinterpret_cast<PyTypeObject*>(void_scalar.release());
    return &cached;
}

}  // namespace numpy

namespace {

constexpr Py_ssize_t POSITION_BYTES = 32;

// ---------------------------------------------------------------------------
// The dtypes, from the layouts.

// numpy's spelling of a field type; multi-byte fields are little-endian.
PyObject* field_format(FieldType t) {
    switch (t) {
    case FieldType::POSITION: return Py_BuildValue("(si)", "u1", 32);
    case FieldType::I8: return PyUnicode_FromString("i1");
    case FieldType::U8:
    case FieldType::PAD: return PyUnicode_FromString("u1");
    case FieldType::I16: return PyUnicode_FromString("<i2");
    case FieldType::U16: return PyUnicode_FromString("<u2");
    }
    return nullptr;
}

PyObject* dtype_of(PyObject* np, const RecordLayout& layout) {
    Ref fields(PyList_New(0));
    if (!fields) return nullptr;
    for (const RecordField& f : layout.fields) {
        Ref format(field_format(f.type));
        if (!format) return nullptr;
        Ref field(f.type == FieldType::POSITION
                      ? Py_BuildValue("(s#OO)", f.name.data(), Py_ssize_t(f.name.size()), PyTuple_GET_ITEM(format.get(), 0),
                                      PyTuple_GET_ITEM(format.get(), 1))
                      : Py_BuildValue("(s#O)", f.name.data(), Py_ssize_t(f.name.size()), format.get()));
        if (!field || PyList_Append(fields.get(), field.get()) < 0) return nullptr;
    }
    return PyObject_CallMethod(np, "dtype", "O", fields.get());
}

}  // namespace

PyObject* build_dtypes() {
    Ref np(PyImport_ImportModule("numpy"));
    if (!np) return nullptr;
    Ref result(PyDict_New());
    if (!result) return nullptr;
    for (const RecordLayout* layout : RECORD_LAYOUTS) {
        Ref dtype(dtype_of(np.get(), *layout));
        std::string name(layout->name);
        if (!dtype || PyDict_SetItemString(result.get(), name.c_str(), dtype.get()) < 0) return nullptr;
    }
    return result.release();
}

namespace {

// ---------------------------------------------------------------------------
// Buffer-protocol shortcuts. Only exact built-in and numpy types are trusted:
// a subclass may give item assignment a meaning of its own.

class Buffer {
public:
    ~Buffer() {
        if (held_) PyBuffer_Release(&view_);
    }
    // false without an error when `o` exports no such buffer.
    bool acquire(PyObject* o, int flags) {
        if (PyObject_GetBuffer(o, &view_, flags) < 0) {
            PyErr_Clear();
            return false;
        }
        held_ = true;
        return true;
    }
    const Py_buffer& operator*() const { return view_; }
    const Py_buffer* operator->() const { return &view_; }

private:
    Py_buffer view_{};
    bool held_ = false;
};

bool is_unsigned_byte_format(const char* format) { return !format || std::strcmp(format, "B") == 0; }

// The buffer format numpy gives records of one of the library's dtypes; empty
// when numpy cannot make one.
const std::string& record_format(const RecordLayout& layout) {
    static std::map<std::string_view, std::string> formats;
    auto [it, inserted] = formats.try_emplace(layout.name);
    if (!inserted) return it->second;
    Ref dtypes(build_dtypes());
    std::string name(layout.name);
    PyObject* dtype = dtypes ? PyDict_GetItemString(dtypes.get(), name.c_str()) : nullptr;
    Ref np(dtype ? PyImport_ImportModule("numpy") : nullptr);
    Ref zeros(np ? PyObject_CallMethod(np.get(), "zeros", "iO", 1, dtype) : nullptr);
    Buffer b;
    if (zeros && b.acquire(zeros.get(), PyBUF_RECORDS_RO) && b->format) it->second = b->format;
    PyErr_Clear();
    return it->second;
}

// A writable run of exactly `n` unsigned bytes that item assignment would fill.
bool write_flat(PyObject* out, const uint8_t* bytes, Py_ssize_t n) {
    if (!PyByteArray_CheckExact(out) && !PyMemoryView_Check(out) && !numpy::is_exact_array(out)) return false;
    Buffer b;
    if (!b.acquire(out, PyBUF_WRITABLE | PyBUF_FORMAT | PyBUF_C_CONTIGUOUS)) return false;
    if (b->ndim != 1 || b->itemsize != 1 || b->len != n || !is_unsigned_byte_format(b->format)) return false;
    std::memcpy(b->buf, bytes, size_t(n));
    return true;
}

// Whether `descr` lays records out exactly as the library's dtype does. A
// dtype is checked once through its buffer format and then recognised by
// identity; its field-name tuple is compared too, as assigning dtype.names
// renames the fields in place.
bool is_library_dtype(PyObject* descr, const RecordLayout& layout) {
    struct Known {
        const RecordLayout* layout;
        PyObject* descr;
        PyObject* names;
    };
    static std::vector<Known> known;  // strong references, kept for the process
    constexpr size_t KNOWN_LIMIT = 32;
    Ref names(PyObject_GetAttrString(descr, "names"));
    if (!names) {
        PyErr_Clear();
        return false;
    }
    for (const Known& k : known)
        if (k.descr == descr && k.names == names.get() && k.layout == &layout) return true;
    const std::string& expected = record_format(layout);
    if (expected.empty()) return false;
    Ref np(PyImport_ImportModule("numpy"));
    Ref zeros(np ? PyObject_CallMethod(np.get(), "zeros", "iO", 1, descr) : nullptr);
    Buffer b;
    bool same = zeros && b.acquire(zeros.get(), PyBUF_RECORDS_RO) && b->format && expected == b->format;
    PyErr_Clear();
    if (same && known.size() < KNOWN_LIMIT) known.push_back({&layout, Py_NewRef(descr), names.release()});
    return same;
}

// A numpy array whose items are records (its dtype has fields): it takes a
// record in its first row whatever its length, never bytes spread over rows.
bool is_record_array(PyObject* o) {
    if (!numpy::is_array(o)) return false;
    Ref names(PyObject_GetAttrString(reinterpret_cast<numpy::Array*>(o)->descr, "names"));
    if (!names) {
        PyErr_Clear();
        return false;
    }
    return names.get() != Py_None;
}

// The first record of a writable one-dimensional numpy array of the
// library's dtype.
bool write_first_record(PyObject* out, const uint8_t* bytes, const RecordLayout& layout) {
    if (!numpy::is_exact_array(out)) return false;
    auto* a = reinterpret_cast<numpy::Array*>(out);
    if (!(a->flags & numpy::WRITEABLE) || a->nd != 1 || a->dimensions[0] < 1 || !is_library_dtype(a->descr, layout))
        return false;
    std::memcpy(a->data, bytes, layout.size);
    return true;
}

// One writable numpy structured record (an item of an array) of the
// library's dtype.
bool write_structured_scalar(PyObject* out, const uint8_t* bytes, const RecordLayout& layout) {
    if (!numpy::is_exact_void_scalar(out)) return false;
    auto* v = reinterpret_cast<numpy::VoidScalar*>(out);
    if (!(v->flags & numpy::WRITEABLE) || !is_library_dtype(v->descr, layout)) return false;
    std::memcpy(v->obval, bytes, layout.size);
    return true;
}

// ---------------------------------------------------------------------------
// Item-by-item paths.

PyObject* interned(std::string_view s) {
    static std::map<std::string_view, PyObject*> cache;  // keys are the layouts' names
    PyObject*& slot = cache[s];
    if (!slot) slot = PyUnicode_InternFromString(std::string(s).c_str());
    return slot;
}

bool assign_items(PyObject* target, const uint8_t* bytes, Py_ssize_t n) {
    for (Py_ssize_t i = 0; i < n; ++i) {
        Ref index(PyLong_FromSsize_t(i));
        Ref value(PyLong_FromLong(bytes[i]));
        if (!index || !value || PyObject_SetItem(target, index.get(), value.get()) < 0) return false;
    }
    return true;
}

// A number field as it stands in the record's bytes.
long field_value(const uint8_t* record, const RecordField& f) {
    const uint8_t* p = record + f.offset;
    switch (f.type) {
    case FieldType::I8: return int8_t(p[0]);
    case FieldType::U8:
    case FieldType::PAD: return p[0];
    case FieldType::I16: return int16_t(uint16_t(p[0] | (p[1] << 8)));
    case FieldType::U16: return uint16_t(p[0] | (p[1] << 8));
    case FieldType::POSITION: break;
    }
    return 0;
}

bool assign_field(PyObject* target, const uint8_t* record, const RecordField& f) {
    PyObject* key = interned(f.name);
    Ref v(PyLong_FromLong(field_value(record, f)));
    return key && v && PyObject_SetItem(target, key, v.get()) == 0;
}

// Any failure leaves an error set for the caller to replace.
bool field_writer(PyObject* t, const uint8_t* record, const RecordLayout& layout, const char* message) {
    PyObject* key = interned(layout.position().name);
    if (!key) return false;
    Ref position(PyObject_GetItem(t, key));
    if (!position) return false;
    Py_ssize_t n = PyObject_Length(position.get());
    if (n != POSITION_BYTES) {
        if (n >= 0) PyErr_SetString(PyExc_TypeError, message);
        return false;
    }
    if (!write_flat(position.get(), record, POSITION_BYTES) && !assign_items(position.get(), record, POSITION_BYTES))
        return false;
    for (const RecordField& f : layout.fields) {
        if (f.type == FieldType::POSITION) continue;
        if (assign_field(t, record, f)) continue;
        // A target without the padding byte still takes the record.
        if (f.type != FieldType::PAD) return false;
        PyErr_Clear();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading: a sequence of ints 0..255, by buffer or item by item.

enum class Read { NOT_BYTES, OK, WRONG_LENGTH, ERROR };

// Errors that mean "this object holds no bytes"; any other (an interrupt, a
// failing __len__ beyond conversion) propagates.
bool clear_conversion_error() {
    if (PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_ValueError) ||
        PyErr_ExceptionMatches(PyExc_OverflowError) || PyErr_ExceptionMatches(PyExc_IndexError) ||
        PyErr_ExceptionMatches(PyExc_KeyError)) {
        PyErr_Clear();
        return true;
    }
    return false;
}

Read read_bytes_from(PyObject* o, uint8_t* bytes) {
    if (PyUnicode_Check(o)) return Read::NOT_BYTES;
    if (PyObject_CheckBuffer(o)) {
        Buffer b;
        if (b.acquire(o, PyBUF_RECORDS_RO) && b->ndim == 1 && b->itemsize == 1 && is_unsigned_byte_format(b->format)) {
            if (b->shape[0] != POSITION_BYTES) return Read::WRONG_LENGTH;
            const auto* p = static_cast<const uint8_t*>(b->buf);
            Py_ssize_t stride = b->strides ? b->strides[0] : 1;
            for (Py_ssize_t i = 0; i < POSITION_BYTES; ++i) bytes[i] = p[i * stride];
            return Read::OK;
        }
    }
    if (!PySequence_Check(o)) return Read::NOT_BYTES;
    Py_ssize_t n = PySequence_Size(o);
    if (n < 0) return clear_conversion_error() ? Read::NOT_BYTES : Read::ERROR;
    // A sequence of another length is judged by its first item alone (a
    // sequence may be endless): ints make it bytes of the wrong length, other
    // items (rows, records) send the search on.
    Py_ssize_t readable = n == POSITION_BYTES ? n : (n > 0 ? 1 : 0);
    for (Py_ssize_t i = 0; i < readable; ++i) {
        Ref item(PySequence_GetItem(o, i));
        Ref index(item ? PyNumber_Index(item.get()) : nullptr);
        long v = index ? PyLong_AsLong(index.get()) : -1;
        if (v == -1 && PyErr_Occurred()) return clear_conversion_error() ? Read::NOT_BYTES : Read::ERROR;
        if (v < 0 || v > 255) return Read::NOT_BYTES;
        if (n == POSITION_BYTES) bytes[i] = uint8_t(v);
    }
    return n == POSITION_BYTES ? Read::OK : Read::WRONG_LENGTH;
}

// OK, WRONG_LENGTH or ERROR end the search; NOT_BYTES goes on to the next form.
Read read_item_bytes(PyObject* o, PyObject* key, uint8_t* bytes) {
    Ref item(PyObject_GetItem(o, key));
    if (!item) return clear_conversion_error() ? Read::NOT_BYTES : Read::ERROR;
    return read_bytes_from(item.get(), bytes);
}

}  // namespace

bool write_position_bytes(PyObject* out, const uint8_t* bytes, const PositionBuffer& kind) {
    if (!is_record_array(out)) {
        Py_ssize_t n = PyObject_Length(out);
        if (n == POSITION_BYTES) return write_flat(out, bytes, n) || assign_items(out, bytes, n);
        if (n < 0) PyErr_Clear();
    }
    if (write_first_record(out, bytes, kind.layout)) return true;
    PyObject* key = interned(kind.layout.position().name);
    Ref zero(PyLong_FromLong(0));
    if (!key || !zero) return false;
    Ref first(PyObject_GetItem(out, zero.get()));
    Ref field(first ? PyObject_GetItem(first.get(), key) : nullptr);
    if (field && PyObject_Length(field.get()) == POSITION_BYTES)
        return write_flat(field.get(), bytes, POSITION_BYTES) || assign_items(field.get(), bytes, POSITION_BYTES);
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, kind.out_message);
    return false;
}

bool read_position_bytes(PyObject* in, const PositionBuffer& kind, uint8_t* bytes) {
    Read r = read_bytes_from(in, bytes);
    if (r == Read::OK) return true;
    PyObject* key = interned(kind.layout.position().name);
    Ref zero(PyLong_FromLong(0));
    if (!key || !zero) return false;
    if (r == Read::NOT_BYTES) r = read_item_bytes(in, key, bytes);
    if (r == Read::NOT_BYTES) {
        Ref first(PyObject_GetItem(in, zero.get()));
        if (!first) {
            if (!clear_conversion_error()) return false;
            PyErr_SetString(PyExc_TypeError, kind.type_message);
            return false;
        }
        r = read_item_bytes(first.get(), key, bytes);
        if (r == Read::NOT_BYTES) r = read_bytes_from(first.get(), bytes);
    }
    switch (r) {
    case Read::OK: return true;
    case Read::ERROR: return false;
    case Read::WRONG_LENGTH: PyErr_SetString(PyExc_ValueError, kind.length_message); return false;
    case Read::NOT_BYTES: break;
    }
    PyErr_SetString(PyExc_TypeError, kind.type_message);
    return false;
}

bool write_record(PyObject* out, const uint8_t* record, const RecordLayout& layout, const char* message) {
    const auto size = Py_ssize_t(layout.size);
    if (!is_record_array(out)) {
        Py_ssize_t n = PyObject_Length(out);
        if (n == size) return write_flat(out, record, n) || assign_items(out, record, n);
        if (n < 0) PyErr_Clear();
    }
    if (write_first_record(out, record, layout)) return true;
    if (write_structured_scalar(out, record, layout)) return true;
    Ref zero(PyLong_FromLong(0));
    if (!zero) return false;
    Ref first(PyObject_GetItem(out, zero.get()));
    if (first && field_writer(first.get(), record, layout, message)) return true;
    PyErr_Clear();
    if (field_writer(out, record, layout, message)) return true;
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, message);
    return false;
}

}  // namespace zelkor::py

#include "record_buffers.h"

#include "numpy_abi.h"
#include "objects.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zelkor::py {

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

bool is_unsigned_byte_format(const char* format) {
    return !format || std::strcmp(format, "B") == 0;
}

// The buffer format numpy gives records of one of the library's dtypes; empty
// when numpy cannot make one.
const std::string& record_format(const char* dtype_name) {
    static std::map<std::string, std::string> formats;
    auto [it, inserted] = formats.try_emplace(dtype_name);
    if (!inserted) return it->second;
    Ref dtypes(build_dtypes());
    PyObject* dtype = dtypes ? PyDict_GetItemString(dtypes.get(), dtype_name) : nullptr;
    Ref np(dtype ? PyImport_ImportModule("numpy") : nullptr);
    Ref zeros(np ? PyObject_CallMethod(np.get(), "zeros", "iO", 1, dtype) : nullptr);
    Buffer b;
    if (zeros && b.acquire(zeros.get(), PyBUF_RECORDS_RO) && b->format) it->second = b->format;
    PyErr_Clear();
    return it->second;
}

// A writable run of exactly `n` unsigned bytes that item assignment would fill.
bool write_flat(PyObject* out, const uint8_t* bytes, Py_ssize_t n) {
    if (!PyByteArray_CheckExact(out) && !PyMemoryView_Check(out) && !numpy::is_array(out))
        return false;
    Buffer b;
    if (!b.acquire(out, PyBUF_WRITABLE | PyBUF_FORMAT | PyBUF_C_CONTIGUOUS)) return false;
    if (b->ndim != 1 || b->itemsize != 1 || b->len != n || !is_unsigned_byte_format(b->format)) return false;
    std::memcpy(b->buf, bytes, size_t(n));
    return true;
}

// Whether `descr` lays records out exactly as the library's dtype
// `dtype_name` does. A dtype is checked once through its buffer format and
// then recognised by identity; its field-name tuple is compared too, as
// assigning dtype.names renames the fields in place.
bool is_library_dtype(PyObject* descr, const char* dtype_name) {
    struct Known {
        const char* dtype_name;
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
        if (k.descr == descr && k.names == names.get() && std::strcmp(k.dtype_name, dtype_name) == 0) return true;
    const std::string& expected = record_format(dtype_name);
    if (expected.empty()) return false;
    Ref np(PyImport_ImportModule("numpy"));
    Ref zeros(np ? PyObject_CallMethod(np.get(), "zeros", "iO", 1, descr) : nullptr);
    Buffer b;
    bool same = zeros && b.acquire(zeros.get(), PyBUF_RECORDS_RO) && b->format && expected == b->format;
    PyErr_Clear();
    if (same && known.size() < KNOWN_LIMIT)
        known.push_back({dtype_name, Py_NewRef(descr), names.release()});
    return same;
}

// The first record of a writable one-dimensional numpy array of the
// library's dtype, when the array does not have `flat_length` records (then
// the item path applies instead).
bool write_first_record(PyObject* out, const uint8_t* bytes, Py_ssize_t size, const char* dtype_name,
                        Py_ssize_t flat_length) {
    if (!numpy::is_array(out)) return false;
    auto* a = reinterpret_cast<numpy::Array*>(out);
    if (!(a->flags & numpy::WRITEABLE) || a->nd != 1 || a->dimensions[0] < 1 || a->dimensions[0] == flat_length ||
        !is_library_dtype(a->descr, dtype_name))
        return false;
    std::memcpy(a->data, bytes, size_t(size));
    return true;
}

// One writable numpy structured record (an item of an array) of the
// library's dtype.
bool write_structured_scalar(PyObject* out, const uint8_t* bytes, Py_ssize_t size, const char* dtype_name) {
    if (!numpy::is_void_scalar(out)) return false;
    auto* v = reinterpret_cast<numpy::VoidScalar*>(out);
    if (!(v->flags & numpy::WRITEABLE) || !is_library_dtype(v->descr, dtype_name)) return false;
    std::memcpy(v->obval, bytes, size_t(size));
    return true;
}

// ---------------------------------------------------------------------------
// Item-by-item paths.

PyObject* interned(const char* s) {
    static std::map<const char*, PyObject*> cache;  // keys are string literals
    PyObject*& slot = cache[s];
    if (!slot) slot = PyUnicode_InternFromString(s);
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

bool assign_int(PyObject* target, const char* name, long value) {
    PyObject* key = interned(name);
    Ref v(PyLong_FromLong(value));
    return key && v && PyObject_SetItem(target, key, v.get()) == 0;
}

// Any failure leaves an error set for the caller to replace.
bool field_writer(PyObject* t, const uint8_t* record, const RecordBuffer& kind,
                  std::initializer_list<RecordField> fields) {
    PyObject* key = interned(kind.position_key);
    if (!key) return false;
    Ref position(PyObject_GetItem(t, key));
    if (!position) return false;
    Py_ssize_t n = PyObject_Length(position.get());
    if (n != POSITION_BYTES) {
        if (n >= 0) PyErr_SetString(PyExc_TypeError, kind.message);
        return false;
    }
    if (!write_flat(position.get(), record, POSITION_BYTES) && !assign_items(position.get(), record, POSITION_BYTES))
        return false;
    for (const RecordField& f : fields)
        if (!assign_int(t, f.name, f.value)) return false;
    if (!assign_int(t, kind.pad_key, 0)) PyErr_Clear();
    return true;
}

// ---------------------------------------------------------------------------
// Reading: a sequence of ints 0..255, by buffer or item by item.

enum class Read { NOT_BYTES, OK, WRONG_LENGTH };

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
    if (n < 0) {
        PyErr_Clear();
        return Read::NOT_BYTES;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        Ref item(PySequence_GetItem(o, i));
        Ref index(item ? PyNumber_Index(item.get()) : nullptr);
        long v = index ? PyLong_AsLong(index.get()) : -1;
        if (v < 0 || v > 255) {
            PyErr_Clear();
            return Read::NOT_BYTES;
        }
        if (i < POSITION_BYTES) bytes[i] = uint8_t(v);
    }
    return n == POSITION_BYTES ? Read::OK : Read::WRONG_LENGTH;
}

// OK or WRONG_LENGTH end the search; NOT_BYTES goes on to the next form.
Read read_item_bytes(PyObject* o, PyObject* key, uint8_t* bytes) {
    Ref item(PyObject_GetItem(o, key));
    if (!item) {
        PyErr_Clear();
        return Read::NOT_BYTES;
    }
    return read_bytes_from(item.get(), bytes);
}

}  // namespace

bool write_position_bytes(PyObject* out, const uint8_t* bytes, const PositionBuffer& kind) {
    Py_ssize_t n = PyObject_Length(out);
    if (n == POSITION_BYTES) return write_flat(out, bytes, n) || assign_items(out, bytes, n);
    if (n < 0) PyErr_Clear();
    if (write_first_record(out, bytes, POSITION_BYTES, kind.dtype, POSITION_BYTES)) return true;
    PyObject* key = interned(kind.key);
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
    PyObject* key = interned(kind.key);
    Ref zero(PyLong_FromLong(0));
    if (!key || !zero) return false;
    if (r == Read::NOT_BYTES) r = read_item_bytes(in, key, bytes);
    if (r == Read::NOT_BYTES) {
        Ref first(PyObject_GetItem(in, zero.get()));
        if (!first) {
            PyErr_Clear();
            PyErr_SetString(PyExc_TypeError, kind.type_message);
            return false;
        }
        r = read_item_bytes(first.get(), key, bytes);
        if (r == Read::NOT_BYTES) r = read_bytes_from(first.get(), bytes);
    }
    switch (r) {
    case Read::OK: return true;
    case Read::WRONG_LENGTH: PyErr_SetString(PyExc_ValueError, kind.length_message); return false;
    case Read::NOT_BYTES: break;
    }
    PyErr_SetString(PyExc_TypeError, kind.type_message);
    return false;
}

bool write_record(PyObject* out, const uint8_t* record, const RecordBuffer& kind,
                  std::initializer_list<RecordField> fields) {
    Py_ssize_t n = PyObject_Length(out);
    if (n == kind.size) return write_flat(out, record, n) || assign_items(out, record, n);
    if (n < 0) PyErr_Clear();
    if (write_first_record(out, record, kind.size, kind.dtype, kind.size)) return true;
    if (write_structured_scalar(out, record, kind.size, kind.dtype)) return true;
    Ref zero(PyLong_FromLong(0));
    if (!zero) return false;
    Ref first(PyObject_GetItem(out, zero.get()));
    if (first && field_writer(first.get(), record, kind, fields)) return true;
    PyErr_Clear();
    if (field_writer(out, record, kind, fields)) return true;
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, kind.message);
    return false;
}

}  // namespace zelkor::py

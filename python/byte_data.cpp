// Binary input: see byte_data.h.
#include "byte_data.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zelkor::py {

namespace {

bool not_bytes(const char* name, PyObject* o) {
    std::string message = "argument '" + std::string(name) + "': '" + type_name(Py_TYPE(o)) +
                          "' object is not bytes or a sequence of ints 0..255";
    return failed(raise_type_error(message.c_str()));
}

}  // namespace

bool Arg<ByteData>::convert(PyObject* o, const char* name, ByteData& out) {
    // A str is a sequence too, and an empty one would pass the loop below as zero bytes.
    if (PyUnicode_Check(o)) return not_bytes(name, o);
    if (PyObject_CheckBuffer(o)) {
        // On success the view stays held until the ByteData is destroyed, which keeps the
        // exporter's memory valid for bytes_.
        if (PyObject_GetBuffer(o, &out.view_, PyBUF_FORMAT | PyBUF_C_CONTIGUOUS) == 0) {
            out.held_ = true;
            const char* f = out.view_.format;
            // A null format means unsigned bytes. Size alone would let signed "b" items through;
            // those are read as a sequence instead.
            if (out.view_.itemsize == 1 && (!f || std::strcmp(f, "B") == 0)) {
                out.bytes_ = {static_cast<const uint8_t*>(out.view_.buf), size_t(out.view_.len)};
                return true;
            }
            PyBuffer_Release(&out.view_);
            // Stops the destructor from releasing the view again.
            out.held_ = false;
        } else {
            PyErr_Clear();
        }
    }
    if (!PySequence_Check(o)) return not_bytes(name, o);
    Py_ssize_t n = PySequence_Size(o);
    if (n < 0) return false;
    // As bytes() answers a length no memory could hold; a length is only a
    // claim, so room grows with the items actually read.
    if (n > PY_SSIZE_T_MAX / 2) {
        PyErr_SetString(PyExc_OverflowError, "byte string is too large");
        return false;
    }
    out.copy_.reserve(size_t(std::min<Py_ssize_t>(n, 1 << 16)));
    for (Py_ssize_t i = 0; i < n; ++i) {
        Ref item(PySequence_GetItem(o, i));
        if (!item) return false;
        Ref index(PyNumber_Index(item.get()));
        if (!index) {
            // Only a TypeError is reworded to name the argument; other exceptions pass unchanged.
            if (!PyErr_ExceptionMatches(PyExc_TypeError)) return false;
            PyErr_Clear();
            return not_bytes(name, o);
        }
        int overflow = 0;
        long v = PyLong_AsLongAndOverflow(index.get(), &overflow);
        // A result of -1 may be a real value, so the pending exception decides.
        if (v == -1 && PyErr_Occurred()) return false;
        if (overflow || v < 0 || v > 255) {
            PyErr_SetString(PyExc_OverflowError, "byte values must be in 0..255");
            return false;
        }
        out.copy_.push_back(uint8_t(v));
    }
    // Set after the last push_back, since growth moves the vector's storage.
    out.bytes_ = out.copy_;
    return true;
}

}  // namespace zelkor::py

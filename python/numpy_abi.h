#pragma once
// The leading fields of numpy's array and structured-scalar objects, as
// numpy's own C headers lay them out for every compiled extension. Reading
// them directly costs a few loads, where the buffer protocol makes numpy
// format a type string on every call. Only objects whose exact type is
// numpy's are ever read through these.
#include <cstring>

#include "binding.h"

namespace zelkor::py::numpy {

struct Array {
    PyObject_HEAD
    char* data;
    int nd;
    Py_ssize_t* dimensions;
    Py_ssize_t* strides;
    PyObject* base;
    PyObject* descr;
    int flags;
};

struct VoidScalar {
    PyObject_VAR_HEAD
    char* obval;
    PyObject* descr;
    int flags;
    PyObject* base;
};

constexpr int WRITEABLE = 0x0400;

inline bool is_array(PyObject* o) { return std::strcmp(Py_TYPE(o)->tp_name, "numpy.ndarray") == 0; }
inline bool is_void_scalar(PyObject* o) { return std::strcmp(Py_TYPE(o)->tp_name, "numpy.void") == 0; }

}  // namespace zelkor::py::numpy

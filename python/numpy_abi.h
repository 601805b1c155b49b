#pragma once
// The leading fields of numpy's array and structured-scalar objects, as
// numpy's own C headers lay them out for every compiled extension. Reading
// them directly costs a few loads, where the buffer protocol makes numpy
// format a type string on every call. Only objects whose type is numpy's own
// (checked against the types of the imported numpy module) are ever read
// through these.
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

// numpy's ndarray and void types, once numpy has been imported by anyone;
// before that no object can be one of them.
struct Types {
    PyTypeObject* ndarray;
    PyTypeObject* void_scalar;
};
const Types* types();

// An ndarray, subclasses included (their layout starts the same).
inline bool is_array(PyObject* o) {
    const Types* t = types();
    return t && PyObject_TypeCheck(o, t->ndarray);
}
inline bool is_exact_array(PyObject* o) {
    const Types* t = types();
    return t && Py_TYPE(o) == t->ndarray;
}
inline bool is_exact_void_scalar(PyObject* o) {
    const Types* t = types();
    return t && Py_TYPE(o) == t->void_scalar;
}

}  // namespace zelkor::py::numpy

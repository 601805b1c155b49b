// The dtype submodule: numpy structured dtypes of the training records,
// built only when numpy is there.
#include "objects.h"

namespace zelkor::py {

namespace {

constexpr const char* DTYPE_NAMES[] = {"PackedSfen", "PackedSfenValue", "HuffmanCodedPos", "HuffmanCodedPosAndEval"};
constexpr const char* DTYPE_EXPRESSIONS[] = {
    "np.dtype([('sfen', np.uint8, 32)])",
    "np.dtype([('sfen', np.uint8, 32), ('score', np.int16), ('move', np.uint16), ('game_ply', np.uint16), "
    "('game_result', np.int8), ('padding', np.uint8)])",
    "np.dtype([('hcp', np.uint8, 32)])",
    "np.dtype([('hcp', np.uint8, 32), ('eval', np.int16), ('bestMove16', np.uint16), ('gameResult', np.int8), "
    "('dummy', np.uint8)])",
};
constexpr int DTYPE_COUNT = 4;

}  // namespace

PyObject* build_dtypes() {
    Ref np(PyImport_ImportModule("numpy"));
    if (!np) return nullptr;
    Ref globals(PyDict_New());
    Ref result(PyDict_New());
    if (!globals || !result || PyDict_SetItemString(globals.get(), "np", np.get()) < 0 ||
        PyDict_SetItemString(globals.get(), "__builtins__", PyEval_GetBuiltins()) < 0)
        return nullptr;
    for (int i = 0; i < DTYPE_COUNT; ++i) {
        Ref dtype(PyRun_String(DTYPE_EXPRESSIONS[i], Py_eval_input, globals.get(), globals.get()));
        if (!dtype || PyDict_SetItemString(result.get(), DTYPE_NAMES[i], dtype.get()) < 0) return nullptr;
    }
    return result.release();
}

namespace {

PyObject* dtype_getattr(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"dtype_getattr", {"name"}, 1};
    std::string_view name;
    PyObject* name_obj = nullptr;
    if (!parse(sig, args, nargs, kwnames, str_arg(name, name_obj))) return nullptr;
    Ref dtypes(build_dtypes());
    if (!dtypes) {
        PyErr_Clear();
        PyErr_Format(PyExc_ImportError, "numpy is required for zelkor.numpy.%U", name_obj);
        return nullptr;
    }
    PyObject* found = PyDict_GetItemWithError(dtypes.get(), name_obj);
    if (found) return Py_NewRef(found);
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_AttributeError, "module 'zelkor.numpy' has no attribute '%U'", name_obj);
    return nullptr;
}

PyMethodDef dtype_getattr_def = ZK_METHOD("dtype_getattr", dtype_getattr, "dtype_getattr(name)");

}  // namespace

bool register_dtype(PyObject* module) {
    Ref sub(PyModule_New("dtype"));
    if (!sub) return false;
    Ref fn(PyCFunction_New(&dtype_getattr_def, nullptr));
    if (!fn || PyModule_AddObjectRef(sub.get(), "__getattr__", fn.get()) < 0 ||
        !add_to_module(sub.get(), "dtype_getattr", fn.release()))
        return false;
    // Without numpy the submodule simply goes without the dtypes.
    Ref dtypes(build_dtypes());
    if (dtypes) {
        for (const char* name : DTYPE_NAMES)
            if (PyModule_AddObjectRef(sub.get(), name, PyDict_GetItemString(dtypes.get(), name)) < 0) return false;
    } else {
        PyErr_Clear();
    }
    return add_to_module(module, "dtype", sub.release());
}

}  // namespace zelkor::py

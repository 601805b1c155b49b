// The dtype submodule: numpy structured dtypes of the training records,
// built only when numpy is there.
#include <string>

#include "binding.h"
#include "record_buffers.h"

namespace zelkor::py {

namespace {

// Publishes the numpy dtypes as attributes of a submodule. register_dtype adds those that
// build_dtypes yields at import; dtype_getattr, installed as the module's __getattr__, is what
// Python falls back on for a name the module lacks, and it builds the dict afresh on each call.
// The dict only lends its values, so the dtype found needs a reference of its own before the dict
// goes.
PyObject* dtype_getattr(StrObject name) {
    Ref dtypes(build_dtypes());
    if (!dtypes) {
        PyErr_Clear();
        PyErr_Format(PyExc_ImportError, "numpy is required for zelkor.numpy.%U", name.object);
        return nullptr;
    }
    PyObject* found = PyDict_GetItemWithError(dtypes.get(), name.object);
    if (found) return Py_NewRef(found);
    if (!PyErr_Occurred())
        PyErr_Format(PyExc_AttributeError, "module 'zelkor.numpy' has no attribute '%U'", name.object);
    return nullptr;
}

PyMethodDef dtype_getattr_def[] = {function<"dtype_getattr(name)", dtype_getattr>()};

}  // namespace

bool register_dtype(PyObject* module) {
    Ref sub(PyModule_New("dtype"));
    if (!sub) return false;
    Ref fn(PyCFunction_New(dtype_getattr_def, nullptr));
    // fn is released to the second call only after the first has succeeded and taken a reference
    // of its own.
    if (!fn || PyModule_AddObjectRef(sub.get(), "__getattr__", fn.get()) < 0 ||
        !add_to_module(sub.get(), "dtype_getattr", fn.release()))
        return false;
    // Without numpy the submodule simply goes without the dtypes.
    Ref dtypes(build_dtypes());
    if (dtypes) {
        for (const RecordLayout* layout : RECORD_LAYOUTS) {
            std::string name(layout->name);
            if (PyModule_AddObjectRef(sub.get(), name.c_str(), PyDict_GetItemString(dtypes.get(), name.c_str())) < 0)
                return false;
        }
    } else {
        PyErr_Clear();
    }
    return add_to_module(module, "dtype", sub.release());
}

}  // namespace zelkor::py

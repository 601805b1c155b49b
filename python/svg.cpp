// Svg and Board.to_svg: a board drawn for notebooks.
#include "board/svg.h"
#include "objects.h"

namespace zelkor::py {

namespace {

// Holds the document as a Python str, handed out as it is.
struct SvgObject {
    PyObject_HEAD
    PyObject* text;
};

PyObject* Svg_text(PyObject* self) { return Py_NewRef(reinterpret_cast<SvgObject*>(self)->text); }
PyObject* Svg_repr_svg(PyObject* self, PyObject*) { return Svg_text(self); }

void Svg_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    Py_DECREF(reinterpret_cast<SvgObject*>(self)->text);
    PyObject_Free(self);
    Py_DECREF(type);
}

PyMethodDef Svg_methods[] = {
    ZK_NOARGS("_repr_svg_", Svg_repr_svg, "_repr_svg_($self)"),
    {},
};

PyType_Slot Svg_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(Svg_dealloc)},
    {Py_tp_methods, Svg_methods},
    {Py_tp_str, reinterpret_cast<void*>(Svg_text)},
    {Py_tp_repr, reinterpret_cast<void*>(Svg_text)},
    {},
};

}  // namespace

PyObject* new_svg(const std::string& document) {
    Ref t(text(document));
    if (!t) return nullptr;
    PyObject* o = alloc_object<SvgObject>(state.Svg);
    if (o) reinterpret_cast<SvgObject*>(o)->text = t.release();
    return o;
}

bool register_svg(PyObject* module) {
    state.Svg = make_type({"zelkor.Svg", nullptr, sizeof(SvgObject), Svg_slots});
    return state.Svg && add_type(module, state.Svg);
}

}  // namespace zelkor::py

// Svg: a board drawn for notebooks.
#include "binding.h"
#include "board/svg.h"

namespace zelkor::py {

namespace {

// A view into the image's own text. One function serves str(), repr() and _repr_svg_(), the method
// Jupyter calls to show an object as a picture.
std::string_view document(const SvgImage& svg) { return svg.document; }

PyMethodDef Svg_methods[] = {
    ClassMethods<SvgImage>::method<"_repr_svg_($self)", document>(),
    {},
};

PyType_Slot Svg_slots[] = {
    slot<Py_tp_str, document>(),
    slot<Py_tp_repr, document>(),
    {},
};

}  // namespace

bool register_Svg(PyObject* module) {
    return add_class<SvgImage>(module, {.name = "Svg", .methods = Svg_methods, .slots = Svg_slots});
}

}  // namespace zelkor::py

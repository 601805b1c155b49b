// parse_usi_position and normalize_usi_position: USI `position` commands.
#include "board/position/usi_position.h"
#include "objects.h"

namespace zelkor::py {

namespace {

PyObject* parse_usi_position(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"parse_usi_position", {"position"}, 1};
    std::string_view text;
    if (!parse(sig, args, nargs, kwnames, str_arg(text))) return nullptr;
    Position pos;
    if (auto e = parse_usi_position_inner(text, pos)) return value_error(to_string(*e));
    return new_board(std::move(pos));
}

PyObject* normalize_usi_position(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature sig{"normalize_usi_position", {"position"}, 1};
    std::string_view text;
    if (!parse(sig, args, nargs, kwnames, str_arg(text))) return nullptr;
    std::string normalized;
    if (auto e = zelkor::normalize_usi_position(text, normalized)) return value_error(to_string(*e));
    return PyUnicode_FromStringAndSize(normalized.data(), Py_ssize_t(normalized.size()));
}

PyMethodDef parse_def = ZK_METHOD("parse_usi_position", parse_usi_position, "parse_usi_position(position)");
PyMethodDef normalize_def =
    ZK_METHOD("normalize_usi_position", normalize_usi_position, "normalize_usi_position(position)");

}  // namespace

bool register_parse_usi_position(PyObject* module) {
    return add_to_module(module, "parse_usi_position", PyCFunction_New(&parse_def, nullptr));
}

bool register_normalize_usi_position(PyObject* module) {
    return add_to_module(module, "normalize_usi_position", PyCFunction_New(&normalize_def, nullptr));
}

}  // namespace zelkor::py
